/*
 * Keeps one lazily created NSWebLoginWindow in a function-local unique_ptr, lets it be destroyed
 * on demand, and passes page text from handOver to the delegate that LoadURL set.
 */
#include "user/web/NSWebLoginWindow.h"

namespace {

std::unique_ptr<NSWebLoginWindow>& instanceSlot()
{
    static std::unique_ptr<NSWebLoginWindow> instance;
    return instance;
}

} // namespace

NSWebLoginWindow& NSWebLoginWindow::shareInstance()
{
    auto& instance = instanceSlot();
    // Created on first use, and again after resetShareInstance.
    if (!instance)
        instance = std::make_unique<NSWebLoginWindow>();
    return *instance;
}

void NSWebLoginWindow::resetShareInstance()
{
    instanceSlot().reset();
}

void NSWebLoginWindow::LoadURL(const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender)
{
    // The delegate is set before the page starts, so hand-overs from this page go to the new
    // sender.
    delegate_.set(sender);
    start(url, platform);
}

void NSWebLoginWindow::handOver(const QString& text, std::uint64_t platform)
{
    delegate_.urlLoginInfo(text, platform);
}
