/*
 * Opens a URL through the desktop workspace. If that fails, it logs the address, shows a modal
 * warning with the localized "OpenFailure" text followed by the address, and returns false. It
 * returns true only when the open succeeds.
 */
#include "app/DesktopOpener.h"

#include "platform/Alert.h"
#include "platform/Workspace.h"
#include "user/ServerText.h"

#include <QDebug>

bool DesktopOpener::open(const QUrl& url, QWidget* parent, const Text& text)
{
    if (Workspace::openURL(url))
        return true;
    // Local files are shown as plain paths rather than file: URLs, both in the log and in the
    // alert.
    const QString shown = url.toDisplayString(QUrl::PreferLocalFile);
    qInfo().noquote() << QStringLiteral("【日志】[打开失败]%1").arg(ServerText::forLog(shown, 8192));
    Alert alert;
    alert.addButtonWithTitle(text(QStringLiteral("OK")));
    alert.setMessageText(text(QStringLiteral("Prompt")));
    alert.setInformativeText(QStringLiteral("%1\n%2").arg(text(QStringLiteral("OpenFailure")), shown));
    alert.setAlertStyle(Alert::Warning);
    alert.runModal(parent);
    return false;
}
