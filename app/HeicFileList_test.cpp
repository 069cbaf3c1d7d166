/*
 * Tests HeicFileList against files in a temporary folder. They cover which paths AddHeicPath
 * accepts, refuses as duplicates, and the row fields it fills. They also check that a duplicate is
 * logged on one line, that a named pipe never blocks an add, even when swapped in mid-add, and
 * that a folder scan skips sub-folders. The last test covers selection, removal and the worker's
 * snapshot; each row is read back through at().
 */
#include "app/HeicFileList.h"
#include "app/NSDazeDiData.h"

#include "testing/BlockingPipe.h"
#include "testing/FifoSwapper.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>

#include <sys/stat.h>

namespace {

// Creates or truncates the file with `size` bytes of 'x'; an ASSERT inside this void helper ends
// only the helper, not the calling test.
void writeFile(const std::string& path, qsizetype size)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

TEST(HeicFileList, AddHeicPathRules)
{
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    writeFile(dir.file("a.b.HEIC"), 1001);
    writeFile(dir.file("plain.heic"), 1000);

    // Each case gives the expected FileName (the text before the first dot, so "a.b.HEIC" gives
    // "a"), the folder with its trailing slash, and the size text: 1000 bytes still read "1000.00
    // byte" while 1001 read "1.00 KB", and a path with no file behind it is still added with "0.00
    // byte".
    const struct {
        QString path;
        bool added;
        const char* fileName;
        QString original;
        const char* size;
    } cases[] = {
        {folder + "/a.b.HEIC", true, "a", folder + "/", "1.00 KB"},
        {folder + "/plain.heic", true, "plain", folder + "/", "1000.00 byte"},
        {folder + "/plain.heic", false, "", "", ""},              // duplicate
        {folder + "/Mixed.HeIc", true, "Mixed", folder + "/", "0.00 byte"}, // unreadable: empty data
        {folder + "/picture.jpg", false, "", "", ""},
        {folder + "/heic", false, "", "", ""},                    // no extension at all
        {folder + "/archive.heic.zip", false, "", "", ""},
        {"/root.heic", true, "root", "/", "0.00 byte"},           // a file at the root keeps "/"
        {"/x/a.b.HEIC", true, "a", "/x/", "0.00 byte"},
    };
    HeicFileList list;
    // Counts only the cases that add a row, so a refused path must leave the size unchanged.
    int expectedSize = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(list.AddHeicPath(c.path), c.added);
        if (!c.added) {
            EXPECT_EQ(list.size(), expectedSize);
            continue;
        }
        ASSERT_EQ(list.size(), ++expectedSize);
        const auto row = list.at(list.size() - 1);
        EXPECT_EQ(row->HeicPath(), c.path);
        EXPECT_EQ(row->FileName().toStdString(), c.fileName);
        EXPECT_EQ(row->OriginalFilePath(), c.original);
        EXPECT_EQ(row->HeicFileSize().toStdString(), c.size);
        // A new row starts ticked.
        EXPECT_TRUE(row->isSelect());
    }
}

// Global because a lambda that captures cannot convert to the plain function pointer
// QtMessageHandler, so the handler reaches the list through this pointer.
QStringList* capturedLines = nullptr;

// A duplicate is logged on one line whatever its name holds.
TEST(HeicFileList, ADuplicateIsLoggedOnOneLineEvenWithALineBreakInItsName)
{
    testing_support::TempDir dir;
    // The file name holds a real line break.
    const std::string path = dir.file("two\nlines.heic");
    writeFile(path, 10);
    HeicFileList list;
    ASSERT_TRUE(list.AddHeicPath(QString::fromStdString(path)));
    QStringList lines;
    capturedLines = &lines;
    // The handler is installed only around the second add, so only the duplicate's log line is
    // captured.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capturedLines->append(text); });
    EXPECT_FALSE(list.AddHeicPath(QString::fromStdString(path)));
    // The previous handler is restored before any assertion can end the test.
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains(QLatin1Char('\n')));
    // The break shows escaped as a backslash and "n", and the path ends the line.
    EXPECT_TRUE(lines[0].endsWith(QString::fromStdString(dir.file("two\\nlines.heic")))) << lines[0].toStdString();
}

TEST(HeicFileList, APipeNamedLikeAPhotoIsListedWithoutBlocking)
{
    testing_support::TempDir dir;
    // A pipe with no writer; the add runs on another thread so a blocked open cannot hang the
    // test, and the test fails if endsWithoutBlockingOnPipe returns false within five seconds.
    ASSERT_EQ(mkfifo(dir.file("pipe.heic").c_str(), 0600), 0);
    HeicFileList list;
    auto added = std::async(std::launch::async, [&] { return list.AddHeicPath(QString::fromStdString(dir.file("pipe.heic"))); });
    ASSERT_TRUE(testing_support::endsWithoutBlockingOnPipe(added, dir.file("pipe.heic"), std::chrono::seconds(5)))
        << "adding a pipe blocked";
    ASSERT_TRUE(added.get());
    // The pipe is listed with the zero size text.
    EXPECT_EQ(list.at(0)->HeicFileSize(), "0.00 byte");
}

