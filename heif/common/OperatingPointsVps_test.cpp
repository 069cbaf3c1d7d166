/*
 * Tests that build H.265 VPS NAL units by hand and feed them to
 * OperatingPointsInformation::makeFromVps, then check the profiles, operating points, layers and
 * picture extents that result. The helpers write each stream with BitWriter in syntax order.
 * writeBase emits the NAL header and the base VPS. twoLayerVps adds a vps_extension() for a
 * two-layer multiview stream, shaped by its TwoLayer options. finish closes the stream and
 * prepends a start code. Other tests write their extension bits inline after writeBase, and the
 * failure tests start from a prefilled record to show that a std::out_of_range keeps its entries.
 */
#include "heif/common/OperatingPointsInformation.h"

#include "testing/BitWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BitWriter;

// profile_tier_level() with distinguishable values: idc also lands in the
// compatibility flags and the second constraint byte.
void writePtl(BitWriter& w, bool profilePresent, int maxSubLayersMinus1, int idc, int level)
{
    // Profile space and tier are zero, then idc takes 5 bits, so later tests can tell which PTL
    // entry they are looking at by its idc.
    if (profilePresent) {
        w.bits(0, 2).bits(0, 1).bits(static_cast<std::uint64_t>(idc), 5);
        // idc is ORed into the low bits of the 32 compatibility flags, so idc 1 gives 0x60000001.
        w.bits(0x60000000u | static_cast<std::uint32_t>(idc), 32);
        // The 48 constraint bits are 0x90, then idc, then four zero bytes, so idc 1 reads back as
        // {0x90, 1, 0, 0, 0, 0}.
        w.bits(0x90, 8).bits(static_cast<std::uint64_t>(idc), 8).bits(0, 32);
    }
    // The level is written even when the profile is absent, which is the form used by the
    // profile-absent PTL of the extension.
    w.bits(static_cast<std::uint64_t>(level), 8);
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        w.flag(true).flag(true);  // sub-layer profile and level present
    }
    // Reserved 2-bit pairs fill the slots up to eight only when sub-layers exist;
    // maxSubLayersMinus1 2 writes six pairs and 0 writes none.
    if (maxSubLayersMinus1 > 0) {
        for (int i = maxSubLayersMinus1; i < 8; ++i) {
            w.bits(0, 2);
        }
    }
    // Each sub-layer profile is 88 bits, split as 44 + 44 because each piece must fit a 64-bit
    // write, and it is followed by the sub-layer level.
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        w.bits(0x2AAAAAAAAAAull, 44).bits(0x55555555555ull, 44).bits(static_cast<std::uint64_t>(level), 8);
    }
}

// layerSets lists sets from index 1 on, since set 0 is implied; each set needs maxLayerId + 1
// flags.
struct BaseVps {
    bool baseInternal = true;
    int maxLayersMinus1 = 1;
    int maxSubLayersMinus1 = 0;
    int maxLayerId = 1;
    std::vector<std::vector<bool>> layerSets{{true, true}};  // sets 1.., one flag per id
    bool timingWithHrd = false;
    bool extension = true;
};

void writeHrd(BitWriter& w, int maxSubLayersMinus1)
{
    w.flag(true).flag(true);           // NAL and VCL HRD present
    w.flag(true);                      // sub-picture parameters present
    // tick_divisor_minus2, du_cpb_removal_delay_increment_length_minus1,
    // sub_pic_cpb_params_in_pic_timing_sei_flag and dpb_output_delay_du_length_minus1 follow here,
    // because the sub-picture flag above is set.
    w.bits(3, 8).bits(4, 5).flag(false).bits(5, 5);
    w.bits(4, 4).bits(5, 4).bits(6, 4);
    w.bits(23, 5).bits(23, 5).bits(23, 5);
    // Both fixed-rate flags are false, so low_delay_hrd_flag is written, and because it is false,
    // cpb_cnt_minus1 follows. Each sub-layer then gets a NAL table and a VCL table of two CPBs
    // each, and every CPB has four ue values because sub-picture parameters are present.
    for (int i = 0; i <= maxSubLayersMinus1; ++i) {
        w.flag(false).flag(false);  // fixed_pic_rate_general_flag, fixed_pic_rate_within_cvs_flag
        w.flag(false);              // low_delay_hrd_flag
        w.ue(1);                    // cpb_cnt_minus1: two CPBs
        for (int hrd = 0; hrd < 2; ++hrd) {
            for (int cpb = 0; cpb < 2; ++cpb) {
                w.ue(1000).ue(2000).ue(300).ue(400).flag(true);
            }
        }
    }
}

