/*
 * Unit tests pin down the 'oinf' box: a write-parse-write round trip that must be byte-identical,
 * and the exact wire bytes for one operating point. They also cover which fields the writer drops
 * or zeroes, how the scalability mask fixes the count of dimension identifiers, which operating
 * point the lookups pick, and the limits at which writeBox throws. Helpers build sample PTL
 * entries, operating points and a full record, and expectSameRecord compares two records field by
 * field. Truncated input must throw std::out_of_range at every length. The last two tests check
 * the wire form, parsing and defaults of the lsel and tols properties.
 */
#include "heif/common/OperatingPointsInformation.h"

#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/TargetOlsProperty.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixed PTL entry that varies only in profile idc. Its six constraint bytes are the size
// writeBox demands.
OinfProfileTierLevel sampleProfileTierLevel(std::uint8_t idc)
{
    OinfProfileTierLevel ptl;
    ptl.general_profile_space = 1;
    ptl.general_tier_flag = 1;
    ptl.general_profile_idc = idc;
    ptl.general_profile_compatibility_flags = 0x60000001;
    ptl.general_constraint_indicator_flags = {0x90, 1, 2, 3, 4, 5};
    ptl.general_level_idc = 93;
    return ptl;
}

OinfOperatingPoint sampleOperatingPoint(std::uint16_t olsIndex, std::vector<std::uint8_t> layerIds)
{
    OinfOperatingPoint op;
    op.output_layer_set_idx = olsIndex;
    for (const std::uint8_t id : layerIds) {
        // ptl_idx is id + 1, the last listed id is the output layer, and id 0 is the alternate
        // output layer. So for {0, 1, 2} both flags take both values across the layers.
        op.layers.push_back({static_cast<std::uint8_t>(id + 1), id, id == layerIds.back(), id == 0});
    }
    op.minPicWidth = 320;
    op.minPicHeight = 240;
    // Adding the index makes maxPicWidth differ per output layer set, e.g. 641 for set 1, so
    // extent lookups can tell sets apart.
    op.maxPicWidth = static_cast<std::uint16_t>(640 + olsIndex);
    op.maxPicHeight = 480;
    op.maxChromaFormat = 3;
    op.maxBitDepthMinus8 = 7;
    return op;
}

// ASSERT on the sizes returns from the helper before the element loops could index past the
// shorter vector.
void expectSameRecord(const OperatingPointsInformation& a, const OperatingPointsInformation& b)
{
    EXPECT_EQ(a.getScalabilityMask(), b.getScalabilityMask());
    ASSERT_EQ(a.getProfileTierLevels().size(), b.getProfileTierLevels().size());
    for (std::size_t i = 0; i < a.getProfileTierLevels().size(); ++i) {
        const auto& x = a.getProfileTierLevels()[i];
        const auto& y = b.getProfileTierLevels()[i];
        EXPECT_EQ(x.general_profile_space, y.general_profile_space);
        EXPECT_EQ(x.general_tier_flag, y.general_tier_flag);
        EXPECT_EQ(x.general_profile_idc, y.general_profile_idc);
        EXPECT_EQ(x.general_profile_compatibility_flags, y.general_profile_compatibility_flags);
        EXPECT_EQ(x.general_constraint_indicator_flags, y.general_constraint_indicator_flags);
        EXPECT_EQ(x.general_level_idc, y.general_level_idc);
    }
    ASSERT_EQ(a.getOperatingPoints().size(), b.getOperatingPoints().size());
    for (std::size_t i = 0; i < a.getOperatingPoints().size(); ++i) {
        const auto& x = a.getOperatingPoints()[i];
        const auto& y = b.getOperatingPoints()[i];
        EXPECT_EQ(x.output_layer_set_idx, y.output_layer_set_idx);
        ASSERT_EQ(x.layers.size(), y.layers.size());
        for (std::size_t j = 0; j < x.layers.size(); ++j) {
            EXPECT_EQ(x.layers[j].ptl_idx, y.layers[j].ptl_idx);
            EXPECT_EQ(x.layers[j].layer_id, y.layers[j].layer_id);
            EXPECT_EQ(x.layers[j].is_outputlayer, y.layers[j].is_outputlayer);
            EXPECT_EQ(x.layers[j].is_alternate_outputlayer, y.layers[j].is_alternate_outputlayer);
        }
        EXPECT_EQ(x.minPicWidth, y.minPicWidth);
        EXPECT_EQ(x.minPicHeight, y.minPicHeight);
        EXPECT_EQ(x.maxPicWidth, y.maxPicWidth);
        EXPECT_EQ(x.maxPicHeight, y.maxPicHeight);
        EXPECT_EQ(x.maxChromaFormat, y.maxChromaFormat);
        EXPECT_EQ(x.maxBitDepthMinus8, y.maxBitDepthMinus8);
    }
    ASSERT_EQ(a.getLayers().size(), b.getLayers().size());
    for (std::size_t i = 0; i < a.getLayers().size(); ++i) {
        EXPECT_EQ(a.getLayers()[i].layerID, b.getLayers()[i].layerID);
        EXPECT_EQ(a.getLayers()[i].direct_ref_layerIDs, b.getLayers()[i].direct_ref_layerIDs);
        EXPECT_EQ(a.getLayers()[i].dimension_identifiers, b.getLayers()[i].dimension_identifiers);
    }
}

