/*
 * Builds the paths a conversion uses: the temporary file under a cache folder, output folders
 * created on demand, a timestamp text, and the output file names built from it.
 */
#include "app/OutputPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QString OutputPaths::temporaryPath(const QString& cachePath)
{
    // The name is fixed, so each call for one cache folder gives the same path.
    return QStringLiteral("%1/temp.hevc").arg(cachePath);
}

std::optional<QString> OutputPaths::createDirectory(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // An existing path is returned as it is. Otherwise mkpath also creates missing parents; if
    // that fails, the result is nullopt.
    if (QFileInfo::exists(path) || QDir().mkpath(path))
        return path;
    return std::nullopt;
}

QString OutputPaths::getNowTimeTimestamp()
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch();
    // Whole seconds times 1000, so the last three digits are always 000.
    return QString::number(seconds * 1000);
}

QString OutputPaths::outputName(const QString& folder, const QString& fileName, int index, int count,
                                const QString& timestamp, const QString& suffix)
{
    // A source folder keeps its trailing slash; the name does not double it.
    const QString base = folder.endsWith('/') ? folder.chopped(1) : folder;
    // With folder "/out/", name "img", index 2 and timestamp T, a batch of 3 gives
    // "/out/img2_T.png" and a single file gives "/out/img_T.png".
    if (count >= 2)
        return QStringLiteral("%1/%2%3_%4.%5").arg(base, fileName, QString::number(index), timestamp, suffix);
    return QStringLiteral("%1/%2_%3.%4").arg(base, fileName, timestamp, suffix);
}
