/*
 * Tests the application delegate against fakes. Each test gets a temporary defaults file and a
 * recording analytics client installed as the shared instance. The delegate's services record the
 * data folder, stream redirection, system version, window refreshes and log lines instead of
 * acting on them. startSession replaces the shared user with one whose day and hardware address
 * are fixed and builds a new delegate, so each case starts from scratch. LaunchReportsTest adds a
 * fake analytics server and aims the server base at it, so the reports, the saved flags and the
 * addressing are checked end to end. TearDown drops every replaced singleton.
 */
#include "app/AppDelegate.h"

#include "app/ConverterSettings.h"
#include "app/MainMenu.h"
#include "app/NSMianWindow.h"
#include "app/NSWindowControllerCheckUpdateApp.h"
#include "app/NSWindowsAbout.h"
#include "app/ServerBase.h"
#include "app/ViewController.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/InterfaceLanguage.h"
#include "testing/FakeAnalyticsServer.h"
#include "testing/FakeHttpServer.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "testing/TempDir.h"
#include "user/AccountWindows.h"
#include "user/AnalyticsHosts.h"
#include "user/EnLoginWindowController.h"
#include "user/HomeUserHeadView.h"
#include "user/HttpApi.h"
#include "user/NSUserInfo.h"
#include "user/UserActionAnalysis.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::AnalyticsReply;
using testing_support::FakeAnalyticsServer;

using ScopedVariable = testing_support::ScopedEnvironmentVariable;

// The day the session's clock returns; the activity flag stores a day text derived from it.
const QDate kToday(2026, 12, 12);

class AppDelegateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh defaults file per test means flags such as the installation and activity keys
        // start unset.
        Defaults::replaceStandard(std::make_unique<Defaults>(QString::fromStdString(dir.file("defaults.ini"))));
        HttpApi::replaceShareInstance(nullptr);
        // The client is a fixture member installed as the shared instance, so its configured
        // fields can be read back directly. TearDown uninstalls it before the member is destroyed.
        analytics.setLogSink([this](const QString& line) { analyticsLog << line; });
        UserActionAnalysis::replaceShareInstance(&analytics);
        window = std::make_unique<NSMianWindow>();
        menu = std::make_unique<MainMenu>(*window->menuBar());
    }

    void TearDown() override
    {
        // The delegate goes first because it holds pointers into the menu, and the menu goes
        // before the window whose menu bar it fills.
        delegate.reset();
        menu.reset();
        window.reset();
        UserActionAnalysis::replaceShareInstance(nullptr);
        NSUserInfo::replaceShareInstance(nullptr);
        HttpApi::replaceShareInstance(nullptr);
        NSWindowsAbout::resetShareInstance();
        NSWindowControllerCheckUpdateApp::resetShareInstance();
        Defaults::replaceStandard(nullptr);
        // setLanguage changes the toolkit locale for the whole process, so it is reset to the
        // default here.
        InterfaceLanguage::use(QString());
    }

    // A session in the given language, with a fixed day and hardware address.
    NSUserInfo& startSession(std::int64_t language)
    {
        NSUserInfo::Sources sources;
        sources.today = [this] { return today; };
        // A fixed hardware address makes the machine code predictable; the analytics test
        // recomputes it with machineCodeFor.
        sources.macAddress = [] { return MachineInfo::MacAddress{0x00, 0x1C, 0x42, 0xAB, 0xCD, 0xEF}; };
        NSUserInfo::replaceShareInstance(std::make_unique<NSUserInfo>(sources));
        // The language is set before the delegate is built, as if an earlier run had stored it.
        NSUserInfo::shareInstance().setLanguage(language);
        makeDelegate();
        return NSUserInfo::shareInstance();
    }

    void makeDelegate()
    {
        AppDelegate::Services services;
        services.applicationSupport = [this] { return applicationSupport; };
        services.redirectStreams = [this](const QString& path) {
            redirectedTo.push_back(path);
            // Returning true reports the redirection as made, without touching the process's real
            // streams.
            return true;
        };
        services.osVersion = [] { return QStringLiteral("12"); };
        services.refreshWindows = [this] { ++refreshes; };
        services.log = [this](const QString& line) { logLines << line; };
        delegate = std::make_unique<AppDelegate>(*menu, services);
    }

    QString defaultsValue(const char* key) const { return Defaults::standard().string(QString::fromLatin1(key)); }

    testing_support::TempDir dir;
    QDate today = kToday;
    QString applicationSupport = QString::fromStdString(dir.file("data"));
    std::vector<QString> redirectedTo;
    int refreshes = 0;
    QStringList logLines;
    QStringList analyticsLog;
    UserActionAnalysis analytics;
    std::unique_ptr<NSMianWindow> window;
    std::unique_ptr<MainMenu> menu;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LanguageSwitchLogsLocaleHidesMenuAndRefreshesOnlyOnRealChange)
{
    // current is the stored language before the call, and code is the one chosen.
    struct Case {
        std::int64_t current;
        std::int64_t code;
        const char* logLine;
        int refreshes;
        const char* table;  // the table of the titles afterwards
    };
    const Case cases[] = {
        {0, 0, "【日志】[语言]en_GB", 0, "GB"},
        {0, 1, "【日志】[语言]zh_CN", 1, "CN"},
        {1, 1, "【日志】[语言]zh_CN", 0, "CN"},
        {1, 0, "【日志】[语言]en_GB", 1, "GB"},
        {0, 11, "【日志】[语言]id_ID", 1, "GB"},
        {0, 7, "【日志】[语言]ar_EG", 1, "GB"},
        // Outside the table: no locale text, nothing read past its end.
        {0, 12, "【日志】[语言]", 1, "GB"},
        {1, -1, "【日志】[语言]", 1, "GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.code);
        NSUserInfo& user = startSession(c.current);
        refreshes = 0;
        logLines.clear();
        // The language menu is made visible and every item checked first, so that the call must
        // actively hide the menu and uncheck the items.
        delegate->LanguageMenu()->menuAction()->setVisible(true);
        for (int code = 0; code < MainMenu::kLanguageCount; ++code)
            menu->languageItem(code)->setChecked(true);

        delegate->setLanguage(c.code);

        EXPECT_EQ(logLines, QStringList{QString::fromUtf8(c.logLine)});
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(user.Language(), c.code);
        // The stored key changes only in the cases expecting a refresh, that is, on a real change.
        EXPECT_EQ(defaultsValue("Language_Key"), c.refreshes ? QString::number(c.code) : QString::number(c.current));
        EXPECT_FALSE(delegate->LanguageMenu()->menuAction()->isVisible());
        for (int code = 0; code < MainMenu::kLanguageCount; ++code)
            EXPECT_EQ(menu->languageItem(code)->isChecked(), code == 1) << "item " << code;

        const QString table = QString::fromLatin1(c.table);
        const std::pair<QString, QString> titles[] = {
            {delegate->LanguageMenu()->title(), QStringLiteral("Language")},
            {delegate->MenuAbout()->text(), QStringLiteral("About")},
            {delegate->MenuCheckUpdate()->text(), QStringLiteral("CheckUpdateApp")},
            {delegate->OutApp()->text(), QStringLiteral("OutApp")},
        };
        for (const auto& [shown, key] : titles) {
            EXPECT_FALSE(shown.isEmpty()) << key.toStdString();
            EXPECT_EQ(shown, Bundle::main().localizedString(key, table)) << key.toStdString();
        }
    }
}

TEST_F(AppDelegateTest, RealSwitchRelabelsConverterAndAboutWindowsSameLanguageLeavesThemAlone)
{
    startSession(0);
    // The delegate below sets only log, so it uses the real refresh, which the recording delegate
    // skips; that lets this test see the windows relabelled.
    ViewController controller(*window, ConverterSettings(Defaults::standard()));
    controller.viewDidLoad();
    NSWindowsAbout::shareInstance().Show();
    AppDelegate::Services services;
    services.log = [](const QString&) {};
    AppDelegate realDelegate(*menu, services);
    const QString fileName = QStringLiteral("FileName");
    const QString about = QStringLiteral("About");

    // Marker texts show whether a call with the same language touched the windows.
    window->FileNameTitle->setText(QStringLiteral("untouched"));
    NSWindowsAbout::shareInstance().window()->setWindowTitle(QStringLiteral("untouched"));
    realDelegate.setLanguage(0);
    EXPECT_EQ(window->FileNameTitle->text(), QStringLiteral("untouched"));
    EXPECT_EQ(NSWindowsAbout::shareInstance().window()->windowTitle(), QStringLiteral("untouched"));

    realDelegate.setLanguage(1);
    EXPECT_EQ(window->FileNameTitle->text(), Bundle::main().localizedString(fileName, QStringLiteral("CN")));
    EXPECT_EQ(NSWindowsAbout::shareInstance().window()->windowTitle(),
              Bundle::main().localizedString(about, QStringLiteral("CN")));

    realDelegate.setLanguage(0);
    EXPECT_EQ(window->FileNameTitle->text(), Bundle::main().localizedString(fileName, QStringLiteral("GB")));
    // This guards against a pass that proves nothing: the two tables must differ for this key.
    EXPECT_NE(Bundle::main().localizedString(fileName, QStringLiteral("GB")),
              Bundle::main().localizedString(fileName, QStringLiteral("CN")));

    // The account area and an open account window follow as well.
    ASSERT_NE(Bundle::main().localizedString(QStringLiteral("NoLogin"), QStringLiteral("CN")),
              Bundle::main().localizedString(QStringLiteral("NoLogin"), QStringLiteral("GB")));
    // An open log-in window must be relabelled along with the account area.
    EnLoginWindowController::shareInstance().ShowLogin();
    realDelegate.setLanguage(1);
    EXPECT_EQ(HomeUserHeadView::shareInstance().NoLoginBt->text(),
              Bundle::main().localizedString(QStringLiteral("NoLogin"), QStringLiteral("CN")));
    EXPECT_EQ(EnLoginWindowController::shareInstance().window()->windowTitle(),
              Bundle::main().localizedString(QStringLiteral("LoginTitle"), QStringLiteral("CN")));
    realDelegate.setLanguage(0);
    EXPECT_EQ(HomeUserHeadView::shareInstance().NoLoginBt->text(),
              Bundle::main().localizedString(QStringLiteral("NoLogin"), QStringLiteral("GB")));
    AccountWindows::resetAll();
}

// The toolkit's own texts (standard buttons, open panels) follow the
// interface: Chinese only for Simplified Chinese, from the launch on.
TEST_F(AppDelegateTest, ToolkitTextsFollowTheInterfaceLanguage)
{
    const struct Case {
        std::int64_t code;
        const char* cancel;
    } cases[] = {{1, "取消"}, {0, "Cancel"}, {1, "取消"}, {2, "Cancel"}, {11, "Cancel"}};
    startSession(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        delegate->setLanguage(c.code);
        // A standard button takes its text from the toolkit translation in force when it is built.
        const QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(c.cancel));
    }
}

