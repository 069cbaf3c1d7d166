/*
 * The shared web log-in window for WebViewLoginWindowDelegate senders. LoadURL stores the sender
 * as the delegate and starts the log-in. When the page finishes loading, the scripts for its
 * platform run in order, and the page's text goes back through the delegate.
 */
#include "user/web/WebViewLoginWindow.h"

#include "platform/web/WebView.h"

namespace {

std::unique_ptr<WebViewLoginWindow>& instanceSlot()
{
    static std::unique_ptr<WebViewLoginWindow> instance;
    return instance;
}

} // namespace

WebViewLoginWindow& WebViewLoginWindow::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<WebViewLoginWindow>();
    return *instance;
}

void WebViewLoginWindow::resetShareInstance()
{
    instanceSlot().reset();
}

void WebViewLoginWindow::LoadURL(const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender)
{
    // The delegate is set before start, so text handed over by this page goes to this sender and
    // not to an earlier one.
    delegate_.set(sender);
    start(url, platform);
}

void WebViewLoginWindow::handOver(const QString& text, std::uint64_t platform)
{
    delegate_.urlLoginInfo(text, platform);
}

QStringList WebViewLoginWindow::loginScripts(std::uint64_t platform)
{
    // Only 5 and 7 have their own pair; any other value, such as 6, gets the default pair.
    switch (platform) {
    case 5: return {QStringLiteral("facebookInit()"), QStringLiteral("login('facebook')")};
    case 7: return {QStringLiteral("googleInit()"), QStringLiteral("login('google')")};
    default: return {QStringLiteral("twitterInit()"), QStringLiteral("login('twitter')")};
    }
}

void WebViewLoginWindow::didFinishLoad()
{
    for (const QString& script : loginScripts(nLoginPlatform()))
        web()->evaluateJavaScript(script);
}
