#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

// A four-character code held as one 32-bit value, first character in the most
// significant byte, so its big-endian bytes are the characters in order.
class FourCCInt
{
public:
    FourCCInt() = default;
    FourCCInt(std::uint32_t value);  // NOLINT: implicit by design, compared as the integer
    explicit FourCCInt(const std::string& text);

    std::uint32_t getUInt32() const;
    std::string getString() const;

    friend bool operator==(FourCCInt a, FourCCInt b) = default;
    friend auto operator<=>(FourCCInt a, FourCCInt b) = default;

private:
    std::uint32_t value = 0;
};

std::ostream& operator<<(std::ostream& out, FourCCInt code);
