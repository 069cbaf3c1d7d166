// Starts the real photoveer executable, offscreen, in a home folder of its
// own, against the fake analytics server.
#include "app/QuitAfterShown.h"
#include "app/ServerBase.h"
#include "testing/FakeAnalyticsServer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>

#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using testing_support::AnalyticsReply;
using testing_support::FakeAnalyticsServer;

// An empty array when the file cannot be opened, so a missing log reads as empty instead of
// failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own temporary home and fake analytics server; PHOTOVEER_EXECUTABLE is a path
// defined at build time.
class LaunchEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without the executable.
        if (!QFile::exists(QStringLiteral(PHOTOVEER_EXECUTABLE)))
            GTEST_FAIL() << "photoveer is not built: " << PHOTOVEER_EXECUTABLE;
    }

    // The data folder has non-ASCII characters, so the log path must travel
    // in the file-system encoding.
    QString home() const { return QString::fromStdString(dir.path().string()) + QStringLiteral("/家 ü"); }
    QString dataFolder() const { return home() + QStringLiteral("/.local/share"); }
    QString logPath() const { return dataFolder() + QStringLiteral("/Photov/Photov.log"); }
    QString defaultsPath() const { return home() + QStringLiteral("/.config/Photoveer/Photoveer.ini"); }

    // Builds the child's environment from the tester's own.
    QProcessEnvironment launchEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Drops variables that could send analytics, update checks or traffic through a proxy
        // elsewhere than the fake server.
        for (const char* name : {"PHOTOVEER_ANALYTICS_HOST", "PHOTOVEER_UPDATE_URL", "http_proxy", "HTTP_PROXY",
                                 "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(name));
        // Points home and every XDG folder into the temporary home, so the launch neither reads
        // nor writes the tester's settings, data or log.
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home());
        // The offscreen platform shows windows without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Sends the analytics reports to the fake server.
        environment.insert(QString::fromLatin1(ServerBase::kVariable),
                           QStringLiteral("http://") + QString::fromStdString(server.host()));
        return environment;
    }

    // Runs one launch: the window is shown, then closed, and the application
    // must quit by itself after its last window; the exit status.
    int launch()
    {
        QProcessEnvironment environment = launchEnvironment();
        // Set only here, not for the first instance of the last test, which must keep running.
        environment.insert(QString::fromLatin1(QuitAfterShown::kVariable), QStringLiteral("1"));

        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PHOTOVEER_EXECUTABLE), {});
        // Generous: a launch on a saturated machine can take many seconds.
        if (!process.waitForFinished(120000)) {
            // Killed and reaped so no process outlives the test.
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "photoveer did not quit after its only window was shown and closed";
            return -1;
        }
        terminalOutput = process.readAll();
        // A crash counts as -1, like a timeout.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Every report must be for page action.ashx and carry parseable JSON; a report without JSON
    // reads as the empty string and fails the parse check.
    std::vector<Json::Value> reports() const
    {
        std::vector<Json::Value> result;
        for (const testing_support::AnalyticsReport& report : server.reports()) {
            EXPECT_EQ(report.page, "action.ashx");
            Json::Value root;
            std::istringstream text(report.json.value_or(std::string()));
            EXPECT_TRUE(text >> root) << report.body;
            result.push_back(root);
        }
        return result;
    }

    QString defaultsValue(const QString& key) const
    {
        // Reads the ini file afresh on each call; the empty text for a missing key.
        return QSettings(defaultsPath(), QSettings::IniFormat).value(key).toString();
    }

    testing_support::TempDir dir;
    FakeAnalyticsServer server;
    QByteArray terminalOutput;
};

