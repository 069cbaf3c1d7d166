#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QSizeF>

// A push button drawn as a rounded coloured plate with a centred title.
class NSButtonBackgroundColor : public QPushButton {
    Q_OBJECT
public:
    explicit NSButtonBackgroundColor(QWidget* parent = nullptr);

    QColor BackgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& value);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& value);
    void Background_Color(const QColor& value) { setBackgroundColor(value); }
    void Text_Color(const QColor& value) { setTextColor(value); }

    // Bounding size of text in font within size; an empty text needs none.
    static QSizeF configureTextSizeWithString(const QString& text, const QFont& font, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_;
    QColor textColor_;
};
