/*
 * Factory functions create account-window controls, each parented to and owned by the given
 * widget, with fixed sizes and flags. The styling helpers recolour an existing button's title or
 * choose a label's image by the window's appearance.
 */
#include "user/AccountForm.h"

#include "ui/Appearance.h"
#include "ui/NSButtonExtensions.h"
#include "ui/NamedImage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace AccountForm {

QLabel* fieldTitle(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->resize(220, 20);
    return label;
}

QLineEdit* input(QWidget* parent, bool secret)
{
    auto* field = new QLineEdit(parent);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    field->resize(177, 22);
    return field;
}

QPushButton* button(QWidget* parent)
{
    auto* bt = new QPushButton(parent);
    // Not auto-default, so the button does not become the dialog's default button when it takes
    // focus.
    bt->setAutoDefault(false);
    return bt;
}

QPushButton* filledButton(QWidget* container)
{
    auto* bt = button(container);
    bt->setFlat(true);
    // No frame or fill, so the coloured container behind shows through under the white title.
    bt->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    NSButtonExtensions::setTextColor(*bt, Qt::white);
    return bt;
}

void setBottomBackground(QLabel& background, const QWidget& window)
{
    // Stretches the image over the whole label; a missing image gives a null pixmap.
    background.setScaledContents(true);
    background.setPixmap(NamedImage::load(Appearance::isLight(window) ? QStringLiteral("v6-bottom_background")
                                                                       : QStringLiteral("v6-bottom_background_black")));
}

void setBlackTitle(QPushButton& button, const QString& title)
{
    button.setText(title);
    NSButtonExtensions::setTextColor(button, Qt::black);
}

} // namespace AccountForm
