#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hidden name beside the target for the bytes on their way. The file name
// is cut so that the part name fits a folder entry even when the target's
// name takes the whole length.
QString partName(const QString& path)
{
    const QFileInfo target(path);
    const QString suffix =
        QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QString name = target.fileName();
    const qsizetype room = NAME_MAX - 1 - suffix.size();
    while (!name.isEmpty() && QFile::encodeName(name).size() > room)
        name.chop(name.back().isLowSurrogate() && name.size() > 1 ? 2 : 1);
    return QStringLiteral("%1/.%2%3").arg(target.path(), name, suffix);
}

// Something other than a regular file (a link, pipe, device, folder) is at
// the path: no write may turn it into a file.
bool occupiedByOther(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

} // namespace

bool AtomicFile::write(const QString& path, const QByteArray& data)
{
    if (occupiedByOther(path))
        return false;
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
    if (occupiedByOther(to))
        return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool AtomicFile::moveNew(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false; // the target exists, another file system, ...
    // A file system without the flag: a hard link cannot replace either.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return false;
    // Nor hard links (some mounted file systems): look, then rename.
    return !QFileInfo(to).exists() && !QFileInfo(to).isSymLink() &&
           std::rename(source.constData(), target.constData()) == 0;
}

bool AtomicFile::create(const QString& path, const QByteArray& data)
{
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return false;
    const QString part = partName(path);
    QFile file(part);
    // NewOnly: the part file is ours alone, made with the usual permissions.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(data) == data.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (written && moveNew(part, path))
        return true;
    QFile::remove(part);
    return false;
}
