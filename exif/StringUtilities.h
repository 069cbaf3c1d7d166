#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Case conversion byte by byte with the C library (bytes above 127 are passed
// as unsigned values, so they are never negative).
std::string ToUpper(std::string text);
std::string ToLower(std::string text);

// Where a pattern was found: sorted positions and the pattern's length.
struct PatternMatches {
    std::vector<size_t> positions;
    size_t patternLength = 0;
};

// The source with `replacement` written instead of the pattern at each listed
// position. Positions that overlap an earlier match or run past the source
// are skipped.
std::string ReplaceAtPositions(const std::string& source, const PatternMatches& matches,
                               const std::string& replacement);

// Multi-byte <-> wide conversion. The locale "chs" is tried and the previous
// one restored afterwards; where it does not exist the current locale is
// used. Text the locale cannot convert throws DC::Exception.
std::wstring StringToWide(const std::string& text);
std::string WideToString(const std::wstring& text);

// Default stream formatting; a failed stream throws DC::Exception.
std::string DoubleToString(double value);
// The byte as one character.
std::string ByteToString(uint8_t value);
std::string IntToString(int32_t value);
