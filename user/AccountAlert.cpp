/*
 * Builds the two alert forms and shows them either modally or as a sheet on a window. Each show
 * helper builds a fresh Alert and drops the returned button choice.
 */
#include "user/AccountAlert.h"

namespace AccountAlert {

Alert make(const QString& text)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("OK"));
    // An empty message, so the text appears only as the informative text.
    alert.setMessageText(QString());
    alert.setInformativeText(text);
    alert.setAlertStyle(Alert::Informational);
    return alert;
}

void runModal(const QString& text, QWidget* parent)
{
    make(text).runModal(parent);
}

void sheet(const QString& text, QWidget* window)
{
    make(text).beginSheetModalForWindow(window);
}

Alert chinese(const QString& text)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("确定"));
    alert.setMessageText(QStringLiteral("提示"));
    alert.setInformativeText(text);
    alert.setAlertStyle(Alert::Informational);
    return alert;
}

void runChinese(const QString& text, QWidget* parent)
{
    chinese(text).runModal(parent);
}

void sheetChinese(const QString& text, QWidget* window)
{
    chinese(text).beginSheetModalForWindow(window);
}

} // namespace AccountAlert
