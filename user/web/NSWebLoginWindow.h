#pragma once

#include "user/NSWebViewLoginWindowDelegate.h"
#include "user/web/WebLoginDelegate.h"
#include "user/web/WebLoginWindow.h"

#include <memory>

// WeChat and QQ log-in pages for the Chinese log-in window.
class NSWebLoginWindow : public WebLoginWindow {
    Q_OBJECT
public:
    static NSWebLoginWindow& shareInstance();
    static void resetShareInstance();

    // Opens the page; the sender becomes the delegate that receives the text.
    void LoadURL(const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender);

protected:
    void handOver(const QString& text, std::uint64_t platform) override;

private:
    WebLoginDelegate<NSWebViewLoginWindowDelegate> delegate_;
};
