/*
 * Runs the application's launch sequence and its menu actions. The constructor fills any Services
 * member left empty with the real implementation and wires the menu items.
 * applicationDidFinishLaunching redirects the standard streams into a log file, aims the account
 * API at a server base from the environment when one is set, configures the shared analytics
 * client, and sends the installation and activity reports within one shared time budget. It then
 * applies the stored language. setLanguage serves both the launch and the two enabled language
 * items: it logs, unchecks items, switches the toolkit locale, stores a changed code, refreshes
 * windows and retitles the menus.
 */
#include "app/AppDelegate.h"

#include "app/Localized.h"
#include "app/MainMenu.h"
#include "app/NSWindowControllerCheckUpdateApp.h"
#include "app/NSWindowsAbout.h"
#include "app/ServerBase.h"
#include "app/ViewController.h"
#include "platform/Bundle.h"
#include "platform/InterfaceLanguage.h"
#include "platform/MachineInfo.h"
#include "platform/Paths.h"
#include "platform/StandardStreams.h"
#include "user/AccountWindows.h"
#include "user/HttpApi.h"
#include "user/NSUserInfo.h"
#include "user/UserActionAnalysis.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

namespace {

// Action codes passed to ProductAction; the tests read them back as each report's TypeId.
constexpr int kInstallationAction = 1;
constexpr int kActivityAction = 3;
constexpr std::int64_t kSimplifiedChinese = 1;
// The app id is 25 only for Simplified Chinese and 16 for every other code, including codes
// outside the language table.
constexpr std::int32_t kAppIdSimplifiedChinese = 25;
constexpr std::int32_t kAppIdOtherLanguages = 16;

void refreshAllWindows()
{
    // The converter controller may not exist, so it is refreshed only when the lookup returns one.
    if (ViewController* controller = ViewController::shareInstance())
        controller->RefreshUI();
    NSWindowsAbout::shareInstance().RefreshUI();
    NSWindowControllerCheckUpdateApp::shareInstance().RefreshUI();
    AccountWindows::refreshAll();
}

// Only the Simplified Chinese interface has texts of its own; every other
// code shows the English table, so the toolkit's texts stay English too.
QString toolkitLocale(std::int64_t code)
{
    return code == kSimplifiedChinese ? QStringLiteral("zh_CN") : QString();
}

void logToStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

AppDelegate::Services withDefaults(AppDelegate::Services services)
{
    // Each empty member gets its real counterpart, so a test that sets only log still gets the
    // real data folder, stream redirection and system version.
    if (!services.applicationSupport)
        services.applicationSupport = &Paths::applicationSupport;
    if (!services.redirectStreams)
        services.redirectStreams = &StandardStreams::redirectToLog;
    if (!services.osVersion)
        services.osVersion = [] { return MachineInfo::osVersion(); };
    if (!services.refreshWindows)
        services.refreshWindows = &refreshAllWindows;
    if (!services.log)
        services.log = &logToStandardError;
    return services;
}

} // namespace

AppDelegate::AppDelegate(const MainMenu& menu, Services services, QObject* parent)
    : QObject(parent), services_(withDefaults(std::move(services)))
{
    connectMenu(menu);
}

