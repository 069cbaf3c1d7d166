#pragma once

#include "user/NSWebViewLoginWindowDelegate.h"
#include "user/WebViewLoginWindowDelegate.h"

#include <QString>

#include <cstdint>
#include <functional>

// How the log-in windows open a web log-in page. The web windows live in a
// library of their own, so that only the application and their tests load
// the web engine; the application installs them here at start. Until then a
// web log-in button does nothing.
class WebLoginWindows {
public:
    using ChineseOpener =
        std::function<void(const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender)>;
    using EnglishOpener =
        std::function<void(const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender)>;

    // Empty openers uninstall.
    static void install(ChineseOpener chinese, EnglishOpener english);

    static void openChinese(const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender);
    static void openEnglish(const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender);
};
