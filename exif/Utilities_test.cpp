/*
 * Unit tests for the file helpers, the string helpers and DC::Exception, run against temporary
 * files or fixed inputs. thrownBy turns a thrown DC::Exception into a value so that its subject
 * and message can be compared. A call that throws nothing records a failure instead. The wide
 * conversion tests switch to a UTF-8 locale in a fixture that restores the earlier locale and
 * skips where that locale is missing.
 */
#include "exif/Exception.h"
#include "exif/FileUtilities.h"
#include "exif/StringUtilities.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testing_support::TempDir;

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads in binary mode so that carriage returns and NUL bytes come back unchanged for
    // comparison.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename F>
DC::Exception thrownBy(F f)
{
    try {
        f();
    } catch (const DC::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "no DC::Exception";
    // Returned only so that every path yields a value; the failure is already recorded.
    return DC::Exception("", "");
}

TEST(FileUtilities, ReadWholeFile)
{
    const TempDir dir;
    const std::string empty = dir.file("empty");
    std::ofstream(empty).close();
    EXPECT_EQ(ReadWholeFile(empty), "");
    EXPECT_EQ(GetFileSizeByName(empty), 0u);

    const std::string binary = dir.file("binary");
    const std::string bytes("\xFF\xD8\0\0\r\n\x1A", 7);
    std::ofstream(binary, std::ios::binary) << bytes;
    EXPECT_EQ(ReadWholeFile(binary), bytes);
    EXPECT_EQ(GetFileSizeByName(binary), 7u);

    const std::string missing = dir.file("missing");
    // Both helpers must report a missing file the same way, with the path as the subject.
    for (const DC::Exception& e : {thrownBy([&] { ReadWholeFile(missing); }),
                                   thrownBy([&] { GetFileSizeByName(missing); })}) {
        EXPECT_EQ(e.subject(), missing);
        EXPECT_EQ(e.message(), "CAN NOT OPEN FILE");
    }
    // A directory is expected to fail at the size step, not at opening.
    const DC::Exception folder = thrownBy([&] { ReadWholeFile(dir.path().string()); });
    EXPECT_EQ(folder.message(), "CAN NOT GET FILE SIZE");
    EXPECT_EQ(folder.subject(), dir.path().string());
}

TEST(FileUtilities, OpenFileForSizeReplacesTheHandleAndStaysAtTheEnd)
{
    const TempDir dir;
    const std::string a = dir.file("a");
    std::ofstream(a) << "12345";
    FILE* file = nullptr;
    // Called twice with the same handle variable, once with each flag value. Both calls return the
    // size, 5 bytes, and the handle left open must sit at the end.
    EXPECT_EQ(OpenFileForSize(a, file, false), 5u);
    EXPECT_EQ(OpenFileForSize(a, file, true), 5u);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::ftell(file), 5);
    std::fclose(file);
}

TEST(FileUtilities, Writers)
{
    const TempDir dir;
    // The embedded NUL tells the writers apart: the text writers are expected to keep only
    // "before", the binary writers all 12 bytes.
    const std::string text("before\0after", 12);
    const std::string path = dir.file("out");

    ASSERT_TRUE(WriteTextFile(path, text));
    EXPECT_EQ(fileBytes(path), "before");
    ASSERT_TRUE(AppendTextFile(path, text));
    EXPECT_EQ(fileBytes(path), "beforebefore");
    ASSERT_TRUE(WriteBinaryFile(path, text));
    EXPECT_EQ(fileBytes(path), text);
    ASSERT_TRUE(AppendBinaryFile(path, text));
    EXPECT_EQ(fileBytes(path), text + text);

    // Each writer must return false for a path whose folders do not exist.
    const std::string inMissingFolder = dir.file("no/such/file");
    EXPECT_FALSE(WriteTextFile(inMissingFolder, "x"));
    EXPECT_FALSE(WriteBinaryFile(inMissingFolder, "x"));
    EXPECT_FALSE(AppendTextFile(inMissingFolder, "x"));
    EXPECT_FALSE(AppendBinaryFile(inMissingFolder, "x"));
}

// A device that is always full: the data never reach it, which the binary
// writers must report instead of success.
TEST(FileUtilities, FailedWritesAreReported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string many(64 * 1024, 'x');
    EXPECT_FALSE(WriteBinaryFile("/dev/full", many));
    EXPECT_FALSE(AppendBinaryFile("/dev/full", many));
    EXPECT_FALSE(WriteTextFile("/dev/full", many));
}

