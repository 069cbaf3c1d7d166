#include "user/DesktopOpener.h"

#include "platform/Alert.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

struct AlertRecorder : Alert::Presenter {
    QStringList informative;
    int runModal(const Alert& alert, QWidget*) override
    {
        informative << alert.informativeText();
        return Alert::FirstButtonReturn;
    }
};

QString testText(const QString& key)
{
    return key;
}

// The desktop's opener can start and still find nothing to open the address
// with (a machine without a browser or file manager): it ends with a status
// that is not 0, and the user is told then. One that succeeds, or is still
// busy with a slow browser, is not answered with an alert.
TEST(DesktopOpener, AnOpenerThatFindsNothingIsToldToTheUser)
{
    testing_support::TempDir bin;
    const std::string log = bin.file("opened.txt");
    const std::string script = bin.file("xdg-open");
    const testing_support::ScopedEnvironmentVariable path(
        "PATH", bin.path().string() + ":" + qEnvironmentVariable("PATH").toStdString());
    auto alerts = std::make_shared<AlertRecorder>();
    Alert::setPresenter(alerts);
    struct Case {
        const char* name;
        int status;
        bool told;
    } cases[] = {{"no application for it", 3, true}, {"opened", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(script);
            out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\nexit " << c.status << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::remove(log);
        alerts->informative.clear();
        EXPECT_TRUE(DesktopOpener::open(QUrl(QStringLiteral("https://www.example.test/a b")), nullptr, &testText));
        // The opener's end reaches the GUI thread a moment after it wrote.
        (void)QTest::qWaitFor([&] { return !alerts->informative.isEmpty(); }, c.told ? 5000 : 500);
        std::ifstream in(log);
        std::string opened;
        std::getline(in, opened);
        EXPECT_EQ(opened, "https://www.example.test/a%20b");
        if (c.told) {
            ASSERT_EQ(alerts->informative.size(), 1);
            EXPECT_EQ(alerts->informative[0], QStringLiteral("OpenFailure\nhttps://www.example.test/a b"));
        } else {
            EXPECT_TRUE(alerts->informative.isEmpty());
        }
    }
    // A folder goes to the opener as its path.
    std::filesystem::remove(log);
    EXPECT_TRUE(DesktopOpener::open(QUrl::fromLocalFile(QString::fromStdString(bin.path().string())), nullptr, &testText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(log); }, 5000));
    std::ifstream in(log);
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, bin.path().string());
    Alert::setPresenter(nullptr);
}

// Without a replaced opener the desktop's own is used: on Linux that is
// xdg-open, which a fresh machine lacks unless the install script adds it.
TEST(DesktopOpener, TheDesktopsOpenerIsInstalled)
{
    EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty());
}

} // namespace
