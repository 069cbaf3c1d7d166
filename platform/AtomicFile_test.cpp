#include "platform/AtomicFile.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const testing_support::TempDir& dir)
{
    return QDir(QString::fromStdString(dir.path().string()))
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicFile, CreateAndMoveNewNeverReplaceWhatIsThere)
{
    testing_support::TempDir dir;
    const QString existing = QString::fromStdString(dir.file("existing.JPG"));
    const QString link = QString::fromStdString(dir.file("link.JPG"));
    const QString from = QString::fromStdString(dir.file("from.hevc"));
    ASSERT_TRUE(AtomicFile::write(existing, "earlier output"));
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("link.JPG"));

    for (const QString& target : {existing, link}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(AtomicFile::create(target, "new bytes"));
        ASSERT_TRUE(AtomicFile::write(from, "moved bytes"));
        EXPECT_FALSE(AtomicFile::moveNew(from, target));
        EXPECT_EQ(readFile(from), "moved bytes"); // the source stays where it was
    }
    EXPECT_EQ(readFile(existing), "earlier output");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("nowhere"))));
    EXPECT_EQ(entries(dir), (QStringList{"existing.JPG", "from.hevc", "link.JPG"})); // no part file left

    const QString fresh = QString::fromStdString(dir.file("fresh.JPG"));
    EXPECT_TRUE(AtomicFile::create(fresh, "new bytes"));
    EXPECT_EQ(readFile(fresh), "new bytes");
    const QString moved = QString::fromStdString(dir.file("moved.JPG"));
    EXPECT_TRUE(AtomicFile::moveNew(from, moved));
    EXPECT_EQ(readFile(moved), "moved bytes");
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(entries(dir), (QStringList{"existing.JPG", "fresh.JPG", "link.JPG", "moved.JPG"}));

    // A created file gets the permissions of any file the user makes.
    QFile plain(QString::fromStdString(dir.file("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(QFileInfo(fresh).permissions(), QFileInfo(plain.fileName()).permissions());

    EXPECT_FALSE(AtomicFile::create(QString::fromStdString(dir.file("fresh.JPG/inner")), "x"));
}

} // namespace
