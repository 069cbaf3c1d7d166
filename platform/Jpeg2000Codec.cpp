/*
 * Converts images to and from JPEG 2000 in memory through openjpeg. Encoding builds a header with
 * no sample buffers, feeds 1024-pixel tiles of a 32-bit copy of the image through a stream whose
 * callbacks grow a byte array, and then splices the source's ICC profile into the JP2 colour box.
 * Decoding checks the leading bytes and reads the header through callbacks over the input array.
 * It refuses headers whose declared sizes exceed the pixel and sample bounds before any samples
 * are decoded, then turns up to four components of 1 to 16 bits into an 8-bit QImage.
 */
#include "platform/Jpeg2000Codec.h"

#include <openjpeg.h>

#include <QColorSpace>
#include <QRect>
#include <QtEndian>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Leading bytes of a JP2 file and of a raw codestream; a JP2 match selects the JP2 decoder, the
// other the raw one.
const unsigned char kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const unsigned char kJ2kSignature[] = {0xFF, 0x4F, 0xFF, 0x51};

// Refuse images whose decoded size would be absurd for a photograph.
constexpr quint64 kMaxPixels = 1ULL << 28;
// The decoder holds every component as 32-bit samples, sized from the header:
// without a bound over all components, a tiny file could claim gigabytes.
constexpr quint64 kMaxSamples = 1ULL << 29;

// False for input shorter than the signature, so memcmp never reads past the array.
bool startsWith(const QByteArray& data, const unsigned char* magic, size_t length)
{
    return static_cast<size_t>(data.size()) >= length && std::memcmp(data.constData(), magic, length) == 0;
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using OpjImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

void quietHandler(const char*, void*) {}

void silence(opj_codec_t* codec)
{
    opj_set_info_handler(codec, quietHandler, nullptr);
    opj_set_warning_handler(codec, quietHandler, nullptr);
    opj_set_error_handler(codec, quietHandler, nullptr);
}

void useAllCores(opj_codec_t* codec)
{
    // Older library builds refuse threads for some operations; one thread is fine then.
    opj_codec_set_threads(codec, std::max(1, QThread::idealThreadCount()));
}

// Reading from a byte array.
struct ReadSource {
    const QByteArray* data;
    // Next byte to read; readBytes, skipRead and seekRead keep it within [0, size].
    qint64 position;
};

// Copies up to count bytes from the cursor; returning (OPJ_SIZE_T)-1 once nothing is left signals
// the end of data to openjpeg.
OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* source = static_cast<ReadSource*>(user);
    const qint64 left = source->data->size() - source->position;
    if (left <= 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const auto n = std::min<qint64>(left, static_cast<qint64>(count));
    std::memcpy(buffer, source->data->constData() + source->position, static_cast<size_t>(n));
    source->position += n;
    return static_cast<OPJ_SIZE_T>(n);
}

// Moves the cursor clamped to [0, size] and reports the distance actually moved: at position 90 of
// 100 bytes, a skip of 30 lands on 100 and returns 10.
OPJ_OFF_T skipRead(OPJ_OFF_T count, void* user)
{
    auto* source = static_cast<ReadSource*>(user);
    const qint64 target = std::clamp<qint64>(source->position + count, 0, source->data->size());
    const qint64 moved = target - source->position;
    source->position = target;
    return moved;
}

OPJ_BOOL seekRead(OPJ_OFF_T position, void* user)
{
    auto* source = static_cast<ReadSource*>(user);
    if (position < 0 || position > source->data->size())
        return OPJ_FALSE;
    source->position = position;
    return OPJ_TRUE;
}

// Writing into a byte array that grows as needed.
struct WriteSink {
    QByteArray* data;
    // Next byte to write; the write, skip and seek callbacks grow the array so it never points
    // past the end.
    qint64 position;
};

// Writes at the cursor and grows the array only when the write reaches past its end, so a seek
// back followed by a write overwrites in place.
OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* sink = static_cast<WriteSink*>(user);
    const qint64 end = sink->position + static_cast<qint64>(count);
    if (end > sink->data->size())
        sink->data->resize(end);
    std::memcpy(sink->data->data() + sink->position, buffer, count);
    sink->position = end;
    return count;
}

// Skipping forward may extend the array; skipping before the start fails with -1.
OPJ_OFF_T skipWrite(OPJ_OFF_T count, void* user)
{
    auto* sink = static_cast<WriteSink*>(user);
    const qint64 target = sink->position + count;
    if (target < 0)
        return -1;
    if (target > sink->data->size())
        sink->data->resize(target);
    sink->position = target;
    return count;
}

