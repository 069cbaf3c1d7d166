/*
 * Turns a parsed HeicExifInfo record into a new libexif holder in Intel byte order.
 * BuildHeicExifData sets up the holder and lets MakerNote::prepare decide how the maker note is
 * carried. It then runs the IFD 0, EXIF and GPS writers through one HolderWriter. Each writer
 * method adds or reuses one entry and fills it in kOrder, and any failed allocation clears the
 * writer's shared ok flag. BuildHeicExifData then drops the whole holder rather than return part
 * of one. Some tags are chosen by has() and others by their value.
 */
#include "exif/ExifHolderBuilder.h"

#include "exif/MakerNote.h"

#include <libexif/exif-utils.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every value is packed in this order and the holder is given the same order, so libexif reads the
// bytes back as they were written.
constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;
constexpr ExifIfd kIfd0 = EXIF_IFD_0;
constexpr ExifIfd kIfdExif = EXIF_IFD_EXIF;
constexpr ExifIfd kIfdGps = EXIF_IFD_GPS;

ExifTag tagOf(unsigned value)
{
    return static_cast<ExifTag>(value);
}

// libexif 0.6.24 leaves tags it has no default for (composite image, 42080,
// among them) with no value, count 0 and format UNDEFINED, and then writes
// an entry no reader accepts. Such an entry gets one value of `format`.
bool ensureOneValue(ExifEntry* entry, ExifFormat format)
{
    // Per-value byte size, e.g. 2 for SHORT and 8 for RATIONAL. An entry is kept as it is when it
    // already has at least one value of that byte size; a format of the same size but another type
    // also passes.
    const unsigned size = exif_format_get_size(format);
    if (entry->data != nullptr && entry->components > 0 && entry->size >= size
        && exif_format_get_size(entry->format) == size)
        return true;
    ExifMem* mem = exif_mem_new_default();
    if (mem == nullptr)
        return false;
    auto* data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
    // The handle is needed only for this allocation; the block itself is handed to the entry
    // below.
    exif_mem_unref(mem);
    if (data == nullptr)
        return false;
    // Entries free their data with the default allocator as well.
    std::free(entry->data);
    // From here the entry holds exactly one value of `format`, which the caller then sets.
    entry->data = data;
    entry->size = size;
    entry->components = 1;
    entry->format = format;
    return true;
}

// Adds entries to one holder and records in ok_ whether every entry could be made. On failure a
// method writes nothing and lets the caller carry on; ok_ never returns to true once cleared.
class HolderWriter {
public:
    explicit HolderWriter(ExifData* data) : data_(data) {}

    bool ok() const { return ok_; }

    void text(ExifIfd ifd, unsigned tag, const std::string& value, ExifFormat format, bool withNul)
    {
        // An empty source string means the tag was absent, so no entry is made; this also keeps
        // the size passed to create above zero.
        if (value.empty())
            return;
        // Example: "Apple" with withNul is 6 bytes and 6 components; without it, 5.
        const size_t size = value.size() + (withNul ? 1 : 0);
        ExifEntry* entry = create(ifd, tag, size, format);
        if (entry == nullptr)
            return;
        std::memcpy(entry->data, value.data(), value.size());
        if (withNul)
            entry->data[value.size()] = 0;
    }

    // One ASCII byte with no closing NUL, count 1, as the GPS reference tags are stored.
    void character(ExifIfd ifd, unsigned tag, char value)
    {
        if (ExifEntry* entry = create(ifd, tag, 1, EXIF_FORMAT_ASCII))
            entry->data[0] = static_cast<unsigned char>(value);
    }

    void byte(ExifIfd ifd, unsigned tag, uint8_t value)
    {
        if (ExifEntry* entry = create(ifd, tag, 1, EXIF_FORMAT_BYTE))
            entry->data[0] = value;
    }

    // Reuses the tag's entry if the IFD has one, else libexif's default; either way ensureOneValue
    // leaves one SHORT, and only that first value is set.
    void shortValue(ExifIfd ifd, unsigned tag, uint16_t value)
    {
        if (ExifEntry* entry = init(ifd, tag, EXIF_FORMAT_SHORT))
            exif_set_short(entry->data, kOrder, value);
    }

