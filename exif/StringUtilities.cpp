/*
 * Small text helpers: case conversion byte by byte, replacement at positions found beforehand,
 * multi-byte and wide conversion under a briefly switched locale, and number formatting through
 * string streams. Each wide converter holds a ConversionLocale for its whole body. The locale
 * switch therefore covers both the measuring call and the converting call. The destructor puts the
 * earlier locale back even when a DC::Exception leaves the function.
 */
#include "exif/StringUtilities.h"

#include "exif/Exception.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <sstream>

namespace {

// Sets "chs" for the converters and puts the earlier locale back on every
// path out, exceptions included.
class ConversionLocale {
public:
    ConversionLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // Passing a null name only queries the locale. The name is copied at once because a later
        // setlocale call may overwrite the returned buffer, and a null result falls back to "C".
        saved_ = current ? current : "C";
        std::setlocale(LC_ALL, "chs");
    }
    ~ConversionLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ConversionLocale(const ConversionLocale&) = delete;
    ConversionLocale& operator=(const ConversionLocale&) = delete;

private:
    std::string saved_;
};

template <typename Convert>
std::string convertBytes(std::string text, Convert convert)
{
    for (char& c : text)
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return text;
}

void throwIfFailed(const std::ostringstream& stream)
{
    if (stream.fail())
        throw DC::Exception("std::stringstream::fail()==true", 0);
}

} // namespace

std::string ToUpper(std::string text)
{
    return convertBytes(std::move(text), [](unsigned char c) { return std::toupper(c); });
}

std::string ToLower(std::string text)
{
    return convertBytes(std::move(text), [](unsigned char c) { return std::tolower(c); });
}

std::string ReplaceAtPositions(const std::string& source, const PatternMatches& matches,
                               const std::string& replacement)
{
    std::string result;
    size_t copied = 0;
    for (const size_t position : matches.positions) {
        // A position before `copied` overlaps the previous match. The other two tests reject a
        // match that would run past the end, and they are written as a subtraction so that
        // position plus length cannot overflow.
        if (position < copied || position > source.size() || source.size() - position < matches.patternLength)
            continue;
        result.append(source, copied, position - copied);
        result += replacement;
        copied = position + matches.patternLength;
    }
    // Copies the tail after the last accepted match, or the whole source when no match was
    // accepted.
    result.append(source, copied, std::string::npos);
    return result;
}

// The lengths are measured first, so no buffer is sized by a guess of how
// many bytes a character takes.
std::wstring StringToWide(const std::string& text)
{
    const ConversionLocale locale;
    const size_t length = std::mbstowcs(nullptr, text.c_str(), 0);
    if (length == static_cast<size_t>(-1))
        throw DC::Exception(text, "CAN NOT CONVERT TO WIDE TEXT");
    std::wstring wide(length, L'\0');
    // This call writes `length` characters and then the null terminator, which lands in the slot
    // std::wstring keeps after its last character.
    std::mbstowcs(wide.data(), text.c_str(), length + 1);
    return wide;
}

std::string WideToString(const std::wstring& text)
{
    const ConversionLocale locale;
    const size_t length = std::wcstombs(nullptr, text.c_str(), 0);
    if (length == static_cast<size_t>(-1))
        throw DC::Exception("WideToString", "CAN NOT CONVERT FROM WIDE TEXT");
    std::string narrow(length, '\0');
    std::wcstombs(narrow.data(), text.c_str(), length + 1);
    return narrow;
}

std::string DoubleToString(double value)
{
    std::ostringstream stream;
    stream << value;
    throwIfFailed(stream);
    return stream.str();
}

std::string ByteToString(uint8_t value)
{
    std::ostringstream stream;
    stream << static_cast<char>(value);
    throwIfFailed(stream);
    return stream.str();
}

// std::to_string has no trouble with INT_MIN, whose magnitude no int holds.
std::string IntToString(int32_t value)
{
    return std::to_string(value);
}