OPJ_BOOL seekWrite(OPJ_OFF_T position, void* user)
{
    auto* sink = static_cast<WriteSink*>(user);
    if (position < 0)
        return OPJ_FALSE;
    if (position > sink->data->size())
        sink->data->resize(position);
    sink->position = position;
    return OPJ_TRUE;
}

constexpr int kTileSide = 1024;

struct BoxSpan {
    qsizetype start = -1;
    qsizetype size = 0;
};

// The box of the given type among those lying in data[from, to).
BoxSpan findBox(const QByteArray& data, qsizetype from, qsizetype to, const char* type)
{
    // Each box starts with a 4-byte big-endian size and a 4-byte type. Size 0 means the box runs
    // to the end of the range, and size 1 means a 64-bit size follows; if those 8 bytes are not
    // there, size stays 1 and fails the check below.
    while (from + 8 <= to) {
        quint64 size = qFromBigEndian<quint32>(data.constData() + from);
        if (size == 0)
            size = static_cast<quint64>(to - from);
        else if (size == 1 && from + 16 <= to)
            size = qFromBigEndian<quint64>(data.constData() + from + 8);
        // A box smaller than its own header or running past the range ends the search with start
        // -1, the not-found value.
        if (size < 8 || size > static_cast<quint64>(to - from))
            return {};
        if (std::memcmp(data.constData() + from + 4, type, 4) == 0)
            return {from, static_cast<qsizetype>(size)};
        from += static_cast<qsizetype>(size);
    }
    return {};
}

// The JP2 file with its colour box replaced by one that carries the ICC
// profile (method 2). The library of this system sets the method for a
// profile but writes none, so the box is put in here; boxes hold no file
// offsets, so the rest of the file stays as it is. Unchanged when the file
// is not laid out as expected or the profile does not fit a box.
QByteArray withIccProfile(const QByteArray& jp2, const QByteArray& icc)
{
    // Keeps 11 plus the profile size within the 32-bit box size field.
    constexpr qsizetype kMaxProfile = 0x7FFFFFFF - 64;
    if (icc.isEmpty() || icc.size() > kMaxProfile)
        return jp2;
    const BoxSpan header = findBox(jp2, 0, jp2.size(), "jp2h");
    // A header box in the 64-bit size form is left alone, since only a 32-bit size field is
    // rewritten below.
    if (header.start < 0 || qFromBigEndian<quint32>(jp2.constData() + header.start) == 1)
        return jp2;
    const BoxSpan colour = findBox(jp2, header.start + 8, header.start + header.size, "colr");
    if (colour.start < 0)
        return jp2;
    // The box size counts 4 size bytes, 4 type bytes, 3 one-byte fields and the profile, so a
    // 500-byte profile makes a 511-byte box.
    QByteArray box(4, '\0');
    qToBigEndian(static_cast<quint32>(11 + icc.size()), box.data());
    box.append("colr", 4);
    box.append(static_cast<char>(2)); // method: ICC profile
    box.append(static_cast<char>(0)); // precedence
    box.append(static_cast<char>(0)); // approximation
    box.append(icc);
    QByteArray out = jp2.left(colour.start) + box + jp2.mid(colour.start + colour.size);
    // The enclosing header's size changes by the difference: a 45-byte header holding a 15-byte
    // colour box becomes 541 bytes with that 511-byte box.
    qToBigEndian(static_cast<quint32>(header.size - colour.size + box.size()), out.data() + header.start);
    return out;
}


// An image header without sample buffers: the samples go in tile by tile, so
// the whole picture is never held a second time as 32-bit samples.
OpjImagePtr tiledImage(int width, int height, int count)
{
    // Room for at most four components; encode passes 3 or 4.
    opj_image_cmptparm_t parameters[4];
    std::memset(parameters, 0, sizeof parameters);
    for (int c = 0; c < count; ++c) {
        parameters[c].dx = 1;
        parameters[c].dy = 1;
        parameters[c].w = static_cast<OPJ_UINT32>(width);
        parameters[c].h = static_cast<OPJ_UINT32>(height);
        parameters[c].prec = 8;
        parameters[c].sgnd = 0;
    }
    OpjImagePtr image(opj_image_tile_create(static_cast<OPJ_UINT32>(count), parameters, OPJ_CLRSPC_SRGB));
    if (!image)
        return nullptr;
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    // Only a four-component image has an alpha component, the fourth, matching the order in which
    // fillTile writes the planes.
    if (count == 4)
        image->comps[3].alpha = 1;
    return image;
}

