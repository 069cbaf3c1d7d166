#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class MainMenu;

// The application's delegate: the launch sequence (log file, analytics
// set-up, installation and activity reports, language), the menu actions and
// the language switch.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // What tests replace; empty members take the real ones.
    struct Services {
        std::function<QString()> applicationSupport;          // the user's data folder
        std::function<bool(const QString&)> redirectStreams;  // standard streams into a file
        std::function<QString()> osVersion;
        std::function<void()> refreshWindows;                 // after a real language change
        std::function<void(const QString&)> log;              // one line of the application log
    };

    // Both launch reports together wait at most this long for the server, so
    // a launch without network stays quick.
    static constexpr std::chrono::milliseconds kLaunchReportBudget{std::chrono::seconds(3)};
    // A report never gets less than this, even when the budget is spent.
    static constexpr std::chrono::milliseconds kMinimumReportTimeout{100};

    explicit AppDelegate(const MainMenu& menu, Services services = {}, QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    void applicationWillTerminate() {}
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    void redirectNSlogToDocumentFolder();
    QString GetSysVersion() const;
    // Sets up the shared analytics client for the language code.
    void configureAnalytics(const QString& partner, const QString& shortVersion, std::int64_t language) const;
    void UpInstallation();
    void UpActive();

    void MenuAboutEvent();
    void CheckUpdateEvent();
    void MenuEvent_GB();
    void MenuEvent_CN();
    void setLanguage(std::int64_t code);

    // "en_GB" for 0 ... "id_ID" for 11; the empty text for any other code.
    static QString localeText(std::int64_t code);

    QAction* MenuAbout() const { return menuAbout_; }
    QAction* MenuCheckUpdate() const { return menuCheckUpdate_; }
    QAction* OutApp() const { return outApp_; }
    QMenu* LanguageMenu() const { return languageMenu_; }
    QAction* MenuCN() const { return menuCN_; }
    QAction* MenuGB() const { return menuGB_; }

private:
    void connectMenu(const MainMenu& menu);
    void sendLaunchReports();
    // One synchronous product report within its share of the budget; true when accepted.
    bool sendReport(int action, int reportsLeft);
    // The time-out of the next report: its share of what is left of the budget.
    std::chrono::milliseconds reportTimeout(int reportsLeft) const;
    void titleMenus();
    void log(const QString& line) const;

    Services services_;
    std::optional<std::chrono::steady_clock::time_point> reportDeadline_;
    QPointer<QAction> menuAbout_;
    QPointer<QAction> menuCheckUpdate_;
    QPointer<QAction> outApp_;
    QPointer<QMenu> languageMenu_;
    QPointer<QAction> menuCN_;
    QPointer<QAction> menuGB_;
    // Every language item but the Simplified Chinese one, whose state is left alone.
    QList<QPointer<QAction>> uncheckedOnSwitch_;
};
