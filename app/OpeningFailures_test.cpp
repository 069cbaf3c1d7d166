/*
 * Presses each of three controls that open something with the desktop: the main window's
 * open-folder button, the About window's site link, and the update window's download button. The
 * opener is stubbed to report success and then failure. Alerts are recorded rather than shown.
 * Each press must open exactly one thing. A failure must raise exactly one alert, whose
 * informative text is the window's failure text, a newline, then the folder or address.
 */
#include "app/ConverterSettings.h"
#include "app/Localized.h"
#include "app/NSMianWindow.h"
#include "app/NSWindowControllerCheckUpdateApp.h"
#include "app/NSWindowsAbout.h"
#include "app/ServerBase.h"
#include "app/ViewController.h"
#include "platform/Alert.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "testing/FakeUpdateServer.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "testing/TempDir.h"
#include "ui/LLButton.h"
#include "ui/NSButtonBackgroundColor.h"

#include <gtest/gtest.h>


#include <QLineEdit>
#include <QTest>

namespace {

// Collects each alert's informative text and answers with the first button without showing
// anything.
struct AlertRecorder : Alert::Presenter {
    QStringList informative;
    int runModal(const Alert& alert, QWidget*) override
    {
        informative << alert.informativeText();
        return Alert::FirstButtonReturn;
    }
};

// Every other key comes back unchanged, so the About window's failure text is the key
// "OpenFailure" itself.
QString testText(const QString& key)
{
    return key == QStringLiteral("WebsiteURL") ? QStringLiteral("https://www.example.test") : key;
}

// Every place that opens a folder or an address with the desktop: when the
// desktop takes it nothing is said; when nothing opens it, the user is told
// which folder or address it was.
TEST(OpeningFailures, EveryOpeningThatFailsIsToldToTheUser)
{
    // Clears both variables for this test's scope, so the addresses come from the lookups given
    // below.
    const testing_support::ScopedEnvironmentVariable noOverride(NSWindowControllerCheckUpdateApp::kUrlOverrideVariable,
                                                                std::nullopt);
    const testing_support::ScopedEnvironmentVariable noBase(ServerBase::kVariable, std::nullopt);
    auto alerts = std::make_shared<AlertRecorder>();
    Alert::setPresenter(alerts);

    testing_support::TempDir dir;
    Defaults defaults(QString::fromStdString(dir.file("defaults.ini")));
    NSMianWindow window;
    ViewController controller(window, ConverterSettings(defaults));
    controller.viewDidLoad();
    controller.SaveCustomPathBTEvent();
    // The temporary folder shown here is the target the folder case expects in its alert.
    window.ShowPath->setText(QString::fromStdString(dir.path().string()));

    // The About window gets testText for its texts and an empty info lookup.
    NSWindowsAbout about({&testText, {}});
    about.Show();

    testing_support::FakeUpdateServer server;
    // The server offers version 9.0 while the window's info lookup reports 1.0, so a download
    // address is expected.
    server.setDocument("9.0", std::string("New"), std::string("https://www.example.test/download"));
    NSWindowControllerCheckUpdateApp update({[&](const QString& key) {
                                                 return key == QStringLiteral("UpdateCheckAppUrl")
                                                     ? QString::fromStdString(server.url())
                                                     : key;
                                             },
                                             [](const QString&) { return QStringLiteral("1.0"); }});
    update.Show();
    // The download button has nothing to open until the check has stored an address, so the test
    // waits up to 10 seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !update.strUrlDownload().isEmpty(); }, 10000));

    // The folder case's failure text comes from Localized. The other two windows' lookups return
    // keys, so their failure text is the key itself.
    struct Case {
        const char* name;
        std::function<void()> press;
        QString failure; // the failure text in this window's texts
        QString target;
    } cases[] = {
        {"open folder", [&] { controller.OpenPathBtEvent(); }, Localized::string(QStringLiteral("OpenFailure")),
         QString::fromStdString(dir.path().string())},
        {"website link", [&] { about.Website()->click(); }, QStringLiteral("OpenFailure"),
         QStringLiteral("https://www.example.test")},
        {"update download", [&] { update.UpdateAppButton()->click(); }, QStringLiteral("OpenFailure"),
         QStringLiteral("https://www.example.test/download")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty failure text would let a bare target pass the check.
        ASSERT_FALSE(c.failure.isEmpty());
        // The same press runs once with the opener reporting success and once with it reporting
        // failure.
        for (const bool taken : {true, false}) {
            QList<QUrl> opened;
            Workspace::setOpener([&](const QUrl& url) {
                opened.append(url);
                return taken;
            });
            alerts->informative.clear();
            c.press();
            // Exactly one open is attempted whether or not it succeeds.
            EXPECT_EQ(opened.size(), 1);
            if (taken) {
                EXPECT_TRUE(alerts->informative.isEmpty());
            } else {
                ASSERT_EQ(alerts->informative.size(), 1);
                EXPECT_EQ(alerts->informative[0], c.failure + QStringLiteral("\n") + c.target);
            }
        }
    }
    // Restores the real opener and alert presenter for later tests.
    Workspace::setOpener({});
    Alert::setPresenter(nullptr);
}

} // namespace
