#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>

class WebView;

// The window of a web log-in: the log-in page, the view for the pages it
// opens, the platform of the log-in under way and the hand-over of the
// page's one text. A log-in hands over at most once; closing the window
// ends it without a hand-over.
class WebLoginWindow : public QObject {
    Q_OBJECT
public:
    WebLoginWindow();
    ~WebLoginWindow() override;

    QWidget* window() const { return window_; }
    WebView* web() const { return web_; }
    WebView* web2() const { return web2_; }
    std::uint64_t nLoginPlatform() const { return platform_; }

    // The page's call: ends the log-in and hands the text over.
    void jsToNative(const QString& text);
    // 800 x 600 centred on the main screen.
    static QRect webViewFrame();

protected:
    // Shows the window and loads the page in a fresh private session.
    void start(const QString& url, std::uint64_t platform);
    virtual void handOver(const QString& text, std::uint64_t platform) = 0;
    // A page finished loading while a log-in is under way.
    virtual void didFinishLoad();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void webViewShow();
    void end();

    QPointer<QWidget> window_;
    WebView* web_ = nullptr;
    WebView* web2_ = nullptr;
    std::uint64_t platform_ = 0;
    bool active_ = false;
};