TEST_F(LaunchEndToEndTest, FirstLaunchLogsReportsAndShowsTheWindowThenLaterLaunchesSendNothing)
{
    // A stale line put in the log beforehand shows that a launch starts the log afresh.
    ASSERT_TRUE(QDir().mkpath(dataFolder() + QStringLiteral("/Photov")));
    {
        QFile stale(logPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("a line of the last launch\n");
    }

    ASSERT_EQ(launch(), 0);

    const QByteArray log = readAll(logPath());
    EXPECT_FALSE(log.contains("a line of the last launch")) << log.toStdString();
    EXPECT_TRUE(log.contains("【日志】[语言]en_GB\n")) << log.toStdString();
    // Log lines go to the log file only, not to standard output.
    EXPECT_FALSE(terminalOutput.contains("【日志】")) << "the log line went to the terminal";

    const std::vector<Json::Value> sent = reports();
    // The first launch sends exactly two reports, TypeId 1 then TypeId 3.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["TypeId"].asInt(), 1);
    EXPECT_EQ(sent[1]["TypeId"].asInt(), 3);
    for (const Json::Value& report : sent) {
        EXPECT_EQ(report["AppId"].asInt(), 16);
        EXPECT_EQ(report["ChannelCode"].asString(), "0");
        EXPECT_EQ(report["Version"].asString(), "1.0.0");
        EXPECT_EQ(report["MachineCode"].asString().size(), 16u);
        // rfind at position 0 checks that Os starts with "Linux".
        EXPECT_EQ(report["Os"].asString().rfind("Linux", 0), 0u) << report["Os"].asString();
    }
    // Accepted reports leave the installation key at "1" and the active key at today's date as
    // yyyy/MM/dd.
    EXPECT_EQ(defaultsValue(QStringLiteral("UploadInstallation_Key")), QStringLiteral("1"));
    EXPECT_EQ(defaultsValue(QStringLiteral("UploadActive_Key")),
              QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));

    // A second launch the same day sends nothing, and its fresh log holds the language line once.
    server.clear();
    ASSERT_EQ(launch(), 0);
    EXPECT_TRUE(server.reports().empty());
    EXPECT_EQ(readAll(logPath()).count("【日志】[语言]en_GB\n"), 1);
}

TEST_F(LaunchEndToEndTest, RefusedReportsAreLoggedAndSentAgainNextLaunch)
{
    // With refused reports each of the two is logged as an error and the installation key stays
    // empty, so the next launch, now accepted, sends both again.
    server.setReply(AnalyticsReply::Refuse);
    ASSERT_EQ(launch(), 0);
    EXPECT_EQ(reports().size(), 2u);
    const QByteArray log = readAll(logPath());
    EXPECT_EQ(log.count("【日志】[ProductAction]ProductAction - Error:0\n"), 2) << log.toStdString();
    EXPECT_TRUE(defaultsValue(QStringLiteral("UploadInstallation_Key")).isEmpty());

    server.clear();
    server.setReply(AnalyticsReply::Accept);
    ASSERT_EQ(launch(), 0);
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(defaultsValue(QStringLiteral("UploadInstallation_Key")), QStringLiteral("1"));
}

// Polls up to 1200 times at 50 ms, up to a minute, for the text in the log.
bool waitForLog(const QString& path, const QByteArray& text)
{
    for (int i = 0; i < 1200; ++i) {
        if (readAll(path).contains(text))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A running instance's log, readable by its user only, keeps its lines when
// a second instance is launched meanwhile.
TEST_F(LaunchEndToEndTest, ASecondInstanceKeepsTheRunningInstancesLog)
{
    // Without the quit variable this instance keeps running until terminated.
    QProcess first;
    first.setProcessEnvironment(launchEnvironment());
    first.start(QStringLiteral(PHOTOVEER_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted());
    // The second instance starts only once the first has its log: started
    // earlier, it would itself start the log afresh.
    const bool logged = waitForLog(logPath(), "【日志】[语言]en_GB\n");
    const QByteArray firstLines = readAll(logPath());
    ASSERT_TRUE(logged) << firstLines.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
    // Only the owner may read and write the log.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(launch(), 0);
    // The second launch must quit normally while the first still runs.
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance ended early: " << first.readAll().toStdString();
    first.terminate();
    first.waitForFinished(10000);

    const QByteArray log = readAll(logPath());
    // The first instance's lines are kept at the start, and the language line appears twice, once
    // per instance.
    EXPECT_TRUE(log.startsWith(firstLines)) << log.toStdString();
    EXPECT_EQ(log.count("【日志】[语言]en_GB\n"), 2) << log.toStdString();
}

} // namespace
