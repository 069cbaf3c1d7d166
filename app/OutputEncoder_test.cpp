#include "app/OutputEncoder.h"

#include "platform/JpegCodec.h"

#include <gtest/gtest.h>

namespace {

QByteArray jpegOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return JpegCodec::encode(image, 90);
}

TEST(OutputEncoder, ScaledSidesAreTheCeilingOfTheChosenPercentage)
{
    // The menu's scales are floats; none of them may add a pixel to a side
    // whose exact product is a whole number.
    const struct {
        int width, height;
        float zoom;
        QSize expected;
    } cases[] = {
        {1000, 500, 0.3f, {300, 150}},
        {1000, 10, 0.1f, {100, 1}},
        {1000, 250, 0.8f, {800, 200}},
        {1000, 40, 0.6f, {600, 24}},
        {1001, 999, 0.3f, {301, 300}}, // 300.3 and 299.7 still round up
        {999, 7, 0.9f, {900, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.zoom);
        const QByteArray png = OutputEncoder::encode(jpegOfSize(c.width, c.height), "PNG", c.zoom, 100);
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        EXPECT_EQ(ImageRep::decode(png).size(), c.expected);
    }
}

} // namespace
