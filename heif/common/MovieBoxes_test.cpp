/*
 * Exercises the movie-level boxes by building raw box bytes with the box_bytes helpers, parsing
 * them through each box class and comparing what the class writes back. Covers mvhd, tkhd and mdhd
 * in both versions and their error cases, track references, the track filtering in 'moov' and edit
 * box copying. A complete built movie must also survive write, parse and rewrite byte for byte.
 */
#include "heif/common/HevcSampleEntry.h"
#include "heif/common/LogStream.h"
#include "heif/common/MovieBox.h"
#include "testing/BoxBytes.h"
#include "testing/RuntimeErrorOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace testing_support::box_bytes;
using testing_support::runtimeErrorOf;

namespace {

// Nine 32-bit matrix values. The MovieHeader test shows that a default header writes exactly
// these, so every builder here uses them as the default matrix.
Bytes unity()
{
    return cat({u32(0x10000), u32(0), u32(0), u32(0), u32(0x10000), u32(0), u32(0), u32(0), u32(0x40000000)});
}

// An mvhd version 0 payload with creation time 1, modification time 2, duration 3000 and next
// track ID 3, so each field can be told apart after parsing. The rate and volume words match what
// MovieHeaderBox always writes, which lets a round trip compare equal.
Bytes mvhdPayload(std::uint32_t timeScale, const Bytes& matrix)
{
    return cat({u32(1), u32(2), u32(timeScale), u32(3000), u32(0x10000), u16(0x100), u16(0), u32(0), u32(0), matrix,
                Bytes(24, 0), u32(3)});
}

// A version 0 tkhd with flags 7 and alternate group 5. Width 0x01400000 and height 0x00F00000,
// shifted right by 16, give 320 and 240, as the TrackHeader test checks.
Bytes tkhdV0(std::uint32_t id, std::uint32_t duration, const Bytes& matrix)
{
    return fullBox("tkhd", 0, 7,
                   cat({u32(1), u32(2), u32(id), u32(0), u32(duration), u32(0), u32(0), u16(0), u16(5), u16(0), u16(0),
                        matrix, u32(0x01400000), u32(0x00F00000)}));
}

Bytes hdlr(const std::string& handler)
{
    // The predefined word, the four-character handler type, 12 zero bytes and an empty name.
    return fullBox("hdlr", 0, 0, cat({u32(0), str(handler), Bytes(12, 0), str("", true)}));
}

Bytes mdhd(std::uint32_t timeScale)
{
    // A version 0 mdhd with zero times, the given time scale and duration 100.
    return fullBox("mdhd", 0, 0, cat({u32(0), u32(0), u32(timeScale), u32(100), u16(0), u16(0)}));
}

Bytes trak(std::uint32_t id, const std::string& handler)
{
    // A minimal track: a tkhd with the ID and duration 100, and a media box holding only mdhd
    // (time scale 1000) and hdlr. There is no media information box, and the tests still parse it
    // as a TrackBox.
    return box("trak", cat({tkhdV0(id, 100, unity()), box("mdia", cat({mdhd(1000), hdlr(handler)}))}));
}

class MovieBoxes : public ::testing::Test
{
protected:
    // Set-up and tear-down both fix the log level at 1, so a test that changes it cannot leak into
    // the next one. The 'moov' test expects its warning to be printed at this level.
    void SetUp() override { setLogLevel(1); }
    void TearDown() override { setLogLevel(1); }
};

}  // namespace

