/*
 * Tests the SizeText byte formatter and ConverterSettings. For ConverterSettings it covers the
 * tag-to-scale and tag-to-quality mapping, the EXIF rule and the two remembered values. The
 * remembered values are stored in a Defaults file inside a temporary directory, which is then
 * opened a second time to check that they persist.
 */
#include "app/ConverterSettings.h"
#include "app/SizeText.h"

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeText, StepsAreDecimalAndTheBoundaryBelongsToTheLowerUnit)
{
    // Units step by 1000, not 1024. A size equal to the limit stays in the lower unit, so 1000
    // shows as bytes and 1001 shows as 1.00 KB.
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0.00 byte"},
        {1000, "1000.00 byte"},
        {1001, "1.00 KB"},
        {1000000, "1000.00 KB"},
        {1000001, "1.00 MB"},
        {1234567, "1.23 MB"},
        {1000000000, "1000.00 MB"},
        {1000000001, "1.00 GB"},
        {18446744073709551615ULL, "18446743552.00 GB"}, // single precision shows
    };
    for (const auto& c : cases) {
        // Tags each failure with the size being tested, so a failed expectation inside the loop
        // shows which case it came from.
        SCOPED_TRACE(c.size);
        EXPECT_EQ(SizeText::byte(c.size).toStdString(), c.text);
    }
}

TEST(ConverterSettings, MenuTagsGiveScaleAndQuality)
{
    EXPECT_EQ(ConverterSettings::percentTitles().size(), 10);
    EXPECT_EQ(ConverterSettings::percentTitles().front(), "10%");
    EXPECT_EQ(ConverterSettings::percentTitles().back(), "100%");
    const struct {
        int tag;
        float zoom;
        int32_t quality;
    } cases[] = {{0, 0.1f, 10}, {4, 0.5f, 50}, {8, 0.9f, 90}, {9, 1.0f, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_FLOAT_EQ(ConverterSettings::zoomForTag(c.tag), c.zoom);
        EXPECT_EQ(ConverterSettings::qualityForTag(c.tag), c.quality);
    }
    // This check is exact, unlike the tolerant ones above: 10 / 10.0 has no rounding error.
    EXPECT_EQ(ConverterSettings::zoomForTag(9), 1.0f); // exactly: the run scales only below 1
}

TEST(ConverterSettings, ExifOnlyForJpg)
{
    // Loops over every menu format, so a new entry is checked automatically. "JPEG" is expected to
    // give false.
    for (const QString& format : ConverterSettings::formatTitles())
        EXPECT_EQ(ConverterSettings::isExifEnabled(format), format == "JPG") << format.toStdString();
}

TEST(ConverterSettings, RememberedFolderAndFolderMode)
{
    testing_support::TempDir dir;
    Defaults defaults(QString::fromStdString(dir.file("defaults.ini")));
    ConverterSettings settings(defaults);

    EXPECT_TRUE(settings.isSaveHEICPath()); // absent
    EXPECT_EQ(settings.initialSavePath(), Paths::downloads());
    // Writes the key directly, without going through ConverterSettings, to show that a stored
    // empty string still falls back.
    defaults.setString(ConverterSettings::SavePathKey, "");
    EXPECT_EQ(settings.initialSavePath(), Paths::downloads());
    settings.rememberSavePath("/data/out");
    EXPECT_EQ(settings.initialSavePath(), "/data/out");

    settings.rememberSaveHEICPath(false);
    EXPECT_EQ(defaults.string(ConverterSettings::SaveHEICPathKey), "0");
    EXPECT_FALSE(settings.isSaveHEICPath());
    settings.rememberSaveHEICPath(true);
    EXPECT_EQ(defaults.string(ConverterSettings::SaveHEICPathKey), "1");

    const struct {
        const char* stored;
        bool value;
    } flags[] = {{"1", true}, {"0", false}, {"", false}, {"YES", true}, {"no", false}, {"true", true}, {"7", true}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.stored);
        defaults.setString(ConverterSettings::SaveHEICPathKey, f.stored);
        EXPECT_EQ(settings.isSaveHEICPath(), f.value);
    }

    // A new window over the same file sees the remembered choices.
    Defaults reopened(QString::fromStdString(dir.file("defaults.ini")));
    EXPECT_EQ(ConverterSettings(reopened).initialSavePath(), "/data/out");
}

} // namespace
