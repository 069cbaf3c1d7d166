#include "platform/StandardStreams.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Redirects in a child process, writes to both output streams and checks
// that standard input reads the same file, then exits with 0 only when every
// step worked.
void redirectAndWrite(const QString& path)
{
    if (!StandardStreams::redirectTo(path))
        std::_Exit(2);
    struct stat input {};
    struct stat file {};
    if (::fstat(STDIN_FILENO, &input) != 0 || ::stat(QFile::encodeName(path).constData(), &file) != 0 ||
        input.st_dev != file.st_dev || input.st_ino != file.st_ino)
        std::_Exit(3);
    std::printf("to standard output\n");
    std::fflush(stdout);
    std::fprintf(stderr, "to standard error\n");
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST(StandardStreamsTest, RedirectsOutputAndErrorIntoFileWithNonAsciiPathAppendingToIt)
{
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string()) + QStringLiteral("/Фото ü 照片");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Photov.log");
    {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept\n");
    }

    EXPECT_EXIT(redirectAndWrite(path), testing::ExitedWithCode(0), "");

    EXPECT_EQ(readAll(path), QByteArray("kept\nto standard output\nto standard error\n"));
}

// Started with a standard descriptor closed, the file itself may get that
// descriptor number; it must stay open as that stream afterwards, inherited
// like the others by programs the application starts.
void redirectWithClosedStream(const QString& path, int closed)
{
    ::close(closed);
    if (!StandardStreams::redirectTo(path))
        std::_Exit(2);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags == -1 || (flags & FD_CLOEXEC))  // closed, or lost to started programs
            std::_Exit(3);
    }
    std::printf("out %d\n", closed);
    std::fflush(stdout);
    std::fprintf(stderr, "err %d\n", closed);
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST(StandardStreamsTest, RedirectsWhenAStandardDescriptorWasClosedAtStart)
{
    testing_support::TempDir dir;
    for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(closed);
        const QString path = QString::fromStdString(dir.file("Photov-" + std::to_string(closed) + ".log"));

        EXPECT_EXIT(redirectWithClosedStream(path, closed), testing::ExitedWithCode(0), "");

        EXPECT_EQ(readAll(path).toStdString(), "out " + std::to_string(closed) + "\nerr " + std::to_string(closed) + "\n");
    }
}

TEST(StandardStreamsTest, UnopenablePathLeavesEveryStreamOpen)
{
    testing_support::TempDir dir;
    const QString missingFolder = QString::fromStdString(dir.file("missing/Photov.log"));

    EXPECT_FALSE(StandardStreams::redirectTo(missingFolder));
    EXPECT_FALSE(StandardStreams::redirectTo(QString()));

    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(fd);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    }
    EXPECT_GE(std::fprintf(stderr, "%s", ""), 0);
    EXPECT_EQ(std::ferror(stdout), 0);
}

} // namespace
