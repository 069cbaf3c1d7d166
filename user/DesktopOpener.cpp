/*
 * Hands an address to the desktop's opener through Workspace::openURL. If the opener cannot start,
 * or reports a failure later through the callback, the address is logged and a one-button warning
 * naming it is shown.
 */
#include "user/DesktopOpener.h"

#include "platform/Alert.h"
#include "platform/Workspace.h"
#include "user/ServerText.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace {

struct FailureTexts {
    QString ok;
    QString prompt;
    QString failure;
};

void tellFailure(const QString& shown, QWidget* parent, const FailureTexts& texts)
{
    qInfo().noquote() << QStringLiteral("【日志】[打开失败]%1").arg(ServerText::forLog(shown, 8192));
    Alert alert;
    alert.addButtonWithTitle(texts.ok);
    alert.setMessageText(texts.prompt);
    alert.setInformativeText(QStringLiteral("%1\n%2").arg(texts.failure, shown));
    alert.setAlertStyle(Alert::Warning);
    alert.runModal(parent);
}

} // namespace

bool DesktopOpener::open(const QUrl& url, QWidget* parent, const Text& text)
{
    // Taken now: the opener may report its failure after the window that
    // asked has gone.
    const FailureTexts texts{text(QStringLiteral("OK")), text(QStringLiteral("Prompt")),
                             text(QStringLiteral("OpenFailure"))};
    const QString shown = url.toDisplayString(QUrl::PreferLocalFile);
    // A QPointer reads as null once the parent widget is deleted, so a failure that arrives after
    // the asking window is gone opens its alert without a parent.
    const QPointer<QWidget> owner(parent);
    if (Workspace::openURL(url, [shown, owner, texts] { tellFailure(shown, owner, texts); }))
        return true;
    tellFailure(shown, parent, texts);
    return false;
}
