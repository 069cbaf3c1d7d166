#pragma once

#include "heif/common/Box.h"
#include "heif/common/EditBox.h"
#include "heif/common/MediaBox.h"
#include "heif/common/TrackHeaderBox.h"
#include "heif/common/TrackReferenceBox.h"

#include <memory>

// 'trak': one track's header, optional references and edit list, and media.
class TrackBox : public Box
{
public:
    TrackBox();

    TrackHeaderBox& getTrackHeaderBox();
    const TrackHeaderBox& getTrackHeaderBox() const;
    MediaBox& getMediaBox();
    const MediaBox& getMediaBox() const;
    // Meaningful only when hasTrackReferences() is true.
    TrackReferenceBox& getTrackReferenceBox();
    const TrackReferenceBox& getTrackReferenceBox() const;
    bool hasTrackReferences() const;
    void setHasTrackReferences(bool value);
    // Empty when the track has no edit box.
    std::shared_ptr<EditBox> getEditBox() const;
    // Copies the given box into the held one, or into a new one when none is held.
    void setEditBox(const EditBox& editBox);

    void writeBox(BitStream& bitstr) override;
    // Other children are passed over.
    void parseBox(BitStream& bitstr) override;

private:
    TrackHeaderBox trackHeaderBox;
    MediaBox mediaBox;
    TrackReferenceBox trackReferenceBox;
    std::shared_ptr<EditBox> editBox;
    bool trackReferences = false;
};
