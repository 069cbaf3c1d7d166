/*
 * Drives LLCustomBtn with Qt test mouse, enter and leave events, and with grabbed renderings,
 * checking its behaviour only from outside. Fixture gives each press test a shown parent holding a
 * 100 by 40 button with a live target and an action that counts its calls; those tests check that
 * count and mouseDown(). The drawing tests render the button to an image and read pixels, taking
 * lightness under 128 as title ink, to check rounded corners, the pressed colour, title alignment
 * and underline styles.
 */
#include "ui/LLCustomBtn.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

namespace {

// Each test builds its own; the parent is destroyed last and deletes the button through Qt's
// parent link.
struct Fixture {
    QWidget parent;
    LLCustomBtn* button = new LLCustomBtn(&parent);
    QObject target;
    int sent = 0;

    Fixture()
    {
        parent.resize(200, 100);
        // The button spans x 10 to 110 of the parent, and the tests' points are in button
        // coordinates: (50, 20) lands inside, while (150, 20) lies past its 100-pixel width.
        button->setGeometry(10, 10, 100, 40);
        button->setTarget(&target);
        // Counts each delivery and checks that the button passes itself to the action.
        button->setAction([this](LLCustomBtn* b) {
            EXPECT_EQ(b, button);
            ++sent;
        });
        parent.show();
    }
};

TEST(LLCustomBtn, PressAndReleaseInsideSendsTheActionOnce)
{
    Fixture f;
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_TRUE(f.button->mouseDown());
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_FALSE(f.button->mouseDown());
    EXPECT_EQ(f.sent, 1);
}

TEST(LLCustomBtn, ReleaseOutsideSendsNothingAndClearsThePress)
{
    Fixture f;
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    // The release is 50 pixels beyond the right edge, and the press must still be cleared.
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_FALSE(f.button->mouseDown());
    EXPECT_EQ(f.sent, 0);
}

TEST(LLCustomBtn, ReleaseWithoutPressOrWithoutTargetSendsNothing)
{
    Fixture f;
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(f.sent, 0);
    // With no target, even a full press and release inside must send nothing.
    f.button->setTarget(nullptr);
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(f.sent, 0);
}

TEST(LLCustomBtn, ATargetThatWentAwayIsNotCalled)
{
    Fixture f;
    auto* temporary = new QObject;
    f.button->setTarget(temporary);
    // The target is deleted while still set, so the button must notice and skip the action.
    delete temporary;
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(f.sent, 0);
}

// Whether a corner pixel shows the fill colour.
bool filled(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); }

TEST(LLCustomBtn, RectCornersRoundsOnlyTheCornersWhoseBitsAreSet)
{
    struct Case {
        int corners;
        bool topLeft, topRight, bottomLeft, bottomRight;  // true: square (filled) corner
    };
    // Per these expectations, 3 rounds the two top corners, 12 rounds the two bottom ones, and -1,
    // with every bit set, rounds all four.
    const Case cases[] = {
        {0, true, true, true, true},
        {3, false, false, true, true},
        {LLCustomBtn::TopLeft | LLCustomBtn::BottomRight, false, true, true, false},
        {12, true, true, false, false},
        {-1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        LLCustomBtn button;
        button.resize(60, 30);
        button.setDefaultBackgroundColor(Qt::red);
        // A single space as the title, so no glyph ink lands on the sampled pixels.
        button.setDefaultTitle(QStringLiteral(" "));
        button.setRadius(10);
        button.setRectCorners(c.corners);
        const QImage image = button.grab().toImage();
        // The last column and row indices, so the four checks sample the extreme corner pixels.
        const int w = image.width() - 1, h = image.height() - 1;
        EXPECT_EQ(filled(image, 0, 0), c.topLeft);
        EXPECT_EQ(filled(image, w, 0), c.topRight);
        EXPECT_EQ(filled(image, 0, h), c.bottomLeft);
        EXPECT_EQ(filled(image, w, h), c.bottomRight);
        // The centre is filled in every case, so an unpainted button cannot pass as having all
        // corners rounded.
        EXPECT_TRUE(filled(image, w / 2, h / 2));
    }
}

TEST(LLCustomBtn, PressedStateDrawsTheSelectedBackground)
{
    Fixture f;
    f.button->setDefaultBackgroundColor(Qt::red);
    f.button->setSelectedBackgroundColor(Qt::blue);
    f.button->setDefaultTitle(QStringLiteral(" "));
    f.button->setSelectedTitle(QStringLiteral(" "));
    EXPECT_EQ(f.button->grab().toImage().pixelColor(2, 2), QColor(Qt::red));
    // Press without release: mouseDown stays set, and the selected colour must show.
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(f.button->grab().toImage().pixelColor(2, 2), QColor(Qt::blue));
}

// Leftmost and rightmost columns holding dark title pixels.
std::pair<int, int> titleColumns(const QImage& image)
{
    // Starts past both ends, so an image with no ink returns (width, -1), which ASSERT_GE(right0,
    // 0) catches.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(LLCustomBtn, TitleIsPlacedByTextAlignment)
{
    LLCustomBtn button;
    button.resize(300, 40);
    button.setDefaultBackgroundColor(Qt::white);
    button.setDefaultTitle(QStringLiteral("Convert"));
    // 0 must start the title at the left edge, 1 must centre it on x 150 within 6 pixels, and 7
    // must end it in the last 6 of the 300 columns.
    button.setTextAlignment(0);
    const auto [left0, right0] = titleColumns(button.grab().toImage());
    button.setTextAlignment(1);
    const auto [left1, right1] = titleColumns(button.grab().toImage());
    button.setTextAlignment(7);
    const auto [left2, right2] = titleColumns(button.grab().toImage());
    ASSERT_GE(right0, 0);
    EXPECT_LT(left0, 5);
    EXPECT_NEAR((left1 + right1) / 2.0, 150, 6);
    EXPECT_GT(right2, 293);
}

TEST(LLCustomBtn, UnderlineStylesAddDarkRowsBelowTheText)
{
    // Count the rows that hold title pixels: each line style adds rows.
    auto inkRows = [](int style) {
        LLCustomBtn button;
        button.resize(200, 60);
        button.setDefaultBackgroundColor(Qt::white);
        // The title has no descenders, so extra dark rows come from the line style, and style 2
        // must add more than style 1.
        button.setDefaultTitle(QStringLiteral("ooo"));
        button.setTextUnderLineStyle(style);
        const QImage image = button.grab().toImage();
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < image.width(); ++x)
                dark += image.pixelColor(x, y).lightness() < 128;
            rows += dark > 0;
        }
        return rows;
    };
    const int plain = inkRows(0);
    EXPECT_GT(inkRows(1), plain);
    EXPECT_GT(inkRows(2), inkRows(1));
}

TEST(LLCustomBtn, HandCursorOnlyWhenAsked)
{
    for (bool hand : {true, false}) {
        SCOPED_TRACE(hand);
        LLCustomBtn button;
        button.setIsHandCursor(hand);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Qt sets this attribute when a cursor is set explicitly, so it must appear only in the
        // hand case.
        EXPECT_EQ(button.testAttribute(Qt::WA_SetCursor), hand);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        // Leaving returns to the arrow in both cases.
        EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    }
}

} // namespace
