/*
 * Tests the colour views by rendering each onto a black 40x30 image and reading single pixels. The
 * centre pixel gives the fill colour, a corner pixel tells whether a rounded plate left it
 * untouched, and black means nothing was painted there. The palette's window colour is set before
 * rendering because the light-only views decide from it whether to paint. The file also checks
 * that TitleViewBackgroundView paints only through its delegate, and that NSButtonBackgroundColor
 * measures empty text as zero and draws a light title on black.
 */
#include "ui/ColorFillView.h"
#include "ui/NSAccountWhiteAquaDark.h"
#include "ui/NSButtonBackgroundColor.h"
#include "ui/NSGrayColorView.h"
#include "ui/NSMainColorView.h"
#include "ui/NSTableHeaderWhiteView.h"
#include "ui/NSTableNavigationColorView.h"
#include "ui/NSUserGrayColorView.h"
#include "ui/NSUserViewWhiteColor.h"
#include "ui/NSViewBlue2Color.h"
#include "ui/NSViewBlue3Color.h"
#include "ui/NSViewBlueColor.h"
#include "ui/NSViewButtonMainColor.h"
#include "ui/NSViewColorButtonRed.h"
#include "ui/NSViewColorWhiteToBlack.h"
#include "ui/NSViewInputBoxColor.h"
#include "ui/NSViewOtheLoginColor.h"
#include "ui/NSViewTransparent.h"
#include "ui/NSViewUserButtonWhiteColor.h"
#include "ui/NSViewUserMain2Color.h"
#include "ui/NSViewUserMainColor.h"
#include "ui/NSViewWhiteColor.h"
#include "ui/NSWhiteColorView.h"
#include "ui/TitleViewBackgroundView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

// The view is resized first so every test can read the centre at (20, 15) and the corners at (0,
// 0) and (39, 29).
QImage render(QWidget& view)
{
    view.resize(40, 30);
    QImage image(view.size(), QImage::Format_ARGB32);
    // Black underneath marks unpainted pixels: a transparent fill or a clipped corner reads back
    // as black.
    image.fill(Qt::black);
    // Without DrawWindowBackground the widget's own background is not drawn, so only paintEvent
    // output reaches the image.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void setWindowColour(QWidget& view, const QColor& colour)
{
    // Only the Window role matters, because Appearance::isLight compares its lightness with 128.
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, colour);
    view.setPalette(palette);
}

TEST(ColorFillView, AppearanceDependentViewsAreClearInTheDarkAppearance)
{
    NSWhiteColorView white;
    NSMainColorView main;
    // Grey 240 has lightness 240, above 128, so both views count as light and paint; (30, 30, 30)
    // has lightness 30 and makes them clear.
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
    // The radius-5 rounding leaves the corner at (0, 0) unpainted, so it keeps the black
    // background.
    EXPECT_EQ(plate.pixelColor(0, 0), QColor(Qt::black));

    NSViewColorWhiteToBlack bordered;
    const QImage framed = render(bordered);
    // The border colour shows on the left edge and in the bottom-right pixel, while the inside
    // keeps the white fill.
    EXPECT_EQ(framed.pixelColor(0, 15), QColor(215, 215, 215));
    EXPECT_EQ(framed.pixelColor(39, 29), QColor(215, 215, 215));
    EXPECT_EQ(framed.pixelColor(20, 15), QColor(255, 255, 255));

    NSViewTransparent transparent;
    // A transparent view paints nothing visible, so the black background survives at the centre.
    EXPECT_EQ(render(transparent).pixelColor(20, 15), QColor(Qt::black));
}

