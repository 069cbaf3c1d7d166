#include "platform/Jpeg2000Codec.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QElapsedTimer>
#include <QImage>
#include <QtEndian>

namespace {

void put16(QByteArray& out, quint32 value)
{
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// A raw codestream of one tile covering the whole image, 8-bit unsigned
// components, no wavelet levels and every packet empty: a few bytes that
// decode to a flat image of any declared size.
QByteArray flatCodestream(quint32 width, quint32 height, quint32 components)
{
    QByteArray out;
    put16(out, 0xFF4F); // SOC
    put16(out, 0xFF51); // SIZ
    put16(out, 38 + 3 * components);
    put16(out, 0);
    put32(out, width);
    put32(out, height);
    put32(out, 0);
    put32(out, 0);
    put32(out, width);
    put32(out, height);
    put32(out, 0);
    put32(out, 0);
    put16(out, components);
    for (quint32 c = 0; c < components; ++c)
        out.append("\x07\x01\x01", 3);
    put16(out, 0xFF52); // COD: one layer, no levels, 64x64 blocks, reversible
    put16(out, 12);
    out.append("\x00\x00\x00\x01\x00\x00\x04\x04\x00\x01", 10);
    put16(out, 0xFF5C); // QCD: no quantisation, one sub-band
    put16(out, 4);
    out.append("\x40\x40", 2);
    put16(out, 0xFF90); // SOT
    put16(out, 10);
    put16(out, 0);
    put32(out, 12 + 2 + components);
    out.append('\x00');
    out.append('\x01');
    put16(out, 0xFF93); // SOD, then one empty packet per component
    out.append(QByteArray(static_cast<int>(components), '\x00'));
    put16(out, 0xFFD9); // EOC
    return out;
}

// The decoder takes its buffers' sizes from the file's header, so a file of a
// few kilobytes must not make it hold gigabytes of samples.
TEST(Jpeg2000Codec, DecodedSamplesStayWithinABudgetWhateverTheHeaderDeclares)
{
    struct Case {
        const char* name;
        quint32 width, height, components;
        bool decoded;
    };
    const Case cases[] = {
        {"small grey and alpha", 64, 48, 2, true},
        {"five components, small", 32, 32, 5, true},
        {"16384 components of 256x256", 256, 256, 16384, false},
        {"16384 x 16384 in three components", 16384, 16384, 3, false},
        {"beyond the pixel limit", 32768, 16385, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = flatCodestream(c.width, c.height, c.components);
        ASSERT_LT(bytes.size(), 70000);
        QElapsedTimer clock;
        clock.start();
        const QImage image = Jpeg2000Codec::decode(bytes);
        EXPECT_EQ(!image.isNull(), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(image.size(), QSize(static_cast<int>(c.width), static_cast<int>(c.height)));
        }
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

// The colour box of a JP2 file: its method (1 enumerated, 2 ICC) and the
// profile bytes that follow for method 2, read from the bytes as the format
// lays them out ('jp2h' holds 'ihdr' then 'colr').
struct ColourBox {
    int method = 0;
    QByteArray profile;
};

ColourBox colourBox(const QByteArray& jp2)
{
    const qsizetype at = jp2.indexOf("colr");
    if (at < 4)
        return {};
    const quint32 size = qFromBigEndian<quint32>(jp2.constData() + at - 4);
    ColourBox box;
    box.method = static_cast<unsigned char>(jp2.at(at + 4));
    if (box.method == 2)
        box.profile = jp2.mid(at + 7, static_cast<qsizetype>(size) - 11);
    return box;
}

TEST(Jpeg2000Codec, CarriesTheImagesColourProfile)
{
    const struct {
        const char* name;
        QColorSpace space;
    } cases[] = {
        {"Display P3", QColorSpace(QColorSpace::DisplayP3)},
        {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb)},
        {"none", QColorSpace()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 90));
        image.setColorSpace(c.space);
        const QByteArray jp2 = Jpeg2000Codec::encode(image);
        ASSERT_FALSE(jp2.isEmpty());
        const ColourBox box = colourBox(jp2);
        const QImage decoded = Jpeg2000Codec::decode(jp2);
        EXPECT_EQ(decoded.pixel(3, 3), image.pixel(3, 3));
        if (!c.space.isValid()) {
            EXPECT_EQ(box.method, 1);
            EXPECT_FALSE(decoded.colorSpace().isValid());
            continue;
        }
        EXPECT_EQ(box.method, 2);
        EXPECT_EQ(box.profile, c.space.iccProfile());
        EXPECT_EQ(decoded.colorSpace(), c.space);
    }
}

} // namespace
