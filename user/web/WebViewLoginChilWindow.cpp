/*
 * A lazily created shared window with one web view, sized like the log-in frame. Load shows the
 * window and loads a page in a private session, and each failed load triggers a reload, up to a
 * limit.
 */
#include "user/web/WebViewLoginChilWindow.h"

#include "platform/web/WebView.h"
#include "user/web/WebLoginWindow.h"

namespace {

std::unique_ptr<WebViewLoginChilWindow>& instanceSlot()
{
    static std::unique_ptr<WebViewLoginChilWindow> instance;
    return instance;
}

} // namespace

WebViewLoginChilWindow::WebViewLoginChilWindow()
{
    window_ = new QWidget(nullptr, Qt::Window);
    window_->resize(webViewFrame().size());
    web_ = new WebView(window_);
    web_->setGeometry(window_->rect());
    // With window_ as the context, the connection ends when the widget is deleted.
    QObject::connect(web_, &WebView::loadFinished, window_, [this](bool ok) {
        if (!ok)
            failed();
    });
}

WebViewLoginChilWindow::~WebViewLoginChilWindow()
{
    delete window_;
}

WebViewLoginChilWindow& WebViewLoginChilWindow::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<WebViewLoginChilWindow>();
    return *instance;
}

void WebViewLoginChilWindow::resetShareInstance()
{
    instanceSlot().reset();
}

QRect WebViewLoginChilWindow::webViewFrame()
{
    return WebLoginWindow::webViewFrame();
}

WebView* WebViewLoginChilWindow::Load(const QUrl& url, QObject*)
{
    // Each Load starts the reload count again at zero.
    reloads_ = 0;
    window_->show();
    window_->raise();
    web_->startPrivateSession();
    web_->load(url);
    return web_;
}

void WebViewLoginChilWindow::failed()
{
    // With kMaxReloads at 3, failures one to three each reload and the fourth stops, so a page
    // that never loads finishes four times.
    if (reloads_ >= kMaxReloads)
        return;
    ++reloads_;
    web_->reload();
}
