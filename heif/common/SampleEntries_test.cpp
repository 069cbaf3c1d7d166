/*
 * Tests the sample entry boxes and 'stsd' by building exact byte layouts with the box byte helpers
 * and comparing them with what parsing and writing produce. The cases cover the visual fields, the
 * compressor name limit, where 'clap' may sit, unknown children, coding constraints, and unknown
 * entries inside a description. Two tests capture stdout to check the exact warning text.
 */
#include "heif/common/AvcSampleEntry.h"
#include "heif/common/HevcSampleEntry.h"
#include "heif/common/LogStream.h"
#include "heif/common/SampleDescriptionBox.h"
#include "testing/BoxBytes.h"
#include "testing/RuntimeErrorOf.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace testing_support::box_bytes;
using testing_support::runtimeErrorOf;

namespace {

// The visual sample entry fields as a writer lays them out.
Bytes visualFields(std::uint16_t width, std::uint16_t height, const std::string& name, std::uint8_t nameLength)
{
    // The name field is a length byte followed by 31 zero-padded bytes; the length is passed
    // separately so a test can write one that disagrees with the text.
    Bytes padded = str(name);
    padded.resize(31, 0);
    // In order: six reserved bytes, data reference index 1, sixteen zero bytes, width, height, two
    // resolutions, a zero, frame count 1, the name field, depth 0x18 and a final 0xFFFF.
    return cat({Bytes(6, 0), u16(1), Bytes(16, 0), u16(width), u16(height), u32(0x480000), u32(0x480000), u32(0),
                u16(1), u8(nameLength), padded, u16(0x18), u16(0xFFFF)});
}

Bytes hvcC()
{
    HevcConfigurationBox config;
    // A default-constructed configuration gives the child bytes that a writer adds when nothing
    // has been configured.
    return written(config);
}

Bytes avcC()
{
    AvcConfigurationBox config;
    return written(config);
}

Bytes clap(std::uint32_t widthNumerator)
{
    // Only the width numerator varies, and it identifies which 'clap' the parser kept.
    return box("clap", cat({u32(widthNumerator), u32(1), u32(48), u32(1), u32(0), u32(1), u32(0), u32(1)}));
}

Bytes hvc1With(const Bytes& children, const std::string& type = "hvc1")
{
    // Every entry built here is 64 by 48 with the one-byte name "x".
    return box(type, cat({visualFields(64, 48, "x", 1), children}));
}

class SampleEntries : public ::testing::Test
{
protected:
    // The log level is set before and after each test because two tests compare the captured
    // warning output.
    void SetUp() override { setLogLevel(1); }
    void TearDown() override { setLogLevel(1); }
};

}  // namespace

TEST_F(SampleEntries, NewHevcEntryWritesTheVisualFields)
{
    HevcSampleEntry entry;
    entry.setWidth(64);
    entry.setHeight(64);
    entry.setDataReferenceIndex(1);
    const Bytes bytes = written(entry);
    // The name "HEVC Coding" of 11 bytes comes from the entry itself, since no name was set.
    EXPECT_EQ(bytes, box("hvc1", cat({visualFields(64, 64, "HEVC Coding", 11), hvcC()})));
    // Padding goes to the output only, so the entry and a second write are unchanged.
    EXPECT_EQ(entry.getCompressorName(), "HEVC Coding");
    EXPECT_EQ(written(entry), bytes);

    HevcSampleEntry back = parsed<HevcSampleEntry>(bytes);
    EXPECT_EQ(back.getWidth(), 64);
    EXPECT_EQ(back.getHeight(), 64);
    EXPECT_EQ(back.getDataReferenceIndex(), 1);
    EXPECT_EQ(written(back), bytes);
}

