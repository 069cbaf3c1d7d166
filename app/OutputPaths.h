#pragma once

#include <QString>

#include <optional>

// Folders and names of the conversion run's files.
class OutputPaths {
public:
    // The engine's output template in the cache folder.
    static QString temporaryPath(const QString& cachePath);
    // The path when something exists there or the folder (with its parents)
    // could be made; none otherwise.
    static std::optional<QString> createDirectory(const QString& path);
    // Whole seconds since 1970 times 1000, in decimal.
    static QString getNowTimeTimestamp();
    // "folder/name_stamp.suffix" for a source with one image, else
    // "folder/name<index>_stamp.suffix".
    static QString outputName(const QString& folder, const QString& fileName, int index, int count,
                              const QString& timestamp, const QString& suffix);
};