// One tile's samples, component after component, one byte each.
void fillTile(const QImage& argb, QRect tile, int count, std::vector<OPJ_BYTE>& buffer)
{
    // Planar layout: all red bytes of the tile, then all green, blue and alpha. A clipped 452×1024
    // tile has a 462,848-byte plane and 1,388,544 bytes for three components.
    const size_t plane = static_cast<size_t>(tile.width()) * tile.height();
    buffer.resize(plane * count);
    size_t index = 0;
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        // argb must be a 32-bit format so each scanline can be read as QRgb values.
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = tile.left(); x <= tile.right(); ++x, ++index) {
            const QRgb pixel = line[x];
            buffer[index] = static_cast<OPJ_BYTE>(qRed(pixel));
            buffer[plane + index] = static_cast<OPJ_BYTE>(qGreen(pixel));
            buffer[2 * plane + index] = static_cast<OPJ_BYTE>(qBlue(pixel));
            if (count == 4)
                buffer[3 * plane + index] = static_cast<OPJ_BYTE>(qAlpha(pixel));
        }
    }
}

bool writeTiles(opj_codec_t* codec, opj_stream_t* stream, const QImage& argb, int count)
{
    std::vector<OPJ_BYTE> buffer;
    // Rounds up so partial tiles at the right and bottom edges are written: a 2500-pixel width
    // gives 3 columns, the last clipped to 452 pixels.
    const int columns = (argb.width() + kTileSide - 1) / kTileSide;
    const int rows = (argb.height() + kTileSide - 1) / kTileSide;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRect tile = QRect(column * kTileSide, row * kTileSide, kTileSide, kTileSide) & argb.rect();
            fillTile(argb, tile, count, buffer);
            // Tiles are numbered in raster order, row * columns + column, and written in that
            // order; one buffer is reused for every tile.
            if (!opj_write_tile(codec, static_cast<OPJ_UINT32>(row * columns + column), buffer.data(),
                                static_cast<OPJ_UINT32>(buffer.size()), stream))
                return false;
        }
    }
    return true;
}

// Every component must cover the whole image at full resolution with 1 to 16 bits.
bool layoutSupported(const opj_image_t& image)
{
    // Runs after decoding. Data must be present for every component, and the caps keep width and
    // height within int for QImage.
    if (image.numcomps == 0 || image.x1 <= image.x0 || image.y1 <= image.y0)
        return false;
    const quint64 width = image.x1 - image.x0;
    const quint64 height = image.y1 - image.y0;
    if (width * height > kMaxPixels || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        // Subsampled or differently sized components, and precisions outside 1 to 16, are refused
        // rather than resampled.
        if (!comp.data || comp.dx != 1 || comp.dy != 1 || comp.w != width || comp.h != height ||
            comp.prec < 1 || comp.prec > 16)
            return false;
    }
    return true;
}

// What the header declares stays within both limits.
bool headerWithinLimits(const opj_image_t& image)
{
    // Checked on the header before opj_decode sizes its buffers. A 16384×16384 header passes the
    // pixel cap, which it meets exactly at 2^28, but with three components it declares 3×2^28
    // samples, above 2^29, and is refused.
    const quint64 width = image.x1 > image.x0 ? image.x1 - image.x0 : 0;
    const quint64 height = image.y1 > image.y0 ? image.y1 - image.y0 : 0;
    if (width == 0 || height == 0 || width * height > kMaxPixels)
        return false;
    quint64 samples = 0;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        // Products of 32-bit sizes fit in 64 bits, and the loop stops as soon as the total passes
        // the cap, so the sum cannot overflow.
        samples += static_cast<quint64>(image.comps[c].w) * image.comps[c].h;
        if (samples > kMaxSamples)
            return false;
    }
    return true;
}

// Scales one sample to 0..255. Signed values are shifted up by half their range and clamped; then
// a 12-bit 4095 becomes 255 by >> 4, a 4-bit 7 becomes 7*255/15 = 119, and a signed 8-bit -128
// becomes 0.
int sampleAt(const opj_image_comp_t& comp, size_t index)
{
    int value = comp.data[index];
    if (comp.sgnd)
        value += 1 << (comp.prec - 1);
    value = std::clamp(value, 0, (1 << comp.prec) - 1);
    if (comp.prec > 8)
        return value >> (comp.prec - 8);
    if (comp.prec < 8)
        return value * 255 / ((1 << comp.prec) - 1);
    return value;
}

