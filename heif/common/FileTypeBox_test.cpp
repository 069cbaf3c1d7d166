/*
 * Tests 'ftyp' parsing and writing on hand-built box bytes: compatible brands come only in whole
 * four-byte groups, brands are written in order and matched exactly, brands of the wrong length
 * are refused on write, and every cut-short box throws on parse.
 */
#include "heif/common/FileTypeBox.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support::box_bytes;

TEST(FileTypeBox, BrandsAreWholeFourByteGroups)
{
    struct Case
    {
        const char* name;
        Bytes payload;
        std::vector<std::string> brands;
    };
    // Each payload is a major brand, a 32-bit minor version and then brand bytes; a tail shorter
    // than four bytes must not become a brand.
    const Case cases[] = {
        {"no compatible brands", cat({str("heic"), u32(0)}), {}},
        {"two brands", cat({str("heic"), u32(0), str("mif1"), str("heic")}), {"mif1", "heic"}},
        {"three spare bytes ignored", cat({str("heic"), u32(0), str("mif1"), str("abc")}), {"mif1"}},
        {"one spare byte ignored", cat({str("avif"), u32(1), str("x")}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileTypeBox ftyp = parsed<FileTypeBox>(box("ftyp", c.payload));
        EXPECT_EQ(ftyp.getCompatibleBrands(), c.brands);
    }
}

TEST(FileTypeBox, WritesTheBrands)
{
    FileTypeBox ftyp;
    ftyp.setMajorBrand("heic");
    ftyp.addCompatibleBrand("mif1");
    ftyp.addCompatibleBrand("heic");
    EXPECT_EQ(written(ftyp), box("ftyp", cat({str("heic"), u32(0), str("mif1"), str("heic")})));
    EXPECT_TRUE(ftyp.hasCompatibleBrand("mif1"));
    // Matching is case-sensitive and by the whole string, so neither an upper-case nor a shortened
    // brand matches.
    EXPECT_FALSE(ftyp.hasCompatibleBrand("MIF1"));
    EXPECT_FALSE(ftyp.hasCompatibleBrand("mif"));
    EXPECT_FALSE(FileTypeBox().hasCompatibleBrand("mif1"));
}

TEST(FileTypeBox, RefusesBrandsThatAreNotFourCharacters)
{
    const std::string badBrands[] = {"", "mif", "heics"};
    for (const std::string& bad : badBrands) {
        SCOPED_TRACE(bad);
        FileTypeBox major;
        major.setMajorBrand(bad);
        BitStream stream;
        EXPECT_THROW(major.writeBox(stream), std::runtime_error);
        // A refused major brand must leave the stream empty, which holds only because the check
        // runs before the header is written.
        EXPECT_EQ(stream.getSize(), 0u);

        FileTypeBox compatible;
        compatible.setMajorBrand("heic");
        compatible.addCompatibleBrand("mif1");
        compatible.addCompatibleBrand(bad);
        // A bad compatible brand after a good one still throws, since all brands are checked
        // before anything is written.
        EXPECT_THROW(written(compatible), std::runtime_error);
    }
}

TEST(FileTypeBox, CutShortThrows)
{
    const Bytes whole = box("ftyp", cat({str("heic"), u32(0), str("mif1")}));
    // Every prefix from zero bytes up to one byte short of the whole box, header included, must
    // fail with std::out_of_range.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(parsed<FileTypeBox>(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))),
                     std::out_of_range);
    }
}
