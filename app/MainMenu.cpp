/*
 * Builds the application menu and the Language menu on a given menu bar. The application menu
 * takes the bundle's CFBundleName as title and holds About, check for updates and Quit with empty
 * texts and Qt menu roles, so a platform can move them where it shows such items. Quit gets the
 * platform's quit shortcut. Each language gets one checkable item, named in its own language and
 * stored at its code.
 */
#include "app/MainMenu.h"

#include "platform/Bundle.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// Each language is named in itself, so the list reads the same in every language.
constexpr const char* kLanguageNames[MainMenu::kLanguageCount] = {
    "English", "简体中文", "繁體中文", "日本語", "한국어", "Deutsch",
    "Русский", "العربية", "Português", "Español", "Français", "Bahasa Indonesia",
};

} // namespace

MainMenu::MainMenu(QMenuBar& bar)
{
    applicationMenu_ = bar.addMenu(Bundle::main().infoValue(QStringLiteral("CFBundleName")));
    about_ = applicationMenu_->addAction(QString());
    about_->setMenuRole(QAction::AboutRole);
    checkUpdate_ = applicationMenu_->addAction(QString());
    checkUpdate_->setMenuRole(QAction::ApplicationSpecificRole);
    applicationMenu_->addSeparator();
    quit_ = applicationMenu_->addAction(QString());
    quit_->setMenuRole(QAction::QuitRole);
    quit_->setShortcut(QKeySequence::Quit);

    languageMenu_ = bar.addMenu(QString());
    for (int code = 0; code < kLanguageCount; ++code) {
        QAction* item = languageMenu_->addAction(languageName(code));
        item->setCheckable(true);
        languages_[static_cast<size_t>(code)] = item;
    }
}

QAction* MainMenu::languageItem(int code) const
{
    // Codes outside 0 to 11 give nullptr instead of indexing past the array.
    if (code < 0 || code >= kLanguageCount)
        return nullptr;
    return languages_[static_cast<size_t>(code)];
}

QString MainMenu::languageName(int code)
{
    // The empty text for a code outside the list.
    if (code < 0 || code >= kLanguageCount)
        return QString();
    return QString::fromUtf8(kLanguageNames[code]);
}
