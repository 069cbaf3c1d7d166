/*
 * Checks the static OutputPaths helpers. Name building and the temporary path are compared with
 * fixed strings. The timestamp is checked against clock reads taken on either side of the call.
 * Directory creation runs inside a scratch folder.
 */
#include "app/OutputPaths.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

TEST(OutputPaths, NamesWithAndWithoutIndex)
{
    // Each case gives a folder, an index and a count, with the expected name. A count of 1 drops
    // the index, so index 0 appears only when the count is above 1. A folder's trailing slash must
    // not double.
    const struct {
        const char* folder;
        int index, count;
        const char* name;
    } cases[] = {
        {"/out", 0, 1, "/out/photo_1700000000000.JPG"},
        {"/src/", 0, 1, "/src/photo_1700000000000.JPG"}, // a source folder's trailing slash
        {"/", 0, 1, "/photo_1700000000000.JPG"},
        {"/out", 0, 3, "/out/photo0_1700000000000.JPG"},
        {"/out", 2, 3, "/out/photo2_1700000000000.JPG"},
        {"/out", 1, 2, "/out/photo1_1700000000000.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputPaths::outputName(c.folder, "photo", c.index, c.count, "1700000000000", "JPG").toStdString(),
                  c.name);
    }
    EXPECT_EQ(OutputPaths::temporaryPath("/cache/.Photov"), "/cache/.Photov/temp.hevc");
}

TEST(OutputPaths, TimestampIsWholeSecondsInMilliseconds)
{
    // Both clock reads are in whole seconds, so the bounds hold even if a second boundary passes
    // during the call. The stamp must then lie between before*1000 and after*1000.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString stamp = OutputPaths::getNowTimeTimestamp();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(stamp.endsWith("000"));
    bool number = false;
    const qint64 value = stamp.toLongLong(&number);
    ASSERT_TRUE(number);
    EXPECT_GE(value, before * 1000);
    EXPECT_LE(value, after * 1000);
}

TEST(OutputPaths, CreateDirectory)
{
    testing_support::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    { QFile file(root + "/file"); ASSERT_TRUE(file.open(QIODevice::WriteOnly)); }
    EXPECT_EQ(OutputPaths::createDirectory(root + "/a/b/c"), root + "/a/b/c");
    EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
    EXPECT_EQ(OutputPaths::createDirectory(root + "/file"), root + "/file"); // something exists there
    EXPECT_EQ(OutputPaths::createDirectory(root + "/file/sub"), std::nullopt);
    EXPECT_EQ(OutputPaths::createDirectory(""), std::nullopt);
}

} // namespace
