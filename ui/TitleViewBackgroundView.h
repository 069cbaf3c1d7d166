#pragma once

#include <QWidget>

class QPainter;
class TitleViewBackgroundView;

// Draws a TitleViewBackgroundView on its behalf.
class TitleViewBackgroundViewDelegate {
public:
    virtual ~TitleViewBackgroundViewDelegate() = default;
    virtual void drawRect(TitleViewBackgroundView& view, QPainter& painter, const QRect& rect) = 0;
};

// The title area of a window: its delegate paints it, it paints nothing itself.
class TitleViewBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit TitleViewBackgroundView(QWidget* parent = nullptr) : QWidget(parent) {}

    TitleViewBackgroundViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TitleViewBackgroundViewDelegate* delegate) { delegate_ = delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TitleViewBackgroundViewDelegate* delegate_ = nullptr;
};