TEST(StringUtilities, CaseConversion)
{
    EXPECT_EQ(ToLower("EXIF"), "exif");
    EXPECT_EQ(ToUpper("exif"), "EXIF");
    EXPECT_EQ(ToLower("ExIf"), "exif");
    // Bytes above 127 are negative as char; they pass through unchanged.
    const std::string high("\xC3\x89-\xFF", 4);
    EXPECT_EQ(ToLower(high), high);
    EXPECT_EQ(ToUpper(high), high);
}

TEST(StringUtilities, NumbersToText)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {-45, "-45"}, {10, "10"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntToString(c.value), c.text);
    }
    EXPECT_EQ(DoubleToString(0.25), "0.25");
    // Default stream precision is six significant digits, so 1/3 prints as 0.333333 and 1e20
    // switches to exponent form.
    EXPECT_EQ(DoubleToString(1.0 / 3.0), "0.333333");
    EXPECT_EQ(DoubleToString(1e20), "1e+20");
    EXPECT_EQ(ByteToString(65), "A");
    // The zero byte becomes a one-character string holding NUL, not an empty string.
    EXPECT_EQ(ByteToString(0), std::string(1, '\0'));
}

TEST(StringUtilities, ReplaceAtPositions)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<size_t> positions;
        size_t patternLength;
        std::string replacement;
        std::string expected;
    };
    // Traced for "aaaa" with length 2 at 0, 1, 2: position 0 is taken, 1 is skipped because it
    // lies before copied = 2, and 2 is taken, giving "bb". For the empty source, 0 - 0 < 1, so the
    // match is skipped.
    const Case cases[] = {
        {"no positions", "a.b.c", {}, 1, "--", "a.b.c"},
        {"empty source", "", {0}, 1, "--", ""},
        {"every match", "a.b.c", {1, 3}, 1, "--", "a--b--c"},
        {"longer pattern", "xxABxxAB", {2, 6}, 2, "", "xxxx"},
        {"match at start and end", "ABcAB", {0, 3}, 2, "_", "_c_"},
        {"overlapping position skipped", "aaaa", {0, 1, 2}, 2, "b", "bb"},
        {"position past the end skipped", "abc", {2, 9}, 2, "X", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built here, not in the table: GCC 12 at -O3 reports a nested
        // aggregate's vector in a braced array as maybe uninitialised.
        PatternMatches matches;
        matches.positions = c.positions;
        matches.patternLength = c.patternLength;
        EXPECT_EQ(ReplaceAtPositions(c.source, matches, c.replacement), c.expected);
    }
}

class UnicodeLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name is copied before the switch because the pointer setlocale returns may be
        // overwritten by the next call.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // Skipping from SetUp keeps the test body from running, while TearDown still restores the
        // saved locale.
        if (!std::setlocale(LC_ALL, "C.UTF-8"))
            GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

    std::string saved_;
};

// Text whose multi-byte form is longer than one byte per character (three
// bytes each here) must come back whole.
TEST_F(UnicodeLocale, WideConversionsKeepEveryCharacter)
{
    const std::string narrow = "\xE6\x97\xA5\xE6\x9C\xAC photo";
    const std::wstring wide = L"\u65E5\u672C photo";
    EXPECT_EQ(StringToWide(narrow), wide);
    EXPECT_EQ(WideToString(wide), narrow);
    EXPECT_EQ(StringToWide(""), L"");
    // The locale in force after the calls must still be the fixture's, which shows that
    // ConversionLocale put it back.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
}

TEST_F(UnicodeLocale, UnconvertibleTextThrowsAndRestoresTheLocale)
{
    // 0xFF and 0xFE never occur in UTF-8, and 0xD800 is a lone surrogate with no multi-byte form.
    // Both conversions therefore fail and must still restore the locale.
    EXPECT_THROW(StringToWide("\xFF\xFE"), DC::Exception);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    EXPECT_THROW(WideToString(std::wstring(1, static_cast<wchar_t>(0xD800))), DC::Exception);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
}

TEST(Exception, CodeBecomesOneCharacter)
{
    // The char code 'Z' becomes a one-character message, and code 0 becomes a message holding one
    // NUL byte rather than an empty one.
    const DC::Exception e("op", 'Z');
    EXPECT_EQ(e.subject(), "op");
    EXPECT_EQ(e.message(), "Z");
    EXPECT_EQ(DC::Exception("op", 0).message(), std::string(1, '\0'));
}

} // namespace
