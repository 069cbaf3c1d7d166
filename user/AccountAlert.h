#pragma once

#include "platform/Alert.h"

#include <QString>

class QWidget;

// The alerts of the account windows: informational, one button, the text as
// informative text under an empty message.
namespace AccountAlert {

// One "OK" button.
Alert make(const QString& text);
void runModal(const QString& text, QWidget* parent = nullptr);
void sheet(const QString& text, QWidget* window);

// The Chinese log-in window's form: message "提示", one "确定" button.
Alert chinese(const QString& text);
void runChinese(const QString& text, QWidget* parent = nullptr);
void sheetChinese(const QString& text, QWidget* window);

} // namespace AccountAlert
