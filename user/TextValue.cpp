/*
 * Reads numbers and flags from text with no error reporting. integerValue skips white space and
 * one sign, then builds the magnitude from the leading digits in an unsigned value that saturates
 * at the limit for that sign. intValue clamps that result to 32 bits. boolValue decides from the
 * first character after white space, a sign and leading zeros.
 */
#include "user/TextValue.h"

#include <algorithm>
#include <limits>

namespace {

qsizetype skipSpace(const QString& text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

} // namespace

std::int64_t TextValue::integerValue(const QString& text)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    qsizetype i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    std::uint64_t magnitude = 0;
    // The negative limit is one larger, because the magnitude of the 64-bit minimum exceeds the
    // maximum by 1.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(max) + 1 : static_cast<std::uint64_t>(max);
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i].unicode() - '0');
        // If one more digit would pass the limit, the magnitude sticks at the limit, and the
        // remaining digits are still consumed.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // A magnitude at the limit maps straight to the minimum, since negating 2^63 as a signed value
    // would overflow.
    if (negative)
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::int32_t TextValue::intValue(const QString& text)
{
    const std::int64_t value = integerValue(text);
    // Clamps rather than truncates: 99999999999 gives the 32-bit maximum, not its low bits.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool TextValue::boolValue(const QString& text)
{
    qsizetype i = skipSpace(text, 0);
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    // Leading zeros are skipped, so "000" is false and "007" is true.
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    // Only that one character counts: "1.9" and "YES" are true, "no" is false.
    return QStringLiteral("YyTt123456789").contains(c);
}
