/*
 * Holds the converter's output menus and the two choices it remembers. The format, percent, scale,
 * quality and EXIF helpers are static and use no stored state. The output folder and the folder
 * mode are read and written through the shared Defaults object given to the constructor, so every
 * ConverterSettings built over the same Defaults sees the same values.
 */
#include "app/ConverterSettings.h"

#include "platform/Defaults.h"
#include "platform/Paths.h"

namespace {

// A stored text as a flag: "YES", "true", "1", "2" ... are true; "0", "no",
// "" and the rest are false.
bool readFlag(const QString& text)
{
    // Spaces are trimmed first, so " yes " reads as true.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front();
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't')
        return true;
    // Any text that is not a base-10 integer, such as "no", fails to parse here and gives false.
    bool number = false;
    const long long value = trimmed.toLongLong(&number);
    return number && value != 0;
}

} // namespace

ConverterSettings::ConverterSettings(Defaults& defaults) : defaults_(defaults) {}

QStringList ConverterSettings::formatTitles()
{
    return {"JPG", "PNG", "BMP", "JPEG", "TIFF"};
}

QStringList ConverterSettings::percentTitles()
{
    QStringList titles;
    for (int tag = 0; tag < 10; ++tag)
        titles << QStringLiteral("%1%").arg((tag + 1) * 10);
    return titles;
}

float ConverterSettings::zoomForTag(int tag)
{
    // Tag 4 gives 5 / 10.0 = 0.5 and tag 9 gives exactly 1.0. Tags outside 0 to 9 are not clamped.
    return static_cast<float>((tag + 1) / 10.0);
}

int32_t ConverterSettings::qualityForTag(int tag)
{
    // Tag 0 gives 10 and tag 9 gives 100.
    return tag * 10 + 10;
}

bool ConverterSettings::isExifEnabled(const QString& SaveSuff)
{
    return SaveSuff == QLatin1String("JPG");
}

QString ConverterSettings::initialSavePath() const
{
    const QString saved = defaults_.string(SavePathKey);
    // A key that is present but stored as empty text also falls back to the downloads folder.
    return saved.isEmpty() ? Paths::downloads() : saved;
}

void ConverterSettings::rememberSavePath(const QString& path)
{
    defaults_.setString(SavePathKey, path);
}

bool ConverterSettings::isSaveHEICPath() const
{
    // Only a missing key counts as true. A key that is present but empty goes through readFlag and
    // gives false.
    if (!defaults_.contains(SaveHEICPathKey))
        return true;
    return readFlag(defaults_.string(SaveHEICPathKey));
}

void ConverterSettings::rememberSaveHEICPath(bool value)
{
    // Writes "1" or "0", which readFlag reads back as true and false.
    defaults_.setString(SaveHEICPathKey, value ? QStringLiteral("1") : QStringLiteral("0"));
}
