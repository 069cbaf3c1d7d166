#pragma once

#include "heif/common/Box.h"
#include "heif/common/HandlerBox.h"
#include "heif/common/MediaHeaderBox.h"
#include "heif/common/MediaInformationBox.h"

// 'mdia': a track's media header, handler and media information.
class MediaBox : public Box
{
public:
    MediaBox();

    MediaHeaderBox& getMediaHeaderBox();
    const MediaHeaderBox& getMediaHeaderBox() const;
    HandlerBox& getHandlerBox();
    const HandlerBox& getHandlerBox() const;
    MediaInformationBox& getMediaInformationBox();
    const MediaInformationBox& getMediaInformationBox() const;

    void writeBox(BitStream& bitstr) override;
    // Other children are passed over. Throws std::runtime_error without an 'mdhd'.
    void parseBox(BitStream& bitstr) override;

private:
    MediaHeaderBox mediaHeaderBox;
    HandlerBox handlerBox;
    MediaInformationBox mediaInformationBox;
};