    void longValue(ExifIfd ifd, unsigned tag, uint32_t value)
    {
        if (ExifEntry* entry = init(ifd, tag, EXIF_FORMAT_LONG))
            exif_set_long(entry->data, kOrder, value);
    }

    void rational(ExifIfd ifd, unsigned tag, TiffRational value)
    {
        if (ExifEntry* entry = init(ifd, tag, EXIF_FORMAT_RATIONAL))
            exif_set_rational(entry->data, kOrder, {value.numerator, value.denominator});
    }

    void srational(ExifIfd ifd, unsigned tag, TiffSRational value)
    {
        if (ExifEntry* entry = init(ifd, tag, EXIF_FORMAT_SRATIONAL))
            exif_set_srational(entry->data, kOrder, {value.numerator, value.denominator});
    }

    // SHORT values, as many as there are, in a new entry.
    void shorts(ExifIfd ifd, unsigned tag, const std::vector<uint16_t>& values)
    {
        // create counts components as bytes, so 4 values give an 8-byte entry whose count is then
        // set back to 4.
        ExifEntry* entry = values.empty() ? nullptr : create(ifd, tag, 2 * values.size(), EXIF_FORMAT_SHORT);
        if (entry == nullptr)
            return;
        entry->components = values.size();
        for (size_t i = 0; i < values.size(); ++i)
            exif_set_short(entry->data + 2 * i, kOrder, values[i]);
    }

    // Rationals as numerator/denominator pairs of longs, in a new entry.
    template <size_t N>
    void rationals(ExifIfd ifd, unsigned tag, const TiffRational (&values)[N])
    {
        // Each rational takes 8 bytes: the numerator at offset 0 and the denominator at 4, both in
        // kOrder. Example: the four lens values make a 32-byte entry with count 4.
        ExifEntry* entry = create(ifd, tag, 8 * N, EXIF_FORMAT_RATIONAL);
        if (entry == nullptr)
            return;
        entry->components = N;
        for (size_t i = 0; i < N; ++i) {
            exif_set_long(entry->data + 8 * i, kOrder, values[i].numerator);
            exif_set_long(entry->data + 8 * i + 4, kOrder, values[i].denominator);
        }
    }

private:
    ExifEntry* create(ExifIfd ifd, unsigned tag, size_t size, ExifFormat format)
    {
        ExifEntry* entry = CreateExifEntryTag(data_, ifd, tagOf(tag), size, format);
        // Sticky: a later success does not clear an earlier failure.
        ok_ = ok_ && entry != nullptr;
        return entry;
    }

    // Unlike create, this keeps an entry the IFD already has.
    ExifEntry* init(ExifIfd ifd, unsigned tag, ExifFormat format)
    {
        ExifEntry* entry = InitExifEntryTag(data_, ifd, tagOf(tag));
        if (entry == nullptr || !ensureOneValue(entry, format)) {
            ok_ = false;
            return nullptr;
        }
        return entry;
    }

    ExifData* data_;
    bool ok_ = true;
};

// Zero only when both halves are 0, so 0/1 counts as set.
bool nonZero(TiffRational r)
{
    return r.numerator != 0 || r.denominator != 0;
}

// The signed test some tags use: either half greater than 0 as a signed value.
bool positiveHalf(TiffRational r)
{
    // The cast reads 0xFFFFFFFD as -3, so {-3, 2} passes only through its denominator, and {0, 0}
    // does not pass.
    return static_cast<int32_t>(r.numerator) > 0 || static_cast<int32_t>(r.denominator) > 0;
}

bool anyDegreeSet(const TiffRational (&dms)[3])
{
    // Degrees and minutes use the signed test; for seconds, a positive numerator or any non-zero
    // denominator is enough. Example: 30/1, 15/1, 0/1 passes on the degrees.
    return positiveHalf(dms[0]) || positiveHalf(dms[1]) || static_cast<int32_t>(dms[2].numerator) > 0
           || dms[2].denominator != 0;
}

