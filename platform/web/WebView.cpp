#include "platform/web/WebView.h"

#include "platform/web/WebBridge.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// Before the engine starts (the first profile starts it): no background
// requests of the browser's own (updates, safe browsing, metrics).
void prepareEngine()
{
    static const bool prepared = [] {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        for (const char* flag : {"--disable-background-networking", "--disable-component-update", "--no-pings"}) {
            if (!flags.contains(flag))
                flags += QByteArray(flags.isEmpty() ? "" : " ") + flag;
        }
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        return true;
    }();
    (void)prepared;
}

QWebEngineScript script(const QString& name, const QString& source, quint32 world)
{
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(source);
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(world);
    s.setRunsOnSubFrames(false);
    return s;
}

QWebEngineProfile* newPrivateProfile()
{
    prepareEngine();
    // No storage name: off the record, everything kept in memory only.
    auto* profile = new QWebEngineProfile;
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

} // namespace

class WebView::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebView* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return owner_->openPopup(); }
    // The page's console stays out of the application's log: a page could
    // write lines there that pass for the application's own.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    WebView* owner_;
};

void WebView::prepareApplication()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebView::WebView(QWidget* parent) : QWidget(parent)
{
    // Before anything of the engine exists.
    prepareEngine();
    view_ = new QWebEngineView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    bridge_ = new WebBridge(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("bridge"), bridge_);
    connect(bridge_, &WebBridge::received, this, &WebView::jsToNative);
    profile_ = newPrivateProfile();
    usePage(profile_, true);
}

WebView::~WebView()
{
    // A page must go before its profile: a pop-up view still showing a
    // page of this session takes the profile over.
    delete page_;
    page_ = nullptr;
    if (popup_ && !popup_->profile_) {
        popup_->profile_ = profile_;
        profile_ = nullptr;
    }
    delete profile_;
}

void WebView::usePage(QWebEngineProfile* profile, bool bridged)
{
    bridged_ = bridged;
    QWebEnginePage* old = page_;
    page_ = new Page(profile, this);
    if (bridged) {
        page_->scripts().insert(script(QStringLiteral("page"), WebBridge::pageScript(), QWebEngineScript::MainWorld));
        page_->scripts().insert(
            script(QStringLiteral("bridge"), WebBridge::bridgeScript(), QWebEngineScript::ApplicationWorld));
        page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    }
    page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(page_, &QWebEnginePage::loadFinished, this, &WebView::loadFinished);
    view_->setPage(page_);
    if (old)
        old->deleteLater();
}

void WebView::startPrivateSession()
{
    QWebEngineProfile* old = profile_;
    profile_ = newPrivateProfile();
    usePage(profile_, bridged_);
    if (popup_)
        popup_->usePage(profile_, false);
    // Queued after the pages' deletion, so no page outlives its profile.
    if (old)
        old->deleteLater();
}

void WebView::setPopupView(WebView* view)
{
    popup_ = view;
    if (!view)
        return;
    // The pop-up view lives in this view's session and gets no bridge.
    QWebEngineProfile* own = view->profile_;
    view->profile_ = nullptr;
    view->usePage(profile_, false);
    if (own)
        own->deleteLater();
}

QWebEnginePage* WebView::openPopup()
{
    if (!popup_)
        return nullptr;
    emit popupOpened(popup_);
    return popup_->page_;
}

void WebView::load(const QUrl& url)
{
    page_->load(url);
}

void WebView::reload()
{
    page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void WebView::clear()
{
    page_->setUrl(QUrl(QStringLiteral("about:blank")));
}

void WebView::evaluateJavaScript(const QString& script)
{
    page_->runJavaScript(script, QWebEngineScript::MainWorld);
}

QUrl WebView::url() const
{
    return page_->url();
}
