#pragma once

#include <QString>

#include <cstdint>

// Numbers and truth values read from texts the way the stored defaults and
// server replies have always been read: leading white space, an optional
// sign, then as many digits as there are; anything else reads as 0 / false.
class TextValue {
public:
    // Saturates at the 64-bit limits.
    static std::int64_t integerValue(const QString& text);
    // Saturates at the 32-bit limits.
    static std::int32_t intValue(const QString& text);
    // True for a leading 'Y', 'y', 'T', 't' or a non-zero digit (after
    // white space, a sign and leading zeros).
    static bool boolValue(const QString& text);
};
