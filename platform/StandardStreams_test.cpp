#include "platform/StandardStreams.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A running instance: a child process that takes the log, writes one line
// to standard output without flushing and waits until the test lets it end.
// It ends with _exit, which drops whatever stdio still buffers.
class RunningInstance {
public:
    RunningInstance(const QString& path, const char* line)
    {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(release_[1]);
            if (!StandardStreams::redirectToLog(path))
                ::_exit(2);
            std::printf("%s\n", line);
            char byte = 'r';
            (void)!::write(ready_[1], &byte, 1);
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready_[1]);
        ::close(release_[0]);
    }
    ~RunningInstance() { end(); }

    // True once the child wrote its line.
    bool started()
    {
        char byte = 0;
        return pid_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }
    int end()
    {
        if (pid_ <= 0)
            return -1;
        ::close(release_[1]);
        ::close(ready_[0]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

TEST(StandardStreamsLogTest, LinesArriveAsWrittenAndASecondInstanceNeverEmptiesTheFirstOnesLog)
{
    testing_support::TempDir dir;
    const QString path = QString::fromStdString(dir.file("Photov.log"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last launch\n");
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    RunningInstance first(path, "first");
    ASSERT_TRUE(first.started());
    // Read while the writer still runs: the line is in the file, not in a buffer.
    EXPECT_EQ(readAll(path), QByteArray("first\n"));
    {
        RunningInstance second(path, "second");
        ASSERT_TRUE(second.started());
        EXPECT_EQ(readAll(path), QByteArray("first\nsecond\n"));
        EXPECT_EQ(second.end(), 0);
    }
    struct stat during {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &during), 0);
    EXPECT_EQ(during.st_ino, before.st_ino) << "the running instance's log was replaced";
    EXPECT_EQ(first.end(), 0);

    // With nobody writing it, the next launch starts afresh.
    RunningInstance later(path, "later");
    ASSERT_TRUE(later.started());
    EXPECT_EQ(readAll(path), QByteArray("later\n"));
}

// An instance that took the log alone to start it afresh and then stalled
// (a busy machine) before emptying it: what another instance writes meanwhile
// must come after the emptying, not be wiped by it.
TEST(StandardStreamsLogTest, AnInstanceStalledWhileStartingAfreshWipesNoLaterInstancesLines)
{
    testing_support::TempDir dir;
    const QString path = QString::fromStdString(dir.file("Photov.log"));
    int locked[2] = {-1, -1};
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t stalled = ::fork();
    if (stalled == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            ::_exit(2);
        (void)!::write(locked[1], "l", 1);
        ::usleep(1500 * 1000);
        (void)!::ftruncate(fd, 0);
        (void)!::flock(fd, LOCK_SH);
        (void)!::write(fd, "stalled\n", 8);
        ::_exit(0);
    }
    ::close(locked[1]);
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ::close(locked[0]);

    RunningInstance second(path, "second");
    ASSERT_TRUE(second.started());
    int status = 0;
    ::waitpid(stalled, &status, 0);
    EXPECT_EQ(second.end(), 0);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Both write once the file is emptied, in either order.
    const QByteArray log = readAll(path);
    EXPECT_TRUE(log == "stalled\nsecond\n" || log == "second\nstalled\n") << log.toStdString();
}

TEST(StandardStreamsLogTest, TheFileIsReadableByItsOwnerOnly)
{
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::optional<mode_t> existing;
    } cases[] = {{"new file", std::nullopt}, {"left readable by everyone", 0644}, {"group-writable", 0660}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(dir.file(std::string(c.name) + ".log"));
        if (c.existing) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, *c.existing);
            ASSERT_GE(fd, 0);
            ::fchmod(fd, *c.existing);
            ::close(fd);
        }
        RunningInstance instance(path, "line");
        ASSERT_TRUE(instance.started());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

} // namespace
