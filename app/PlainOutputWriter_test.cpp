/*
 * Exercises PlainOutputWriter::write in a scratch folder. It checks which way, move or write, each
 * kind of OutputFile reaches its final name. It also checks that an existing final file is never
 * replaced and that an unwritable final name fails.
 */
#include "app/PlainOutputWriter.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An absent or unreadable file reads as an empty array, which then fails any comparison with
    // non-empty expected data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(PlainOutputWriter, UnchangedFilesMoveAndEverythingElseIsWritten)
{
    testing_support::TempDir dir;
    const QString temporary = QString::fromStdString(dir.file("temp.hevc"));
    const QString final = QString::fromStdString(dir.file("out.JPG"));
    const struct {
        const char* name;
        bool unchanged;
        bool temporaryExists;
        bool temporaryKept;
    } cases[] = {
        {"moved", true, true, false},
        {"re-encoded data are written", false, true, true},
        {"a vanished temporary file falls back to writing", true, false, false},
    };
    // Each case starts with neither the final nor the temporary file present. The temporary file
    // survives only for re-encoded data: a move consumes it, and in the third case it never
    // existed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(final);
        QFile::remove(temporary);
        if (c.temporaryExists)
            writeFile(temporary, "engine bytes");
        OutputFile file{temporary, final, "JPG", c.unchanged ? QByteArray("engine bytes") : QByteArray("encoded"),
                        c.unchanged};
        ASSERT_TRUE(PlainOutputWriter().write(file));
        EXPECT_EQ(readFile(final), file.data);
        EXPECT_EQ(QFile::exists(temporary), c.temporaryKept);
    }
    // A file already at the final name is never replaced, whichever way the output would get there.
    for (const bool unchanged : {true, false}) {
        SCOPED_TRACE(unchanged);
        writeFile(final, "an earlier output");
        writeFile(temporary, "engine bytes");
        OutputFile file{temporary, final, "JPG", "engine bytes", unchanged};
        EXPECT_FALSE(PlainOutputWriter().write(file));
        EXPECT_EQ(readFile(final), "an earlier output");
    }
    // A final name that cannot be written fails.
    OutputFile blocked{temporary, QString::fromStdString(dir.file("out.JPG/inside")), "PNG", "x", false};
    EXPECT_FALSE(PlainOutputWriter().write(blocked));
}

} // namespace