QImage qimageFromImage(const opj_image_t& image)
{
    if (!layoutSupported(image))
        return {};
    const int width = static_cast<int>(image.x1 - image.x0);
    const int height = static_cast<int>(image.y1 - image.y0);
    const OPJ_UINT32 count = image.numcomps;
    // One component is grey, two grey plus alpha, three RGB and four RGBA; components past the
    // fourth are ignored.
    const bool colour = count >= 3;
    const bool alpha = count == 2 || count >= 4;
    QImage result(width, height, QImage::Format_RGBA8888);
    if (result.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        uchar* line = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Samples are row-major with width entries per row, which layoutSupported ensures by
            // requiring each component to match the image size.
            const size_t index = static_cast<size_t>(y) * width + x;
            const int r = sampleAt(image.comps[0], index);
            const int g = colour ? sampleAt(image.comps[1], index) : r;
            const int b = colour ? sampleAt(image.comps[2], index) : r;
            const int a = alpha ? sampleAt(image.comps[colour ? 3 : 1], index) : 255;
            uchar* pixel = line + x * 4;
            pixel[0] = static_cast<uchar>(r);
            pixel[1] = static_cast<uchar>(g);
            pixel[2] = static_cast<uchar>(b);
            pixel[3] = static_cast<uchar>(a);
        }
    }
    // An embedded ICC profile becomes the image's colour space; without one the colour space stays
    // invalid.
    if (image.icc_profile_buf && image.icc_profile_len > 0) {
        const QByteArray icc(reinterpret_cast<const char*>(image.icc_profile_buf),
                             static_cast<qsizetype>(image.icc_profile_len));
        result.setColorSpace(QColorSpace::fromIccProfile(icc));
    }
    return alpha ? result : result.convertToFormat(QImage::Format_RGB32);
}

} // namespace

bool Jpeg2000Codec::isJpeg2000(const QByteArray& data)
{
    return startsWith(data, kJp2Signature, sizeof kJp2Signature) ||
           startsWith(data, kJ2kSignature, sizeof kJ2kSignature);
}

QByteArray Jpeg2000Codec::encode(const QImage& source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const int count = alpha ? 4 : 3;
    // Already 32-bit images are read in place.
    const QImage argb =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    OpjImagePtr image = tiledImage(argb.width(), argb.height(), count);
    if (!image)
        return {};

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One quality layer at rate 0 with distortion allocation keeps every bit; tcp_mct applies the
    // colour transform across the first three components.
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    parameters.tcp_mct = 1;
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = 0;
    parameters.cp_ty0 = 0;
    parameters.cp_tdx = kTileSide;
    parameters.cp_tdy = kTileSide;
    // Small images cannot hold the default six resolution levels.
    const int shortSide = std::min({argb.width(), argb.height(), kTileSide});
    // Each extra level halves the tile, so 2^(levels-1) must not exceed the short side, which is
    // capped at the tile side. A 10-pixel side goes 6 → 5 → 4 and stops at 4, since 8 ≤ 10.
    while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > shortSide)
        --parameters.numresolution;

    CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec)
        return {};
    silence(codec.get());
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return {};
    useAllCores(codec.get());

    QByteArray out;
    WriteSink sink{&out, 0};
    // A 1 MiB buffered stream; OPJ_FALSE makes it an output stream.
    StreamPtr stream(opj_stream_create(1 << 20, OPJ_FALSE));
    if (!stream)
        return {};
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), writeBytes);
    opj_stream_set_skip_function(stream.get(), skipWrite);
    opj_stream_set_seek_function(stream.get(), seekWrite);
    // The three steps must stay in this order: start writes the header, writeTiles writes every
    // tile, and end closes the codestream.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !writeTiles(codec.get(), stream.get(), argb, count) || !opj_end_compress(codec.get(), stream.get()))
        return {};
    stream.reset(); // flushes the last buffered bytes into the sink
    // The samples stay in the photo's own colour space (Display P3 on
    // phones): its profile goes into the file's colour box with them.
    if (source.colorSpace().isValid())
        return withIccProfile(out, source.colorSpace().iccProfile());
    return out;
}

QImage Jpeg2000Codec::decode(const QByteArray& data)
{
    const bool jp2 = startsWith(data, kJp2Signature, sizeof kJp2Signature);
    if (!jp2 && !startsWith(data, kJ2kSignature, sizeof kJ2kSignature))
        return {};
    CodecPtr codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return {};
    silence(codec.get());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return {};
    useAllCores(codec.get());

    // source is declared before stream, so it outlives the stream that points at it; sink in
    // encode follows the same order.
    ReadSource source{&data, 0};
    // OPJ_TRUE makes this an input stream; the declared length tells the library where the data
    // ends.
    StreamPtr stream(opj_stream_create(1 << 16, OPJ_TRUE));
    if (!stream)
        return {};
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(data.size()));
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipRead);
    opj_stream_set_seek_function(stream.get(), seekRead);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return {};
    // From here image owns the header the read allocated, so every later return frees it.
    OpjImagePtr image(raw);
    if (!headerWithinLimits(*image))
        return {};
    // Any decode failure, including truncated data, yields a null image.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return {};
    return qimageFromImage(*image);
}
