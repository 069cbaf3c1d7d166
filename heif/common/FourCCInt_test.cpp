/*
 * Tests that the text and integer forms of a four-character code convert both ways, that texts of
 * the wrong length throw with the exact message, and that codes compare as their integer values.
 */
#include "heif/common/FourCCInt.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

TEST(FourCCIntTest, PacksFirstCharacterMostSignificant)
{
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"hvc1", 0x68766331u},
        {"ftyp", 0x66747970u},
        {"irot", 0x69726F74u},
        {"\xFF\x80\x01\x00", 0xFF800100u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text(c.text, 4);
        EXPECT_EQ(FourCCInt(text).getUInt32(), c.value);
        EXPECT_EQ(FourCCInt(c.value).getString(), text);
        EXPECT_EQ(FourCCInt(text), FourCCInt(c.value));
        std::ostringstream out;
        out << FourCCInt(c.value);
        EXPECT_EQ(out.str(), text);
    }
}

TEST(FourCCIntTest, WrongLengthThrowsWithMessage)
{
    for (const char* text : {"hvc", "", "hvc1x"}) {
        SCOPED_TRACE(text);
        try {
            FourCCInt code{std::string(text)};
            // Reached only when construction did not throw.
            ADD_FAILURE() << "no exception for " << code;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "FourCCInt given an String argument not exactly 4 characters long");
        }
    }
}

TEST(FourCCIntTest, OrdersAsTheInteger)
{
    // Comparison is by the packed integer, so the last character decides here and case counts.
    EXPECT_LT(FourCCInt("abcd"), FourCCInt("abce"));
    EXPECT_NE(FourCCInt("abcd"), FourCCInt("abcD"));
}

}  // namespace