void writeIfd0(HolderWriter& w, const HeicExifInfo& info)
{
    constexpr int ifd = HeicExifInfo::kIfd0;
    w.text(kIfd0, 270, info.imageDescription, EXIF_FORMAT_ASCII, true);
    w.text(kIfd0, 271, info.make, EXIF_FORMAT_ASCII, true);
    w.text(kIfd0, 272, info.model, EXIF_FORMAT_ASCII, true);
    w.text(kIfd0, 33432, info.rightsNotice, EXIF_FORMAT_ASCII, true);
    // Written whether or not the source had an orientation, so an IFD 0 with only make and model
    // still ends up with three entries.
    w.shortValue(kIfd0, 274, 1);
    // The parsed resolution is a whole number and is written over 1, e.g. 72 becomes 72/1.
    if (info.has(ifd, 282))
        w.rational(kIfd0, 282, {info.xResolution, 1});
    if (info.has(ifd, 283))
        w.rational(kIfd0, 283, {info.yResolution, 1});
    if (info.has(ifd, 296))
        w.shortValue(kIfd0, 296, info.resolutionUnit);
    if (info.has(ifd, 531))
        w.shortValue(kIfd0, 531, info.yCbCrPositioning);
    w.text(kIfd0, 305, info.software, EXIF_FORMAT_ASCII, true);
    w.text(kIfd0, 306, info.dateTime, EXIF_FORMAT_ASCII, true);
}

void writeExifShorts(HolderWriter& w, const HeicExifInfo& info)
{
    struct ShortTag {
        unsigned tag;
        uint16_t value;
    };
    // Each tag here is written only when the source had it, so a source value of 0 is still
    // carried.
    const ShortTag shorts[] = {
        {34855, info.isoSpeedRatings}, {37383, info.meteringMode},    {37385, info.flash},
        {40961, info.colorSpace},      {41495, info.sensingMethod},   {41986, info.exposureMode},
        {41987, info.whiteBalance},    {41989, info.focalLengthIn35mmFilm}, {41990, info.sceneCaptureType},
        {42080, info.compositeImage},
    };
    for (const ShortTag& s : shorts) {
        if (info.has(HeicExifInfo::kIfdExif, static_cast<uint16_t>(s.tag)))
            w.shortValue(kIfdExif, s.tag, s.value);
    }
}

// Outputs are decoded upright: a source turned a quarter (orientations 5 to
// 8) had its width and height the other way round.
void writePixelDimensions(HolderWriter& w, const HeicExifInfo& info)
{
    // Only an orientation the source actually had can swap; without tag 274 nothing is swapped.
    const bool swapped = info.has(HeicExifInfo::kIfd0, 274) && info.orientation >= 5 && info.orientation <= 8;
    const bool hasX = info.has(HeicExifInfo::kIfdExif, 40962);
    const bool hasY = info.has(HeicExifInfo::kIfdExif, 40963);
    // The presence test swaps along with the values, so a tag is written only when the source had
    // its counterpart. Example: orientation 6 with X 4032 and Y 3024 writes X 3024 and Y 4032.
    // Both go out as LONG even when the source used SHORT.
    if (swapped ? hasY : hasX)
        w.longValue(kIfdExif, 40962, swapped ? info.pixelYDimension : info.pixelXDimension);
    if (swapped ? hasX : hasY)
        w.longValue(kIfdExif, 40963, swapped ? info.pixelXDimension : info.pixelYDimension);
}