TEST_F(MovieBoxes, MovieHeader)
{
    MovieHeaderBox fresh;
    const Bytes defaults = written(fresh);
    // 108 bytes: a 12-byte full box header, 16 bytes of times, scale and duration, 16 bytes of
    // rate, volume and reserved words, 36 bytes of matrix, 24 predefined bytes and the 4-byte next
    // track ID.
    EXPECT_EQ(defaults.size(), 108u);
    EXPECT_EQ(defaults, fullBox("mvhd", 0, 0,
                                cat({u32(0), u32(0), u32(0), u32(0), u32(0x10000), u16(0x100), u16(0), u32(0), u32(0),
                                     unity(), Bytes(24, 0), u32(0)})));

    // The fourth entry, 0xFFFF0000, reads back as the signed value -65536, which shows the matrix
    // is kept as signed 32-bit values.
    const Bytes rotated = cat({u32(0), u32(0x10000), u32(0), u32(0xFFFF0000u), u32(0), u32(0), u32(0), u32(0),
                               u32(0x40000000)});
    const Bytes bytes = fullBox("mvhd", 0, 0, mvhdPayload(600, rotated));
    MovieHeaderBox header = parsed<MovieHeaderBox>(bytes);
    EXPECT_EQ(header.getTimeScale(), 600u);
    EXPECT_EQ(header.getDuration(), 3000u);
    EXPECT_EQ(header.getNextTrackId(), 3u);
    EXPECT_EQ(header.getMatrix()[3], -65536);
    EXPECT_EQ(written(header), bytes);

    // Version 1: 64-bit times and duration move every later field.
    const Bytes version1 = fullBox("mvhd", 1, 0,
                                   cat({u64(0x100000001ull), u64(0x100000002ull), u32(90000), u64(0x2540BE400ull),
                                        u32(0x10000), u16(0x100), u16(0), u32(0), u32(0), rotated, Bytes(24, 0), u32(7)}));
    MovieHeaderBox wide = parsed<MovieHeaderBox>(version1);
    EXPECT_EQ(wide.getCreationTime(), 0x100000001ull);
    EXPECT_EQ(wide.getModificationTime(), 0x100000002ull);
    EXPECT_EQ(wide.getTimeScale(), 90000u);
    EXPECT_EQ(wide.getDuration(), 0x2540BE400ull);
    EXPECT_EQ(wide.getMatrix()[3], -65536);
    EXPECT_EQ(wide.getNextTrackId(), 7u);
    EXPECT_EQ(written(wide), version1);
    // Nothing sets the version here. The duration alone, one past the 32-bit range, decides the
    // layout on write, and the value comes back whole.
    MovieHeaderBox late;
    late.setTimeScale(1000);
    late.setDuration(0x100000000ull);
    EXPECT_EQ(parsed<MovieHeaderBox>(written(late)).getDuration(), 0x100000000ull);

    // Version 2 is refused straight after the header, and a time scale of 0 as soon as it is read.
    EXPECT_EQ(runtimeErrorOf([] { parsed<MovieHeaderBox>(fullBox("mvhd", 2, 0, mvhdPayload(600, unity()))); }),
              "MovieHeaderBox::parseBox() supports only 'mvhd' version 0");
    EXPECT_EQ(runtimeErrorOf([] { parsed<MovieHeaderBox>(fullBox("mvhd", 0, 0, mvhdPayload(0, unity()))); }),
              "MovieHeaderBox::parseBox() time scale 0");
}

