/*
 * Tests BuildHeicExifData and the two entry helpers against blocks made by ExifBlockBuilder and
 * run through ParseExifTiffBlock. Most tests go from block to parsed record to holder. The first
 * also saves the holder and loads it again with libexif, to show that each entry survives as
 * bytes. Holders are kept in ExifDataPtr, so every reference is released even when an ASSERT ends
 * a test early. Values are read with EXIF_BYTE_ORDER_INTEL because the builder always uses that
 * order.
 */
#include "exif/ExifDataPtr.h"
#include "exif/ExifHolderBuilder.h"
#include "exif/ExifTiffParser.h"

#include "testing/ExifBlockBuilder.h"

#include <gtest/gtest.h>
#include <libexif/exif-utils.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_support::ExifBlockBuilder;
using Bytes = std::vector<uint8_t>;
constexpr int kIfd0 = ExifBlockBuilder::kIfd0;
constexpr int kExif = ExifBlockBuilder::kIfdExif;
constexpr int kGps = ExifBlockBuilder::kIfdGps;

HeicExifInfo parsed(const ExifBlockBuilder& builder)
{
    const Bytes block = builder.build();
    HeicExifInfo info;
    // An EXPECT rather than an ASSERT: a failed parse marks the test failed but still returns the
    // record, so the test goes on.
    EXPECT_EQ(ParseExifTiffBlock(info, block.data(), block.size()), kExifParseOk);
    return info;
}

