#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Building blocks shared by the account windows.
namespace AccountForm {

// A label whose text ends at its right edge, beside an input.
QLabel* fieldTitle(QWidget* parent);
QLineEdit* input(QWidget* parent, bool secret);
QPushButton* button(QWidget* parent);
// A borderless button over a coloured container, its title white.
QPushButton* filledButton(QWidget* container);
// The bottom strip's image for the window's appearance.
void setBottomBackground(QLabel& background, const QWidget& window);
// Black title on a plain button.
void setBlackTitle(QPushButton& button, const QString& title);

} // namespace AccountForm
