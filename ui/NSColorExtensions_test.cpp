/*
 * Checks ColorHex against worked inputs. Surrounding blanks and case are ignored, and each pair
 * reads its leading hex digits, so ZZ gives 0 and 1Z gives 1. A blank inside a pair counts as a
 * leading blank, so " 1" gives 1. Any length other than six after trimming gives opaque white.
 */
#include "ui/NSColorExtensions.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorHex, ReadsSixHexDigitsAndFallsBackToWhite)
{
    struct Case {
        const char* text;
        int red, green, blue;
    };
    const Case cases[] = {
        {" 74BBF7\n", 116, 187, 247},
        {"74bbf7", 116, 187, 247},
        {"\t\r\nfc3d39  ", 252, 61, 57},
        {"ZZ10ff", 0, 16, 255},
        {"1Z0000", 1, 0, 0},
        {"0A 1ff", 10, 1, 255},
        {"abc", 255, 255, 255},
        {"", 255, 255, 255},
        {"74BBF7A", 255, 255, 255},
        {"74 BBF7", 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor colour = NSColorExtensions::ColorHex(QString::fromUtf8(c.text));
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
        EXPECT_EQ(colour.alpha(), 255);
    }
}

} // namespace
