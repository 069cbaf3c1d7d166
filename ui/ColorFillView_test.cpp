#include "ui/ColorFillView.h"
#include "ui/NSButtonBackgroundColor.h"
#include "ui/NSMainColorView.h"
#include "ui/NSViewColorButtonRed.h"
#include "ui/NSViewColorWhiteToBlack.h"
#include "ui/NSViewTransparent.h"
#include "ui/NSWhiteColorView.h"
#include "ui/TitleViewBackgroundView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

QImage render(QWidget& view)
{
    view.resize(40, 30);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void setWindowColour(QWidget& view, const QColor& colour)
{
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, colour);
    view.setPalette(palette);
}

TEST(ColorFillView, AppearanceDependentViewsAreClearInTheDarkAppearance)
{
    NSWhiteColorView white;
    NSMainColorView main;
    setWindowColour(white, QColor(240, 240, 240));
    setWindowColour(main, QColor(240, 240, 240));
    EXPECT_EQ(render(white).pixelColor(20, 15), QColor(255, 255, 255));
    EXPECT_EQ(render(main).pixelColor(20, 15), QColor(18, 105, 113));
    setWindowColour(white, QColor(30, 30, 30));
    setWindowColour(main, QColor(30, 30, 30));
    EXPECT_EQ(render(white).pixelColor(20, 15), QColor(Qt::black));
    EXPECT_EQ(render(main).pixelColor(20, 15), QColor(Qt::black));
}

TEST(ColorFillView, PlatesHaveRoundCornersAndBorderedViewsABorder)
{
    NSViewColorButtonRed red;
    const QImage plate = render(red);
    EXPECT_EQ(plate.pixelColor(20, 15), QColor(0xfc, 0x3d, 0x39));
    EXPECT_EQ(plate.pixelColor(0, 0), QColor(Qt::black));

    NSViewColorWhiteToBlack bordered;
    const QImage framed = render(bordered);
    EXPECT_EQ(framed.pixelColor(0, 15), QColor(215, 215, 215));
    EXPECT_EQ(framed.pixelColor(39, 29), QColor(215, 215, 215));
    EXPECT_EQ(framed.pixelColor(20, 15), QColor(255, 255, 255));

    NSViewTransparent transparent;
    EXPECT_EQ(render(transparent).pixelColor(20, 15), QColor(Qt::black));
}

TEST(TitleViewBackgroundView, OnlyItsDelegateDraws)
{
    struct Painter : TitleViewBackgroundViewDelegate {
        int calls = 0;
        void drawRect(TitleViewBackgroundView&, QPainter& painter, const QRect& rect) override
        {
            ++calls;
            painter.fillRect(rect, Qt::green);
        }
    } delegate;
    TitleViewBackgroundView view;
    EXPECT_EQ(render(view).pixelColor(5, 5), QColor(Qt::black));
    view.setDelegate(&delegate);
    EXPECT_EQ(render(view).pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(delegate.calls, 1);
}

TEST(NSButtonBackgroundColor, EmptyTextNeedsNoSpaceAndTheTitleDefaultsToWhite)
{
    EXPECT_EQ(NSButtonBackgroundColor::configureTextSizeWithString(QString(), QFont(), QSizeF(100, 20)), QSizeF(0, 0));
    EXPECT_GT(NSButtonBackgroundColor::configureTextSizeWithString(QStringLiteral("OK"), QFont(), QSizeF(100, 20)).width(), 0);

    NSButtonBackgroundColor button;
    button.setText(QStringLiteral("MMMMMMMM"));
    button.Background_Color(Qt::black);
    button.resize(120, 30);
    const QImage image = button.grab().toImage();
    bool white = false;
    for (int x = 0; x < image.width(); ++x)
        white = white || image.pixelColor(x, 15).lightness() > 200;
    EXPECT_TRUE(white);
    EXPECT_EQ(image.pixelColor(60, 2), QColor(Qt::black));
}

} // namespace
