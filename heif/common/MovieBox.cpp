/*
 * Serializes and parses the 'moov' box, which owns one movie header and a list of tracks held by
 * unique pointers. Writing emits the box header, then the movie header box, then each track in
 * insertion order, and patches the size last. Parsing fills the same members from the child boxes
 * and keeps only tracks whose handler type is "pict".
 */
#include "heif/common/MovieBox.h"

#include "heif/common/Limits.h"
#include "heif/common/LogStream.h"

#include <stdexcept>

MovieBox::MovieBox()
    : Box(FourCCInt("moov"))
{
}

MovieHeaderBox& MovieBox::getMovieHeaderBox()
{
    return movieHeaderBox;
}

const MovieHeaderBox& MovieBox::getMovieHeaderBox() const
{
    return movieHeaderBox;
}

std::vector<TrackBox*> MovieBox::getTrackBoxes() const
{
    std::vector<TrackBox*> tracks;
    tracks.reserve(trackBoxes.size());
    for (const auto& track : trackBoxes) {
        tracks.push_back(track.get());
    }
    return tracks;
}

void MovieBox::addTrackBox(std::unique_ptr<TrackBox> trackBox)
{
    trackBoxes.push_back(std::move(trackBox));
}

bool MovieBox::queryMovieFeature() const
{
    return false;
}

void MovieBox::writeBox(BitStream& bitstr)
{
    // The size is only known once all children are out, so updateSize patches it in at the end.
    writeBoxHeader(bitstr);
    movieHeaderBox.writeBox(bitstr);
    for (const auto& track : trackBoxes) {
        track->writeBox(bitstr);
    }
    updateSize(bitstr);
}

void MovieBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    bool hasHeader = false;
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        if (childType == FourCCInt("mvhd")) {
            // A second 'mvhd' is parsed into the same member, so the last one read wins.
            movieHeaderBox.parseBox(child);
            hasHeader = true;
        } else if (childType == FourCCInt("trak")) {
            // Only kept tracks count toward the limit, since tracks of other handlers are never
            // stored. The check runs before parsing, so once the limit is reached the next 'trak'
            // is refused without being parsed.
            if (trackBoxes.size() >= Limits::maxChildBoxes) {
                throw std::runtime_error("MovieBox: more tracks than the limit");
            }
            auto track = std::make_unique<TrackBox>();
            track->parseBox(child);
            if (track->getMediaBox().getHandlerBox().getHandlerType() == "pict") {
                trackBoxes.push_back(std::move(track));
            }
        } else {
            logWarning() << "Skipping an unsupported box '" << childType << "' inside movie box." << std::endl;
        }
    }
    // Without one the movie's time scale would be 0, and times are divided by it.
    if (!hasHeader) {
        throw std::runtime_error("MovieBox: no 'mvhd' box");
    }
}