// Two PTL entries, operating points for sets 0 and 1, and two layers with two identifiers each,
// matching the two set bits of mask 0x0006.
OperatingPointsInformation sampleRecord()
{
    OperatingPointsInformation oinf;
    oinf.setScalabilityMask(0x0006);
    oinf.addProfileTierLevel(sampleProfileTierLevel(1));
    oinf.addProfileTierLevel(sampleProfileTierLevel(2));
    oinf.addOperatingPoint(sampleOperatingPoint(0, {0}));
    oinf.addOperatingPoint(sampleOperatingPoint(1, {0, 1, 2}));
    oinf.addLayer({1, {0}, {7, 8}});
    oinf.addLayer({2, {0, 1}, {9, 10}});
    return oinf;
}

TEST(OperatingPointsInformationTest, WriteParseWriteRoundTrips)
{
    OperatingPointsInformation original = sampleRecord();
    BitStream first;
    original.writeBox(first);
    // The size the box reports after writing must equal the bytes actually produced.
    EXPECT_EQ(original.getSize(), first.getSize());

    OperatingPointsInformation parsed;
    BitStream input(first.getStorage());
    parsed.parseBox(input);
    // All bytes consumed: the parser reads exactly what the writer wrote.
    EXPECT_EQ(input.getBytesLeft(), 0u);
    expectSameRecord(original, parsed);

    BitStream second;
    parsed.writeBox(second);
    // A byte-identical rewrite shows that parsing loses or alters no field.
    EXPECT_EQ(second.getStorage(), first.getStorage());

    // Parsing again into the same object describes the box, not twice the box.
    BitStream again(first.getStorage());
    parsed.parseBox(again);
    expectSameRecord(original, parsed);
}

TEST(OperatingPointsInformationTest, WireLayoutOfOneOperatingPoint)
{
    OperatingPointsInformation oinf;
    OinfOperatingPoint op;
    op.output_layer_set_idx = 0x0102;
    op.layers.push_back({5, 0x2A, true, false});
    op.minPicWidth = 0x0A0B;
    op.minPicHeight = 0x0C0D;
    op.maxPicWidth = 0x0E0F;
    op.maxPicHeight = 0x1011;
    op.maxChromaFormat = 2;
    op.maxBitDepthMinus8 = 5;
    oinf.addOperatingPoint(op);
    BitStream out;
    oinf.writeBox(out);
    // Size 33 is 12 header bytes, 2 mask, 1 PTL count, 2 point count, 4 for the point head, 2 per
    // layer, 8 extents, 1 packed byte and 1 layer count. 0x2A shifted left by two, with the output
    // bit set, gives 0xAA.
    const Bytes expected{0, 0, 0, 33, 'o', 'i', 'n', 'f', 0, 0, 0, 0,  // header
        0, 0,                                                         // scalability mask
        0,                                                            // no PTL entries
        0, 1,                                                         // one operating point
        1, 2, 0, 1,                                                   // ols index, max_temporal_id 0, one layer
        5, 0xAA,                                                      // ptl_idx, layer 42 as output layer
        0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,               // extents
        0xA8,                                                         // chroma 2, bit depth 5, reserved
        0};                                                           // no layers
    EXPECT_EQ(out.getStorage(), expected);
}

