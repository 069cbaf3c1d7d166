#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class Defaults;

// The converter window's output settings: the menu entries and what they
// mean, and the two remembered choices (output folder and folder mode).
// Format, scale and quality are not remembered.
class ConverterSettings {
public:
    static constexpr const char* SavePathKey = "SavePathKey";
    static constexpr const char* SaveHEICPathKey = "SaveHEICPathKey";

    explicit ConverterSettings(Defaults& defaults);

    // "JPG", "PNG", "BMP", "JPEG", "TIFF": menu order, item 0 the default.
    static QStringList formatTitles();
    // "10%" ... "100%", tags 0 to 9.
    static QStringList percentTitles();
    static float zoomForTag(int tag);
    static int32_t qualityForTag(int tag);
    static bool isExifEnabled(const QString& SaveSuff);

    // The remembered output folder when set and not empty, else the downloads folder.
    QString initialSavePath() const;
    void rememberSavePath(const QString& path);
    // True when the key is absent; otherwise the stored text read as a flag.
    bool isSaveHEICPath() const;
    void rememberSaveHEICPath(bool value);

private:
    Defaults& defaults_;
};
