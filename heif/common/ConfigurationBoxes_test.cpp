/*
 * Runs the same three typed tests on the 'hvcC', 'lhvC' and 'avcC' boxes. They check that the
 * header size matches the written bytes, that a parse through readBox writes back the same bytes,
 * and that inputs cut short throw std::out_of_range. BoxTraits gives each box type its
 * four-character code, a filler that adds two NAL units to a record, and a count of the arrays in
 * the parsed record.
 */
#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/LayeredHevcConfigurationItemProperty.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only declared, so a box type without a specialization fails to compile.
template <typename BoxType>
struct BoxTraits;

template <>
struct BoxTraits<HevcConfigurationBox> {
    static constexpr const char* type = "hvcC";
    static void fill(HevcConfigurationBox& box)
    {
        HevcDecoderConfigurationRecord record;
        record.general_level_idc = 90;
        // Two NAL units of different types; the round trip then expects two arrays.
        record.addNalUnit({0x00, 0x00, 0x00, 0x01, 0x40, 0x01, 0x0C}, 32, 1);
        record.addNalUnit({0x42, 0x01, 0x01}, 33, 1);
        box.setConfiguration(record);
    }
    static std::size_t units(const HevcConfigurationBox& box) { return box.getConfiguration().arrays.size(); }
};

template <>
struct BoxTraits<LayeredHevcConfigurationItemProperty> {
    static constexpr const char* type = "lhvC";
    static void fill(LayeredHevcConfigurationItemProperty& box)
    {
        LhevcDecoderConfigurationRecord record;
        record.numTemporalLayers = 2;
        record.addNalUnit({0x42, 0x09, 0x01}, 33, 1);
        record.addNalUnit({0x44, 0x09}, 34, 0);
        box.setConfiguration(record);
    }
    static std::size_t units(const LayeredHevcConfigurationItemProperty& box)
    {
        return box.getConfiguration().arrays.size();
    }
};

template <>
struct BoxTraits<AvcConfigurationBox> {
    static constexpr const char* type = "avcC";
    static void fill(AvcConfigurationBox& box)
    {
        AvcDecoderConfigurationRecord record;
        record.AVCProfileIndication = 100;
        record.addNalUnit({0x67, 0x64, 0x00, 0x28}, 7, 0);
        record.addNalUnit({0x68, 0xEE}, 8, 0);
        box.setConfiguration(record);
    }
    static std::size_t units(const AvcConfigurationBox& box) { return box.getConfiguration().nalArrays.size(); }
};

template <typename BoxType>
class ConfigurationBoxTest : public ::testing::Test {
protected:
    // Writes at offset 0 and returns the raw bytes for comparison.
    static Bytes written(BoxType& box)
    {
        BitStream stream;
        box.writeBox(stream);
        return stream.getStorage();
    }
};

using BoxTypes = ::testing::Types<HevcConfigurationBox, LayeredHevcConfigurationItemProperty, AvcConfigurationBox>;
TYPED_TEST_SUITE(ConfigurationBoxTest, BoxTypes);

TYPED_TEST(ConfigurationBoxTest, WritesHeaderWithRealSize)
{
    TypeParam box;
    BoxTraits<TypeParam>::fill(box);
    BitStream stream;
    stream.writeUInt8(0xAB); // the box need not start at offset 0
    box.writeBox(stream);
    const Bytes bytes = stream.getStorage();
    ASSERT_GT(bytes.size(), 9U);
    // Big-endian size taken from bytes 1..4, after the single leading byte.
    const std::uint32_t size = (std::uint32_t{bytes[1]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                               (std::uint32_t{bytes[3]} << 8) | bytes[4];
    // The size counts the box alone, without the leading byte.
    EXPECT_EQ(size, bytes.size() - 1);
    EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 9), BoxTraits<TypeParam>::type);
    EXPECT_EQ(box.getSize(), size);
}

TYPED_TEST(ConfigurationBoxTest, RoundTripThroughReadBox)
{
    TypeParam box;
    BoxTraits<TypeParam>::fill(box);
    const Bytes first = this->written(box);

    // A 'free' header written after the box makes readBox stop at the first box's declared size
    // instead of at the end of the stream.
    BitStream parent(first);
    parent.writeUInt32(8);
    parent.writeUInt32(0x66726565); // a following 'free' box
    FourCCInt type;
    BitStream child = parent.readBox(type);
    EXPECT_EQ(type, FourCCInt(BoxTraits<TypeParam>::type));
    TypeParam parsed;
    parsed.parseBox(child);
    EXPECT_EQ(BoxTraits<TypeParam>::units(parsed), 2U);
    // Writing the parsed box must reproduce the first bytes exactly.
    EXPECT_EQ(this->written(parsed), first);
}

TYPED_TEST(ConfigurationBoxTest, TruncatedBoxThrows)
{
    TypeParam box;
    BoxTraits<TypeParam>::fill(box);
    const Bytes bytes = this->written(box);
    // The cuts fall after the size field alone, after the 8-byte header, and one byte before the
    // end; each must throw std::out_of_range.
    for (std::size_t cut : {std::size_t{4}, std::size_t{8}, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        BitStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        TypeParam parsed;
        EXPECT_THROW(parsed.parseBox(stream), std::out_of_range);
    }
}

} // namespace
