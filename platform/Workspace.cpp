#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex openerMutex;

Workspace::Opener& openerSlot()
{
    static Workspace::Opener opener;
    return opener;
}

// xdg-open hands the address to the desktop's application and ends with a
// status that is not 0 when none takes it. Qt starts it detached and counts
// any start as success, so it is started and watched here. It is never
// killed: it may stay running as long as the browser it started.
bool openWithDesktop(const QUrl& url, const Workspace::Failure& failedLater)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failedLater](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && failedLater)
            failedLater();
    });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace

bool Workspace::openURL(const QUrl& url, Failure failedLater)
{
    Opener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = openerSlot();
    }
    if (!url.isValid())
        return false;
    return opener ? opener(url) : openWithDesktop(url, failedLater);
}

void Workspace::setOpener(Opener opener)
{
    std::lock_guard lock(openerMutex);
    openerSlot() = std::move(opener);
}