TEST_F(SampleEntries, CompressorNameLength)
{
    // 31 name bytes leave no padding; 32 is refused.
    const Bytes longest = box("hvc1", cat({visualFields(8, 8, std::string(31, 'n'), 31), hvcC()}));
    // A length of 31 fills the name field exactly, with no padding left.
    EXPECT_EQ(parsed<HevcSampleEntry>(longest).getWidth(), 8);
    // The text is the same 31 bytes but the length byte says 32, so the parser must refuse it on
    // the length byte alone.
    const Bytes tooLong = box("hvc1", cat({visualFields(8, 8, std::string(31, 'n'), 32), hvcC()}));
    EXPECT_EQ(runtimeErrorOf([&] { parsed<HevcSampleEntry>(tooLong); }),
              "Too long compressorname string length read from VisualSampleEntry (>31 bytes).");

    // On write, the length is checked against the string itself, so a 32-character name is
    // refused.
    VisualSampleEntryBox named(FourCCInt("hvc1"), std::string(32, 'n'));
    BitStream out;
    EXPECT_EQ(runtimeErrorOf([&] { named.writeBox(out); }),
              "VisualSampleEntryBox::writeBox: compressor name longer than 31 bytes");
}

TEST_F(SampleEntries, CleanAperture)
{
    struct Case
    {
        const char* name;
        Bytes entry;
        std::uint32_t clapWidth;  // 0: none
    };
    const Case cases[] = {
        {"clap first", hvc1With(cat({clap(40), hvcC()})), 40},
        {"no clap", hvc1With(hvcC()), 0},
        // Writers put 'clap' after the configuration too.
        {"clap after the configuration", hvc1With(cat({hvcC(), clap(30)})), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HevcSampleEntry entry = parsed<HevcSampleEntry>(c.entry);
        if (c.clapWidth == 0) {
            EXPECT_EQ(entry.getCleanAperture(), nullptr);
            continue;
        }
        ASSERT_NE(entry.getCleanAperture(), nullptr);
        EXPECT_EQ(entry.getCleanAperture()->getWidth().numerator, c.clapWidth);
        // The clean aperture survives a round trip.
        HevcSampleEntry back = parsed<HevcSampleEntry>(written(entry));
        ASSERT_NE(back.getCleanAperture(), nullptr);
        EXPECT_EQ(back.getCleanAperture()->getWidth().numerator, c.clapWidth);
    }
}

TEST_F(SampleEntries, UnknownChildrenAreSkippedWithAWarning)
{
    // 'colr' is a child that the AVC entry does not know.
    const Bytes entry = box("avc1", cat({visualFields(16, 16, "x", 1), avcC(), box("colr", str("nclx"))}));
    testing::internal::CaptureStdout();
    AvcSampleEntry avc = parsed<AvcSampleEntry>(entry);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skipping unknown box of type 'colr' inside AvcSampleEntry\n");
    EXPECT_EQ(avc.getWidth(), 16);
    EXPECT_EQ(avc.getCodingConstraintsBox(), nullptr);
    // The rewrite drops 'colr' and writes the name "AVC Coding" of 10 bytes, not the "x" that was
    // read.
    EXPECT_EQ(written(avc), box("avc1", cat({visualFields(16, 16, "AVC Coding", 10), avcC()})));
}

TEST_F(SampleEntries, CodingConstraints)
{
    // 0xC5 is 1 1 0001 01: all reference pictures intra, intra prediction used, at most 1
    // reference per picture, then the remaining bits.
    const Bytes ccst = fullBox("ccst", 0, 0, cat({u8(0xC5), u8(0), u8(0), u8(0)}));
    HevcSampleEntry entry = parsed<HevcSampleEntry>(hvc1With(cat({hvcC(), ccst})));
    const CodingConstraintsBox* constraints = entry.getCodingConstraintsBox();
    ASSERT_NE(constraints, nullptr);
    EXPECT_TRUE(constraints->getAllRefPicsIntra());
    EXPECT_TRUE(constraints->getIntraPredUsed());
    EXPECT_EQ(constraints->getMaxRefPerPic(), 1);

    CodingConstraintsBox written15;
    written15.setMaxRefPerPic(20);
    // 20 is clamped to 15, the largest value four bits can hold.
    EXPECT_EQ(written15.getMaxRefPerPic(), 15);
    written15.setIntraPredUsed(true);
    // 0x7C is 0 1 1111 00: not all intra, intra prediction used, at most 15 references per
    // picture.
    EXPECT_EQ(written(written15), fullBox("ccst", 0, 0, cat({u8(0x7C), u8(0), u8(0), u8(0)})));

    AvcSampleEntry avc;
    // The flag is set before editing through getCodingConstraintsBoxForEdit; the round trip shows
    // the box is then written and read back.
    avc.setHasCodingConstraints(true);
    avc.getCodingConstraintsBoxForEdit().setAllRefPicsIntra(true);
    AvcSampleEntry back = parsed<AvcSampleEntry>(written(avc));
    ASSERT_NE(back.getCodingConstraintsBox(), nullptr);
    EXPECT_TRUE(back.getCodingConstraintsBox()->getAllRefPicsIntra());
}

TEST_F(SampleEntries, DescriptionKeepsPlacesOfUnknownEntries)
{
    // The 78 zero bytes match the length of the visual fields, but the type is not one the
    // description knows.
    const Bytes mp4v = box("mp4v", Bytes(78, 0));
    const Bytes stsd = fullBox("stsd", 0, 0, cat({u32(2), mp4v, hvc1With(hvcC(), "hev1")}));
    testing::internal::CaptureStdout();
    SampleDescriptionBox description = parsed<SampleDescriptionBox>(stsd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skipping unknown SampleDescriptionBox entry of type 'mp4v'\n");
    ASSERT_EQ(description.getEntryCount(), 2u);
    // Place 1 stays null, so the 'hev1' entry keeps index 2.
    EXPECT_EQ(description.getSampleEntries()[0], nullptr);
    const HevcSampleEntry* hevc = description.getSampleEntry<HevcSampleEntry>(2);
    EXPECT_EQ(hevc->getType(), FourCCInt("hev1"));
    // The same entry is reached through its base class, because the cast accepts a base type.
    EXPECT_EQ(description.getSampleEntry<VisualSampleEntryBox>(2)->getWidth(), 64);

    struct Case
    {
        const char* name;
        std::uint32_t index;
        std::string error;
    };
    const Case cases[] = {
        {"empty place", 1, "SampleDescriptionBox::getSampleEntry invalid entry type."},
        {"index 0", 0, "SampleDescriptionBox::getSampleEntry invalid sample entry index."},
        {"past the end", 3, "SampleDescriptionBox::getSampleEntry invalid sample entry index."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runtimeErrorOf([&] { description.getSampleEntry<VisualSampleEntryBox>(c.index); }), c.error);
    }
    // A filled place of the wrong kind gives the same type error as an empty place.
    EXPECT_EQ(runtimeErrorOf([&] { description.getSampleEntry<AvcSampleEntry>(2); }),
              "SampleDescriptionBox::getSampleEntry invalid entry type.");

    BitStream out;
    // The null place left by 'mp4v' makes the whole write fail.
    EXPECT_EQ(runtimeErrorOf([&] { description.writeBox(out); }),
              "SampleDescriptionBox::writeBox can not write file because an unknown sample entry type was present "
              "when the file was read.");

    // A known entry alone round-trips with its own type.
    const Bytes hev1Only = fullBox("stsd", 0, 0, cat({u32(1), hvc1With(hvcC(), "hev1")}));
    SampleDescriptionBox known = parsed<SampleDescriptionBox>(hev1Only);
    SampleDescriptionBox again = parsed<SampleDescriptionBox>(written(known));
    EXPECT_EQ(again.getSampleEntry<HevcSampleEntry>(1)->getType(), FourCCInt("hev1"));
    EXPECT_EQ(again.getSampleEntry<HevcSampleEntry>(1)->getHeight(), 48);

    // The box claims 1000 entries but holds the bytes of only one.
    const Bytes claimsMore = fullBox("stsd", 0, 0, cat({u32(1000), mp4v}));
    EXPECT_EQ(runtimeErrorOf([&] { parsed<SampleDescriptionBox>(claimsMore); }),
              "SampleDescriptionBox: entry count exceeds the box size");
}