void AppDelegate::connectMenu(const MainMenu& menu)
{
    menuAbout_ = menu.MenuAbout();
    menuCheckUpdate_ = menu.MenuCheckUpdate();
    outApp_ = menu.OutApp();
    languageMenu_ = menu.LanguageMenu();
    menuGB_ = menu.languageItem(0);
    menuCN_ = menu.languageItem(1);
    // Every language item except the Simplified Chinese one is collected for unchecking on each
    // switch. Disabled items ignore trigger, so codes 2 and up never reach setLanguage from the
    // menu.
    for (int code = 0; code < MainMenu::kLanguageCount; ++code) {
        QAction* item = menu.languageItem(code);
        if (item != menuCN_)
            uncheckedOnSwitch_.append(item);
        // Only English and Simplified Chinese can be chosen.
        item->setEnabled(item == menuGB_ || item == menuCN_);
    }
    connect(menuAbout_, &QAction::triggered, this, &AppDelegate::MenuAboutEvent);
    connect(menuCheckUpdate_, &QAction::triggered, this, &AppDelegate::CheckUpdateEvent);
    // Quit goes straight to the application object, bypassing the delegate.
    connect(outApp_, &QAction::triggered, QCoreApplication::instance(), &QCoreApplication::quit);
    connect(menuGB_, &QAction::triggered, this, &AppDelegate::MenuEvent_GB);
    connect(menuCN_, &QAction::triggered, this, &AppDelegate::MenuEvent_CN);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The redirection runs first, so that lines logged by the later steps already go into the log
    // file.
    redirectNSlogToDocumentFolder();

    NSUserInfo& user = NSUserInfo::shareInstance();
    const QString partner = user.Partner();
    const QString shortVersion = Bundle::main().infoValue(QStringLiteral("CFBundleShortVersionString"));
    const std::int64_t language = user.Language();

    // The account API is re-aimed only when the environment names a server base; otherwise it
    // keeps its own addresses.
    if (const std::optional<QUrl> base = ServerBase::fromEnvironment())
        ServerBase::apply(*base, HttpApi::shareInstance());
    configureAnalytics(partner, shortVersion, language);
    sendLaunchReports();
    // The stored language is applied last. Because it equals the stored code, setLanguage saves
    // nothing and refreshes no window here.
    setLanguage(user.Language());
}

void AppDelegate::redirectNSlogToDocumentFolder()
{
    const QString support = services_.applicationSupport();
    // With no data folder or no creatable log folder, the streams are left where they are.
    if (support.isEmpty())
        return;
    const QString folder = QStringLiteral("%1/Photov").arg(support);
    if (!QDir().mkpath(folder))
        return;
    // Never removed here: another running instance may be writing it. The
    // redirection starts it afresh only when no other instance holds it.
    services_.redirectStreams(QDir(folder).filePath(QStringLiteral("Photov.log")));
}

QString AppDelegate::GetSysVersion() const
{
    // The server tells systems apart by the name before the dash.
    const QString version = services_.osVersion();
    // For example, "12" gives "Linux-12", while an empty version gives just "Linux" with no
    // trailing dash.
    return version.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux-%1").arg(version);
}

void AppDelegate::configureAnalytics(const QString& partner, const QString& shortVersion,
                                     std::int64_t language) const
{
    const bool chinese = language == kSimplifiedChinese;
    UserActionAnalysis& analytics = UserActionAnalysis::shareInstance();
    // The host index is 1 only for Simplified Chinese; every other code uses index 0.
    analytics.SetDomainName(ServerBase::analyticsHost(chinese ? 1 : 0));
    analytics.SetOS(GetSysVersion());
    analytics.SetAppId(chinese ? kAppIdSimplifiedChinese : kAppIdOtherLanguages);
    analytics.SetVersion(shortVersion);
    analytics.SetChannelCode(partner);
    analytics.SetMachineCode(NSUserInfo::shareInstance().MachineCode());
}

void AppDelegate::sendLaunchReports()
{
    // The deadline exists only while the launch reports run. Afterwards it is cleared and the
    // client's time-out restored, so later reports use the default rather than a leftover share.
    reportDeadline_ = std::chrono::steady_clock::now() + kLaunchReportBudget;
    UpInstallation();
    UpActive();
    reportDeadline_.reset();
    UserActionAnalysis::shareInstance().setSynchronousTimeout(UserActionAnalysis::kDefaultSynchronousTimeout);
}