TEST(OperatingPointsInformationTest, MaxTemporalIdIsDroppedAndWrittenAsZero)
{
    // Same layout as the test above, but with ols index 0, max_temporal_id 6 at byte 19 and
    // reserved bits 001 in the packed byte at 31. The extents are 1, 2, 3 and 4.
    Bytes box{0, 0, 0, 33, 'o', 'i', 'n', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 6, 1, 5, 0xAA, 0, 1, 0, 2, 0, 3, 0, 4,
        0xA9, 0};
    OperatingPointsInformation oinf;
    BitStream in(box);
    oinf.parseBox(in);
    BitStream out;
    oinf.writeBox(out);
    // The writer keeps neither value, so only these two bytes change when the parsed box is
    // written back.
    box[19] = 0;  // max_temporal_id
    box[31] = 0xA8;  // reserved bits
    EXPECT_EQ(out.getStorage(), box);
}

TEST(OperatingPointsInformationTest, DimensionIdentifiersFollowTheMask)
{
    struct Case {
        std::uint16_t mask;
        std::size_t identifiers;
    };
    // The identifier count is the number of set bits: 0x8001 has two, 0xFFFF sixteen.
    const Case cases[] = {{0x0000, 0}, {0x0002, 1}, {0x8001, 2}, {0xFFFF, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        BitStream s;
        s.writeUInt32(0);
        s.writeUInt32(FourCCInt("oinf").getUInt32());
        s.writeUInt32(0);
        s.writeUInt16(c.mask);
        s.writeUInt8(0);   // PTLs
        s.writeUInt16(0);  // operating points
        s.writeUInt8(1);   // one layer
        s.writeUInt8(3);   // layerID
        s.writeUInt8(0);   // no references
        for (std::size_t i = 0; i < c.identifiers; ++i) {
            s.writeUInt8(static_cast<std::uint8_t>(0x40 + i));
        }
        // Patches the low byte of the size field once the length is known. The largest case is 36
        // bytes, so one byte suffices.
        s.setByte(3, static_cast<std::uint8_t>(s.getSize()));
        OperatingPointsInformation oinf;
        oinf.parseBox(s);
        EXPECT_EQ(s.getBytesLeft(), 0u);
        ASSERT_EQ(oinf.getLayers().size(), 1u);
        EXPECT_EQ(oinf.getLayers()[0].dimension_identifiers.size(), c.identifiers);
    }
}

TEST(OperatingPointsInformationTest, LookupsUseTheFirstMatchingOperatingPoint)
{
    OperatingPointsInformation oinf;
    // Two points share index 3. The second one's width 1 and layer {2} would show up if the
    // lookups took the last match.
    oinf.addOperatingPoint(sampleOperatingPoint(3, {0, 1}));
    OinfOperatingPoint second = sampleOperatingPoint(3, {2});
    second.maxPicWidth = 1;
    oinf.addOperatingPoint(second);
    OinfOperatingPoint empty;
    empty.output_layer_set_idx = 4;
    oinf.addOperatingPoint(empty);

    EXPECT_EQ(oinf.getLayerIds(3), (Bytes{0, 1}));
    EXPECT_EQ(oinf.getExtents(3), std::make_pair(std::uint16_t{643}, std::uint16_t{480}));
    // A matching point with no layers yields an empty list rather than an exception.
    EXPECT_EQ(oinf.getLayerIds(4), Bytes{});
    try {
        oinf.getExtents(9);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "OperatingPointsInformation::getExtents() requested output layer set index not found.");
    }
    try {
        oinf.getLayerIds(9);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "OperatingPointsInformation::getLayerIds() requested output layer set index not found.");
    }
}

