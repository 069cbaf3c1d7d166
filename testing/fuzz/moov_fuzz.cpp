// Fuzz target over a file's top-level boxes: every 'moov' is parsed with the
// movie box classes, each track's sample table is queried and its timeline
// built the way the reader does, and a parsed movie box is written, parsed and
// written again: both writes must give the same bytes.
// Exceptions are the parsers' way to refuse input; anything else is a finding.

#include "heif/common/Limits.h"
#include "heif/common/LogStream.h"
#include "heif/common/MovieBox.h"
#include "heif/common/VisualSampleEntryBox.h"
#include "heif/reader/DecodePts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Enough samples to reach every table without making each run slow.
constexpr std::uint32_t maxQueriedSamples = 4096;

Bytes write(MovieBox& movie)
{
    BitStream stream;
    movie.writeBox(stream);
    return stream.getStorage();
}

void querySamples(const SampleTableBox& table)
{
    const std::uint32_t count = std::min(table.getSampleSizeBox().getSampleCount(), maxQueriedSamples);
    const SampleToChunkBox& chunks = table.getSampleToChunkBox();
    const std::vector<std::uint64_t> offsets = table.getChunkOffsetBox().getChunkOffsets();
    for (std::uint32_t i = 0; i < count && i < chunks.getDecodedSampleCount(); ++i) {
        const std::uint32_t chunk = chunks.getSampleChunkIndex(i);
        if (chunk == 0 || chunk > offsets.size()) {
            std::abort();  // decoded chunks stay within the chunk offsets
        }
        try {
            const auto* entry =
                table.getSampleDescriptionBox().getSampleEntry<VisualSampleEntryBox>(chunks.getSampleDescriptionIndex(i));
            entry->getCodingConstraintsBox();
            entry->getCleanAperture();
        } catch (const std::runtime_error&) {
        }
        for (const SampleToGroupBox& group : table.getSampleToGroupBoxes()) {
            group.getSampleGroupDescriptionIndex(i);
        }
    }
}

void buildTimeline(const MovieBox& movie, const TrackBox& track)
{
    const SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    DecodePts pts;
    pts.setTimeToSampleBox(&table.getTimeToSampleBox());
    pts.setCompositionOffsetBox(table.getCompositionOffsetBox().get());
    if (track.getEditBox()) {
        pts.setEditListBox(track.getEditBox()->getEditListBox());
    }
    pts.unravel();
    const std::uint32_t timeScale = movie.getMovieHeaderBox().getTimeScale();
    pts.getTime(track.getMediaBox().getMediaHeaderBox().getTimeScale());
    const std::uint64_t limit = track.getTrackHeaderBox().getDuration() / timeScale * 1000;
    const DecodePts::PMap looped = pts.getTimeLooped(timeScale, limit);
    if (looped.size() > Limits::maxTimelineEntries + Limits::maxTableEntries) {
        std::abort();
    }
}

void checkRoundTrip(MovieBox& movie)
{
    Bytes first;
    try {
        first = write(movie);
    } catch (const std::exception&) {
        return;  // refusing to write what cannot be represented is fine
    }
    MovieBox again;
    BitStream stream(first);
    try {
        again.parseBox(stream);
    } catch (const std::exception&) {
        std::abort();  // what we wrote must parse
    }
    if (write(again) != first) {
        std::abort();
    }
}

void parseMovie(BitStream& stream)
{
    MovieBox movie;
    movie.parseBox(stream);
    for (const TrackBox* track : movie.getTrackBoxes()) {
        try {
            querySamples(track->getMediaBox().getMediaInformationBox().getSampleTableBox());
            buildTimeline(movie, *track);
        } catch (const std::runtime_error&) {
        } catch (const std::out_of_range&) {
        }
    }
    checkRoundTrip(movie);
}

void parseTopLevel(const Bytes& bytes)
{
    BitStream file(bytes);
    while (file.getBytesLeft() > 0) {
        FourCCInt type;
        BitStream boxStream = file.readBox(type);
        if (type == FourCCInt("moov")) {
            parseMovie(boxStream);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        setLogLevel(-1);
        return true;
    }();
    (void)quiet;
    try {
        parseTopLevel(Bytes(data, data + size));
    } catch (const std::exception&) {
    }
    return 0;
}
