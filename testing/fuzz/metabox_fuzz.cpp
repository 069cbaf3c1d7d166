// Fuzz target over a whole file's top-level boxes: 'ftyp' and 'meta' are
// parsed with the box classes, the meta box's items are queried the way the
// reader does, and a parsed meta box is written, parsed and written again:
// both writes must give the same bytes.
// Exceptions are the parsers' way to refuse input; anything else is a finding.

#include "heif/common/FileTypeBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageOverlay.h"
#include "heif/common/LogStream.h"
#include "heif/common/MetaBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes write(MetaBox& meta)
{
    BitStream stream;
    meta.writeBox(stream);
    return stream.getStorage();
}

// The item data that lives in 'idat', as the reader would cut it.
Bytes idatItemData(MetaBox& meta, const ItemLocation& location)
{
    Bytes data;
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        meta.getItemDataBox().readBytes(data, location.getBaseOffset() + extent.extentOffset, extent.extentLength);
    }
    return data;
}

void queryItems(MetaBox& meta)
{
    ItemInfoBox& iinf = meta.getItemInfoBox();
    for (const std::uint32_t id : iinf.getItemIds()) {
        const ItemInfoEntry entry = iinf.getItemById(id);
        meta.getItemPropertiesBox().getItemProperties(id);
        meta.getItemPropertiesBox().findPropertyIndex(PropertyType::Ispe, id);
        if (!meta.getItemLocationBox().hasItemIdEntry(id)) {
            continue;
        }
        const ItemLocation& location = meta.getItemLocationBox().getItemLocationForID(id);
        if (location.getConstructionMethod() != 1) {
            continue;
        }
        try {
            BitStream payload(idatItemData(meta, location));
            if (entry.getItemType() == "grid") {
                parseImageGrid(payload);
            } else if (entry.getItemType() == "iovl") {
                parseImageOverlay(payload);
            }
        } catch (const std::exception&) {
        }
    }
    for (const FourCCInt type : {FourCCInt("dimg"), FourCCInt("thmb"), FourCCInt("auxl"), FourCCInt("cdsc")}) {
        meta.getItemReferenceBox().getReferencesByType(type);
    }
}

void checkRoundTrip(MetaBox& meta)
{
    Bytes first;
    try {
        first = write(meta);
    } catch (const std::exception&) {
        return;  // refusing to write what cannot be represented is fine
    }
    MetaBox again;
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

void parseTopLevel(const Bytes& bytes)
{
    BitStream file(bytes);
    while (file.getBytesLeft() > 0) {
        FourCCInt type;
        BitStream boxStream = file.readBox(type);
        if (type == FourCCInt("ftyp")) {
            FileTypeBox ftyp;
            ftyp.parseBox(boxStream);
        } else if (type == FourCCInt("meta")) {
            MetaBox meta;
            meta.parseBox(boxStream);
            queryItems(meta);
            checkRoundTrip(meta);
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