void writeExif(HolderWriter& w, const HeicExifInfo& info, MakerNote::Way makerNote)
{
    constexpr int ifd = HeicExifInfo::kIfdExif;
    // These tags are chosen by value: a tag the source had with both halves 0 is left out.
    if (nonZero(info.exposureTime))
        w.rational(kIfdExif, 33434, info.exposureTime);
    if (nonZero(info.fNumber))
        w.rational(kIfdExif, 33437, info.fNumber);
    // A program of 0 counts as absent here.
    if (info.exposureProgram != 0)
        w.shortValue(kIfdExif, 34850, info.exposureProgram);
    w.text(kIfdExif, 36864, info.exifVersion, EXIF_FORMAT_UNDEFINED, false);
    // The capture time keeps a closing NUL; the digitized time is written with a count equal to
    // its text length.
    w.text(kIfdExif, 36867, info.captureDateTime, EXIF_FORMAT_ASCII, true);
    w.text(kIfdExif, 36868, info.dateTimeDigitized, EXIF_FORMAT_ASCII, false);
    // A binary value comes whole from the parse, its closing NUL included.
    w.text(kIfdExif, 37121, info.componentsConfiguration, EXIF_FORMAT_UNDEFINED, false);
    if (info.has(ifd, 37377))
        w.rational(kIfdExif, 37377, info.shutterSpeedRational);
    if (nonZero(info.apertureValue))
        w.rational(kIfdExif, 37378, info.apertureValue);
    // Either half above 0 is enough, so -1234/100 passes on its denominator.
    if (info.brightnessValue.numerator > 0 || info.brightnessValue.denominator > 0)
        w.srational(kIfdExif, 37379, info.brightnessValue);
    // Chosen by presence, so an exposure bias of 0/1 is still written.
    if (info.has(ifd, 37380))
        w.rational(kIfdExif, 37380, info.exposureBiasRational);
    if (nonZero(info.subjectDistanceRational))
        w.rational(kIfdExif, 37382, info.subjectDistanceRational);
    if (nonZero(info.focalLengthRational))
        w.rational(kIfdExif, 37386, info.focalLengthRational);
    // The values go out as stored, however many the source had; shorts writes nothing for an empty
    // list.
    if (info.has(ifd, 37396))
        w.shorts(kIfdExif, 37396, info.subjectAreaValues);
    // A note libexif rewrites is written in its new form when the holder is
    // saved; until then the entry holds the source's bytes.
    if (makerNote == MakerNote::Way::Bytes || makerNote == MakerNote::Way::Rewritten)
        w.text(kIfdExif, 37500, info.makerNote, EXIF_FORMAT_UNDEFINED, false);
    w.text(kIfdExif, 37521, info.captureSubSecTime, EXIF_FORMAT_ASCII, false);
    w.text(kIfdExif, 37522, info.subSecTimeDigitized, EXIF_FORMAT_ASCII, false);
    w.text(kIfdExif, 40960, info.flashpixVersion, EXIF_FORMAT_UNDEFINED, false);
    writePixelDimensions(w, info);
    writeExifShorts(w, info);
    w.text(kIfdExif, 41729, info.sceneType, EXIF_FORMAT_UNDEFINED, false);
    // The low pair comes first, then the high pair, as one entry of four rationals.
    if (info.has(ifd, 42034)) {
        const TiffRational lens[4] = {info.lensSpecificationLowRational[0], info.lensSpecificationLowRational[1],
                                      info.lensSpecificationHighRational[0], info.lensSpecificationHighRational[1]};
        w.rationals(kIfdExif, 42034, lens);
    }
    w.text(kIfdExif, 42035, info.lensMake, EXIF_FORMAT_ASCII, false);
    w.text(kIfdExif, 42036, info.lensModel, EXIF_FORMAT_ASCII, false);
    w.text(kIfdExif, 36880, info.offsetTime, EXIF_FORMAT_ASCII, false);
    w.text(kIfdExif, 36881, info.captureOffsetTime, EXIF_FORMAT_ASCII, false);
    w.text(kIfdExif, 36882, info.offsetTimeDigitized, EXIF_FORMAT_ASCII, false);
}

