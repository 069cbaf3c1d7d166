#include "platform/Workspace.h"

#include <QDesktopServices>

#include <mutex>

namespace {

std::mutex openerMutex;

Workspace::Opener& openerSlot()
{
    static Workspace::Opener opener;
    return opener;
}

} // namespace

bool Workspace::openURL(const QUrl& url)
{
    Opener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = openerSlot();
    }
    if (!url.isValid())
        return false;
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void Workspace::setOpener(Opener opener)
{
    std::lock_guard lock(openerMutex);
    openerSlot() = std::move(opener);
}