// Saves the holder and loads the bytes again with libexif, without letting
// it add the tags it thinks are mandatory.
ExifDataPtr roundTrip(ExifData* holder)
{
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    // libexif allocates the saved bytes; they are freed with std::free once loaded.
    exif_data_save_data(holder, &bytes, &size);
    EXPECT_NE(bytes, nullptr);
    ExifDataPtr back(exif_data_new());
    // With these two options set, the load would add tags it considers mandatory and drop tags it
    // does not know, and the entry-by-entry comparison would no longer match the holder.
    exif_data_unset_option(back.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(back.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(back.get(), bytes, size);
    std::free(bytes);
    return back;
}

ExifEntry* find(ExifData* data, ExifIfd ifd, unsigned tag)
{
    return exif_content_get_entry(data->ifd[ifd], static_cast<ExifTag>(tag));
}

std::string entryText(const ExifEntry* e)
{
    // The raw bytes with the full size, so embedded and trailing NULs are compared too.
    return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

// A source with every tag the builder carries. Orientation 6 makes the pixel dimensions swap,
// 37377, 37379 and 37380 give negative and zero rationals, and 40962 comes as SHORT while 40963
// comes as LONG.
ExifBlockBuilder phoneBlock()
{
    ExifBlockBuilder b(0);
    b.ascii(kIfd0, 271, "Apple")
        .ascii(kIfd0, 272, "iPhone 12")
        .shorts(kIfd0, 274, {6})
        .rationals(kIfd0, 282, {{72, 1}})
        .shorts(kIfd0, 296, {2})
        .shorts(kIfd0, 531, {1})
        .ascii(kIfd0, 306, "2023:01:02 03:04:05")
        .rationals(kExif, 33434, {{1, 120}})
        .rationals(kExif, 33437, {{8, 5}})
        .shorts(kExif, 34850, {2})
        .shorts(kExif, 34855, {50})
        .undefined(kExif, 36864, "0232")
        .ascii(kExif, 36867, "2023:01:02 03:04:05")
        .ascii(kExif, 36868, "2023:01:02 03:04:05")
        .undefined(kExif, 37121, std::string("\1\2\3\0", 4))
        .rationals(kExif, 37377, {{static_cast<uint32_t>(-3), 2}}, true)
        .rationals(kExif, 37378, {{3, 2}})
        .rationals(kExif, 37379, {{static_cast<uint32_t>(-1234), 100}}, true)
        .rationals(kExif, 37380, {{0, 1}}, true)
        .shorts(kExif, 37383, {5})
        .shorts(kExif, 37385, {16})
        .rationals(kExif, 37386, {{21, 4}})
        .shorts(kExif, 37396, {2015, 1511, 2217, 1330})
        .undefined(kExif, 37500, std::string("Apple iOS\0\1MM stuff", 19))
        .ascii(kExif, 37521, "123")
        .undefined(kExif, 40960, "0100")
        .shorts(kExif, 40961, {65535})
        .shorts(kExif, 40962, {4032})
        .longs(kExif, 40963, {3024})
        .shorts(kExif, 41495, {2})
        .undefined(kExif, 41729, "\1")
        .shorts(kExif, 41986, {0})
        .shorts(kExif, 41987, {0})
        .shorts(kExif, 41989, {26})
        .shorts(kExif, 41990, {0})
        .rationals(kExif, 42034, {{1, 2}, {3, 4}, {5, 6}, {7, 8}})
        .ascii(kExif, 42035, "Apple")
        .ascii(kExif, 42036, "iPhone 12 back camera")
        .ascii(kExif, 36880, "+01:00")
        .shorts(kExif, 42080, {2})
        .ascii(kGps, 1, "S")
        .rationals(kGps, 2, {{30, 1}, {15, 1}, {0, 1}})
        .ascii(kGps, 3, "W")
        .rationals(kGps, 4, {{120, 1}, {30, 1}, {3612, 100}})
        .bytes(kGps, 5, {0})
        .rationals(kGps, 6, {{105, 2}})
        .rationals(kGps, 7, {{23, 1}, {59, 1}, {5999, 100}})
        .ascii(kGps, 12, "K")
        .rationals(kGps, 13, {{3, 1}})
        .ascii(kGps, 16, "T")
        .rationals(kGps, 17, {{27012, 100}})
        .ascii(kGps, 29, "2023:01:02")
        .rationals(kGps, 31, {{5, 1}});
    return b;
}

// Every entry the holder has comes back from its bytes with the same format,
// count and value: libexif leaves some tags it initialises (42080) empty
// and would write them so that no reader takes them.
TEST(ExifHolderBuilder, EveryEntryReadsBack)
{
    const ExifDataPtr holder(BuildHeicExifData(parsed(phoneBlock())));
    ASSERT_TRUE(holder);
    const ExifDataPtr back = roundTrip(holder.get());
    // Counts the holder's entries so that the total below shows none was dropped before saving.
    size_t total = 0;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        const ExifContent* content = holder->ifd[ifd];
        for (unsigned i = 0; i < content->count; ++i) {
            const ExifEntry* e = content->entries[i];
            SCOPED_TRACE(testing::Message() << "ifd " << ifd << " tag " << e->tag);
            const ExifEntry* r = find(back.get(), static_cast<ExifIfd>(ifd), e->tag);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->format, e->format);
            EXPECT_EQ(r->components, e->components);
            // ASSERT, not EXPECT, because the memcmp below reads e->size bytes of both entries.
            ASSERT_EQ(r->size, e->size);
            EXPECT_EQ(std::memcmp(r->data, e->data, e->size), 0);
            ++total;
        }
    }
    // Every tag of the source block is carried: 7 in IFD 0, 33 EXIF, 13 GPS.
    EXPECT_EQ(total, 53u);
    // Tag 42080 has a source value of 2; it must come back as one SHORT holding 2, not as
    // libexif's empty default.
    const ExifEntry* composite = find(back.get(), EXIF_IFD_EXIF, 42080);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->format, EXIF_FORMAT_SHORT);
    EXPECT_EQ(exif_get_short(composite->data, EXIF_BYTE_ORDER_INTEL), 2);
}

