/*
 * Parses the TIFF structure that follows the six-byte Exif signature into a HeicExifInfo. The
 * header fixes the byte order, then IFD0 is walked, which records where the Exif and GPS
 * directories sit, and then those two are walked in that order. GPS degrees and altitude are
 * derived only after all GPS entries are read. Each taken tag is recorded in info.present through
 * mark, and later steps consult that record before writing derived values. Tags a directory has no
 * case for are printed to standard output, with a name from a table or with their number.
 */
#include "exif/ExifTiffParser.h"

#include "exif/ByteOrder.h"
#include "exif/IfdEntryParser.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// TIFF offsets count from the byte after the signature, so each one is shifted by 6 to index the
// block.
constexpr uint64_t kTiffBase = 6;
// Each directory entry is 12 bytes: tag, format, count and a four-byte value or offset.
constexpr uint64_t kEntrySize = 12;

struct TagMessage {
    uint16_t tag;
    const char* message;
};

// Tags that are known but not carried, with the message each prints.
const TagMessage kIfd0Untreated[] = {
    {1, "EXIF_TAG_INTEROPERABILITY_INDEX untreated "},
    {2, "EXIF_TAG_INTEROPERABILITY_VERSION untreated "},
    {254, "EXIF_TAG_NEW_SUBFILE_TYPE untreated "},
    {256, "EXIF_TAG_IMAGE_WIDTH untreated "},
    {257, "EXIF_TAG_IMAGE_LENGTH untreated "},
    {259, "EXIF_TAG_COMPRESSION untreated "},
    {262, "EXIF_TAG_PHOTOMETRIC_INTERPRETATION untreated "},
    {266, "EXIF_TAG_FILL_ORDER untreated "},
    {269, "EXIF_TAG_DOCUMENT_NAME untreated "},
    {273, "EXIF_TAG_STRIP_OFFSETS untreated "},
    {277, "EXIF_TAG_SAMPLES_PER_PIXEL untreated "},
    {278, "EXIF_TAG_ROWS_PER_STRIP untreated "},
    {279, "EXIF_TAG_STRIP_BYTE_COUNTS untreated "},
    {284, "EXIF_TAG_PLANAR_CONFIGURATION untreated "},
    {301, "EXIF_TAG_TRANSFER_FUNCTION untreated "},
    {315, "EXIF_TAG_TRANSFER_FUNCTION untreated "},
    {316, "0x13C untreated "},
    {318, "EXIF_TAG_WHITE_POINT untreated "},
    {319, "EXIF_TAG_PRIMARY_CHROMATICITIES untreated "},
    {330, "EXIF_TAG_SUB_IFDS untreated "},
    {342, "EXIF_TAG_TRANSFER_RANGE untreated "},
    {512, "EXIF_TAG_JPEG_PROC untreated "},
    {513, "EXIF_TAG_JPEG_INTERCHANGE_FORMAT untreated "},
    {514, "EXIF_TAG_JPEG_INTERCHANGE_FORMAT_LENGTH untreated "},
    {529, "EXIF_TAG_YCBCR_COEFFICIENTS untreated "},
    {530, "EXIF_TAG_YCBCR_SUB_SAMPLING untreated "},
    {532, "EXIF_TAG_REFERENCE_BLACK_WHITE untreated "},
    {700, "EXIF_TAG_XML_PACKET untreated "},
    {4096, "EXIF_TAG_RELATED_IMAGE_FILE_FORMAT untreated "},
    {4097, "EXIF_TAG_RELATED_IMAGE_WIDTH untreated "},
    {4098, "EXIF_TAG_RELATED_IMAGE_LENGTH untreated "},
    {33421, "EXIF_TAG_CFA_REPEAT_PATTERN_DIM untreated "},
    {33422, "EXIF_TAG_CFA_PATTERN untreated "},
    {33423, "EXIF_TAG_BATTERY_LEVEL untreated "},
};

