/*
 * Keeps the installed web log-in openers in one process-wide pair and forwards each open call to
 * the matching one.
 */
#include "user/WebLoginWindows.h"

namespace {

struct Openers {
    WebLoginWindows::ChineseOpener chinese;
    WebLoginWindows::EnglishOpener english;
};

Openers& openers()
{
    static Openers installed;
    return installed;
}

} // namespace

void WebLoginWindows::install(ChineseOpener chinese, EnglishOpener english)
{
    openers() = {std::move(chinese), std::move(english)};
}

void WebLoginWindows::openChinese(const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender)
{
    // With no opener installed the call is dropped and nothing opens.
    if (openers().chinese)
        openers().chinese(url, platform, sender);
}

void WebLoginWindows::openEnglish(const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender)
{
    if (openers().english)
        openers().english(url, platform, sender);
}