TEST(ExifHolderBuilder, ValuesAsTheSourceHadThem)
{
    const ExifDataPtr holder(BuildHeicExifData(parsed(phoneBlock())));
    ASSERT_TRUE(holder);
    ExifData* h = holder.get();
    // Checked on the holder itself, before any save.
    EXPECT_EQ(exif_data_get_byte_order(h), EXIF_BYTE_ORDER_INTEL);
    struct Case {
        ExifIfd ifd;
        unsigned tag;
        ExifFormat format;
        unsigned long components;
        std::string bytes;
    };
    // 36867 keeps a closing NUL (20 bytes), while 36868 and the GPS texts do not. 37121's trailing
    // NUL comes from the source, and 37396 holds the four source shorts in Intel order.
    const Case cases[] = {
        {EXIF_IFD_0, 271, EXIF_FORMAT_ASCII, 6, std::string("Apple\0", 6)},
        {EXIF_IFD_EXIF, 36867, EXIF_FORMAT_ASCII, 20, std::string("2023:01:02 03:04:05\0", 20)},
        {EXIF_IFD_EXIF, 36868, EXIF_FORMAT_ASCII, 19, "2023:01:02 03:04:05"},
        {EXIF_IFD_EXIF, 37396, EXIF_FORMAT_SHORT, 4, std::string("\xDF\x07\xE7\x05\xA9\x08\x32\x05", 8)},
        {EXIF_IFD_EXIF, 37121, EXIF_FORMAT_UNDEFINED, 4, std::string("\1\2\3\0", 4)},
        {EXIF_IFD_EXIF, 36864, EXIF_FORMAT_UNDEFINED, 4, "0232"},
        {EXIF_IFD_EXIF, 37500, EXIF_FORMAT_UNDEFINED, 19, std::string("Apple iOS\0\1MM stuff", 19)},
        {EXIF_IFD_GPS, 1, EXIF_FORMAT_ASCII, 1, "S"},
        {EXIF_IFD_GPS, 29, EXIF_FORMAT_ASCII, 10, "2023:01:02"},
        {EXIF_IFD_GPS, 5, EXIF_FORMAT_BYTE, 1, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const ExifEntry* e = find(h, c.ifd, c.tag);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->format, c.format);
        EXPECT_EQ(e->components, c.components);
        EXPECT_EQ(entryText(e), c.bytes);
    }

    struct RationalCase {
        ExifIfd ifd;
        unsigned tag;
        std::vector<std::pair<uint32_t, uint32_t>> values;
    };
    const RationalCase rationals[] = {
        {EXIF_IFD_0, 282, {{72, 1}}},
        {EXIF_IFD_EXIF, 33434, {{1, 120}}},
        {EXIF_IFD_EXIF, 37377, {{static_cast<uint32_t>(-3), 2}}},
        {EXIF_IFD_EXIF, 37379, {{static_cast<uint32_t>(-1234), 100}}},
        {EXIF_IFD_EXIF, 37380, {{0, 1}}},
        {EXIF_IFD_EXIF, 42034, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
        {EXIF_IFD_GPS, 2, {{30, 1}, {15, 1}, {0, 1}}},
        {EXIF_IFD_GPS, 4, {{120, 1}, {30, 1}, {3612, 100}}},
        {EXIF_IFD_GPS, 6, {{105, 2}}},
        {EXIF_IFD_GPS, 7, {{23, 1}, {59, 1}, {5999, 100}}},
        {EXIF_IFD_GPS, 17, {{27012, 100}}},
        {EXIF_IFD_GPS, 31, {{5, 1}}},
    };
    // Negative numerators are compared as their unsigned 32-bit pattern, e.g. -3 in 37377.
    for (const RationalCase& c : rationals) {
        SCOPED_TRACE(c.tag);
        const ExifEntry* e = find(h, c.ifd, c.tag);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->components, c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(exif_get_long(e->data + 8 * i, EXIF_BYTE_ORDER_INTEL), c.values[i].first);
            EXPECT_EQ(exif_get_long(e->data + 8 * i + 4, EXIF_BYTE_ORDER_INTEL), c.values[i].second);
        }
    }
}