TEST_F(MovieBoxes, TrackHeader)
{
    TrackHeaderBox fresh;
    // 92 bytes: a 12-byte header, 20 bytes of times, track ID, reserved word and duration, 8
    // reserved bytes, 8 bytes of layer, alternate group, volume and reserved, 36 bytes of matrix,
    // and 8 bytes of width and height.
    EXPECT_EQ(written(fresh).size(), 92u);

    // A rotation matrix is not kept: the header is written with the unity matrix.
    const Bytes rotated = cat({u32(0), u32(0x10000), u32(0), u32(0xFFFF0000u), u32(0), u32(0), u32(0), u32(0),
                               u32(0x40000000)});
    TrackHeaderBox header = parsed<TrackHeaderBox>(tkhdV0(4, 0xFFFFFFFFu, rotated));
    EXPECT_EQ(header.getTrackId(), 4u);
    // 0xFFFFFFFF still fits version 0, so the rewrite below keeps the 32-bit layout and equals the
    // input rebuilt with the unity matrix.
    EXPECT_EQ(header.getDuration(), 0xFFFFFFFFu);
    EXPECT_EQ(header.getAlternateGroup(), 5);
    EXPECT_EQ(header.getWidth() >> 16, 320u);
    EXPECT_EQ(header.getHeight() >> 16, 240u);
    EXPECT_EQ(header.getFlags(), 7u);
    EXPECT_EQ(written(header), tkhdV0(4, 0xFFFFFFFFu, unity()));

    // Version 1: 64-bit times and duration move every later field.
    const Bytes version1 = fullBox("tkhd", 1, 1,
                                   cat({u64(0x200000000ull), u64(0x300000000ull), u32(9), u32(0), u64(~0ull), u32(0),
                                        u32(0), u16(0), u16(2), u16(0), u16(0), unity(), u32(0x00400000), u32(0x00300000)}));
    TrackHeaderBox wide = parsed<TrackHeaderBox>(version1);
    EXPECT_EQ(wide.getCreationTime(), 0x200000000ull);
    EXPECT_EQ(wide.getModificationTime(), 0x300000000ull);
    EXPECT_EQ(wide.getTrackId(), 9u);
    EXPECT_EQ(wide.getDuration(), ~0ull);  // unknown duration
    EXPECT_EQ(wide.getAlternateGroup(), 2);
    EXPECT_EQ(wide.getWidth(), 0x00400000u);
    EXPECT_EQ(wide.getHeight(), 0x00300000u);
    EXPECT_EQ(written(wide), version1);

    // A time past 32 bits is written with the 64-bit layout instead of being cut.
    TrackHeaderBox late;
    late.setCreationTime(0x100000000ull);
    TrackHeaderBox back = parsed<TrackHeaderBox>(written(late));
    // The parsed copy reports version 1, which shows the writer chose the layout from the value
    // rather than from the stored version.
    EXPECT_EQ(back.getVersion(), 1);
    EXPECT_EQ(back.getCreationTime(), 0x100000000ull);
}

TEST_F(MovieBoxes, MediaHeader)
{
    struct Case
    {
        const char* name;
        Bytes box;
        std::uint32_t timeScale;
        std::uint64_t duration;
    };
    // Each case lists the box bytes and the time scale and duration expected back. The version 1
    // case uses a duration above 32 bits.
    const Case cases[] = {
        {"version 0", fullBox("mdhd", 0, 0, cat({u32(1), u32(2), u32(12800), u32(128000), u16(0), u16(0)})), 12800,
         128000},
        {"version 1", fullBox("mdhd", 1, 0, cat({u64(1), u64(2), u32(90000), u64(0x123456789ull), u16(0), u16(0)})),
         90000, 0x123456789ull},
    };
    for (const Case& c : cases) {
        // Labels failures with the case name, since both cases run the same assertions.
        SCOPED_TRACE(c.name);
        MediaHeaderBox header = parsed<MediaHeaderBox>(c.box);
        EXPECT_EQ(header.getTimeScale(), c.timeScale);
        EXPECT_EQ(header.getDuration(), c.duration);
        EXPECT_EQ(header.getModificationTime(), 2u);
        // Each box is rewritten unchanged, so the version that was read is kept on write.
        EXPECT_EQ(written(header), c.box);
    }
    // A media box without its header would leave the time scale at 0.
    EXPECT_EQ(runtimeErrorOf([] { parsed<MediaBox>(box("mdia", hdlr("pict"))); }), "MediaBox: no 'mdhd' box");
    // A zero time scale is refused by mdhd itself, and a media box without any mdhd is refused as
    // well.
    EXPECT_EQ(runtimeErrorOf([] {
                  parsed<MediaHeaderBox>(fullBox("mdhd", 0, 0, cat({u32(1), u32(2), u32(0), u32(5), u16(0), u16(0)})));
              }),
              "MediaHeaderBox::parseBox() time scale 0");
}

