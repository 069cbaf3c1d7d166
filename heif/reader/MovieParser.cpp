/*
 * Builds the reader's movie records. Each track of 'moov' is parsed by TrackParser with the
 * movie's time scale, and a repeated track ID stops the parse with an exception. Only after every
 * track is in the list do the two linking passes run, since both look at all the other tracks. The
 * movie matrix is copied last.
 */
#include "heif/reader/MovieParser.h"

#include "heif/common/MovieBox.h"
#include "heif/reader/ImageFileReaderInterface.h"
#include "heif/reader/TrackParser.h"

#include <algorithm>
#include <set>
#include <string>

MovieRecords MovieParser::parse(const MovieBox& movie)
{
    MovieRecords records;
    const MovieHeaderBox& header = movie.getMovieHeaderBox();
    std::set<ContextId> trackIds;
    for (const TrackBox* track : movie.getTrackBoxes()) {
        TrackRecords trackRecords = TrackParser(*track, header.getTimeScale()).parse();
        // The track ID is the context ID: a second track under it would mix both.
        if (!trackIds.insert(trackRecords.trackId).second) {
            throw ImageFileReaderInterface::FileReaderException(
                ImageFileReaderInterface::FILE_READ_ERROR,
                "Two tracks have the track ID " + std::to_string(trackRecords.trackId) + ".");
        }
        records.tracks.push_back(std::move(trackRecords));
    }
    linkAlternates(records.tracks);
    linkBackReferences(records.tracks);
    records.matrix = header.getMatrix();
    return records;
}

void MovieParser::linkAlternates(std::vector<TrackRecords>& tracks)
{
    for (TrackRecords& track : tracks) {
        // Group 0 means no group. Every other track of the same nonzero group is listed, and
        // tracks are compared by address so a track never lists itself.
        if (track.alternateGroup == 0) {
            continue;
        }
        for (const TrackRecords& other : tracks) {
            if (&other != &track && other.alternateGroup == track.alternateGroup) {
                track.properties.alternateTrackIds.push_back(other.trackId);
            }
        }
    }
}

void MovieParser::linkBackReferences(std::vector<TrackRecords>& tracks)
{
    for (TrackRecords& track : tracks) {
        for (const TrackRecords& other : tracks) {
            const auto& references = other.properties.referenceTrackIds;
            // True when the other track's references of this type list this track's ID; for
            // example, a track with 'thmb' references to ID 1 gives track 1 the linked-thumbnail
            // feature.
            const auto refersWith = [&](const char* type) {
                const auto found = references.find(type);
                return found != references.end()
                       && std::find(found->second.begin(), found->second.end(), track.trackId) != found->second.end();
            };
            if (refersWith("thmb")) {
                track.properties.trackFeatures.insert(TrackFeature::HasLinkedThumbnailImageSequence);
            }
            if (refersWith("auxl")) {
                track.properties.trackFeatures.insert(TrackFeature::HasLinkedAuxiliaryImageSequence);
            }
        }
    }
}
