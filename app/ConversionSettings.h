#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What one conversion run reads from the window, fixed when the run starts.
struct ConversionSettings {
    QString SaveSuff = QStringLiteral("JPG");
    float ImageZooming = 1.0f;
    int32_t nQuality = 100;
    // Output folder for the whole run; none means next to each source file.
    std::optional<QString> SavePath;
    QString CachePath;
    bool bExif = false;
};
