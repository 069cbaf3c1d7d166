/*
 * Checks the sample table boxes by building byte images with the box-byte helpers, parsing them,
 * writing them back and comparing bytes, and by matching the exact text of the errors thrown.
 * Cases cover chunk-run decoding and its refusals, shared and per-sample sizes, 32- and 64-bit
 * chunk offsets, sample-to-group runs and group descriptions. They also cover a full 'stbl' round
 * trip, the handling of children inside 'stbl', and media data storage. Warnings are captured from
 * standard output and compared as text.
 */
#include "heif/common/DirectReferenceSampleListEntry.h"
#include "heif/common/HevcSampleEntry.h"
#include "heif/common/LogStream.h"
#include "heif/common/MediaDataBox.h"
#include "heif/common/SampleTableBox.h"
#include "testing/BoxBytes.h"
#include "testing/RuntimeErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace testing_support::box_bytes;
using testing_support::runtimeErrorOf;

namespace {

using ChunkRuns = std::vector<SampleToChunkBox::ChunkEntry>;

// Builds a version 0 'stsc' from the run count and three 32-bit fields per run. The result is
// parsed but not decoded, so callers decode it with the chunk count they want.
SampleToChunkBox stscOf(const ChunkRuns& runs)
{
    Bytes payload = u32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& run : runs) {
        payload = cat({payload, u32(run.firstChunk), u32(run.samplesPerChunk), u32(run.sampleDescriptionIndex)});
    }
    return parsed<SampleToChunkBox>(fullBox("stsc", 0, 0, payload));
}

// The chunk number of each decoded sample, in sample order.
std::vector<std::uint32_t> chunksOf(const SampleToChunkBox& box)
{
    std::vector<std::uint32_t> chunks;
    for (std::uint32_t i = 0; i < box.getDecodedSampleCount(); ++i) {
        chunks.push_back(box.getSampleChunkIndex(i));
    }
    return chunks;
}

Bytes refsSgpd()
{
    // Version 1 with default length 0, so the one entry carries its own length 9: a 32-bit sample
    // id 7, a one-byte count 1 and the reference id 3.
    return fullBox("sgpd", 1, 0, cat({str("refs"), u32(0), u32(1), u32(9), u32(7), u8(1), u32(3)}));
}

class SampleTable : public ::testing::Test
{
protected:
    // The level is set to 1 before and after each test, so a change made inside one test does not
    // reach the next.
    void SetUp() override { setLogLevel(1); }
    void TearDown() override { setLogLevel(1); }
};

}  // namespace