const TagMessage kExifUntreated[] = {
    {33723, "EXIF_TAG_MAX_APERTURE_VALUE untreated "},
    {37381, "EXIF_TAG_MAX_APERTURE_VALUE untreated "},
    {34377, "EXIF_TAG_IMAGE_RESOURCES untreated "},
    {34665, "EXIF_TAG_IMAGE_RESOURCES untreated "},
    {34675, "EXIF_TAG_IMAGE_RESOURCES untreated "},
    {34852, "EXIF_TAG_IMAGE_RESOURCES untreated "},
    {37122, "EXIF_TAG_IMAGE_RESOURCES untreated "},
    {37384, "EXIF_TAG_LIGHT_SOURCE untreated "},
    {37398, "EXIF_TAG_TIFF_EP_STANDARD_ID untreated "},
    {37510, "EXIF_TAG_USER_COMMENT untreated "},
    {37520, "EXIF_TAG_USER_COMMENT untreated "},
    {40091, "EXIF_TAG_XP_TITLE untreated "},
    {40092, "EXIF_TAG_XP_COMMENT untreated "},
    {40093, "EXIF_TAG_XP_AUTHOR untreated "},
    {40094, "EXIF_TAG_XP_KEYWORDS untreated "},
    {40095, "EXIF_TAG_XP_SUBJECT untreated "},
    {40964, "EXIF_TAG_RELATED_SOUND_FILE untreated "},
    {40965, "EXIF_TAG_INTEROPERABILITY_IFD_POINTER untreated "},
    {41483, "EXIF_TAG_FLASH_ENERGY untreated "},
    {41484, "EXIF_TAG_SPATIAL_FREQUENCY_RESPONSE untreated "},
    {41492, "EXIF_TAG_SUBJECT_LOCATION untreated "},
    {41493, "EXIF_TAG_EXPOSURE_INDEX untreated "},
    {41728, "EXIF_TAG_FILE_SOURCE untreated "},
    {41730, "EXIF_TAG_NEW_CFA_PATTERN untreated "},
    {41985, "EXIF_TAG_CUSTOM_RENDERED untreated "},
    {41988, "EXIF_TAG_DIGITAL_ZOOM_RATIO untreated "},
    {41991, "EXIF_TAG_GAIN_CONTROL untreated "},
    {41992, "EXIF_TAG_CONTRAST untreated "},
};

const TagMessage kGpsUntreated[] = {
    {0, "EXIF_TAG_GPS_VERSION_ID untreated "},
    {8, "EXIF_TAG_GPS_SATELLITES untreated "},
    {9, "EXIF_TAG_GPS_STATUS untreated "},
    {10, "EXIF_TAG_GPS_MEASURE_MODE untreated "},
    {14, "EXIF_TAG_GPS_TRACK_REF untreated "},
    {15, "EXIF_TAG_GPS_TRACK untreated "},
    {18, "EXIF_TAG_GPS_MAP_DATUM untreated "},
    {19, "EXIF_TAG_GPS_DEST_LATITUDE_REF untreated "},
    {20, "EXIF_TAG_GPS_DEST_LATITUDE untreated "},
    {21, "EXIF_TAG_GPS_DEST_LONGITUDE_REF untreated "},
    {22, "EXIF_TAG_GPS_DEST_LONGITUDE untreated "},
    {25, "EXIF_TAG_GPS_DEST_DISTANCE_REF untreated "},
    {26, "EXIF_TAG_GPS_DEST_DISTANCE untreated "},
    {27, "EXIF_TAG_GPS_PROCESSING_METHOD untreated "},
    {28, "EXIF_TAG_GPS_AREA_INFORMATION untreated "},
    {30, "EXIF_TAG_GPS_DIFFERENTIAL untreated "},
};

// Linear scan that prints the first matching row's message. A tag with no row prints its number,
// e.g. tag 50000 prints "[50000] untreated ".
template <size_t N>
void reportUntreated(const TagMessage (&table)[N], uint16_t tag)
{
    for (const TagMessage& known : table) {
        if (known.tag == tag) {
            std::puts(known.message);
            return;
        }
    }
    std::printf("[%d] untreated \n", tag);
}

