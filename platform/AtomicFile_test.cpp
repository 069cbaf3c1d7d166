/*
 * Tests AtomicFile against real files in a temporary folder. create and moveNew must refuse a
 * target that exists, including a link to nothing, and write and moveInto must replace only a
 * regular file. No call may leave a part file behind. File names of exactly 255 encoded bytes,
 * made of one-, two- and four-byte UTF-8 characters, check that the hidden part name beside them
 * still fits a folder entry.
 */
#include "platform/AtomicFile.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Returns an empty array when the file cannot be opened, which never equals any of the contents
// the tests expect.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const testing_support::TempDir& dir)
{
    // Hidden and System are included so dot-prefixed part files and special files show up. Sorting
    // by name lets the listing be compared with fixed lists.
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
    // The link points at a missing file. QFileInfo::exists follows links and reports false, so
    // only a no-replace rule keeps this entry from being replaced.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("link.JPG"));

    for (const QString& target : {existing, link}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(AtomicFile::create(target, "new bytes"));
        // from is written again each round because a failed moveNew must leave it in place.
        ASSERT_TRUE(AtomicFile::write(from, "moved bytes"));
        EXPECT_FALSE(AtomicFile::moveNew(from, target));
        EXPECT_EQ(readFile(from), "moved bytes"); // the source stays where it was
    }
    EXPECT_EQ(readFile(existing), "earlier output");
    // No file may appear through the link.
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
    // The created file is compared with one opened fresh by QFile, so both carry the same default
    // permissions.
    EXPECT_EQ(QFileInfo(fresh).permissions(), QFileInfo(plain.fileName()).permissions());

    // The parent fresh.JPG is a regular file, so no part file can be made inside it.
    EXPECT_FALSE(AtomicFile::create(QString::fromStdString(dir.file("fresh.JPG/inner")), "x"));
}

// The part file beside a name as long as a folder entry may be must still
// be a valid name itself.
TEST(AtomicFile, CreatesAndMovesToNamesOfTheLongestLength)
{
    const struct {
        const char* name;
        QString fileName;
    } cases[] = {
        {"ASCII", QString(251, 'a') + ".PNG"},
        {"two-byte characters", QString(125, QChar(0x00E9)) + "a.PNG"},
        {"four-byte characters", QString::fromUcs4(std::u32string(62, U'\U0001F600').c_str(), 62) + "aaa.PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards that each case really hits the 255-byte limit of a folder entry.
        ASSERT_EQ(QFile::encodeName(c.fileName).size(), 255);
        testing_support::TempDir dir;
        const QString folder = QString::fromStdString(dir.path().string());
        const QString created = folder + "/" + c.fileName;
        EXPECT_TRUE(AtomicFile::create(created, "new bytes"));
        EXPECT_EQ(readFile(created), "new bytes");
        // Only the target is left, so the part file was renamed and not left beside it.
        EXPECT_EQ(entries(dir), QStringList{c.fileName});
        QFile::remove(created);

        const QString from = folder + "/from.bin";
        ASSERT_TRUE(AtomicFile::write(from, "moved bytes"));
        // The name was freed by the remove above, so moveNew may use it.
        EXPECT_TRUE(AtomicFile::moveNew(from, created));
        EXPECT_EQ(readFile(created), "moved bytes");
        EXPECT_EQ(entries(dir), QStringList{c.fileName});
    }
}

TEST(AtomicFile, ReplacesOnlyARegularFile)
{
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        // make returns false when the entry cannot be made here, for example a device without the
        // right to create one.
        std::function<bool(const std::string&)> make; // false: cannot be made here
        bool replaced;
    } cases[] = {
        {"regular file", [](const std::string& p) { return AtomicFile::write(QString::fromStdString(p), "old"); }, true},
        {"link to a file", [](const std::string& p) {
             // The link points at the sibling "target", which holds "kept" and must stay
             // unchanged.
             fs::create_symlink(fs::path(p).parent_path() / "target", p);
             return AtomicFile::write(QString::fromStdString((fs::path(p).parent_path() / "target").string()), "kept");
         }, false},
        {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, false},
        {"device", [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, false},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, false},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        const std::string path = dir.file("out.PNG");
        if (!c.make(path)) {
            std::printf("skipped: %s cannot be made here\n", c.name);
            continue;
        }
        // The entry's kind is recorded first, so a failed call can be checked to have left it as
        // it was.
        const fs::file_type type = fs::symlink_status(path).type();
        const QString target = QString::fromStdString(path);
        const QString from = QString::fromStdString(dir.file("from.bin"));
        for (const char* how : {"write", "moveInto"}) {
            SCOPED_TRACE(std::string(c.name) + " " + how);
            // from is made anew each round and removed at the end of it, so create never meets an
            // existing file.
            ASSERT_TRUE(AtomicFile::create(from, "new"));
            // For the regular file, write replaces "old" with "new", and moveInto then replaces
            // that with the moved "new".
            const bool done = std::string(how) == "write" ? AtomicFile::write(target, "new")
                                                          : AtomicFile::moveInto(from, target);
            EXPECT_EQ(done, c.replaced);
            if (c.replaced) {
                EXPECT_EQ(readFile(target), "new");
            } else {
                EXPECT_EQ(fs::symlink_status(path).type(), type);
            }
            QFile::remove(from);
        }
        // Only the link case makes "target", and its content must still be "kept".
        if (fs::exists(dir.file("target"))) {
            EXPECT_EQ(readFile(QString::fromStdString(dir.file("target"))), "kept");
        }
        // On failure the message prints the folder listing.
        EXPECT_FALSE(entries(dir).join(' ').contains(".part")) << entries(dir).join(' ').toStdString();
    }
}

} // namespace
