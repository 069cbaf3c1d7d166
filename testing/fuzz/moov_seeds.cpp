// Writes the seeds of the moov fuzz target into the folder given as the first
// argument: the 'moov' box of each committed ffmpeg-made fixture (H.264 and
// H.265 tracks, B-frames, edit lists, negative composition offsets, two
// interleaved tracks), and one movie built with every optional box.

#include "testing/fuzz/SeedFiles.h"
#include "heif/common/DirectReferenceSampleListEntry.h"
#include "heif/common/HevcSampleEntry.h"
#include "heif/common/MovieBox.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using seed_files::readFile;
using seed_files::writeFile;
// Resolved once at start-up; main reads the fixtures from the testdata folder beneath it.
const fs::path root = seed_files::projectRoot();

// Walks only the top-level boxes and returns the storage of the first 'moov', the same box the
// fuzz target's parseTopLevel picks out; a file without one gives an empty vector, which main
// skips.
Bytes moovOf(const Bytes& file)
{
    BitStream stream(file);
    while (stream.getBytesLeft() > 0) {
        FourCCInt type;
        BitStream box = stream.readBox(type);
        if (type == FourCCInt("moov")) {
            return box.getStorage();
        }
    }
    return {};
}

// One track of four samples, 100 ticks each at a time scale of 1000, so 4 × 100 = 400 matches the
// track duration set below; each optional table is filled in so the seed reaches the parsers and
// writers that the fuzz target's round trip uses.
Bytes builtMovie()
{
    MovieBox movie;
    movie.getMovieHeaderBox().setTimeScale(1000);
    auto track = std::make_unique<TrackBox>();
    track->getTrackHeaderBox().setTrackId(1);
    track->getTrackHeaderBox().setDuration(400);
    MediaBox& media = track->getMediaBox();
    media.getMediaHeaderBox().setTimeScale(1000);
    media.getHandlerBox().setHandlerType("pict");
    SampleTableBox& table = media.getMediaInformationBox().getSampleTableBox();
    // Coding constraints and a clean aperture are the two parts that querySamples in the fuzz
    // target reads from each visual sample entry.
    auto entry = std::make_unique<HevcSampleEntry>();
    entry->setHasCodingConstraints(true);
    CleanAperture clap;
    entry->setCleanAperture(clap);
    table.getSampleDescriptionBox().addSampleEntry(std::move(entry));
    TimeToSampleBox::Entry& timing = table.getTimeToSampleBox().addEntry();
    timing.sample_count = 4;
    timing.sample_delta = 100;
    table.getSampleToChunkBox().addChunkEntry({1, 2, 1});
    table.getSampleToChunkBox().addChunkEntry({2, 2, 1});
    // The second offset is 2^32, one past the 32-bit range, so the chunk offset table holds a
    // value wider than 32 bits.
    table.getChunkOffsetBox().setChunkOffsets({100, 0x100000000ull});
    table.getSampleSizeBox().setSampleCount(4);
    table.getSampleSizeBox().setEntrySizes({1, 2, 3, 4});
    SyncSampleBox sync;
    sync.addSampleNumber(1);
    table.setSyncSampleBox(sync);
    CompositionOffsetBox offsets;
    // Version 1 is the version whose offsets are signed, which the -100 entry needs.
    offsets.setVersion(1);
    offsets.addEntryVersion1({4, -100});
    table.setCompositionOffsetBox(offsets);
    table.setCompositionToDecodeBox(CompositionToDecodeBox());
    auto description = std::make_unique<SampleGroupDescriptionBox>();
    description->setVersion(1);
    description->setGroupingType("refs");
    auto refs = std::make_unique<DirectReferenceSampleListEntry>();
    refs->setSampleId(1);
    refs->setReferenceSampleIds({2});
    description->addEntry(std::move(refs));
    table.setSampleGroupDescriptionBox(std::move(description));
    SampleToGroupBox& group = table.addSampleToGroupBox();
    group.setGroupingType("refs");
    group.addRun(4, 1);
    track->setHasTrackReferences(true);
    TrackReferenceTypeBox thumbnail(FourCCInt("thmb"));
    thumbnail.setTrackIds({2});
    track->getTrackReferenceBox().addTrackReferenceTypeBox(thumbnail);
    EditBox edits;
    auto list = std::make_shared<EditListBox>();
    // Three version-0 edits; buildTimeline in the fuzz target hands this list to DecodePts.
    list->addEntryVersion0({50, -1, 1, 0});
    list->addEntryVersion0({20, 100, 0, 0});
    list->addEntryVersion0({300, 0, 1, 0});
    edits.setEditListBox(list);
    track->setEditBox(edits);
    movie.addTrackBox(std::move(track));
    BitStream stream;
    movie.writeBox(stream);
    return stream.getStorage();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: moov_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    int count = 0;
    // Only the top level of testdata is listed, in no set order, and only .mp4, .mov and .heics
    // files are kept.
    for (const auto& file : fs::directory_iterator(root / "testdata")) {
        const std::string extension = file.path().extension().string();
        if (extension != ".mp4" && extension != ".mov" && extension != ".heics") {
            continue;
        }
        const Bytes moov = moovOf(readFile(file.path()));
        if (!moov.empty()) {
            // Seeds are named after their fixture, so two fixtures in the one folder never share a
            // seed name.
            writeFile(folder / ("seed-" + file.path().filename().string()), moov);
            ++count;
        }
    }
    writeFile(folder / "seed-built", builtMovie());
    // The built movie is the one seed not counted in the loop.
    std::cout << "moov seeds: " << count + 1 << "\n";
    return 0;
}
