#include "platform/AtomicFile.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

bool AtomicFile::write(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool AtomicFile::moveInto(const QString& from, const QString& to)
{
    // Plain rename(2): unlike QFile::rename it never falls back to a copy
    // that could leave a half-written target.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
