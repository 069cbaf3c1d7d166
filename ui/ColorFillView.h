#pragma once

#include <QColor>
#include <QWidget>

// How a colour view fills itself.
struct ColorFill {
    enum Shape {
        DirtyRect,     // the area being redrawn
        RoundedPlate,  // the bounds with corners of radius 5
        RoundedLine,   // a rounded rectangle of radius 1 over the bounds
        Bordered,      // the bounds inside a one-pixel border
    };
    QColor colour;
    Shape shape = DirtyRect;
    bool lightAppearanceOnly = false;  // clear in a dark appearance
    QColor border = QColor();          // for Bordered
};

// A view whose only work is to fill itself with one colour.
class ColorFillView : public QWidget {
    Q_OBJECT
public:
    ColorFillView(const ColorFill& fill, QWidget* parent);

    const ColorFill& fill() const { return fill_; }
    // The colour actually used now, after the appearance rule.
    QColor currentColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorFill fill_;
};