void writeGps(HolderWriter& w, const HeicExifInfo& info)
{
    constexpr int ifd = HeicExifInfo::kIfdGps;
    // Written only when either half is positive as a signed value.
    auto single = [&w](unsigned tag, TiffRational value) {
        if (positiveHalf(value)) {
            const TiffRational one[1] = {value};
            w.rationals(kIfdGps, tag, one);
        }
    };
    // A NUL reference stands for none and writes nothing.
    auto reference = [&w](unsigned tag, char value) {
        if (value != 0)
            w.character(kIfdGps, tag, value);
    };
    // The latitude and longitude references are chosen by presence, so the character is written
    // even when it is 0.
    if (info.has(ifd, 1))
        w.character(kIfdGps, 1, info.latitudeRef);
    // A coordinate whose parts are all zero is left out even when the source had the tag.
    if (info.has(ifd, 2) && anyDegreeSet(info.latitudeDmsRational))
        w.rationals(kIfdGps, 2, info.latitudeDmsRational);
    if (info.has(ifd, 3))
        w.character(kIfdGps, 3, info.longitudeRef);
    if (info.has(ifd, 4) && anyDegreeSet(info.longitudeDmsRational))
        w.rationals(kIfdGps, 4, info.longitudeDmsRational);
    if (info.has(ifd, 5))
        w.byte(kIfdGps, 5, info.altitudeRef);
    single(6, info.altitudeRational);
    if (info.has(ifd, 7))
        w.rationals(kIfdGps, 7, info.timeStamp);
    reference(12, info.speedRef);
    single(13, info.speed);
    reference(16, info.imageDirectionRef);
    single(17, info.imageDirection);
    reference(23, info.destBearingRef);
    single(24, info.destBearing);
    w.text(kIfdGps, 29, info.dateStamp, EXIF_FORMAT_ASCII, false);
    single(31, info.horizontalPositioningError);
}

} // namespace

// An existing entry is returned as it is, whatever its format.
ExifEntry* InitExifEntryTag(ExifData* data, ExifIfd ifd, ExifTag tag)
{
    if (ExifEntry* existing = exif_content_get_entry(data->ifd[ifd], tag))
        return existing;
    ExifEntry* entry = exif_entry_new();
    if (entry == nullptr)
        return nullptr;
    entry->tag = tag;
    // exif_entry_initialize takes the byte order from the holder the entry belongs to and does
    // nothing for an entry without one, so the entry is added first.
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    // The content took its own reference when the entry was added. Dropping ours leaves the holder
    // as sole owner, and the returned pointer stays valid while the entry is in the holder.
    exif_entry_unref(entry);
    return entry;
}

ExifEntry* CreateExifEntryTag(ExifData* data, ExifIfd ifd, ExifTag tag, size_t size, ExifFormat format)
{
    // The size has to fit libexif's 32-bit size field, and 0 is refused too.
    if (size == 0 || size > 0xFFFFFFFFu)
        return nullptr;
    ExifMem* mem = exif_mem_new_default();
    if (mem == nullptr)
        return nullptr;
    ExifEntry* entry = exif_entry_new_mem(mem);
    // The buffer comes from the same allocator that the entry frees its data with.
    void* buffer = entry ? exif_mem_alloc(mem, static_cast<ExifLong>(size)) : nullptr;
    if (buffer == nullptr) {
        if (entry != nullptr)
            exif_entry_unref(entry);
        exif_mem_unref(mem);
        return nullptr;
    }
    entry->data = static_cast<unsigned char*>(buffer);
    entry->size = static_cast<unsigned int>(size);
    entry->tag = tag;
    // Counted in bytes; callers writing wider values reset it.
    entry->components = size;
    entry->format = format;
    exif_content_add_entry(data->ifd[ifd], entry);
    // The entry keeps its own reference to the allocator, so ours can go.
    exif_mem_unref(mem);
    exif_entry_unref(entry);
    return entry;
}

ExifData* BuildHeicExifData(const HeicExifInfo& info)
{
    ExifData* data = exif_data_new();
    if (data == nullptr)
        return nullptr;
    // The byte order is set before any entry is made, so entries that libexif initialises use the
    // same order as kOrder.
    exif_data_set_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(data, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(data, kOrder);

    // Runs before the writers because its result decides whether writeExif copies the note's
    // bytes.
    const MakerNote::Way makerNote = MakerNote::prepare(data, info);
    HolderWriter writer(data);
    writeIfd0(writer, info);
    writeExif(writer, info, makerNote);
    writeGps(writer, info);
    // Any failed entry drops the whole holder; otherwise the caller owns the one reference
    // returned.
    if (!writer.ok()) {
        exif_data_unref(data);
        return nullptr;
    }
    return data;
}
