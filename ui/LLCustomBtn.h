/*
 * Declares the self-drawn button, with paired default and selected properties for title, colours,
 * fonts and background images, plus corner bits, radius, alignment and decoration style. The
 * selected values apply only while mouseDown_ is true, and a press released inside the button
 * calls the action with the button. Fonts are optional so that an unset font can fall back to the
 * application font.
 */
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// A button drawn entirely by itself: title, colours, fonts and background
// images for the normal and the pressed state, with selectable rounded corners.
class LLCustomBtn : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(LLCustomBtn*)>;

    // Bits of rectCorners; -1 rounds every corner, 0 none.
    enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = -1 };

    // Starts with an empty title, no background and square corners.
    explicit LLCustomBtn(QWidget* parent = nullptr);

    QString defaultTitle() const { return defaultTitle_; }
    void setDefaultTitle(const QString& value);
    QString selectedTitle() const { return selectedTitle_; }
    void setSelectedTitle(const QString& value);
    QColor defaultTitleColor() const { return defaultTitleColor_; }
    void setDefaultTitleColor(const QColor& value);
    QColor selectedTitleColor() const { return selectedTitleColor_; }
    void setSelectedTitleColor(const QColor& value);
    QColor defaultBackgroundColor() const { return defaultBackgroundColor_; }
    void setDefaultBackgroundColor(const QColor& value);
    QColor selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(const QColor& value);
    // Empty until a font is set; painting then uses the fallback font.
    std::optional<QFont> defaultFont() const { return defaultFont_; }
    void setDefaultFont(const QFont& value);
    std::optional<QFont> selectedFont() const { return selectedFont_; }
    void setSelectedFont(const QFont& value);
    QPixmap defaultBackgroundImage() const { return defaultBackgroundImage_; }
    void setDefaultBackgroundImage(const QPixmap& value);
    QPixmap selectedBackgroundImage() const { return selectedBackgroundImage_; }
    void setSelectedBackgroundImage(const QPixmap& value);
    int textAlignment() const { return textAlignment_; }
    void setTextAlignment(int value);
    int textUnderLineStyle() const { return textUnderLineStyle_; }
    void setTextUnderLineStyle(int value);
    int rectCorners() const { return rectCorners_; }
    void setRectCorners(int value);
    qreal radius() const { return radius_; }
    void setRadius(qreal value);
    bool isHandCursor() const { return isHandCursor_; }
    void setIsHandCursor(bool value);
    // True from a left press inside the button until the next release.
    bool mouseDown() const { return mouseDown_; }

    // The action runs with this button when a press is released inside it,
    // as long as the target still exists.
    QObject* target() const { return target_; }
    // Held in a QPointer, so the getter returns null after the target is destroyed.
    void setTarget(QObject* target) { target_ = target; }
    const Action& action() const { return action_; }
    // The action also needs a non-null target, or releases do nothing.
    void setAction(Action action) { action_ = std::move(action); }

    // The filled shape for a size, radius and corner bits (y grows downwards).
    static QPainterPath shapePath(const QRectF& bounds, int corners, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Stores value and repaints only when it differs from field.
    template <typename T>
    void assign(T& field, const T& value);
    // Requests a repaint only when the widget has a parent.
    void redraw();
    QFont currentFont() const;

    QString defaultTitle_, selectedTitle_;
    QColor defaultTitleColor_, selectedTitleColor_;
    QColor defaultBackgroundColor_, selectedBackgroundColor_;
    std::optional<QFont> defaultFont_, selectedFont_;
    QPixmap defaultBackgroundImage_, selectedBackgroundImage_;
    // 0 aligns left, 1 centres, any other value aligns right.
    int textAlignment_ = 0;
    // A DecoratedTitle::Style value; 0 draws no line.
    int textUnderLineStyle_ = 0;
    // Corner bits; 0 gives a plain rectangle and -1 a uniform rounded rectangle.
    int rectCorners_ = 0;
    // Radius in pixels for every rounded corner.
    qreal radius_ = 0;
    bool isHandCursor_ = false;
    bool mouseDown_ = false;
    // Becomes null when the target object is deleted.
    QPointer<QObject> target_;
    Action action_;
};
