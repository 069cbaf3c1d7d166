/*
 * Converts four-character codes between text and a 32-bit value, first character in the top byte.
 */
#include "heif/common/FourCCInt.h"

#include <stdexcept>

FourCCInt::FourCCInt(std::uint32_t value)
    : value(value)
{
}

FourCCInt::FourCCInt(const std::string& text)
{
    if (text.size() != 4) {
        throw std::runtime_error("FourCCInt given an String argument not exactly 4 characters long");
    }
    for (const char c : text) {
        // Shifting each character in from the zero default packs 'ftyp' as 0x66747970; the
        // unsigned char cast keeps bytes such as 0xFF from sign-extending.
        value = (value << 8) | static_cast<unsigned char>(c);
    }
}

std::uint32_t FourCCInt::getUInt32() const
{
    return value;
}

std::string FourCCInt::getString() const
{
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Index 0 takes bits 24 to 31 and index 3 bits 0 to 7, the reverse of the packing.
        text[static_cast<std::size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFFu);
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, FourCCInt code)
{
    return out << code.getString();
}