void writeBase(BitWriter& w, const BaseVps& b)
{
    // 0x4001 is forbidden bit 0, nal_unit_type 32, nuh_layer_id 0 and temporal_id_plus1 1.
    w.bits(0x4001, 16);  // NAL unit header: VPS, layer 0, temporal id 0
    // vps_video_parameter_set_id 0, then the base-layer-internal flag and
    // base_layer_available_flag.
    w.bits(0, 4).flag(b.baseInternal).flag(true);
    w.bits(static_cast<std::uint64_t>(b.maxLayersMinus1), 6).bits(static_cast<std::uint64_t>(b.maxSubLayersMinus1), 3);
    // vps_temporal_id_nesting_flag, then the 16 reserved bits.
    w.flag(true).bits(0xFFFF, 16);
    writePtl(w, true, b.maxSubLayersMinus1, 1, 93);
    // Ordering info is present for every sub-layer, so one triple is written per sub-layer.
    w.flag(true);
    for (int i = 0; i <= b.maxSubLayersMinus1; ++i) {
        w.ue(4).ue(0).ue(0);
    }
    // The count written is vps_num_layer_sets_minus1, so it equals the number of explicit sets
    // because set 0 is implied.
    w.bits(static_cast<std::uint64_t>(b.maxLayerId), 6).ue(b.layerSets.size());
    for (const auto& set : b.layerSets) {
        for (const bool included : set) {
            w.flag(included);
        }
    }
    w.flag(b.timingWithHrd);
    if (b.timingWithHrd) {
        // Tick 1001 over scale 60000, POC proportional with num_ticks_poc_diff_one_minus1 0.
        w.bits(1001, 32).bits(60000, 32).flag(true).ue(0);
        w.ue(2);  // two hrd_parameters()
        // hrd_layer_set_idx 0; the first hrd_parameters() always carries common information, so no
        // cprms flag is written for it.
        w.ue(0);
        writeHrd(w, b.maxSubLayersMinus1);
        // The second carries no common information: it takes the first one's
        // NAL, VCL and sub-picture flags, so both sub-layer HRD tables follow.
        w.ue(1).flag(false);
        // A fixed general rate implies a fixed rate within the CVS, so
        // elemental_duration_in_tc_minus1 is written and low_delay_hrd_flag is not. cpb_cnt_minus1
        // then follows, with each entry reusing the sub-picture layout of the first HRD.
        for (int i = 0; i <= b.maxSubLayersMinus1; ++i) {
            w.flag(true).ue(7);  // fixed picture rate, elemental duration
            w.ue(0);             // one CPB
            for (int hrd = 0; hrd < 2; ++hrd) {
                w.ue(10).ue(20).ue(30).ue(40).flag(false);
            }
        }
    }
    w.flag(b.extension);
    if (b.extension) {
        // These are the vps_extension_alignment_bit_equal_to_one bits; the NAL header bits count
        // toward the byte position.
        while (w.bitCount() % 8 != 0) {
            w.flag(true);
        }
    }
}

Bytes finish(BitWriter& w)
{
    w.flag(true);  // first unread extension bit, then trailing bits
    w.trailingBits();
    // The start code is prepended only after the trailing bits have aligned the payload.
    return testing_support::withStartCode(w.bytes());
}

// The depth arguments are the minus8 values. separate_colour_plane_vps_flag exists only for chroma
// idc 3, and without chroma the format carries only its size.
void writeRepFormat(BitWriter& w, int width, int height, bool chroma, int chromaIdc, int luma, int chromaDepth)
{
    w.bits(static_cast<std::uint64_t>(width), 16).bits(static_cast<std::uint64_t>(height), 16).flag(chroma);
    if (chroma) {
        w.bits(static_cast<std::uint64_t>(chromaIdc), 2);
        if (chromaIdc == 3) {
            w.flag(false);
        }
        w.bits(static_cast<std::uint64_t>(luma), 4).bits(static_cast<std::uint64_t>(chromaDepth), 4);
    }
    w.flag(false);  // no conformance window
}

