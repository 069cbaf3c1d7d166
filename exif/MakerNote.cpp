#include "exif/MakerNote.h"

#include "exif/ByteOrder.h"

#include <libexif/exif-utils.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr size_t kSignature = 6;
constexpr uint32_t kFirstDirectory = 8;
constexpr uint32_t kEntry = 12;

// Writes a block of a size known up front, field after field.
class BlockWriter {
public:
    BlockWriter(size_t size, uint8_t byteOrder)
        : bytes(size, 0), order_(byteOrder == kByteOrderIntel ? EXIF_BYTE_ORDER_INTEL : EXIF_BYTE_ORDER_MOTOROLA)
    {
    }

    void put16(uint16_t value)
    {
        exif_set_short(bytes.data() + at_, order_, value);
        at_ += 2;
    }
    void put32(uint32_t value)
    {
        exif_set_long(bytes.data() + at_, order_, value);
        at_ += 4;
    }
    void entry(uint16_t tag, uint16_t format, uint32_t count, uint32_t valueOrOffset)
    {
        put16(tag);
        put16(format);
        put32(count);
        put32(valueOrOffset);
    }
    void append(std::string_view value)
    {
        std::memcpy(bytes.data() + at_, value.data(), value.size());
        at_ += value.size();
    }
    // Moves on to a TIFF offset; the bytes passed over stay 0.
    void skipTo(uint32_t tiffOffset) { at_ = kSignature + tiffOffset; }

    std::vector<uint8_t> bytes;

private:
    ExifByteOrder order_;
    size_t at_ = 0;
};

// A block that holds the make and the note at the note's old offset, so
// that offsets counted from the TIFF header find what they found in the
// source; empty when the note sat where this block's directories go.
std::vector<uint8_t> blockAroundNote(const HeicExifInfo& info)
{
    const std::string make = info.make + '\0';
    const uint32_t makeAt = kFirstDirectory + 2 + 2 * kEntry + 4;
    const uint32_t exifAt = makeAt + static_cast<uint32_t>(make.size() + make.size() % 2);
    const uint32_t end = exifAt + 2 + kEntry + 4;
    if (info.makerNoteOffset < end)
        return {};

    BlockWriter w(kSignature + info.makerNoteOffset + info.makerNote.size(), info.byteOrder);
    w.append(std::string_view("Exif\0\0", kSignature));
    w.append(info.byteOrder == kByteOrderIntel ? "II" : "MM");
    w.put16(42);
    w.put32(kFirstDirectory);
    w.put16(2);
    w.entry(EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, static_cast<uint32_t>(make.size()), makeAt);
    w.entry(EXIF_TAG_EXIF_IFD_POINTER, EXIF_FORMAT_LONG, 1, exifAt);
    w.put32(0);
    w.append(make);
    w.skipTo(exifAt);
    w.put16(1);
    w.entry(EXIF_TAG_MAKER_NOTE, EXIF_FORMAT_UNDEFINED, static_cast<uint32_t>(info.makerNote.size()),
            info.makerNoteOffset);
    w.put32(0);
    w.skipTo(info.makerNoteOffset);
    w.append(info.makerNote);
    return std::move(w.bytes);
}

void removeAllEntries(ExifData* holder)
{
    for (ExifContent* content : holder->ifd) {
        while (content->count > 0)
            exif_content_remove_entry(content, content->entries[content->count - 1]);
    }
}

} // namespace

bool MakerNote::countsFromItself(std::string_view note)
{
    using namespace std::string_view_literals;
    // Apple, Fujifilm, Nikon's third kind (a TIFF header of its own), and
    // Olympus's and OM System's newer kinds.
    for (const std::string_view header :
         {"Apple iOS\0"sv, "FUJIFILM"sv, "Nikon\0\x02"sv, "OLYMPUS\0"sv, "OM SYSTEM\0"sv}) {
        if (note.starts_with(header))
            return true;
    }
    return false;
}

MakerNote::Way MakerNote::prepare(ExifData* holder, const HeicExifInfo& info)
{
    if (info.makerNote.empty())
        return Way::None;
    if (countsFromItself(info.makerNote))
        return Way::Bytes;
    if (loadForRewriting(holder, info))
        return Way::Rewritten;
    std::fprintf(stderr, "Maker note of %zu bytes left out: its offsets would not point at its values once moved\n",
                 info.makerNote.size());
    return Way::LeftOut;
}

// libexif reads a note it knows into its own entries when it loads a block,
// and writes them again, offsets counted afresh, when the holder is saved.
bool MakerNote::loadForRewriting(ExifData* holder, const HeicExifInfo& info)
{
    const std::vector<uint8_t> block = blockAroundNote(info);
    if (block.empty() || block.size() > 0xFFFFFFFFu)
        return false;
    exif_data_load_data(holder, block.data(), static_cast<unsigned int>(block.size()));
    removeAllEntries(holder);
    exif_data_set_byte_order(holder, EXIF_BYTE_ORDER_INTEL);
    ExifMnoteData* note = exif_data_get_mnote_data(holder);
    return note != nullptr && exif_mnote_data_count(note) > 0;
}