TEST(OperatingPointsInformationTest, WriterRefusesWhatItsFieldsCannotHold)
{
    struct Case {
        const char* name;
        void (*spoil)(OperatingPointsInformation&);
    };
    const Case cases[] = {
        {"64 PTL entries", [](OperatingPointsInformation& o) {
             // sampleRecord already holds two entries, so 62 more make 64, one past the 63
             // accepted at the end of this test.
             for (int i = 0; i < 62; ++i) {
                 o.addProfileTierLevel(sampleProfileTierLevel(1));
             }
         }},
        {"five constraint bytes", [](OperatingPointsInformation& o) {
             auto ptl = sampleProfileTierLevel(1);
             ptl.general_constraint_indicator_flags.pop_back();
             o.addProfileTierLevel(ptl);
         }},
        {"256 layers in an operating point", [](OperatingPointsInformation& o) {
             OinfOperatingPoint op;
             op.layers.resize(256);
             o.addOperatingPoint(op);
         }},
        {"256 layers", [](OperatingPointsInformation& o) {
             // The two layers from sampleRecord plus 254 give 256, one more than the one-byte
             // layer count can state.
             for (int i = 0; i < 254; ++i) {
                 o.addLayer({3, {}, {1, 2}});
             }
         }},
        {"256 references", [](OperatingPointsInformation& o) { o.addLayer({3, Bytes(256, 0), {1, 2}}); }},
        {"identifiers not matching the mask", [](OperatingPointsInformation& o) { o.addLayer({3, {}, {1}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperatingPointsInformation oinf = sampleRecord();
        c.spoil(oinf);
        BitStream out;
        EXPECT_THROW(oinf.writeBox(out), std::out_of_range);
        // Nothing reaches the stream, so every check runs before the first byte is written.
        EXPECT_EQ(out.getSize(), 0u);
    }
    OperatingPointsInformation many;
    for (int i = 0; i < 63; ++i) {
        many.addProfileTierLevel(sampleProfileTierLevel(1));
    }
    BitStream out;
    EXPECT_NO_THROW(many.writeBox(out));
}

TEST(OperatingPointsInformationTest, TruncatedBoxThrowsOutOfRange)
{
    OperatingPointsInformation original = sampleRecord();
    BitStream full;
    original.writeBox(full);
    // Every strict prefix, from empty to one byte short, must throw rather than yield a partial
    // record.
    for (std::uint32_t length = 0; length < full.getSize(); ++length) {
        SCOPED_TRACE(length);
        BitStream cut;
        full.extract(0, length, cut);
        OperatingPointsInformation oinf;
        EXPECT_THROW(oinf.parseBox(cut), std::out_of_range);
    }
}

TEST(LayerPropertiesTest, LselAndTolsWireForm)
{
    LayerSelectorProperty lsel(2);
    BitStream lselOut;
    lsel.writeBox(lselOut);
    // lsel is a plain box: an 8-byte header and a 16-bit layer id, with no version or flags.
    EXPECT_EQ(lselOut.getStorage(), (Bytes{0, 0, 0, 10, 'l', 's', 'e', 'l', 0, 2}));

    TargetOlsProperty tols(1);
    BitStream tolsOut;
    tols.writeBox(tolsOut);
    // tols is a full box: a 12-byte header with version and flags, then a 16-bit target output
    // layer set index.
    EXPECT_EQ(tolsOut.getStorage(), (Bytes{0, 0, 0, 14, 't', 'o', 'l', 's', 0, 0, 0, 0, 0, 1}));

    LayerSelectorProperty lselIn;
    BitStream lselStream(Bytes{0, 0, 0, 10, 'l', 's', 'e', 'l', 0x12, 0x34});
    lselIn.parseBox(lselStream);
    EXPECT_EQ(lselIn.getLayerId(), 0x1234u);

    TargetOlsProperty tolsIn;
    BitStream tolsStream(Bytes{0, 0, 0, 14, 't', 'o', 'l', 's', 0, 0, 0, 0, 0xAB, 0xCD});
    tolsIn.parseBox(tolsStream);
    EXPECT_EQ(tolsIn.getTargetOlsIndex(), 0xABCDu);

    // Each stream is one byte short of the size it declares, which must throw std::out_of_range.
    BitStream shortLsel(Bytes{0, 0, 0, 10, 'l', 's', 'e', 'l', 0});
    EXPECT_THROW(lselIn.parseBox(shortLsel), std::out_of_range);
    BitStream shortTols(Bytes{0, 0, 0, 14, 't', 'o', 'l', 's', 0, 0, 0, 0, 1});
    EXPECT_THROW(tolsIn.parseBox(shortTols), std::out_of_range);
}

TEST(LayerPropertiesTest, DefaultsAndSetters)
{
    LayerSelectorProperty lsel;
    EXPECT_EQ(lsel.getType(), FourCCInt("lsel"));
    EXPECT_EQ(lsel.getLayerId(), 0u);
    lsel.setLayerId(7);
    EXPECT_EQ(lsel.getLayerId(), 7u);
    TargetOlsProperty tols;
    EXPECT_EQ(tols.getType(), FourCCInt("tols"));
    // A fresh tols reports only its 12 header bytes.
    EXPECT_EQ(tols.getSize(), 12u);
    tols.setTargetOlsIndex(3);
    EXPECT_EQ(tols.getTargetOlsIndex(), 3u);
}

}  // namespace