// The two-layer stream: internal base layer, layer 1 depending on layer 0,
// layer sets {0} and {0, 1}, multiview with one 3-bit dimension id.
struct TwoLayer {
    int maxSubLayersMinus1 = 0;
    bool timingWithHrd = false;
    int ptlMinus1 = 2;
    int outputLayerIdc = 1;
    bool nuhLayerIdPresent = false;
    int layer1Id = 1;
    bool splitting = false;
    int repFormatsMinus1 = 0;
    int repFormatIdx = 0;
    int addOlss = 0;
    bool extension = true;
};

// Each TwoLayer option changes one syntax element, so failure cases can break one rule at a time.
Bytes twoLayerVps(const TwoLayer& p)
{
    BitWriter w;
    BaseVps base;
    base.maxSubLayersMinus1 = p.maxSubLayersMinus1;
    base.timingWithHrd = p.timingWithHrd;
    base.extension = p.extension;
    writeBase(w, base);
    if (!p.extension) {
        return finish(w);
    }
    // The extension begins with a profile-absent PTL because the base layer is internal and there
    // are two layers.
    writePtl(w, false, p.maxSubLayersMinus1, 0, 90);
    // With splitting set, neither dimension_id_len_minus1 nor dimension_id is written.
    w.flag(p.splitting).bits(0x4000, 16);  // scalability_mask_flag[1]
    if (!p.splitting) {
        w.bits(2, 3);  // dimension_id_len_minus1[0]
    }
    w.flag(p.nuhLayerIdPresent);
    if (p.nuhLayerIdPresent) {
        w.bits(static_cast<std::uint64_t>(p.layer1Id), 6);
    }
    if (!p.splitting) {
        w.bits(5, 3);  // dimension_id[1][0], also ViewOrderIdx of layer 1
    }
    // ViewOrderIdx is 0 for layer 0 and 5 for layer 1, which makes two views, so two 3-bit
    // view_id_val follow: 0 and 5.
    w.bits(3, 4).bits(0, 3).bits(5, 3);  // view_id_len 3, two views
    w.flag(true);                        // direct_dependency_flag[1][0]
    w.flag(false).flag(false);           // no sub-layer or max tid information
    // default_ref_layers_active_flag, then vps_num_profile_tier_level_minus1.
    w.flag(false).ue(static_cast<std::uint64_t>(p.ptlMinus1));
    // Indexes 0 and 1 are already taken, so extension PTLs start at 2 with idc 2 + i; ptlMinus1 2
    // writes one PTL with idc 4.
    for (int i = 2; i <= p.ptlMinus1; ++i) {
        w.flag(true);
        writePtl(w, true, p.maxSubLayersMinus1, 2 + i, 120);
    }
    // Two layer sets plus addOlss give the output layer set count, so addOlss 15 gives 17.
    w.ue(static_cast<std::uint64_t>(p.addOlss)).bits(static_cast<std::uint64_t>(p.outputLayerIdc), 2);
    // Explicit flags of false then true pick the same output layer as idc 1.
    if (p.outputLayerIdc == 2) {
        w.flag(false).flag(true);
    }
    // The width is ceil(log2(ptlMinus1 + 1)): 2 bits for ptlMinus1 2 and 3 bits for 4; with
    // ptlMinus1 0 no index is written.
    if (p.ptlMinus1 > 0) {
        int width = 0;
        while ((1 << width) < p.ptlMinus1 + 1) {
            ++width;
        }
        w.bits(1, width).bits(2, width);  // both layers are necessary
    }
    // Written because the set has one output layer and that layer has a direct reference layer.
    w.flag(false);  // alt_output_layer_flag[1]
    w.ue(static_cast<std::uint64_t>(p.repFormatsMinus1));
    writeRepFormat(w, 640, 480, true, 1, 0, 2);
    for (int i = 1; i <= p.repFormatsMinus1; ++i) {
        writeRepFormat(w, 1280, 960, true, 3, 4, 1);
    }
    // Only layer 1 gets an index, since the base layer is internal. The width is 1 bit for one
    // extra format and 2 bits for two, so index 3 can be coded but names no format.
    if (p.repFormatsMinus1 > 0) {
        int width = 0;
        while ((1 << width) < p.repFormatsMinus1 + 1) {
            ++width;
        }
        w.flag(true).bits(static_cast<std::uint64_t>(p.repFormatIdx), width);
    }
    return finish(w);
}

