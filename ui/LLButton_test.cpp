/*
 * Tests title placement and colour by rendering buttons on white and finding the columns of pixels
 * close to the expected colour.
 */
#include "ui/LLButton.h"
#include "ui/NSButtonExtensions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>

namespace {

// Leftmost and rightmost columns holding pixels close to colour.
std::pair<int, int> columnsOf(const QImage& image, const QColor& colour)
{
    // With no match, left stays at the width and right at -1, so a negative right means the colour
    // is absent.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A summed channel distance under 90 also counts antialiased edge pixels as a match.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return {left, right};
}

QImage onWhite(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(LLButton, TitleIsDrawnInItsColourAtItsAlignment)
{
    struct Case {
        int alignment;
        int minLeft, maxLeft, minRight, maxRight;  // where the title's pixels lie in a 300 wide button
    };
    // The ranges are loose because the text width depends on the font; the value 5 checks that an
    // unknown alignment behaves like right alignment.
    const Case cases[] = {
        {LLButton::AlignLeft, 0, 4, 0, 150},
        {LLButton::AlignCentre, 60, 150, 150, 240},
        {LLButton::AlignRight, 150, 300, 292, 300},
        {5, 150, 300, 292, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        LLButton button;
        button.resize(300, 30);
        button.setDefaultTitle(QStringLiteral("Website"));
        button.setDefaultTitleColor(Qt::red);
        button.setAlignment(c.alignment);
        const auto [left, right] = columnsOf(onWhite(button), Qt::red);
        // The case stops if no red was found, since left and right would then mean nothing.
        ASSERT_GE(right, 0);
        EXPECT_GE(left, c.minLeft);
        EXPECT_LE(left, c.maxLeft);
        EXPECT_GE(right, c.minRight);
        EXPECT_LE(right, c.maxRight);
    }
}

TEST(LLButton, TitleWithoutColourIsBlack)
{
    LLButton button;
    button.resize(200, 30);
    button.setDefaultTitle(QStringLiteral("MMMM"));
    // No colour is set, yet black pixels must appear, coming from the black default.
    EXPECT_GE(columnsOf(onWhite(button), Qt::black).second, 0);
}

TEST(NSButtonExtensions, SetTextColorColoursEveryKindOfButtonTitle)
{
    QPushButton push(QStringLiteral("MMMMMM"));
    QCheckBox check(QStringLiteral("MMMMMM"));
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(&push), static_cast<QAbstractButton*>(&check)}) {
        SCOPED_TRACE(button->metaObject()->className());
        button->resize(200, 30);
        // Before setTextColor no pure blue pixels exist; afterwards some must, for both a push
        // button and a check box.
        EXPECT_LT(columnsOf(onWhite(*button), QColor(0, 0, 255)).second, 0);
        NSButtonExtensions::setTextColor(*button, QColor(0, 0, 255));
        EXPECT_GE(columnsOf(onWhite(*button), QColor(0, 0, 255)).second, 0);
    }
}

} // namespace