// The outputs are decoded upright: orientation 1, and a source turned a
// quarter has its pixel dimensions the other way round.
TEST(ExifHolderBuilder, DescribesUprightPixels)
{
    struct Case {
        int orientation; // 0: none in the source
        uint32_t x;
        uint32_t y;
    };
    // Orientations 6 and 8 swap the source's 4032 by 3024; 0, 1 and 3 keep it.
    const Case cases[] = {{0, 4032, 3024}, {1, 4032, 3024}, {3, 4032, 3024}, {6, 3024, 4032}, {8, 3024, 4032}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        ExifBlockBuilder b(1);
        if (c.orientation != 0)
            b.shorts(kIfd0, 274, {static_cast<uint16_t>(c.orientation)});
        b.shorts(kExif, 40962, {4032}).shorts(kExif, 40963, {3024});
        const ExifDataPtr holder(BuildHeicExifData(parsed(b)));
        ASSERT_TRUE(holder);
        const ExifEntry* orientation = find(holder.get(), EXIF_IFD_0, 274);
        ASSERT_NE(orientation, nullptr);
        // The holder says 1 in every case, including a source without the tag.
        EXPECT_EQ(exif_get_short(orientation->data, EXIF_BYTE_ORDER_INTEL), 1);
        EXPECT_EQ(exif_get_long(find(holder.get(), EXIF_IFD_EXIF, 40962)->data, EXIF_BYTE_ORDER_INTEL), c.x);
        EXPECT_EQ(exif_get_long(find(holder.get(), EXIF_IFD_EXIF, 40963)->data, EXIF_BYTE_ORDER_INTEL), c.y);
    }
}

// A source without an EXIF pointer gives its IFD 0 and the orientation,
// nothing invented: no zero-valued EXIF tags, no "?" references, no flash
// energy.
TEST(ExifHolderBuilder, WritesNoTagTheSourceLacks)
{
    ExifBlockBuilder b(0);
    b.ascii(kIfd0, 271, "Apple").ascii(kIfd0, 272, "iPhone");
    const ExifDataPtr holder(BuildHeicExifData(parsed(b)));
    ASSERT_TRUE(holder);
    // Three entries: make, model and the orientation that the builder always adds.
    EXPECT_EQ(holder->ifd[EXIF_IFD_0]->count, 3u);
    EXPECT_EQ(holder->ifd[EXIF_IFD_EXIF]->count, 0u);
    EXPECT_EQ(holder->ifd[EXIF_IFD_GPS]->count, 0u);

    ExifBlockBuilder flash(0);
    // Only the flash tag is in the source; the holder must carry it and no entry 41483.
    flash.shorts(kExif, 37385, {0x1F});
    const ExifDataPtr fired(BuildHeicExifData(parsed(flash)));
    ASSERT_TRUE(fired);
    EXPECT_EQ(find(fired.get(), EXIF_IFD_EXIF, 41483), nullptr);
    EXPECT_NE(find(fired.get(), EXIF_IFD_EXIF, 37385), nullptr);
}

TEST(ExifHolderBuilder, EntryHelpers)
{
    const ExifDataPtr data(exif_data_new());
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    // The first call creates the entry with libexif's defaults; the second must find that entry
    // rather than add another.
    ExifEntry* first = InitExifEntryTag(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->format, EXIF_FORMAT_SHORT);
    EXPECT_EQ(InitExifEntryTag(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), first);
    EXPECT_EQ(data->ifd[EXIF_IFD_0]->count, 1u);

    // A 24-byte RATIONAL entry reports 24 components, because the helper counts bytes and leaves
    // the real count to the caller.
    ExifEntry* created = CreateExifEntryTag(data.get(), EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), 24, EXIF_FORMAT_RATIONAL);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->size, 24u);
    EXPECT_EQ(created->components, 24u);
    EXPECT_EQ(created->format, EXIF_FORMAT_RATIONAL);
    EXPECT_EQ(data->ifd[EXIF_IFD_GPS]->count, 1u);
    // A zero size is refused.
    EXPECT_EQ(CreateExifEntryTag(data.get(), EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), 0, EXIF_FORMAT_RATIONAL), nullptr);
}

} // namespace