TEST_F(AppDelegateTest, OnlyEnglishAndSimplifiedChineseItemsSwitchLanguage)
{
    startSession(0);
    EXPECT_EQ(menu->applicationMenu()->title(), Bundle::main().infoValue(QStringLiteral("CFBundleName")));
    // The four entries are About, check for updates, a separator and quit.
    EXPECT_EQ(menu->applicationMenu()->actions().size(), 4);  // About, check for updates, separator, quit
    ASSERT_EQ(menu->LanguageMenu()->actions().size(), MainMenu::kLanguageCount);
    EXPECT_EQ(delegate->MenuGB(), menu->languageItem(0));
    EXPECT_EQ(delegate->MenuCN(), menu->languageItem(1));

    delegate->MenuCN()->trigger();
    EXPECT_EQ(logLines, QStringList{QStringLiteral("【日志】[语言]zh_CN")});
    EXPECT_EQ(NSUserInfo::shareInstance().Language(), 1);

    delegate->MenuGB()->trigger();
    EXPECT_EQ(logLines.last(), QStringLiteral("【日志】[语言]en_GB"));
    EXPECT_EQ(NSUserInfo::shareInstance().Language(), 0);

    logLines.clear();
    // Disabled items ignore trigger, so neither the log nor the stored language may change.
    for (int code = 2; code < MainMenu::kLanguageCount; ++code) {
        SCOPED_TRACE(code);
        QAction* item = menu->languageItem(code);
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(MainMenu::languageName(code).isEmpty());
        item->trigger();
    }
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_EQ(NSUserInfo::shareInstance().Language(), 0);
}

