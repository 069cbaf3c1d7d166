/*
 * Maps the standard folders to Qt's writable locations; downloads falls back to the home folder
 * when Qt reports none.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

QString Paths::applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString Paths::caches()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString Paths::downloads()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}
