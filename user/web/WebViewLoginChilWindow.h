#pragma once

#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <memory>

class WebView;

// A plain web window. A page that fails to load is tried again a few times,
// never without end.
class WebViewLoginChilWindow {
public:
    static constexpr int kMaxReloads = 3;

    WebViewLoginChilWindow();
    ~WebViewLoginChilWindow();
    WebViewLoginChilWindow(const WebViewLoginChilWindow&) = delete;
    WebViewLoginChilWindow& operator=(const WebViewLoginChilWindow&) = delete;

    static WebViewLoginChilWindow& shareInstance();
    static void resetShareInstance();

    // Shows the window with the page in a fresh private session.
    WebView* Load(const QUrl& url, QObject* sender = nullptr);
    static QRect webViewFrame();

    QWidget* window() const { return window_; }
    int reloads() const { return reloads_; }

private:
    void failed();

    QPointer<QWidget> window_;
    WebView* web_ = nullptr;
    int reloads_ = 0;
};
