/*
 * Runs every text through all three TextValue readers at once, so the table shows where the number
 * readers and the flag reader disagree. Examples are letters that read as 0 but true, and overflow
 * that saturates at different widths. The cases include both signs, empty text, trailing garbage
 * and values exactly at the 64-bit minimum.
 */
#include "user/TextValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextValueTest, NumbersFromStoredTexts)
{
    struct Case {
        const char* text;
        std::int64_t integer;
        std::int32_t int32;
        bool flag;
    } cases[] = {
        {"", 0, 0, false},
        {"1", 1, 1, true},
        {"  42abc", 42, 42, true},
        {"+7", 7, 7, true},
        {"-3", -3, -3, true},
        {"007", 7, 7, true},
        {"0", 0, 0, false},
        {"000", 0, 0, false},
        {"abc", 0, 0, false},
        {"YES", 0, 0, true},
        {"true", 0, 0, true},
        {"no", 0, 0, false},
        {"1.9", 1, 1, true},
        {"99999999999", 99999999999, std::numeric_limits<std::int32_t>::max(), true},
        {"-99999999999", -99999999999, std::numeric_limits<std::int32_t>::min(), true},
        {"99999999999999999999999", std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int32_t>::max(), true},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min(),
         true},
        {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int32_t>::min(), true},
    };
    // Each row checks the 64-bit value, the clamped 32-bit value and the flag for the same text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextValue::integerValue(c.text), c.integer);
        EXPECT_EQ(TextValue::intValue(c.text), c.int32);
        EXPECT_EQ(TextValue::boolValue(c.text), c.flag);
    }
}

} // namespace