TEST_F(MovieBoxes, TrackReferences)
{
    // Two 'dpnd' boxes with a 'thmb' between them. They stay three separate type boxes in file
    // order rather than being merged, and the first keeps both IDs 2 and 3.
    const Bytes tref = box("tref", cat({box("dpnd", cat({u32(2), u32(3)})), box("thmb", u32(4)), box("dpnd", u32(5))}));
    TrackReferenceBox references = parsed<TrackReferenceBox>(tref);
    EXPECT_TRUE(references.hasReferenceType(FourCCInt("dpnd")));
    EXPECT_TRUE(references.hasReferenceType(FourCCInt("thmb")));
    EXPECT_FALSE(references.hasReferenceType(FourCCInt("auxl")));
    ASSERT_EQ(references.getTrackReferenceTypeBoxes().size(), 3u);
    EXPECT_EQ(references.getTrackReferenceTypeBoxes()[0].getTrackIds(), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(written(references), tref);

    // A track with only tkhd and tref children reports track references after parsing.
    TrackBox track = parsed<TrackBox>(box("trak", cat({tkhdV0(1, 1, unity()), tref})));
    EXPECT_TRUE(track.hasTrackReferences());

    TrackBox plain = parsed<TrackBox>(trak(1, "pict"));
    EXPECT_FALSE(plain.hasTrackReferences());
    const Bytes withoutTref = written(plain);
    const Bytes trefType = str("tref");
    // std::search for the four type bytes returns end, so no 'tref' box is written while the flag
    // is false.
    EXPECT_EQ(std::search(withoutTref.begin(), withoutTref.end(), trefType.begin(), trefType.end()), withoutTref.end());
    // Turning the flag on with no reference types adds exactly an empty box: 8 more bytes, and the
    // size word before the type reads 8.
    plain.setHasTrackReferences(true);
    const Bytes withTref = written(plain);
    EXPECT_EQ(withTref.size(), withoutTref.size() + 8);
    const auto at = std::search(withTref.begin(), withTref.end(), trefType.begin(), trefType.end());
    ASSERT_NE(at, withTref.end());
    EXPECT_EQ(Bytes(at - 4, at), u32(8));
}

TEST_F(MovieBoxes, MovieKeepsImageSequenceTracks)
{
    // The 'vide' track (ID 1) is dropped silently and 'udta' is skipped with a warning. Only the
    // 'pict' track with ID 2 remains.
    const Bytes moov = box("moov", cat({fullBox("mvhd", 0, 0, mvhdPayload(1000, unity())), trak(1, "vide"),
                                        box("udta", u32(0)), trak(2, "pict")}));
    // The warning goes to stdout, so stdout is captured around the parse only.
    testing::internal::CaptureStdout();
    MovieBox movie = parsed<MovieBox>(moov);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Skipping an unsupported box 'udta' inside movie box.\n"), std::string::npos);
    ASSERT_EQ(movie.getTrackBoxes().size(), 1u);
    EXPECT_EQ(movie.getTrackBoxes()[0]->getTrackHeaderBox().getTrackId(), 2u);
    EXPECT_EQ(movie.getMovieHeaderBox().getTimeScale(), 1000u);
    EXPECT_FALSE(movie.queryMovieFeature());

    // A 'moov' with a valid image sequence track but no 'mvhd' is still refused.
    EXPECT_EQ(runtimeErrorOf([] { parsed<MovieBox>(box("moov", trak(2, "pict"))); }), "MovieBox: no 'mvhd' box");
}

TEST_F(MovieBoxes, EditBoxOfATrack)
{
    // One version 0 edit list entry: segment duration 40, media time 80, then two 16-bit fields
    // holding 1 and 0.
    const Bytes edts = box("edts", fullBox("elst", 0, 0, cat({u32(1), u32(40), u32(80), u16(1), u16(0)})));
    TrackBox track = parsed<TrackBox>(box("trak", cat({tkhdV0(1, 1, unity()), edts})));
    const std::shared_ptr<EditBox> held = track.getEditBox();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getEditListBox()->getEntryVersion0(0).media_time, 80);

    // Setting copies into the held box, so a holder of the old pointer sees the new contents.
    EditBox replacement;
    auto list = std::make_shared<EditListBox>();
    list->addEntryVersion0({10, 0, 1, 0});
    replacement.setEditListBox(list);
    track.setEditBox(replacement);
    // The pointer taken before setEditBox is still the track's edit box afterwards, and it now
    // shows segment duration 10.
    EXPECT_EQ(track.getEditBox(), held);
    EXPECT_EQ(held->getEditListBox()->getEntryVersion0(0).segment_duration, 10u);

    // A new track has no edit box until one is set. Setting then creates one whose edit list is a
    // separate object from the source's list, as the pointer comparison shows.
    TrackBox fresh;
    EXPECT_EQ(fresh.getEditBox(), nullptr);
    fresh.setEditBox(replacement);
    ASSERT_NE(fresh.getEditBox(), nullptr);
    EXPECT_NE(fresh.getEditBox()->getEditListBox(), replacement.getEditListBox());
}

