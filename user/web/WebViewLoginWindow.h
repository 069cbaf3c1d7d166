#pragma once

#include "user/WebViewLoginWindowDelegate.h"
#include "user/web/WebLoginDelegate.h"
#include "user/web/WebLoginWindow.h"

#include <QStringList>

#include <memory>

// Facebook, Twitter and Google log-in pages for the English log-in window;
// once a page has loaded, the window starts the log-in with the page's own
// scripts.
class WebViewLoginWindow : public WebLoginWindow {
    Q_OBJECT
public:
    static WebViewLoginWindow& shareInstance();
    static void resetShareInstance();

    // Opens the page; the sender becomes the delegate that receives the text.
    void LoadURL(const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender);

protected:
    void handOver(const QString& text, std::uint64_t platform) override;
    void didFinishLoad() override;

public:
    // The page's functions that start the log-in of a platform, in order.
    static QStringList loginScripts(std::uint64_t platform);

private:
    WebLoginDelegate<WebViewLoginWindowDelegate> delegate_;
};
