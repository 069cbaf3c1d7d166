/*
 * Routes the log-in windows' page requests into the shared web windows, and tears those windows
 * down again.
 */
#include "user/web/WebLogin.h"

#include "user/WebLoginWindows.h"
#include "user/web/NSWebLoginWindow.h"
#include "user/web/WebViewLoginChilWindow.h"
#include "user/web/WebViewLoginWindow.h"

namespace WebLogin {

void install()
{
    // The first callback serves NSWebViewLoginWindowDelegate senders and the second
    // WebViewLoginWindowDelegate senders; each passes its sender on as the delegate.
    WebLoginWindows::install(
        [](const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender) {
            NSWebLoginWindow::shareInstance().LoadURL(url, platform, sender);
        },
        [](const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender) {
            WebViewLoginWindow::shareInstance().LoadURL(url, platform, sender);
        });
}

void release()
{
    // The callbacks are emptied before the windows are reset, so no later request reaches a window
    // and creates it anew.
    WebLoginWindows::install({}, {});
    NSWebLoginWindow::resetShareInstance();
    WebViewLoginWindow::resetShareInstance();
    WebViewLoginChilWindow::resetShareInstance();
}

} // namespace WebLogin