std::chrono::milliseconds AppDelegate::reportTimeout(int reportsLeft) const
{
    using namespace std::chrono;
    // Without a deadline the whole budget is the base. For example, 3000 ms left with 2 reports
    // gives the first 1500 ms. If the first report took 2000 ms, the second gets the remaining
    // 1000 ms. Once the deadline has passed, left is negative and the 100 ms floor applies.
    const milliseconds left = reportDeadline_
        ? duration_cast<milliseconds>(*reportDeadline_ - steady_clock::now())
        : kLaunchReportBudget;
    return std::max(left / std::max(reportsLeft, 1), kMinimumReportTimeout);
}

void AppDelegate::UpInstallation()
{
    NSUserInfo& user = NSUserInfo::shareInstance();
    // The installation report counts two reports left, itself and the activity report, so it gets
    // half the budget. The flag is saved only when the server accepts, so a refused or silent
    // launch tries again next time.
    if (!user.isStatInstallation() && sendReport(kInstallationAction, 2))
        user.SaveStatInstallation();
}

void AppDelegate::UpActive()
{
    NSUserInfo& user = NSUserInfo::shareInstance();
    // As the last report, it may use all that is left of the budget.
    if (!user.isStatActive() && sendReport(kActivityAction, 1))
        user.SaveStatActive();
}

bool AppDelegate::sendReport(int action, int reportsLeft)
{
    UserActionAnalysis& analytics = UserActionAnalysis::shareInstance();
    analytics.setSynchronousTimeout(reportTimeout(reportsLeft));
    return analytics.ProductAction(action, true);
}

void AppDelegate::MenuAboutEvent()
{
    NSWindowsAbout::shareInstance().Show(this);
}

void AppDelegate::CheckUpdateEvent()
{
    NSWindowControllerCheckUpdateApp::shareInstance().Show(this);
}

void AppDelegate::MenuEvent_GB()
{
    setLanguage(0);
}

void AppDelegate::MenuEvent_CN()
{
    setLanguage(kSimplifiedChinese);
}

void AppDelegate::setLanguage(std::int64_t code)
{
    // The locale text is empty for codes outside the table, so such a switch still logs a line,
    // but with nothing after the prefix.
    log(QStringLiteral("【日志】[语言]%1").arg(localeText(code)));
    for (const QPointer<QAction>& item : uncheckedOnSwitch_) {
        // QPointer skips items that were already destroyed with their menu.
        if (item)
            item->setChecked(false);
    }
    // The toolkit locale is set on every call, even for an unchanged code, which is how the launch
    // applies it.
    InterfaceLanguage::use(toolkitLocale(code));
    NSUserInfo& user = NSUserInfo::shareInstance();
    // Storing and refreshing only on a real change keeps a repeated choice from relabelling every
    // window. An out-of-range code such as 12 or -1 is still stored and still refreshes.
    if (code != user.Language()) {
        user.setLanguage(code);
        services_.refreshWindows();
    }
    if (languageMenu_)
        languageMenu_->menuAction()->setVisible(false);
    // The menu titles are set on every call, so the launch labels them even when the language is
    // unchanged.
    titleMenus();
}

void AppDelegate::titleMenus()
{
    if (languageMenu_)
        languageMenu_->setTitle(Localized::string(QStringLiteral("Language")));
    if (menuAbout_)
        menuAbout_->setText(Localized::string(QStringLiteral("About")));
    if (menuCheckUpdate_)
        menuCheckUpdate_->setText(Localized::string(QStringLiteral("CheckUpdateApp")));
    if (outApp_)
        outApp_->setText(Localized::string(QStringLiteral("OutApp")));
}

QString AppDelegate::localeText(std::int64_t code)
{
    // The bounds check comes before HttpApi::LC, so codes such as 12 or -1 give the empty text
    // instead of indexing the table.
    if (code < 0 || code >= MainMenu::kLanguageCount)
        return QString();
    return HttpApi::LC(code);
}

void AppDelegate::log(const QString& line) const
{
    services_.log(line);
}