// Every colour view in a light window: its fill in the middle, and for the
// plates of radius 5 an untouched corner.
TEST(ColorFillView, EachViewFillsWithItsOwnColour)
{
    // make builds a fresh view of one type; roundPlate asks for the corner check as well as the
    // centre check.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QColor centre;
        bool roundPlate;
    };
    const QColor white(255, 255, 255), main(18, 105, 113);
    const Case cases[] = {
        {"NSTableHeaderWhiteView", [] { return std::make_unique<NSTableHeaderWhiteView>(); }, white, false},
        {"NSUserViewWhiteColor", [] { return std::make_unique<NSUserViewWhiteColor>(); }, white, false},
        {"NSWhiteColorView", [] { return std::make_unique<NSWhiteColorView>(); }, white, false},
        {"NSAccountWhiteAquaDark", [] { return std::make_unique<NSAccountWhiteAquaDark>(); }, white, false},
        {"NSViewOtheLoginColor", [] { return std::make_unique<NSViewOtheLoginColor>(); }, QColor(241, 254, 255), false},
        {"NSViewUserMain2Color", [] { return std::make_unique<NSViewUserMain2Color>(); }, QColor(241, 254, 255), false},
        {"NSTableNavigationColorView", [] { return std::make_unique<NSTableNavigationColorView>(); }, QColor(245, 245, 245), false},
        {"NSViewInputBoxColor", [] { return std::make_unique<NSViewInputBoxColor>(); }, QColor(242, 242, 242), true},
        {"NSUserGrayColorView", [] { return std::make_unique<NSUserGrayColorView>(); }, QColor(214, 214, 214), false},
        {"NSGrayColorView", [] { return std::make_unique<NSGrayColorView>(); }, QColor(214, 214, 214), false},
        {"NSViewUserMainColor", [] { return std::make_unique<NSViewUserMainColor>(); }, main, false},
        {"NSMainColorView", [] { return std::make_unique<NSMainColorView>(); }, main, false},
        {"NSViewButtonMainColor", [] { return std::make_unique<NSViewButtonMainColor>(); }, main, true},
        {"NSViewColorButtonRed", [] { return std::make_unique<NSViewColorButtonRed>(); }, QColor(0xfc, 0x3d, 0x39), true},
        {"NSViewUserButtonWhiteColor", [] { return std::make_unique<NSViewUserButtonWhiteColor>(); }, white, true},
        {"NSViewColorWhiteToBlack", [] { return std::make_unique<NSViewColorWhiteToBlack>(); }, white, false},
        {"NSViewWhiteColor", [] { return std::make_unique<NSViewWhiteColor>(); }, white, false},
        {"NSViewBlueColor", [] { return std::make_unique<NSViewBlueColor>(); }, QColor(211, 239, 255), false},
        {"NSViewBlue2Color", [] { return std::make_unique<NSViewBlue2Color>(); }, QColor(255, 249, 230), false},
        {"NSViewBlue3Color", [] { return std::make_unique<NSViewBlue3Color>(); }, QColor(238, 238, 238), false},
        {"NSViewTransparent", [] { return std::make_unique<NSViewTransparent>(); }, QColor(Qt::black), false},
    };
    for (const Case& c : cases) {
        // The trace names the view type in any failure message from this iteration.
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> view = c.make();
        // A light window colour is set on every view so that light-only fills paint too.
        setWindowColour(*view, QColor(240, 240, 240));
        const QImage image = render(*view);
        EXPECT_EQ(image.pixelColor(20, 15), c.centre);
        if (c.roundPlate) {
            EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        }
    }
}

// Without a delegate the view paints nothing; once a delegate is set, its drawRect fills the view.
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
    // The single render after setDelegate must produce exactly one drawRect call.
    EXPECT_EQ(delegate.calls, 1);
}

TEST(NSButtonBackgroundColor, EmptyTextNeedsNoSpaceAndTheTitleDefaultsToWhite)
{
    // An empty string measures as zero even when space is available, while two letters give a
    // positive width.
    EXPECT_EQ(NSButtonBackgroundColor::configureTextSizeWithString(QString(), QFont(), QSizeF(100, 20)), QSizeF(0, 0));
    EXPECT_GT(NSButtonBackgroundColor::configureTextSizeWithString(QStringLiteral("OK"), QFont(), QSizeF(100, 20)).width(), 0);

    NSButtonBackgroundColor button;
    button.setText(QStringLiteral("MMMMMMMM"));
    // The black background makes light title pixels stand out; the middle row (y 15) is scanned
    // for any pixel with lightness above 200.
    button.Background_Color(Qt::black);
    button.resize(120, 30);
    const QImage image = button.grab().toImage();
    bool white = false;
    for (int x = 0; x < image.width(); ++x)
        white = white || image.pixelColor(x, 15).lightness() > 200;
    EXPECT_TRUE(white);
    // Near the top edge, outside the text, only the black background shows.
    EXPECT_EQ(image.pixelColor(60, 2), QColor(Qt::black));
}

} // namespace