TiffRational toRational(uint64_t value)
{
    return {RationalNumerator(value), RationalDenominator(value)};
}

// A zero denominator yields 0 rather than dividing. Signed reinterprets both halves as int32, so
// numerator 0xFFFFFFFF over 2 gives -0.5 signed but 2147483647.5 unsigned.
double decimalOf(TiffRational r, bool isSigned)
{
    if (r.denominator == 0)
        return 0;
    if (isSigned)
        return static_cast<double>(static_cast<int32_t>(r.numerator))
               / static_cast<double>(static_cast<int32_t>(r.denominator));
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

bool isRationalFormat(uint16_t format)
{
    return format == IfdEntry::Rational || format == IfdEntry::SRational;
}

// Reads one block in a single pass. It holds a borrowed pointer and length, the byte order read
// from the header, and the absolute positions of the Exif and GPS directories found in IFD0.
class TiffBlockParser {
public:
    TiffBlockParser(HeicExifInfo& info, const uint8_t* p, uint64_t length) : info_(info), p_(p), length_(length) {}

    int parse();

private:
    int parseHeader();
    int parseIfd0(uint64_t offset);
    int parseExifIfd();
    int parseGpsIfd();
    template <size_t N>
    int parseDirectory(uint64_t position, bool (TiffBlockParser::*take)(const IfdEntry&),
                       const TagMessage (&untreated)[N]);

    // The entry count of the directory at `position` when the directory and
    // its next-directory link fit the block.
    std::optional<uint64_t> directoryCount(uint64_t position) const;
    IfdEntry entryAt(uint64_t position) const;

    // Each take function returns whether its directory has a case for the tag; false sends the tag
    // to reportUntreated.
    bool takeIfd0(const IfdEntry& e);
    bool takeExif(const IfdEntry& e);
    // GPS takes an entry position rather than a parsed entry because it reads the raw value field
    // and resolves offsets itself.
    bool takeGps(uint64_t entryPosition);

    bool takeText(const IfdEntry& e, uint16_t format, int ifd, std::string& out);
    bool takeFirstShort(const IfdEntry& e, int ifd, uint16_t& out);
    bool takeFirstRational(const IfdEntry& e, int ifd, TiffRational& out, bool allowSigned);
    bool takeDecimalRational(const IfdEntry& e, TiffRational& rational, double& decimal, bool allowSigned);

    std::optional<TiffRational> rationalAt(uint64_t position) const;
    void finishGps(bool latitudeSigned, bool longitudeSigned, bool altitudeSigned);
    void mark(int ifd, uint16_t tag) { info_.present.insert({ifd, tag}); }

    HeicExifInfo& info_;
    const uint8_t* p_;
    uint64_t length_;
    // Motorola until parseHeader reads the block's own marker.
    uint8_t order_ = kByteOrderMotorola;
    // Absolute positions in the block, already shifted by kTiffBase; empty when IFD0 holds no
    // usable pointer.
    std::optional<uint64_t> exifPosition_;
    std::optional<uint64_t> gpsPosition_;
};

// Steps run in order, and each returns its code on failure: signature, 14 bytes for signature plus
// TIFF header, header, IFD0, Exif, GPS. IFD0 must come first because only it sets the other two
// positions.
int TiffBlockParser::parse()
{
    if (p_ == nullptr || length_ < kTiffBase || std::memcmp(p_, "Exif\0\0", 6) != 0)
        return kExifNoSignature;
    if (length_ < 14)
        return kExifBadTiff;
    const int header = parseHeader();
    if (header != kExifParseOk)
        return header;
    // The IFD0 offset is the four bytes after the byte-order marker and magic, read in the block's
    // order.
    const int ifd0 = parseIfd0(ReadUInt32(p_ + 10, order_));
    if (ifd0 != kExifParseOk)
        return ifd0;
    const int exif = parseExifIfd();
    if (exif != kExifParseOk)
        return exif;
    return parseGpsIfd();
}

int TiffBlockParser::parseHeader()
{
    // The byte order is stored into info before the magic is checked, so it is set even when 42 is
    // missing.
    if (p_[6] == 'M' && p_[7] == 'M')
        order_ = kByteOrderMotorola;
    else if (p_[6] == 'I' && p_[7] == 'I')
        order_ = kByteOrderIntel;
    else
        return kExifBadByteOrder;
    info_.byteOrder = order_;
    return ReadUInt16(p_ + 8, order_) == 42 ? kExifParseOk : kExifBadTiff;
}

std::optional<uint64_t> TiffBlockParser::directoryCount(uint64_t position) const
{
    // Written as subtractions from length_ so a large position cannot overflow. Example: count 3
    // needs 2 + 36 + 4 = 42 bytes from position, and count is at most 65535, so the product stays
    // small.
    if (position > length_ || length_ - position < 2)
        return std::nullopt;
    const uint64_t count = ReadUInt16(p_ + position, order_);
    if (length_ - position < 2 + count * kEntrySize + 4)
        return std::nullopt;
    return count;
}

// Passes the block, its byte order, the 6-byte TIFF base and the block length to the shared entry
// parser.
IfdEntry TiffBlockParser::entryAt(uint64_t position) const
{
    return ParseIfdEntry(p_, position, order_, kTiffBase, length_);
}

template <size_t N>
int TiffBlockParser::parseDirectory(uint64_t position, bool (TiffBlockParser::*take)(const IfdEntry&),
                                    const TagMessage (&untreated)[N])
{
    const std::optional<uint64_t> count = directoryCount(position);
    if (!count)
        return kExifBadTiff;
    // A take function returns false only for tags it has no case for; a handled tag with an
    // unexpected format is dropped without output.
    for (uint64_t i = 0; i < *count; ++i) {
        const IfdEntry e = entryAt(position + 2 + kEntrySize * i);
        if (!(this->*take)(e))
            reportUntreated(untreated, e.tag);
    }
    return kExifParseOk;
}

int TiffBlockParser::parseIfd0(uint64_t offset)
{
    return parseDirectory(kTiffBase + offset, &TiffBlockParser::takeIfd0, kIfd0Untreated);
}

int TiffBlockParser::parseExifIfd()
{
    // A missing pointer, or one in the last four bytes, skips the directory without error. A
    // pointer that passes this check but whose entries do not fit fails with kExifBadTiff.
    if (!exifPosition_ || *exifPosition_ > length_ || length_ - *exifPosition_ < 4)
        return kExifParseOk;
    return parseDirectory(*exifPosition_, &TiffBlockParser::takeExif, kExifUntreated);
}

int TiffBlockParser::parseGpsIfd()
{
    if (!gpsPosition_ || *gpsPosition_ > length_ || length_ - *gpsPosition_ < 4)
        return kExifParseOk;
    const std::optional<uint64_t> count = directoryCount(*gpsPosition_);
    if (!count)
        return kExifBadTiff;
    bool latitudeSigned = false;
    bool longitudeSigned = false;
    bool altitudeSigned = false;
    // The directory was bounds-checked as a whole, so each raw 12-byte read stays inside the
    // block.
    for (uint64_t i = 0; i < *count; ++i) {
        const uint64_t position = *gpsPosition_ + 2 + kEntrySize * i;
        const RawIfdEntry raw = ReadRawIfdEntry(p_ + position, order_);
        if (!takeGps(position))
            reportUntreated(kGpsUntreated, raw.tag);
        // Records whether latitude (2), longitude (4) and altitude (6) were stored as signed
        // rationals; if a tag repeats, its last entry decides.
        const bool isSigned = raw.format == IfdEntry::SRational;
        latitudeSigned = raw.tag == 2 ? isSigned : latitudeSigned;
        longitudeSigned = raw.tag == 4 ? isSigned : longitudeSigned;
        altitudeSigned = raw.tag == 6 ? isSigned : altitudeSigned;
    }
    finishGps(latitudeSigned, longitudeSigned, altitudeSigned);
    return kExifParseOk;
}

// Returns true even on a format mismatch, so the tag counts as handled and is not reported. Only a
// matching format stores the text and marks the tag.
bool TiffBlockParser::takeText(const IfdEntry& e, uint16_t format, int ifd, std::string& out)
{
    if (e.format() == format) {
        out = e.text();
        mark(ifd, e.tag);
    }
    return true;
}

// Only the first short is kept; a Short entry with no values is ignored but still counts as
// handled.
bool TiffBlockParser::takeFirstShort(const IfdEntry& e, int ifd, uint16_t& out)
{
    if (e.format() == IfdEntry::Short && !e.shorts().empty()) {
        out = e.shorts().front();
        mark(ifd, e.tag);
    }
    return true;
}

// Rational always qualifies and SRational only with allowSigned. Only the entry's first value is
// kept.
bool TiffBlockParser::takeFirstRational(const IfdEntry& e, int ifd, TiffRational& out, bool allowSigned)
{
    const bool formatOk = e.format() == IfdEntry::Rational || (allowSigned && e.format() == IfdEntry::SRational);
    if (formatOk && !e.rationals().empty()) {
        out = toRational(e.rationals().front());
        mark(ifd, e.tag);
    }
    return true;
}

bool TiffBlockParser::takeDecimalRational(const IfdEntry& e, TiffRational& rational, double& decimal,
                                          bool allowSigned)
{
    // has() is consulted after the take, so the decimal is written only once the tag is recorded
    // present, from the rational then held. Signedness follows this entry's format.
    takeFirstRational(e, HeicExifInfo::kIfdExif, rational, allowSigned);
    if (info_.has(HeicExifInfo::kIfdExif, e.tag))
        decimal = decimalOf(rational, e.format() == IfdEntry::SRational);
    return true;
}

bool TiffBlockParser::takeIfd0(const IfdEntry& e)
{
    constexpr int ifd = HeicExifInfo::kIfd0;
    switch (e.tag) {
    case 270:
        return takeText(e, IfdEntry::Ascii, ifd, info_.imageDescription);
    case 271:
        return takeText(e, IfdEntry::Ascii, ifd, info_.make);
    case 272:
        return takeText(e, IfdEntry::Ascii, ifd, info_.model);
    case 305:
        return takeText(e, IfdEntry::Ascii, ifd, info_.software);
    case 306:
        return takeText(e, IfdEntry::Ascii, ifd, info_.dateTime);
    case 33432:
        return takeText(e, IfdEntry::Ascii, ifd, info_.rightsNotice);
    case 258:
        return takeFirstShort(e, ifd, info_.bitsPerSample);
    case 274:
        return takeFirstShort(e, ifd, info_.orientation);
    case 296:
        return takeFirstShort(e, ifd, info_.resolutionUnit);
    case 531:
        return takeFirstShort(e, ifd, info_.yCbCrPositioning);
    case 282:
    case 283: {
        TiffRational r;
        takeFirstRational(e, ifd, r, false);
        (e.tag == 282 ? info_.xResolution : info_.yResolution) = static_cast<uint16_t>(r.numerator);
        return true;
    }
    case 34665:
    case 34853:
        // The Exif (34665) and GPS (34853) pointers are Long offsets from the TIFF start, stored
        // shifted by kTiffBase. They are not marked in present.
        if (e.format() == IfdEntry::Long && !e.longs().empty())
            (e.tag == 34665 ? exifPosition_ : gpsPosition_) = kTiffBase + e.longs().front();
        return true;
    default:
        return false;
    }
}

bool TiffBlockParser::takeExif(const IfdEntry& e)
{
    constexpr int ifd = HeicExifInfo::kIfdExif;
    switch (e.tag) {
    case 33434:
        return takeFirstRational(e, ifd, info_.exposureTime, false);
    case 33437:
        return takeFirstRational(e, ifd, info_.fNumber, false);
    case 37382:
        return takeDecimalRational(e, info_.subjectDistanceRational, info_.subjectDistance, false);
    case 37386:
        return takeDecimalRational(e, info_.focalLengthRational, info_.focalLength, false);
    case 37377:
        return takeDecimalRational(e, info_.shutterSpeedRational, info_.shutterSpeedValue, true);
    case 37378:
        return takeFirstRational(e, ifd, info_.apertureValue, true);
    case 37379: {
        TiffRational r;
        takeFirstRational(e, ifd, r, true);
        // Brightness keeps signed 32-bit halves, so 0xFFFFFFFF/1 becomes -1/1.
        if (info_.has(ifd, e.tag))
            info_.brightnessValue = {static_cast<int32_t>(r.numerator), static_cast<int32_t>(r.denominator)};
        return true;
    }
    case 37380:
        return takeDecimalRational(e, info_.exposureBiasRational, info_.exposureBiasValue, true);
    case 41486:
        return takeDecimalRational(e, info_.focalPlaneXResolutionRational, info_.focalPlaneXResolution, false);
    case 41487:
        return takeDecimalRational(e, info_.focalPlaneYResolutionRational, info_.focalPlaneYResolution, false);
    case 34850:
        return takeFirstShort(e, ifd, info_.exposureProgram);
    case 34855:
        return takeFirstShort(e, ifd, info_.isoSpeedRatings);
    case 37383:
        return takeFirstShort(e, ifd, info_.meteringMode);
    case 40961:
        // The record and the holder have the colour space; leaving it out
        // here would write 0, which no file means.
        return takeFirstShort(e, ifd, info_.colorSpace);
    case 41488:
        return takeFirstShort(e, ifd, info_.focalPlaneResolutionUnit);
    case 41495:
        return takeFirstShort(e, ifd, info_.sensingMethod);
    case 41986:
        return takeFirstShort(e, ifd, info_.exposureMode);
    case 41987:
        return takeFirstShort(e, ifd, info_.whiteBalance);
    case 41989:
        return takeFirstShort(e, ifd, info_.focalLengthIn35mmFilm);
    case 41990:
        return takeFirstShort(e, ifd, info_.sceneCaptureType);
    case 42080:
        return takeFirstShort(e, ifd, info_.compositeImage);
    case 37385:
        takeFirstShort(e, ifd, info_.flash);
        // Bit 0 is the fired flag and bits 1-2 the return state, e.g. flash 7 gives fired 1 and
        // return 3.
        info_.flashFired = static_cast<int8_t>(info_.flash & 1);
        info_.flashReturn = static_cast<uint16_t>((info_.flash >> 1) & 3);
        return true;
    case 36864:
        // An empty value is accepted as handled without storing anything.
        return e.text().empty() || takeText(e, IfdEntry::Undefined, ifd, info_.exifVersion);
    case 37500:
        if (!e.text().empty() && e.format() == IfdEntry::Undefined)
            info_.makerNoteOffset = e.count > 4 ? e.valueOrOffset : 0;
        return e.text().empty() || takeText(e, IfdEntry::Undefined, ifd, info_.makerNote);
    case 37121:
        return takeText(e, IfdEntry::Undefined, ifd, info_.componentsConfiguration);
    case 40960:
        return takeText(e, IfdEntry::Undefined, ifd, info_.flashpixVersion);
    case 41729:
        return takeText(e, IfdEntry::Undefined, ifd, info_.sceneType);
    case 36867:
        return takeText(e, IfdEntry::Ascii, ifd, info_.captureDateTime);
    case 36868:
        return takeText(e, IfdEntry::Ascii, ifd, info_.dateTimeDigitized);
    case 36880:
        return takeText(e, IfdEntry::Ascii, ifd, info_.offsetTime);
    case 36881:
        return takeText(e, IfdEntry::Ascii, ifd, info_.captureOffsetTime);
    case 36882:
        return takeText(e, IfdEntry::Ascii, ifd, info_.offsetTimeDigitized);
    case 37521:
        return takeText(e, IfdEntry::Ascii, ifd, info_.captureSubSecTime);
    case 37522:
        return takeText(e, IfdEntry::Ascii, ifd, info_.subSecTimeDigitized);
    case 42035:
        return takeText(e, IfdEntry::Ascii, ifd, info_.lensMake);
    case 42036:
        return takeText(e, IfdEntry::Ascii, ifd, info_.lensModel);
    case 37396:
        if (e.format() == IfdEntry::Short) {
            std::string joined;
            for (const uint16_t value : e.shorts())
                joined += (joined.empty() ? "" : ", ") + std::to_string(value);
            info_.subjectArea = joined;
            info_.subjectAreaValues = e.shorts();
            mark(ifd, e.tag);
        }
        return true;
    case 40962:
    case 40963: {
        uint32_t& out = e.tag == 40962 ? info_.pixelXDimension : info_.pixelYDimension;
        // Pixel dimensions accept both Short and Long formats.
        if (e.format() == IfdEntry::Short && !e.shorts().empty()) {
            out = e.shorts().front();
            mark(ifd, e.tag);
        } else if (e.format() == IfdEntry::Long && !e.longs().empty()) {
            out = e.longs().front();
            mark(ifd, e.tag);
        }
        return true;
    }
    case 42034:
        if (e.format() == IfdEntry::Rational && !e.rationals().empty()) {
            // At most four rationals are read: indices 0-1 fill the low pair and 2-3 the high
            // pair, so index 3 goes to high[1]. Each is kept both as a rational and as an unsigned
            // decimal.
            for (size_t i = 0; i < e.rationals().size() && i < 4; ++i) {
                const TiffRational r = toRational(e.rationals()[i]);
                TiffRational& rational = i < 2 ? info_.lensSpecificationLowRational[i]
                                               : info_.lensSpecificationHighRational[i - 2];
                double& decimal = i < 2 ? info_.lensSpecificationLow[i] : info_.lensSpecificationHigh[i - 2];
                rational = r;
                decimal = decimalOf(r, false);
            }
            mark(ifd, e.tag);
        }
        return true;
    default:
        return false;
    }
}

std::optional<TiffRational> TiffBlockParser::rationalAt(uint64_t position) const
{
    // Needs eight bytes at position for numerator and denominator; the subtraction form avoids
    // overflow.
    if (position > length_ || length_ - position < 8)
        return std::nullopt;
    return toRational(ReadRational(p_ + position, order_));
}

bool TiffBlockParser::takeGps(uint64_t entryPosition)
{
    constexpr int ifd = HeicExifInfo::kIfdGps;
    const RawIfdEntry raw = ReadRawIfdEntry(p_ + entryPosition, order_);
    // The value field's first byte in file order: references and the
    // altitude reference are stored there.
    const uint8_t firstByte = p_[entryPosition + 8];
    // Used only through rationalAt, which bounds-checks it against the block.
    const uint64_t valuePosition = kTiffBase + raw.valueOrOffset;
    // A zero count means the entry carries no value, and no GPS field is taken from it.
    const bool hasValue = raw.count != 0;

    // A reference letter is stored only when the entry has a count and its first byte is not NUL.
    auto character = [&](char& out) {
        if (hasValue && firstByte != 0) {
            out = static_cast<char>(firstByte);
            mark(ifd, raw.tag);
        }
        return true;
    };
    auto oneRational = [&](TiffRational& out) {
        if (!hasValue)
            return true;
        if (const std::optional<TiffRational> r = rationalAt(valuePosition)) {
            out = *r;
            mark(ifd, raw.tag);
        }
        return true;
    };
    // Degrees, minutes and seconds need exactly three rationals, all inside the block, before any
    // is stored, so a partly out-of-range value leaves the previous triple intact.
    auto threeRationals = [&](TiffRational (&out)[3]) {
        if (!isRationalFormat(raw.format) || raw.count != 3)
            return true;
        const std::optional<TiffRational> d = rationalAt(valuePosition);
        const std::optional<TiffRational> m = rationalAt(valuePosition + 8);
        const std::optional<TiffRational> s = rationalAt(valuePosition + 16);
        if (d && m && s) {
            out[0] = *d;
            out[1] = *m;
            out[2] = *s;
            mark(ifd, raw.tag);
        }
        return true;
    };

    switch (raw.tag) {
    case 1:
        return character(info_.latitudeRef);
    case 3:
        return character(info_.longitudeRef);
    case 2:
        return threeRationals(info_.latitudeDmsRational);
    case 4:
        return threeRationals(info_.longitudeDmsRational);
    case 7:
        return threeRationals(info_.timeStamp);
    case 5:
        if (hasValue) {
            info_.altitudeRef = firstByte;
            mark(ifd, raw.tag);
        }
        return true;
    case 6:
        // Non-rational altitude still counts as handled, so it is not reported. The same pattern
        // below keeps wrong-format entries of tags 12, 13, 16, 17, 23, 24 and 31 out of the
        // untreated output.
        return !isRationalFormat(raw.format) || oneRational(info_.altitudeRational);
    case 11:
        if (isRationalFormat(raw.format) && hasValue) {
            // Dilution of precision is stored only as a decimal and is not marked in present.
            if (const std::optional<TiffRational> r = rationalAt(valuePosition))
                info_.dilutionOfPrecision = decimalOf(*r, raw.format == IfdEntry::SRational);
        }
        return true;
    case 12:
        return raw.format != IfdEntry::Ascii || character(info_.speedRef);
    case 16:
        return raw.format != IfdEntry::Ascii || character(info_.imageDirectionRef);
    case 23:
        return raw.format != IfdEntry::Ascii || character(info_.destBearingRef);
    case 13:
        return raw.format != IfdEntry::Rational || oneRational(info_.speed);
    case 17:
        return raw.format != IfdEntry::Rational || oneRational(info_.imageDirection);
    case 24:
        return raw.format != IfdEntry::Rational || oneRational(info_.destBearing);
    case 31:
        return raw.format != IfdEntry::Rational || oneRational(info_.horizontalPositioningError);
    case 29:
        if (raw.format == IfdEntry::Ascii) {
            // The date stamp goes through the full entry parser, and its text is cut at the first
            // NUL.
            const IfdEntry e = entryAt(entryPosition);
            if (e.isValid()) {
                info_.dateStamp = e.text().substr(0, e.text().find('\0'));
                mark(ifd, raw.tag);
            }
        }
        return true;
    default:
        return false;
    }
}

// Runs after every GPS entry is read, since a reference or signedness flag may come after the
// value it applies to in the directory.
void TiffBlockParser::finishGps(bool latitudeSigned, bool longitudeSigned, bool altitudeSigned)
{
    auto toDegrees = [](const TiffRational (&dms)[3], double (&decimals)[3], bool isSigned) {
        for (int i = 0; i < 3; ++i)
            decimals[i] = decimalOf(dms[i], isSigned);
        // E.g. 37/1, 30/1, 36/1 gives 37 + 0.5 + 0.01 = 37.51 degrees.
        return decimals[0] + decimals[1] / 60.0 + decimals[2] / 3600.0;
    };
    if (info_.has(HeicExifInfo::kIfdGps, 2)) {
        info_.latitudeDegrees = toDegrees(info_.latitudeDmsRational, info_.latitudeDms, latitudeSigned);
        // South latitude, west longitude and altitude reference 1 each flip the sign of the
        // derived value.
        if (info_.latitudeRef == 'S')
            info_.latitudeDegrees = -info_.latitudeDegrees;
    }
    if (info_.has(HeicExifInfo::kIfdGps, 4)) {
        info_.longitudeDegrees = toDegrees(info_.longitudeDmsRational, info_.longitudeDms, longitudeSigned);
        if (info_.longitudeRef == 'W')
            info_.longitudeDegrees = -info_.longitudeDegrees;
    }
    if (info_.has(HeicExifInfo::kIfdGps, 6)) {
        info_.altitude = decimalOf(info_.altitudeRational, altitudeSigned);
        if (info_.altitudeRef == 1)
            info_.altitude = -info_.altitude;
    }
}

} // namespace

// Each call builds a fresh parser, so byte order and directory positions never carry over between
// blocks. Results land in info, and the return is a status code.
int ParseExifTiffBlock(HeicExifInfo& info, const uint8_t* p, uint64_t length)
{
    return TiffBlockParser(info, p, length).parse();
}