TEST_F(MovieBoxes, BuiltMovieRoundTrips)
{
    // Builds one track with every optional part filled. That includes a media duration of
    // 0x1FFFFFFFF that needs mdhd version 1, a video media header flag, one HEVC sample entry, one
    // sample of delta 40 in one chunk, a thumbnail reference to track 7 and an empty edit list.
    MovieBox movie;
    movie.getMovieHeaderBox().setTimeScale(1000);
    movie.getMovieHeaderBox().setNextTrackId(2);
    auto track = std::make_unique<TrackBox>();
    track->getTrackHeaderBox().setTrackId(1);
    track->getTrackHeaderBox().setWidth(64 << 16);
    MediaBox& media = track->getMediaBox();
    media.getMediaHeaderBox().setTimeScale(1000);
    media.getMediaHeaderBox().setDuration(0x1FFFFFFFFull);
    media.getHandlerBox().setHandlerType("pict");
    media.getMediaInformationBox().getVideoMediaHeaderBox().setFlags(1);
    SampleTableBox& table = media.getMediaInformationBox().getSampleTableBox();
    table.getSampleDescriptionBox().addSampleEntry(std::make_unique<HevcSampleEntry>());
    TimeToSampleBox::Entry& timing = table.getTimeToSampleBox().addEntry();
    timing.sample_count = 1;
    timing.sample_delta = 40;
    table.getSampleToChunkBox().addChunkEntry({1, 1, 1});
    table.getChunkOffsetBox().setChunkOffsets({48});
    table.getSampleSizeBox().setSampleCount(1);
    table.getSampleSizeBox().setEntrySizes({100});
    track->setHasTrackReferences(true);
    TrackReferenceTypeBox thumbnail(FourCCInt("thmb"));
    thumbnail.setTrackIds({7});
    track->getTrackReferenceBox().addTrackReferenceTypeBox(thumbnail);
    EditBox edits;
    edits.setEditListBox(std::make_shared<EditListBox>());
    track->setEditBox(edits);
    movie.addTrackBox(std::move(track));

    const Bytes first = written(movie);
    // Writing twice gives the same bytes, so a version switched to 1 on the first write yields the
    // same layout on the second.
    EXPECT_EQ(written(movie), first);  // writing changes nothing
    MovieBox back = parsed<MovieBox>(first);
    // Parsing and rewriting must reproduce the first bytes exactly, which covers every field set
    // above.
    EXPECT_EQ(written(back), first);
    const TrackBox& parsedTrack = *back.getTrackBoxes().at(0);
    EXPECT_EQ(parsedTrack.getMediaBox().getMediaHeaderBox().getDuration(), 0x1FFFFFFFFull);
    EXPECT_EQ(parsedTrack.getMediaBox().getMediaInformationBox().getVideoMediaHeaderBox().getFlags(), 1u);
    EXPECT_EQ(parsedTrack.getTrackReferenceBox().getTrackReferenceTypeBoxes().at(0).getTrackIds(),
              (std::vector<std::uint32_t>{7}));
    ASSERT_NE(parsedTrack.getEditBox(), nullptr);
    // The empty edit list comes back as an edit box with zero entries, not as a missing box.
    EXPECT_EQ(parsedTrack.getEditBox()->getEditListBox()->getEntryCount(), 0u);
    EXPECT_EQ(parsedTrack.getMediaBox().getMediaInformationBox().getSampleTableBox().getSampleSizeBox().getEntrySizes(),
              (std::vector<std::uint32_t>{100}));
}