void expectLayer(const OinfOperatingPointLayer& layer, int ptlIdx, int id, bool output, bool alternate)
{
    EXPECT_EQ(layer.ptl_idx, ptlIdx);
    EXPECT_EQ(layer.layer_id, id);
    EXPECT_EQ(layer.is_outputlayer, output);
    EXPECT_EQ(layer.is_alternate_outputlayer, alternate);
}

// Layer 0 shares format 0 in every case, and maxBitDepthMinus8 2 comes from that format's chroma
// depth of 2 over its luma depth of 0.
void expectTwoLayerRecord(const OperatingPointsInformation& oinf, std::size_t ptlEntries, int ptlIdx0, int ptlIdx1)
{
    EXPECT_EQ(oinf.getScalabilityMask(), 0x4000u);
    ASSERT_EQ(oinf.getProfileTierLevels().size(), ptlEntries);
    const auto& own = oinf.getProfileTierLevels()[0];
    EXPECT_EQ(own.general_profile_idc, 1u);
    EXPECT_EQ(own.general_profile_compatibility_flags, 0x60000001u);
    EXPECT_EQ(own.general_constraint_indicator_flags, (Bytes{0x90, 1, 0, 0, 0, 0}));
    EXPECT_EQ(own.general_level_idc, 93u);
    if (ptlEntries > 1) {
        EXPECT_EQ(oinf.getProfileTierLevels()[1].general_profile_idc, 4u);
        EXPECT_EQ(oinf.getProfileTierLevels()[1].general_level_idc, 120u);
    }

    const auto& ops = oinf.getOperatingPoints();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].output_layer_set_idx, 0u);
    ASSERT_EQ(ops[0].layers.size(), 1u);
    expectLayer(ops[0].layers[0], 0, 0, true, false);
    EXPECT_EQ(ops[1].output_layer_set_idx, 1u);
    ASSERT_EQ(ops[1].layers.size(), 2u);
    expectLayer(ops[1].layers[0], ptlIdx0, 0, false, false);
    expectLayer(ops[1].layers[1], ptlIdx1, 1, true, false);
    for (const auto& op : ops) {
        EXPECT_EQ(op.minPicWidth, 640u);
        EXPECT_EQ(op.minPicHeight, 480u);
        EXPECT_EQ(op.maxPicWidth, 640u);
        EXPECT_EQ(op.maxPicHeight, 480u);
        EXPECT_EQ(op.maxChromaFormat, 1u);
        EXPECT_EQ(op.maxBitDepthMinus8, 2u);
    }

    ASSERT_EQ(oinf.getLayers().size(), 1u);
    EXPECT_EQ(oinf.getLayers()[0].layerID, 1u);
    EXPECT_EQ(oinf.getLayers()[0].direct_ref_layerIDs, Bytes{0});
    EXPECT_EQ(oinf.getLayers()[0].dimension_identifiers, Bytes{5});
}

