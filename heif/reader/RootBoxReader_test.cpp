#include "heif/reader/RootBoxReader.h"

#include "heif/reader/ImageFileReaderInterface.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace testing_support::box_bytes;
using Exception = ImageFileReaderInterface::FileReaderException;

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(RootBoxReaderTest, HeadersAndWhatEachReadLeaves)
{
    // A 64-bit sized box, a box running to the end (size 0).
    const Bytes large = cat({u32(1), str("meta"), u64(20), u32(0xAABBCCDD)});
    const Bytes toEnd = cat({u32(0), str("mdat"), str("payload")});
    std::istringstream input(text(cat({large, toEnd})));
    RootBoxReader reader(input, large.size() + toEnd.size());

    const RootBoxReader::Header first = reader.readHeader();
    EXPECT_EQ(first.type, "meta");
    EXPECT_EQ(first.start, 0u);
    EXPECT_EQ(first.size, 20u);
    BitStream box;
    reader.load(first, box);
    EXPECT_EQ(box.getStorage(), large);

    const RootBoxReader::Header second = reader.readHeader();
    EXPECT_EQ(second.type, "mdat");
    EXPECT_EQ(second.size, toEnd.size());
    reader.skip(second);
    EXPECT_EQ(input.peek(), std::char_traits<char>::eof());
}

TEST(RootBoxReaderTest, DeclaredSizesBeyondTheInputCostOnlyTheBytesThere)
{
    // 20 bytes that declare a box of almost 4 GiB, then one of 2^62 bytes.
    const Bytes huge = cat({u32(0xFFFFFFF0), str("meta"), u32(1), u32(2), u32(3)});
    {
        std::istringstream input(text(huge));
        RootBoxReader reader(input, huge.size());
        BitStream box;
        reader.load(reader.readHeader(), box);
        EXPECT_EQ(box.getStorage(), huge);
        EXPECT_EQ(input.peek(), std::char_traits<char>::eof());
        EXPECT_FALSE(input.bad());
    }
    const Bytes mdat = cat({u32(1), str("mdat"), u64(1ull << 62), str("0123456789")});
    std::istringstream input(text(mdat));
    RootBoxReader reader(input, mdat.size());
    BitStream prefix;
    reader.loadPrefix(reader.readHeader(), 16, prefix);
    EXPECT_EQ(prefix.getSize(), 16u);
    // Left at the end, not past it: a seek past the end fails on a string stream.
    EXPECT_EQ(input.peek(), std::char_traits<char>::eof());
    input.clear();
    EXPECT_EQ(static_cast<std::uint64_t>(input.tellg()), mdat.size());
}

TEST(RootBoxReaderTest, UnreadableHeadersAreReadErrors)
{
    const Bytes cases[] = {
        cat({u32(16), str("me")}),               // header cut short
        cat({u32(1), str("mdat"), u32(0)}),      // 64-bit size cut short
        cat({u32(4), str("free"), u32(0)}),      // smaller than its header
        cat({u32(1), str("free"), u64(12)}),     // 64-bit size smaller than its header
        cat({u32(20), str("mdat"), u32(1)}),     // 'mdat' prefix past the end
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        std::istringstream input(text(bytes));
        RootBoxReader reader(input, bytes.size());
        try {
            BitStream box;
            reader.loadPrefix(reader.readHeader(), 16, box);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getStatusCode(), ImageFileReaderInterface::FILE_READ_ERROR);
            EXPECT_STREQ(error.what(), "Error while reading file.");
        }
    }
}

}  // namespace
