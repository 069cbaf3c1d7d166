#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebBridge;

// A web view for third-party log-in pages. Each session runs in a fresh
// private profile (no cookies, cache or storage of an earlier one), and page
// script reaches exactly one native operation: window.external.jsToNative(text).
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Before the application object exists: what the engine needs of the
    // process (its sandbox cannot start for root; GL shared with widgets).
    static void prepareApplication();

    // A new private profile for this view and its pop-up view; the old one
    // and everything it held are dropped.
    void startPrivateSession();
    // Pages this page opens (window.open, links to new windows) show in
    // `view`, in this view's session. Without one they are refused.
    void setPopupView(WebView* view);
    void load(const QUrl& url);
    void reload();
    // Leaves the page, so its scripts stop and it can hand nothing over.
    void clear();
    // Runs the script in the page's own context.
    void evaluateJavaScript(const QString& script);
    QUrl url() const;

signals:
    void jsToNative(const QString& text);
    void loadFinished(bool ok);
    // A page opened by this view's page started loading in the pop-up view.
    void popupOpened(WebView* view);

private:
    class Page;
    void usePage(QWebEngineProfile* profile, bool bridged);
    QWebEnginePage* openPopup();

    QWebEngineView* view_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    WebBridge* bridge_ = nullptr;
    QWebChannel* channel_ = nullptr;
    QPointer<WebView> popup_;
    bool bridged_ = true;
};
