#pragma once

#include <QString>

#include <array>

class QAction;
class QMenu;
class QMenuBar;

// The application's menus on the main window's menu bar: the application
// menu (About, check for updates, quit) and the Language menu with its twelve
// items, in the order of the language codes. Titles are set by AppDelegate.
class MainMenu {
public:
    static constexpr int kLanguageCount = 12;

    explicit MainMenu(QMenuBar& bar);

    QMenu* applicationMenu() const { return applicationMenu_; }
    QAction* MenuAbout() const { return about_; }
    QAction* MenuCheckUpdate() const { return checkUpdate_; }
    QAction* OutApp() const { return quit_; }
    QMenu* LanguageMenu() const { return languageMenu_; }
    // The item of a language code, nullptr outside 0 to 11.
    QAction* languageItem(int code) const;

    // The language's own name, shown on its item.
    static QString languageName(int code);

private:
    QMenu* applicationMenu_ = nullptr;
    QAction* about_ = nullptr;
    QAction* checkUpdate_ = nullptr;
    QAction* quit_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    std::array<QAction*, kLanguageCount> languages_{};
};