TEST(OperatingPointsVpsTest, TwoLayerStreamInEveryHeaderForm)
{
    struct Case {
        const char* name;
        TwoLayer vps;
        std::size_t ptlEntries;
        int ptlIdx0;
        int ptlIdx1;
    };
    const Case cases[] = {
        {"plain", {}, 2, 1, 2},
        {"sub-layers", {.maxSubLayersMinus1 = 2}, 2, 1, 2},
        {"timing and HRD", {.timingWithHrd = true}, 2, 1, 2},
        {"sub-layers, timing and HRD", {.maxSubLayersMinus1 = 1, .timingWithHrd = true}, 2, 1, 2},
        {"no PTL indexes", {.ptlMinus1 = 0}, 1, 0, 0},
        {"three extension PTLs", {.ptlMinus1 = 4}, 4, 1, 2},
        {"explicit output flags", {.outputLayerIdc = 2}, 2, 1, 2},
        {"explicit layer id", {.nuhLayerIdPresent = true}, 2, 1, 2},
        {"indexed rep format", {.repFormatsMinus1 = 1, .repFormatIdx = 0}, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperatingPointsInformation oinf;
        ASSERT_NO_THROW(oinf.makeFromVps(twoLayerVps(c.vps)));
        expectTwoLayerRecord(oinf, c.ptlEntries, c.ptlIdx0, c.ptlIdx1);

        // What the VPS gave must survive the box.
        BitStream out;
        oinf.writeBox(out);
        OperatingPointsInformation parsed;
        parsed.parseBox(out);
        expectTwoLayerRecord(parsed, c.ptlEntries, c.ptlIdx0, c.ptlIdx1);
    }
}

// Layer 1 takes format 1, so operating point 1 gets its minimum from format 0 and its maximum from
// format 1. Its maximum depth is 4, taken from format 1's luma depth and larger than format 0's
// chroma depth of 2. Operating point 0 holds only layer 0 and keeps 640x480.
TEST(OperatingPointsVpsTest, RepFormatIndexSelectsExtents)
{
    OperatingPointsInformation oinf;
    oinf.makeFromVps(twoLayerVps({.repFormatsMinus1 = 1, .repFormatIdx = 1}));
    const auto& op = oinf.getOperatingPoints().at(1);
    EXPECT_EQ(op.minPicWidth, 640u);
    EXPECT_EQ(op.maxPicWidth, 1280u);
    EXPECT_EQ(op.maxPicHeight, 960u);
    EXPECT_EQ(op.maxChromaFormat, 3u);
    EXPECT_EQ(op.maxBitDepthMinus8, 4u);
    EXPECT_EQ(oinf.getExtents(0), std::make_pair(std::uint16_t{640}, std::uint16_t{480}));
}

TEST(OperatingPointsVpsTest, SingleLayerSetGivesOneOperatingPoint)
{
    BitWriter w;
    BaseVps base;
    base.maxLayersMinus1 = 0;
    base.maxLayerId = 0;
    base.layerSets.clear();
    writeBase(w, base);
    // No extension PTL is written here because vps_max_layers_minus1 is 0.
    w.flag(false).bits(0, 16);  // no splitting, no scalability
    w.flag(false);              // ids not present
    w.bits(0, 4);               // view_id_len
    // No dependency flags exist for a single layer; the three flags and the PTL count follow
    // directly.
    w.flag(false).flag(false).flag(false).ue(0);
    // Only layer set 0: neither num_add_olss nor default_output_layer_idc.
    w.ue(0);
    writeRepFormat(w, 512, 384, false, 0, 0, 0);
    OperatingPointsInformation oinf;
    oinf.makeFromVps(finish(w));
    ASSERT_EQ(oinf.getOperatingPoints().size(), 1u);
    EXPECT_EQ(oinf.getLayerIds(0), Bytes{0});
    EXPECT_TRUE(oinf.getOperatingPoints()[0].layers[0].is_outputlayer);
    EXPECT_EQ(oinf.getExtents(0), std::make_pair(std::uint16_t{512}, std::uint16_t{384}));
    EXPECT_TRUE(oinf.getLayers().empty());
    EXPECT_EQ(oinf.getProfileTierLevels().size(), 1u);
    EXPECT_EQ(oinf.getScalabilityMask(), 0u);
}

TEST(OperatingPointsVpsTest, ThreeLayersTwoViewsAndTwoRepFormats)
{
    BitWriter w;
    BaseVps base;
    base.maxLayersMinus1 = 2;
    base.maxLayerId = 2;
    base.layerSets = {{true, true, true}};
    writeBase(w, base);
    writePtl(w, false, 0, 0, 90);
    w.flag(false).bits(0x4000, 16).bits(0, 3);  // multiview, 1-bit dimension ids
    w.flag(false).bits(0, 1).bits(1, 1);        // ViewOrderIdx 0, 0, 1: two views
    w.bits(4, 4).bits(0x3, 4).bits(0xC, 4);     // view_id_len 4, two view_id_val
    w.flag(true).flag(true).flag(false);        // layer 1 on 0; layer 2 on 0
    w.flag(false).flag(false).flag(false).ue(0);
    w.ue(0).bits(2, 2).flag(false).flag(true).flag(true);  // explicit output flags 0, 1, 1
    w.ue(1);
    // The first format is written inline to add a conformance window with bottom offset 4, yet the
    // maximum height checked stays 1080.
    w.bits(1920, 16).bits(1080, 16).flag(true).bits(1, 2).bits(0, 4).bits(0, 4).flag(true).ue(0).ue(0).ue(0).ue(4);
    writeRepFormat(w, 960, 540, false, 0, 0, 0);
    w.flag(true).bits(1, 1).bits(0, 1);  // layer 1 uses format 1, layer 2 format 0

    OperatingPointsInformation oinf;
    oinf.makeFromVps(finish(w));
    const auto& ops = oinf.getOperatingPoints();
    ASSERT_EQ(ops.size(), 2u);
    ASSERT_EQ(ops[1].layers.size(), 3u);
    expectLayer(ops[1].layers[0], 0, 0, false, false);
    expectLayer(ops[1].layers[1], 0, 1, true, false);
    expectLayer(ops[1].layers[2], 0, 2, true, false);
    // The minimum comes from layer 1's format 1 and the maximum from format 0, which layers 0 and
    // 2 use.
    EXPECT_EQ(ops[1].minPicWidth, 960u);
    EXPECT_EQ(ops[1].minPicHeight, 540u);
    EXPECT_EQ(ops[1].maxPicWidth, 1920u);
    EXPECT_EQ(ops[1].maxPicHeight, 1080u);
    EXPECT_EQ(ops[1].maxChromaFormat, 1u);
    ASSERT_EQ(oinf.getLayers().size(), 2u);
    EXPECT_EQ(oinf.getLayers()[0].dimension_identifiers, Bytes{0});
    EXPECT_EQ(oinf.getLayers()[1].dimension_identifiers, Bytes{1});
    EXPECT_EQ(oinf.getLayers()[1].direct_ref_layerIDs, Bytes{0});
}

TEST(OperatingPointsVpsTest, IndependentLayersFormAdditionalLayerSets)
{
    BitWriter w;
    writeBase(w, BaseVps{});
    writePtl(w, false, 0, 0, 90);
    w.flag(false).bits(0x2000, 16).bits(0, 3);  // spatial, 1-bit dimension id
    w.flag(false).bits(1, 1);                   // layer 1: dimension id 1
    w.bits(0, 4);                               // no view ids
    w.flag(false);                              // layer 1 independent: two trees
    // The single layer of tree 1 gives a bit width of ceil(log2(2)) = 1 for
    // highest_layer_idx_plus1.
    w.ue(1).bits(1, 1);                         // one additional layer set {1}
    // vps_num_profile_tier_level_minus1 1 writes no extension PTL but makes each PTL index 1 bit
    // wide.
    w.flag(false).flag(false).flag(false).ue(1);
    w.ue(0).bits(0, 2);           // every layer of set 1 is output
    w.bits(0, 1).bits(1, 1);      // PTL indexes of set 1
    w.flag(true).bits(1, 1);      // set 2: layer 1 output, PTL index 1; no alternate flag (no references)
    w.ue(0);
    writeRepFormat(w, 64, 64, true, 2, 1, 1);

    OperatingPointsInformation oinf;
    oinf.makeFromVps(finish(w));
    const auto& ops = oinf.getOperatingPoints();
    ASSERT_EQ(ops.size(), 3u);
    ASSERT_EQ(ops[1].layers.size(), 2u);
    expectLayer(ops[1].layers[0], 0, 0, true, false);
    expectLayer(ops[1].layers[1], 1, 1, true, false);
    EXPECT_EQ(ops[2].output_layer_set_idx, 2u);
    ASSERT_EQ(ops[2].layers.size(), 1u);
    expectLayer(ops[2].layers[0], 1, 1, true, false);
    ASSERT_EQ(oinf.getLayers().size(), 1u);
    EXPECT_TRUE(oinf.getLayers()[0].direct_ref_layerIDs.empty());
    EXPECT_EQ(oinf.getLayers()[0].dimension_identifiers, Bytes{1});
    EXPECT_EQ(oinf.getScalabilityMask(), 0x2000u);
}

OperatingPointsInformation prefilledRecord()
{
    OperatingPointsInformation oinf;
    oinf.setScalabilityMask(0x0001);
    OinfOperatingPoint op;
    op.output_layer_set_idx = 9;
    oinf.addOperatingPoint(op);
    return oinf;
}

TEST(OperatingPointsVpsTest, FailuresLeaveTheRecordAsItWas)
{
    struct Case {
        const char* name;
        Bytes vps;
        // An empty reason accepts any message, because find of an empty string returns 0.
        const char* reason;  // part of the message, empty for a plain read past the end
    };
    const Case cases[] = {
        {"reserved default_output_layer_idc", twoLayerVps({.outputLayerIdc = 3}), "default_output_layer_idc"},
        {"layer id beyond the layer count", twoLayerVps({.nuhLayerIdPresent = true, .layer1Id = 5}), "layer id"},
        {"split dimension identifiers", twoLayerVps({.splitting = true}), "split"},
        {"rep format beyond the list", twoLayerVps({.repFormatsMinus1 = 2, .repFormatIdx = 3}), ""},
        {"more than 16 output layer sets", twoLayerVps({.addOlss = 15}), "16 output layer sets"},
        {"no start code", Bytes{0x40, 0x01, 0x0C}, ""},
        {"empty", Bytes{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is prefilled so that any partial write by a failed read would show up.
        OperatingPointsInformation oinf = prefilledRecord();
        try {
            oinf.makeFromVps(c.vps);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(oinf.getScalabilityMask(), 0x0001u);
        EXPECT_EQ(oinf.getOperatingPoints().size(), 1u);
        EXPECT_TRUE(oinf.getProfileTierLevels().empty());
        EXPECT_TRUE(oinf.getLayers().empty());
    }
    // Within the list the same stream is accepted.
    OperatingPointsInformation accepted;
    EXPECT_NO_THROW(accepted.makeFromVps(twoLayerVps({.repFormatsMinus1 = 2, .repFormatIdx = 2})));
}

TEST(OperatingPointsVpsTest, EveryTruncationFails)
{
    const Bytes full = twoLayerVps({.maxSubLayersMinus1 = 1, .timingWithHrd = true});
    // The last bytes hold only unread extension bits and the trailing bits.
    for (std::size_t length = 0; length + 2 < full.size(); ++length) {
        SCOPED_TRACE(length);
        OperatingPointsInformation oinf = prefilledRecord();
        EXPECT_THROW(oinf.makeFromVps(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))),
            std::out_of_range);
        EXPECT_EQ(oinf.getOperatingPoints().size(), 1u);
    }
}

TEST(OperatingPointsVpsTest, OversizedLayerSetFails)
{
    BitWriter w;
    BaseVps base;
    // Ten included ids exceed the eight-id capacity of LayerSetLayerIdList, and the message is
    // checked exactly.
    base.maxLayerId = 9;
    base.layerSets = {std::vector<bool>(10, true)};
    writeBase(w, base);
    writePtl(w, false, 0, 0, 90);
    // No splitting, no scalability, ids absent, view_id_len 0, and direct_dependency_flag[1][0]
    // set.
    w.flag(false).bits(0, 16).flag(false).bits(0, 4).flag(true);
    w.flag(false).flag(false).flag(false).ue(0).ue(0).bits(0, 2).ue(0);
    writeRepFormat(w, 64, 64, false, 0, 0, 0);
    OperatingPointsInformation oinf;
    try {
        oinf.makeFromVps(finish(w));
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "VPS: more than 8 layers in a layer set");
    }
}

TEST(OperatingPointsVpsTest, VpsWithoutExtensionClearsMaskAndKeepsEntries)
{
    OperatingPointsInformation oinf = prefilledRecord();
    // Even as it throws, the read resets the scalability mask to 0 while the earlier operating
    // point stays.
    EXPECT_THROW(oinf.makeFromVps(twoLayerVps({.extension = false})), std::out_of_range);
    EXPECT_EQ(oinf.getScalabilityMask(), 0u);
    EXPECT_EQ(oinf.getOperatingPoints().size(), 1u);
}

TEST(OperatingPointsVpsTest, SecondVpsAppendsToTheRecord)
{
    OperatingPointsInformation oinf;
    oinf.makeFromVps(twoLayerVps({}));
    oinf.makeFromVps(twoLayerVps({}));
    // Each two-layer VPS adds two operating points, two PTL entries and one layer, so nothing from
    // the first read is replaced.
    EXPECT_EQ(oinf.getOperatingPoints().size(), 4u);
    EXPECT_EQ(oinf.getProfileTierLevels().size(), 4u);
    EXPECT_EQ(oinf.getLayers().size(), 2u);
}

}  // namespace