// The size comes from the file that was opened: a pipe put at the name
// after a look at it is never opened.
TEST(HeicFileList, APhotoSwappedForAPipeWhileItIsAddedNeverBlocks)
{
    testing_support::TempDir dir;
    const std::string path = dir.file("photo.heic");
    writeFile(path, 1000);
    const testing_support::FifoSwapper swapper(path);
    // Repeats the add 3000 times while the swapper lives, collecting every size text seen.
    auto sizes = std::async(std::launch::async, [&] {
        std::set<QString> seen;
        for (int i = 0; i < 3000; ++i) {
            HeicFileList list;
            list.AddHeicPath(QString::fromStdString(path));
            seen.insert(list.at(0)->HeicFileSize());
        }
        return seen;
    });
    ASSERT_TRUE(testing_support::endsWithoutBlockingOnPipe(sizes, swapper.spare(), std::chrono::seconds(30)))
        << "adding the photo blocked on the pipe";
    for (const QString& size : sizes.get())
        EXPECT_TRUE(size == "1000.00 byte" || size == "0.00 byte") << size.toStdString();
}

TEST(HeicFileList, FolderAddsOnlyItsDirectHeicFiles)
{
    testing_support::TempDir dir;
    writeFile(dir.file("one.heic"), 10);
    writeFile(dir.file("two.HEIC"), 10);
    writeFile(dir.file("note.txt"), 10);
    std::filesystem::create_directories(dir.file("inner"));
    writeFile(dir.file("inner/deep.heic"), 10);
    HeicFileList list;
    list.addFolderEntries(QString::fromStdString(dir.path().string()));
    // note.txt and inner/deep.heic are not listed; the name checks below rely on one.heic coming
    // before two.HEIC.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0)->FileName(), "one");
    EXPECT_EQ(list.at(1)->FileName(), "two");
    // Scanning the same folder again adds nothing.
    list.addFolderEntries(QString::fromStdString(dir.path().string()));
    EXPECT_EQ(list.size(), 2); // duplicates refused
}

TEST(HeicFileList, SelectionRemovalAndSnapshot)
{
    HeicFileList list;
    EXPECT_TRUE(list.isAllSelected()); // an empty list counts as all selected
    for (const char* path : {"/p/a.heic", "/p/b.heic", "/p/c.heic"})
        ASSERT_TRUE(list.AddHeicPath(path));
    EXPECT_TRUE(list.isAllSelected());
    list.at(1)->setSelect(false);
    EXPECT_FALSE(list.isAllSelected());
    // Gives row 0 an error so the preparation below can be seen to clear it.
    list.at(0)->showError("old failure");

    // Rows 0 and 2 are ticked, hence 2.
    EXPECT_EQ(list.prepareSelectedForRun(), 2);
    EXPECT_TRUE(list.at(0)->ToErrInfo().isEmpty());
    // The snapshot holds unticked rows too, so three jobs.
    const std::vector<ConversionJob> jobs = list.snapshot();
    ASSERT_EQ(jobs.size(), 3u);
    // isSelect is the tick at snapshot time, while selected() follows later changes of the row's
    // tick, as the lines below show.
    EXPECT_FALSE(jobs[1].isSelect);
    // The tick itself is read again when the worker reaches the row.
    EXPECT_FALSE(jobs[1].selected());
    list.at(1)->setSelect(true);
    list.at(2)->setSelect(false);
    EXPECT_TRUE(jobs[1].selected());
    EXPECT_FALSE(jobs[2].selected());
    // Restores the ticks to rows 0 and 2 before removing them.
    list.at(1)->setSelect(false);
    list.at(2)->setSelect(true);
    EXPECT_EQ(jobs[2].HeicPath, "/p/c.heic");
    EXPECT_EQ(jobs[2].OriginalFilePath, "/p/");
    EXPECT_EQ(jobs[2].FileName, "c");

    list.removeSelected();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)->FileName(), "b");
    list.setAllSelected(true);
    EXPECT_TRUE(list.at(0)->isSelect());
    list.remove(list.at(0));
    EXPECT_TRUE(list.isEmpty());
    // An index past the end gives nullptr.
    EXPECT_EQ(list.at(0), nullptr);
}

} // namespace