TEST_F(AppDelegateTest, AnalyticsIdentityFollowsLanguageOneAlone)
{
    // With neither the server base nor the host override set, the hosts come from the built-in
    // table.
    const ScopedVariable noBase(ServerBase::kVariable, std::nullopt);
    const ScopedVariable noHost(AnalyticsHosts::kOverrideVariable, std::nullopt);
    const QString chineseHost = AnalyticsHosts::forLanguage(1);
    const QString otherHost = AnalyticsHosts::forLanguage(0);
    ASSERT_NE(chineseHost, otherHost);

    struct Case {
        std::int64_t language;
        std::int32_t appId;
        bool chineseHost;
    };
    // Every code but 1, including 25 and -1, gets app id 16 and the other host.
    const Case cases[] = {{0, 16, false}, {1, 25, true}, {2, 16, false}, {11, 16, false}, {25, 16, false}, {-1, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        startSession(c.language);
        delegate->configureAnalytics(QStringLiteral("7"), QStringLiteral("2.4.1"), c.language);
        EXPECT_EQ(analytics.appId(), c.appId);
        EXPECT_EQ(analytics.domainName(), c.chineseHost ? chineseHost : otherHost);
        EXPECT_EQ(analytics.os(), QStringLiteral("Linux-12"));
        EXPECT_EQ(analytics.version(), QStringLiteral("2.4.1"));
        EXPECT_EQ(analytics.channelCode(), QStringLiteral("7"));
        // The machine code must come from the session's fixed hardware address.
        EXPECT_EQ(analytics.machineCode(), NSUserInfo::machineCodeFor({0x00, 0x1C, 0x42, 0xAB, 0xCD, 0xEF}));
        EXPECT_EQ(analytics.osBit(), 0);
    }
}

TEST_F(AppDelegateTest, ServerBaseAimsBothLanguagesAtOneHostUnlessAnalyticsHostIsSet)
{
    // The base only supplies a host to derive; configureAnalytics sends nothing, so no server
    // listens on it.
    const ScopedVariable base(ServerBase::kVariable, "http://127.0.0.1:5");
    {
        const ScopedVariable noHost(AnalyticsHosts::kOverrideVariable, std::nullopt);
        for (const std::int64_t language : {0, 1}) {
            startSession(language);
            delegate->configureAnalytics(QString(), QString(), language);
            // With a base and no host override, both languages share the base's host and port.
            EXPECT_EQ(analytics.domainName(), QStringLiteral("127.0.0.1:5")) << language;
        }
    }
    // A host override takes precedence over the base for the analytics host.
    const ScopedVariable host(AnalyticsHosts::kOverrideVariable, "127.0.0.1:6");
    startSession(1);
    delegate->configureAnalytics(QString(), QString(), 1);
    EXPECT_EQ(analytics.domainName(), QStringLiteral("127.0.0.1:6"));
}

TEST_F(AppDelegateTest, SystemTextNamesLinuxAndItsVersion)
{
    startSession(0);
    EXPECT_EQ(delegate->GetSysVersion(), QStringLiteral("Linux-12"));
    AppDelegate::Services services;
    services.osVersion = [] { return QString(); };
    services.log = [](const QString&) {};
    // An empty version gives the bare system name, with no dash.
    EXPECT_EQ(AppDelegate(*menu, services).GetSysVersion(), QStringLiteral("Linux"));
}

// Whether the old lines go is the redirection's choice (another running
// instance may be writing the file), so the delegate never removes it.
TEST_F(AppDelegateTest, StreamsGoToPhotovLogWhichIsNotRemovedFirst)
{
    startSession(0);
    const QString folder = applicationSupport + QStringLiteral("/Photov");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // These earlier contents must still be there after the redirection.
        QFile old(folder + QStringLiteral("/Photov.log"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last launch\n");
    }

    delegate->redirectNSlogToDocumentFolder();

    ASSERT_EQ(redirectedTo.size(), 1u);
    EXPECT_EQ(redirectedTo[0], folder + QStringLiteral("/Photov.log"));
    QFile log(redirectedTo[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The redirection is faked, so unchanged contents show the delegate itself neither removed nor
    // emptied the file.
    EXPECT_EQ(log.readAll(), QByteArray("the last launch\n"));
}

TEST_F(AppDelegateTest, NoDataFolderOrUncreatableLogFolderLeavesStreamsAlone)
{
    startSession(0);
    const QString blocker = QString::fromStdString(dir.file("plain-file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        QString support;
        bool redirected;
    };
    // Each case gives the delegate a different data folder: none, a plain file, a folder whose
    // log-folder name is taken by a file, and a path whose folders do not exist yet.
    const Case cases[] = {
        {"no data folder", QString(), false},
        {"data folder is a file", blocker, false},
        {"Photov is a file", QString::fromStdString(dir.file("blocked")), false},
        {"nested folders made", QString::fromStdString(dir.file("a/b/c")), true},
    };
    // A plain file at the log folder's name makes mkpath fail for the third case.
    QDir().mkpath(QString::fromStdString(dir.file("blocked")));
    QFile(QString::fromStdString(dir.file("blocked/Photov"))).open(QIODevice::WriteOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        redirectedTo.clear();
        applicationSupport = c.support;
        delegate->redirectNSlogToDocumentFolder();
        EXPECT_EQ(redirectedTo.size(), c.redirected ? 1u : 0u);
    }
}

// The launch against the fake analytics server: which reports go out, which
// flags are saved, and that the launch ends with the language applied.
class LaunchReportsTest : public AppDelegateTest {
protected:
    // Decodes each report's JSON body and collects its TypeId, also checking that every report
    // went to action.ashx.
    std::vector<int> sentTypeIds() const
    {
        std::vector<int> types;
        for (const testing_support::AnalyticsReport& report : server.reports()) {
            EXPECT_EQ(report.page, "action.ashx");
            Json::Value root;
            std::istringstream text(report.json.value_or(std::string()));
            EXPECT_TRUE(text >> root) << report.body;
            types.push_back(root["TypeId"].asInt());
        }
        return types;
    }

    FakeAnalyticsServer server;
    // Aiming the server base at the fake server means every report lands there.
    ScopedVariable base{ServerBase::kVariable, "http://" + server.host()};
    ScopedVariable noHost{AnalyticsHosts::kOverrideVariable, std::nullopt};
    // The update override is cleared, so the update document address also follows the base.
    ScopedVariable noUpdate{NSWindowControllerCheckUpdateApp::kUrlOverrideVariable, std::nullopt};
};

TEST_F(LaunchReportsTest, ReportsSkippedWhenFlaggedAndFlagsSavedOnlyOnAcceptance)
{
    // The activity flag holds a day in yyyy/MM/dd form; today's day means the activity was already
    // reported.
    const QString todayText = kToday.toString(QStringLiteral("yyyy/MM/dd"));
    const QString yesterdayText = kToday.addDays(-1).toString(QStringLiteral("yyyy/MM/dd"));
    struct Case {
        const char* name;
        bool installed;
        QString activeDay;
        AnalyticsReply reply;
        std::vector<int> sent;
        QString installedAfter;
        QString activeAfter;
    };
    // Refused, non-numeric and empty replies all count as not accepted, so no flag is saved; an
    // installed flag stays, while the activity flag keeps its earlier day.
    const Case cases[] = {
        {"first launch accepted", false, QString(), AnalyticsReply::Accept, {1, 3}, "1", todayText},
        {"refused", false, QString(), AnalyticsReply::Refuse, {1, 3}, QString(), QString()},
        {"not a number", false, QString(), AnalyticsReply::NotANumber, {1, 3}, QString(), QString()},
        {"empty body", false, QString(), AnalyticsReply::EmptyBody, {1, 3}, QString(), QString()},
        {"installed, active yesterday", true, yesterdayText, AnalyticsReply::Accept, {3}, "1", todayText},
        {"installed, refused", true, yesterdayText, AnalyticsReply::Refuse, {3}, "1", yesterdayText},
        {"both done today", true, todayText, AnalyticsReply::Accept, {}, "1", todayText},
        {"active today, not installed", false, todayText, AnalyticsReply::Accept, {1}, "1", todayText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are cleared before each case, then set as the case requires.
        Defaults::standard().remove(QStringLiteral("UploadInstallation_Key"));
        Defaults::standard().remove(QStringLiteral("UploadActive_Key"));
        if (c.installed)
            Defaults::standard().setString(QStringLiteral("UploadInstallation_Key"), QStringLiteral("1"));
        if (!c.activeDay.isEmpty())
            Defaults::standard().setString(QStringLiteral("UploadActive_Key"), c.activeDay);
        server.clear();
        server.setReply(c.reply);
        startSession(0);
        logLines.clear();

        delegate->applicationDidFinishLaunching();

        EXPECT_EQ(sentTypeIds(), c.sent);
        EXPECT_EQ(defaultsValue("UploadInstallation_Key"), c.installedAfter);
        EXPECT_EQ(defaultsValue("UploadActive_Key"), c.activeAfter);
        // Every launch ends with exactly one language log line and the language menu hidden,
        // whatever the server replied.
        EXPECT_EQ(logLines, QStringList{QStringLiteral("【日志】[语言]en_GB")});
        EXPECT_FALSE(delegate->LanguageMenu()->menuAction()->isVisible());
        EXPECT_EQ(redirectedTo.size(), 1u);
        redirectedTo.clear();
    }
}

// Log file first, then the analytics set-up and the two reports, and the
// language last: each step records what the earlier ones had done by then.
TEST_F(LaunchReportsTest, LaunchStepsRunInOrder)
{
    startSession(0);
    QStringList steps;
    AppDelegate::Services services;
    services.applicationSupport = [this] { return applicationSupport; };
    services.redirectStreams = [&](const QString&) {
        // Each fake records what had happened when it ran: the analytics host and the number of
        // reports received.
        steps << QStringLiteral("log file, analytics host '%1', %2 reports")
                     .arg(analytics.domainName())
                     .arg(server.reports().size());
        return true;
    };
    services.osVersion = [&] {
        steps << QStringLiteral("system text, %1 reports").arg(server.reports().size());
        return QStringLiteral("12");
    };
    services.log = [&](const QString& line) {
        steps << QStringLiteral("%1, %2 reports").arg(line).arg(server.reports().size());
    };
    delegate.reset();
    delegate = std::make_unique<AppDelegate>(*menu, services);

    delegate->applicationDidFinishLaunching();

    // The empty host shows the log file came before the analytics set-up, and the log line after
    // two reports shows the language came last.
    EXPECT_EQ(steps.join(QLatin1Char('\n')).toStdString(),
              "log file, analytics host '', 0 reports\n"
              "system text, 0 reports\n"
              "【日志】[语言]en_GB, 2 reports");
}

TEST_F(LaunchReportsTest, ReportsCarryTheLaunchIdentity)
{
    startSession(1);
    delegate->applicationDidFinishLaunching();

    const std::vector<testing_support::AnalyticsReport> reports = server.reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const testing_support::AnalyticsReport& report : reports) {
        Json::Value root;
        std::istringstream text(report.json.value_or(std::string()));
        ASSERT_TRUE(text >> root);
        EXPECT_EQ(root["AppId"].asInt(), 25);
        EXPECT_EQ(root["Os"].asString(), "Linux-12");
        EXPECT_EQ(root["Version"].asString(), Bundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")).toStdString());
        EXPECT_EQ(root["ChannelCode"].asString(), NSUserInfo::shareInstance().Partner().toStdString());
        EXPECT_EQ(root["MachineCode"].asString(), NSUserInfo::shareInstance().MachineCode().toStdString());
    }
    EXPECT_EQ(logLines, QStringList{QStringLiteral("【日志】[语言]zh_CN")});
    // The stored language is applied again unchanged, so no window is refreshed.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(LaunchReportsTest, SilentServerHoldsTheLaunchNoLongerThanTheBudget)
{
    for (const AnalyticsReply reply : {AnalyticsReply::TooLate, AnalyticsReply::NoReply}) {
        SCOPED_TRACE(static_cast<int>(reply));
        server.clear();
        server.setReply(reply);
        // A 20-second delay is far beyond the 3-second budget, so only the per-report time-outs
        // can end the waits.
        server.setLateDelay(std::chrono::seconds(20));
        Defaults::standard().remove(QStringLiteral("UploadInstallation_Key"));
        Defaults::standard().remove(QStringLiteral("UploadActive_Key"));
        startSession(0);

        const auto start = std::chrono::steady_clock::now();
        delegate->applicationDidFinishLaunching();
        const auto elapsed = std::chrono::steady_clock::now() - start;

        // One second of slack covers everything but the waits themselves.
        EXPECT_LT(elapsed, AppDelegate::kLaunchReportBudget + std::chrono::seconds(1));
        // Each report reached the server exactly once; none was accepted.
        EXPECT_EQ(sentTypeIds(), (std::vector<int>{1, 3}));
        EXPECT_EQ(defaultsValue("UploadInstallation_Key"), QString());
        EXPECT_EQ(defaultsValue("UploadActive_Key"), QString());
        // The analytics set-up stays in place after the time-outs.
        EXPECT_EQ(analytics.version(), Bundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")));
    }
}

TEST_F(LaunchReportsTest, ServerBaseAimsAccountApiAndUpdateDocumentAtTheBase)
{
    startSession(0);
    delegate->applicationDidFinishLaunching();
    const QString base = QStringLiteral("http://") + QString::fromStdString(server.host());
    // Both account API roots become the base followed by /v1.0.
    EXPECT_EQ(HttpApi::shareInstance().CN_UrlHTTP(), base + QStringLiteral("/v1.0"));
    EXPECT_EQ(HttpApi::shareInstance().EN_UrlHTTP(), base + QStringLiteral("/v1.0"));
    EXPECT_TRUE(NSWindowControllerCheckUpdateApp::shareInstance().documentAddress().startsWith(base + QLatin1Char('/')));
}

// A test that sets no address of its own must still reach nothing but
// 127.0.0.1, launch included.
TEST_F(AppDelegateTest, EveryServerTheAppFallsBackToInsideTheTestSuiteIsLoopback)
{
    // A bare host:port gets a scheme first, so that QUrl can parse a host from it.
    const auto hostOf = [](const QString& address) {
        return QUrl(address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address).host();
    };
    startSession(0);
    delegate->applicationDidFinishLaunching();

    // Each address is one the app could contact during or after the launch, including both
    // analytics hosts and the web log-in.
    const std::pair<const char*, QString> addresses[] = {
        {"analytics, language 0", AnalyticsHosts::forLanguage(0)},
        {"analytics, language 1", AnalyticsHosts::forLanguage(1)},
        {"analytics as configured", analytics.domainName()},
        {"update document", NSWindowControllerCheckUpdateApp::shareInstance().documentAddress()},
        {"CN account server", HttpApi::shareInstance().CN_UrlHTTP()},
        {"EN account server", HttpApi::shareInstance().EN_UrlHTTP()},
        {"web log-in", HttpApi::shareInstance().WXLoginUrl()},
    };
    for (const auto& [name, address] : addresses) {
        SCOPED_TRACE(name);
        EXPECT_EQ(hostOf(address).toStdString(), "127.0.0.1") << address.toStdString();
    }
}

TEST_F(AppDelegateTest, AboutAndCheckUpdateItemsShowTheirWindows)
{
    // The update document points at a closed local port, so the check fails quickly without
    // reaching a real server.
    const ScopedVariable update(NSWindowControllerCheckUpdateApp::kUrlOverrideVariable,
                                "http://127.0.0.1:" + std::to_string(testing_support::FakeHttpServer::closedPort()) +
                                    "/update.json");
    startSession(0);

    delegate->MenuAbout()->trigger();
    ASSERT_NE(NSWindowsAbout::shareInstance().window(), nullptr);
    EXPECT_TRUE(NSWindowsAbout::shareInstance().window()->isVisible());

    delegate->MenuCheckUpdate()->trigger();
    ASSERT_NE(NSWindowControllerCheckUpdateApp::shareInstance().window(), nullptr);
    EXPECT_TRUE(NSWindowControllerCheckUpdateApp::shareInstance().window()->isVisible());
    // Waits up to 10 seconds for the update load to finish, so no request outlives the test.
    EXPECT_TRUE(QTest::qWaitFor([] { return !NSWindowControllerCheckUpdateApp::shareInstance().isLoadUrl(); }, 10000));
}

} // namespace
