#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

// A push button that draws only its title, in its own colour and with an
// optional underline or strikethrough (values as DecoratedTitle::Style).
class LLButton : public QPushButton {
    Q_OBJECT
public:
    // Alignment values: 0 left, 2 centred, anything else right.
    enum { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

    explicit LLButton(QWidget* parent = nullptr);

    QString defaultTitle() const { return defaultTitle_; }
    void setDefaultTitle(const QString& value);
    QColor defaultTitleColor() const { return defaultTitleColor_; }
    void setDefaultTitleColor(const QColor& value);
    int textUnderLineStyle() const { return textUnderLineStyle_; }
    void setTextUnderLineStyle(int value);
    int alignment() const { return alignment_; }
    void setAlignment(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString defaultTitle_;
    QColor defaultTitleColor_;
    int textUnderLineStyle_ = 0;
    int alignment_ = AlignCentre;
};