TEST_F(SampleTable, SampleToChunkDecoding)
{
    struct Case
    {
        const char* name;
        ChunkRuns runs;
        std::uint32_t chunkCount;
        std::vector<std::uint32_t> chunks;
    };
    // Traced: the first run covers chunks 1-2 at 2 samples each (1,1,2,2) and the second covers
    // chunks 3-4 at 1 each (3,4). A run starting past the last chunk covers nothing, and a run of
    // 0 samples leaves chunk 1 empty.
    const Case cases[] = {
        {"two runs", {{1, 2, 1}, {3, 1, 1}}, 4, {1, 1, 2, 2, 3, 4}},
        {"last run starts just after the last chunk", {{1, 1, 1}, {3, 5, 1}}, 2, {1, 2}},
        {"last run starts far past the last chunk", {{1, 1, 1}, {9, 5, 1}}, 2, {1, 2}},
        {"run without samples", {{1, 0, 1}, {2, 1, 2}}, 3, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleToChunkBox box = stscOf(c.runs);
        box.decodeEntries(c.chunkCount);
        EXPECT_EQ(chunksOf(box), c.chunks);
    }
    SampleToChunkBox twoEntries = stscOf({{1, 2, 1}, {3, 1, 2}});
    // Samples 0-3 fall in chunks 1-2 under description 1, and samples 4 and 5 fall in chunks 3 and
    // 4 under description 2. Only six records exist, so index 6 throws.
    twoEntries.decodeEntries(4);
    EXPECT_EQ(twoEntries.getSampleDescriptionIndex(5), 2u);
    EXPECT_THROW(twoEntries.getSampleChunkIndex(6), std::out_of_range);
}

TEST_F(SampleTable, SampleToChunkRefusals)
{
    struct Case
    {
        const char* name;
        ChunkRuns runs;
        std::uint32_t chunkCount;
        std::string error;
    };
    // A chunk count of 0 is reported as a missing entry. 0xFFFFFFFF samples in each of 4 chunks
    // pass the table limit under the default bound.
    const Case cases[] = {
        {"not increasing", {{1, 2, 1}, {1, 3, 1}}, 4,
         "Invalid first_chunk value in SampleToChunkBox entry. Must be greater than previous"},
        {"not starting at 1", {{2, 1, 1}}, 4, "SampleToChunkBox first entry first_chunk != 1"},
        {"no entries", {}, 4, "A SampleToChunkBox without entries"},
        {"no chunks", {{1, 1, 1}}, 0, "A SampleToChunkBox without entries"},
        // 4 billion samples per chunk would need a 48 GiB table.
        {"huge chunks", {{1, 0xFFFFFFFFu, 1}}, 4, "SampleToChunkBox: sample count above the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleToChunkBox box = stscOf(c.runs);
        EXPECT_EQ(runtimeErrorOf([&] { box.decodeEntries(c.chunkCount); }), c.error);
    }
    // Bounded by the samples the track has, the same runs decode.
    SampleToChunkBox huge = stscOf({{1, 0xFFFFFFFFu, 1}});
    // Only three records are built, all in chunk 1, even though the run spans 0xFFFFFFFF chunks.
    huge.decodeEntries(0xFFFFFFFFu, 3);
    EXPECT_EQ(chunksOf(huge), (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST_F(SampleTable, SampleSizes)
{
    const Bytes shared = fullBox("stsz", 0, 0, cat({u32(500), u32(3)}));
    SampleSizeBox box = parsed<SampleSizeBox>(shared);
    EXPECT_EQ(box.getEntrySizes(), (std::vector<std::uint32_t>{500, 500, 500}));
    // No per-sample sizes are written for a shared size, so the 8-byte payload comes back
    // unchanged.
    EXPECT_EQ(written(box), shared);

    // Size 0 means the two sizes 7 and 9 follow the count.
    const Bytes each = fullBox("stsz", 0, 0, cat({u32(0), u32(2), u32(7), u32(9)}));
    SampleSizeBox eachBox = parsed<SampleSizeBox>(each);
    EXPECT_EQ(eachBox.getEntrySizes(), (std::vector<std::uint32_t>{7, 9}));
    EXPECT_EQ(written(eachBox), each);

    SampleSizeBox fewer;
    fewer.setSampleCount(2);
    fewer.setEntrySizes({1});
    BitStream out;
    // The count asks for 2 sizes, but the list holds 1.
    EXPECT_THROW(fewer.writeBox(out), std::out_of_range);

    // A shared size needs no bytes per sample, yet 0xFFFFFFFF samples still pass the table limit.
    // Three per-sample sizes need 12 bytes, and only 4 are there.
    EXPECT_EQ(runtimeErrorOf([] { parsed<SampleSizeBox>(fullBox("stsz", 0, 0, cat({u32(500), u32(0xFFFFFFFFu)}))); }),
              "SampleSizeBox: entry count above the limit");
    EXPECT_EQ(runtimeErrorOf([] { parsed<SampleSizeBox>(fullBox("stsz", 0, 0, cat({u32(0), u32(3), u32(1)}))); }),
              "SampleSizeBox: entry count exceeds the box size");
}

TEST_F(SampleTable, ChunkOffsetWidth)
{
    ChunkOffsetBox wide;
    // 0x100000000 needs more than 32 bits, so the box switches its type to 'co64' and writes
    // 8-byte offsets.
    wide.setChunkOffsets({16, 0x100000000ull});
    EXPECT_EQ(wide.getType(), FourCCInt("co64"));
    const Bytes wideBytes = fullBox("co64", 0, 0, cat({u32(2), u64(16), u64(0x100000000ull)}));
    EXPECT_EQ(written(wide), wideBytes);
    EXPECT_EQ(parsed<ChunkOffsetBox>(wideBytes).getChunkOffsets(), (std::vector<std::uint64_t>{16, 0x100000000ull}));

    ChunkOffsetBox narrow;
    narrow.setChunkOffsets({16, 0xFFFFFFFFu});
    // 0xFFFFFFFF still fits in 32 bits, so the type stays 'stco' with 4-byte offsets.
    EXPECT_EQ(written(narrow), fullBox("stco", 0, 0, cat({u32(2), u32(16), u32(0xFFFFFFFFu)})));
    const Bytes narrowBytes = written(narrow);
    EXPECT_EQ(parsed<ChunkOffsetBox>(narrowBytes).getChunkOffsets(), (std::vector<std::uint64_t>{16, 0xFFFFFFFFu}));

    // Two 64-bit offsets need 16 bytes, but only 12 follow the count.
    EXPECT_EQ(runtimeErrorOf([] { parsed<ChunkOffsetBox>(fullBox("co64", 0, 0, cat({u32(2), u64(1), u32(0)}))); }),
              "ChunkOffsetBox: entry count exceeds the box size");
}

TEST_F(SampleTable, SampleToGroup)
{
    SampleToGroupBox box;
    box.setGroupingType("refs");
    // Samples 0-1 map to description 1 and samples 2-4 to description 0; sample 5, past the runs,
    // also reads 0.
    box.addRun(2, 1);
    box.addRun(3, 0);
    std::vector<std::uint32_t> indexes;
    for (std::uint32_t i = 0; i < 6; ++i) {
        indexes.push_back(box.getSampleGroupDescriptionIndex(i));
    }
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(box.getSampleId(0), 2u);
    EXPECT_EQ(box.getSampleId(1), 0u);
    EXPECT_EQ(box.getNumberOfSamples(), 5u);
    EXPECT_EQ(runtimeErrorOf([&] { box.getSampleId(4); }),
              "SampleToGroupBox::getSampleId: no entry for requested sample id");

    // The type, then the run count 2, then each run as a sample count and a description index.
    const Bytes bytes = fullBox("sbgp", 0, 0, cat({str("refs"), u32(2), u32(2), u32(1), u32(3), u32(0)}));
    EXPECT_EQ(written(box), bytes);
    box.setEntryCount(7);  // the count written is the runs'
    EXPECT_EQ(written(box), bytes);

    SampleToGroupBox version1 = parsed<SampleToGroupBox>(
        fullBox("sbgp", 1, 0, cat({str("refs"), u32(42), u32(1), u32(4), u32(2)})));
    EXPECT_EQ(version1.getGroupingTypeParameter(), 42u);
    EXPECT_EQ(version1.getSampleGroupDescriptionIndex(3), 2u);

    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::string error;
    };
    // Each case throws a std::runtime_error whose text is compared. The cases are a read of zero
    // runs, 1000 runs in 8 bytes, and two runs of 0xFFFFFFFF samples whose sum passes the limit
    // though each fits 32 bits. The rest are writes without runs or without a type, and a
    // three-character type that the setter refuses at once.
    const Case cases[] = {
        {"empty read", [] { parsed<SampleToGroupBox>(fullBox("sbgp", 0, 0, cat({str("refs"), u32(0)}))); },
         "Read an empty SampleToGroupBox without entries."},
        {"more runs than bytes",
         [] { parsed<SampleToGroupBox>(fullBox("sbgp", 0, 0, cat({str("refs"), u32(1000), u32(1), u32(1)}))); },
         "SampleToGroupBox: entry count exceeds the box size"},
        {"runs past the limit",
         [] {
             parsed<SampleToGroupBox>(
                 fullBox("sbgp", 0, 0, cat({str("refs"), u32(2), u32(0xFFFFFFFFu), u32(1), u32(0xFFFFFFFFu), u32(1)})));
         },
         "SampleToGroupBox: sample count above the limit"},
        {"empty write", [] { SampleToGroupBox empty; BitStream out; empty.writeBox(out); },
         "SampleToGroupBox::writeBox: not writing an invalid box without entries"},
        {"no grouping type", [] { SampleToGroupBox untyped; untyped.addRun(1, 1); BitStream out; untyped.writeBox(out); },
         "SampleToGroupBox::writeBox: Invalid grouping_type length"},
        {"short grouping type", [] { SampleToGroupBox typed; typed.setGroupingType("ref"); },
         "SampleToGroupBox::setGroupingType: invalid grouping type length, must be 4 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runtimeErrorOf(c.action), c.error);
    }
}

TEST_F(SampleTable, SampleGroupDescription)
{
    const Bytes bytes = refsSgpd();
    SampleGroupDescriptionBox box = parsed<SampleGroupDescriptionBox>(bytes);
    ASSERT_EQ(box.getEntryCount(), 1u);
    // Sample id 7 is in the first entry. Entries are numbered from 1, so 0 and 2 are out of range
    // below.
    EXPECT_EQ(box.getEntryIndexOfSampleId(7), 1u);
    const auto* refs = dynamic_cast<const DirectReferenceSampleListEntry*>(box.getEntry(1));
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(refs->getReferenceSampleIds(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(written(box), bytes);
    EXPECT_THROW(box.getEntry(0), std::out_of_range);
    EXPECT_THROW(box.getEntry(2), std::out_of_range);
    EXPECT_EQ(runtimeErrorOf([&] { box.getEntryIndexOfSampleId(8); }),
              "SampleGroupDescriptionBox::getEntryIndexOfSampleId: no entry for sampleId found.");

    // A fixed entry length from default_length.
    const Bytes fixed =
        fullBox("sgpd", 1, 0, cat({str("refs"), u32(5), u32(2), u32(1), u8(0), u32(2), u8(0)}));
    // Default length 5 fits a sample id and a zero count, so two such entries follow with no
    // length fields, and sample id 2 is in the second.
    EXPECT_EQ(parsed<SampleGroupDescriptionBox>(fixed).getEntryIndexOfSampleId(2), 2u);

    testing::internal::CaptureStdout();
    // 'roll' entries are not understood, so each of the two 2-byte entries is skipped with a
    // warning printed without a line break, leaving no entries.
    const Bytes other = fullBox("sgpd", 1, 0, cat({str("roll"), u32(2), u32(2), u16(1), u16(2)}));
    EXPECT_EQ(parsed<SampleGroupDescriptionBox>(other).getEntryCount(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Skipping an entry of SampleGroupDescriptionBox of an unknown grouping type 'roll'."
              "Skipping an entry of SampleGroupDescriptionBox of an unknown grouping type 'roll'.");

    struct Case
    {
        const char* name;
        Bytes box;
    };
    // An entry length of 50 with 4 bytes left, and 1000 entries of 9 bytes, both claim more than
    // the box holds.
    const Case refused[] = {
        {"entry length past the box", fullBox("sgpd", 1, 0, cat({str("refs"), u32(0), u32(1), u32(50), u32(7)}))},
        {"count past the box", fullBox("sgpd", 1, 0, cat({str("refs"), u32(0), u32(1000), u32(9)}))},
        // Entries of no bytes: only the limit bounds the count.
        {"count of empty entries", fullBox("sgpd", 0, 0, cat({str("roll"), u32(0xFFFFFFFFu)}))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(parsed<SampleGroupDescriptionBox>(c.box));
    }

    DirectReferenceSampleListEntry entry;
    EXPECT_EQ(runtimeErrorOf([&] { entry.setReferenceSampleIds(std::vector<std::uint32_t>(256, 1)); }),
              "Too many entries in referenceSampleIds");
    // 255 references, the most the one-byte count holds, are accepted. The size is 4 for the
    // sample id, 1 for the count and 4 per reference.
    entry.setReferenceSampleIds(std::vector<std::uint32_t>(255, 1));
    EXPECT_EQ(entry.getSize(), 5u + 4 * 255);

    // An entry read from a longer default length cannot be written back with it.
    const Bytes padded = fullBox("sgpd", 1, 0, cat({str("refs"), u32(9), u32(1), u32(1), u8(0), u32(0)}));
    // The entry holds only sample id 1 and zero references, which is 5 bytes, against a default
    // length of 9.
    SampleGroupDescriptionBox paddedBox = parsed<SampleGroupDescriptionBox>(padded);
    BitStream paddedOut;
    EXPECT_EQ(runtimeErrorOf([&] { paddedBox.writeBox(paddedOut); }),
              "SampleGroupDescriptionBox::writeBox: entry size differs from the default length");

    SampleGroupDescriptionBox empty;
    empty.setGroupingType("refs");
    BitStream out;
    // A box with a grouping type but no entries is still refused.
    EXPECT_EQ(runtimeErrorOf([&] { empty.writeBox(out); }),
              "SampleGroupDescriptionBox::writeBox: not writing an invalid box without entries");
    EXPECT_EQ(runtimeErrorOf([&] { empty.setGroupingType("toolong"); }),
              "SampleGroupDescriptionBox::setGroupingType: invalid grouping type length, must be 4 characters");
}

TEST_F(SampleTable, TableRoundTrip)
{
    SampleTableBox table;
    auto entry = std::make_unique<HevcSampleEntry>();
    entry->setWidth(32);
    entry->setHeight(16);
    table.getSampleDescriptionBox().addSampleEntry(std::move(entry));
    TimeToSampleBox::Entry& timing = table.getTimeToSampleBox().addEntry();
    timing.sample_count = 3;
    timing.sample_delta = 512;
    // Two runs over two chunks put samples 0 and 1 in chunk 1 and sample 2 in chunk 2, matching
    // the three sizes and the offsets 100 and 400.
    table.getSampleToChunkBox().addChunkEntry({1, 2, 1});
    table.getSampleToChunkBox().addChunkEntry({2, 1, 1});
    table.getChunkOffsetBox().setChunkOffsets({100, 400});
    table.getSampleSizeBox().setSampleCount(3);
    table.getSampleSizeBox().setEntrySizes({10, 20, 30});
    SyncSampleBox sync;
    sync.addSampleNumber(1);
    table.setSyncSampleBox(sync);
    CompositionOffsetBox offsets;
    offsets.addEntryVersion0({3, 512});
    table.setCompositionOffsetBox(offsets);
    CompositionToDecodeBox shift;
    shift.setCompositionEndTime(2048);
    table.setCompositionToDecodeBox(shift);
    auto description = std::make_unique<SampleGroupDescriptionBox>();
    description->setGroupingType("refs");
    description->setVersion(1);
    auto refs = std::make_unique<DirectReferenceSampleListEntry>();
    refs->setSampleId(5);
    description->addEntry(std::move(refs));
    table.setSampleGroupDescriptionBox(std::move(description));
    SampleToGroupBox& group = table.addSampleToGroupBox();
    group.setGroupingType("refs");
    group.addRun(3, 1);

    const Bytes bytes = written(table);
    SampleTableBox back = parsed<SampleTableBox>(bytes);
    // Equal bytes after a parse and a rewrite show that the parse recovered every child of the
    // table.
    EXPECT_EQ(written(back), bytes);
    EXPECT_EQ(back.getSampleDescriptionBox().getSampleEntry<HevcSampleEntry>(1)->getWidth(), 32);
    EXPECT_EQ(back.getSampleToChunkBox().getSampleChunkIndex(2), 2u);
    EXPECT_EQ(back.getSampleSizeBox().getEntrySizes(), (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_EQ(back.getSyncSampleBox()->getSampleNumbers(), (std::vector<std::uint32_t>{1}));
    // One entry of 3 samples with offset 512 expands to 512 for each sample.
    EXPECT_EQ(back.getCompositionOffsetBox()->getSampleCompositionOffsets(), (std::vector<std::int32_t>{512, 512, 512}));
    EXPECT_EQ(back.getCompositionToDecodeBox()->getCompositionEndTime(), 2048);
    EXPECT_EQ(back.getSampleGroupDescriptionBox("refs").getEntryIndexOfSampleId(5), 1u);
    // Its single run covers samples 0-2, so sample 2 has description 1.
    EXPECT_EQ(back.getSampleToGroupBoxes().at(0).getSampleGroupDescriptionIndex(2), 1u);
    EXPECT_EQ(runtimeErrorOf([&] { back.getSampleGroupDescriptionBox("roll"); }),
              "SampleGroupDescriptionBox with groupingType=roll not found.");
}

TEST_F(SampleTable, ChildrenOfTheTable)
{
    // One run of one sample per chunk, two chunks at offsets 8 and 9, and a shared size 1 for 2
    // samples, so sample 1 sits in chunk 2.
    const Bytes stsc = fullBox("stsc", 0, 0, cat({u32(1), u32(1), u32(1), u32(1)}));
    const Bytes stco = fullBox("stco", 0, 0, cat({u32(2), u32(8), u32(9)}));
    const Bytes stsz = fullBox("stsz", 0, 0, cat({u32(1), u32(2)}));
    const Bytes secondSgpd =
        fullBox("sgpd", 1, 0, cat({str("refs"), u32(0), u32(1), u32(9), u32(8), u8(1), u32(3)}));
    // Here 'stsc' comes before 'stco' and 'stsz', so decoding has to wait for the whole table; the
    // second 'sgpd' follows an unknown 'abcd' box.
    const Bytes stbl = box("stbl", cat({stsc, stco, stsz, refsSgpd(), box("abcd", {}), secondSgpd}));
    testing::internal::CaptureStdout();
    SampleTableBox table = parsed<SampleTableBox>(stbl);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skipping unknown box of type 'abcd' inside SampleTableBox\n");
    // The second description, with sample id 8, replaced the first one, which had sample id 7.
    EXPECT_EQ(table.getSampleGroupDescriptionBox("refs").getEntryIndexOfSampleId(8), 1u);
    EXPECT_THROW(table.getSampleGroupDescriptionBox("refs").getEntryIndexOfSampleId(7), std::runtime_error);
    EXPECT_EQ(table.getSampleToChunkBox().getSampleChunkIndex(1), 2u);

    // A table without samples needs no chunk runs, so an empty table reads back.
    SampleTableBox empty;
    SampleTableBox emptyBack = parsed<SampleTableBox>(written(empty));
    EXPECT_EQ(emptyBack.getSampleToChunkBox().getDecodedSampleCount(), 0u);
    // Samples without chunk runs are refused.
    const Bytes noRuns = box("stbl", cat({fullBox("stsc", 0, 0, u32(0)), stco, stsz}));
    EXPECT_EQ(runtimeErrorOf([&] { parsed<SampleTableBox>(noRuns); }), "A SampleToChunkBox without entries");

    // Chunk runs that describe more samples than 'stsz' stop at its count.
    const Bytes huge = fullBox("stsc", 0, 0, cat({u32(1), u32(1), u32(0xFFFFFFFFu), u32(1)}));
    SampleTableBox bounded = parsed<SampleTableBox>(box("stbl", cat({huge, stco, stsz})));
    EXPECT_EQ(bounded.getSampleToChunkBox().getDecodedSampleCount(), 2u);
}

TEST_F(SampleTable, MediaData)
{
    MediaDataBox mdat;
    // A new box stores just its 8-byte header.
    EXPECT_EQ(mdat.getStorage(), box("mdat", {}));
    // Each add returns where its data starts in the storage: 8 after the header, then 8 + 3 = 11.
    EXPECT_EQ(mdat.addData({1, 2, 3}), 8u);
    EXPECT_EQ(mdat.addNalData({{0, 0, 0, 1, 0x65, 0x88, 0, 0, 1, 0x41, 0x9A}}), 11u);
    // Both start codes, the 4-byte one and the 3-byte one, become 4-byte lengths of 2 in front of
    // each unit.
    const Bytes expected = box("mdat", cat({Bytes{1, 2, 3}, u32(2), Bytes{0x65, 0x88}, u32(2), Bytes{0x41, 0x9A}}));
    EXPECT_EQ(mdat.getStorage(), expected);
    EXPECT_EQ(written(mdat), expected);

    // Zero bytes that end a unit belong to the next start code; a buffer without one adds nothing.
    MediaDataBox trailing;
    trailing.addNalData({{0, 0, 1, 0x40, 0, 0, 0, 0, 1, 0x42}, {0x12, 0x34}});
    // The first buffer yields units 0x40 and 0x42 of length 1 each; the second, 0x12 0x34,
    // contributes nothing.
    EXPECT_EQ(trailing.getStorage(), box("mdat", cat({u32(1), Bytes{0x40}, u32(1), Bytes{0x42}})));
}
