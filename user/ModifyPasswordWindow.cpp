/*
 * Runs a singleton change-password dialog whose window is built lazily on the first Show, then
 * cleared and relabelled for the current language on every Show. The OK handler checks that the
 * repeat matches and sends MD5 digests of the old and new passwords to the account API. The reply
 * is applied through changed on the main queue. A shared alive_ token, seen through weak copies,
 * drops replies that arrive after the instance is destroyed. On success the new digest is stored
 * only if the same account is still logged in, and the window closes before the confirmation
 * alert.
 */
#include "user/ModifyPasswordWindow.h"

#include "platform/MainQueue.h"
#include "ui/BackgroundMovableWindow.h"
#include "ui/UpwardFrame.h"
#include "user/AccountAlert.h"
#include "user/AccountForm.h"
#include "user/HttpApi.h"
#include "user/MyExtensions.h"
#include "user/NSUserInfo.h"
#include "user/UserStrings.h"

using UserStrings::localizedString;

namespace {

// A function-local static, so the singleton is created on first use and resetShareInstance can
// destroy it, for example between test cases.
std::unique_ptr<ModifyPasswordWindow>& instanceSlot()
{
    static std::unique_ptr<ModifyPasswordWindow> instance;
    return instance;
}

constexpr int kBottomHeight = 52;

} // namespace

ModifyPasswordWindow::~ModifyPasswordWindow()
{
    // window_ is a QPointer, so this deletes the window only if Qt has not already destroyed it;
    // otherwise the pointer is null and the delete does nothing.
    delete window_;
}

ModifyPasswordWindow& ModifyPasswordWindow::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<ModifyPasswordWindow>();
    return *instance;
}

void ModifyPasswordWindow::resetShareInstance()
{
    instanceSlot().reset();
}

// Left offset of the form per language code; any code not listed falls to -70, including the -1
// used at load time.
int ModifyPasswordWindow::viewX(std::int64_t language)
{
    switch (language) {
    case 0: return -50;
    case 3: return -40;
    case 5: return -30;
    case 6: return -30;
    case 7: return -50;
    case 8: return -25;
    case 9: return -30;
    case 10: return -5;
    case 11: return -40;
    default: return -70;
    }
}

void ModifyPasswordWindow::loadWindow()
{
    window_ = new BackgroundMovableWindow;
    window_->setFixedSize(kWidth, kHeight);
    NavigationBackground = new QLabel(window_);
    UpwardFrame::setFrame(*NavigationBackground, QRectF(0, 0, kWidth, kBottomHeight));
    OKButton = AccountForm::button(window_);
    UpwardFrame::setFrame(*OKButton, QRectF(265, 12, 90, 28));
    CancelButton = AccountForm::button(window_);
    UpwardFrame::setFrame(*CancelButton, QRectF(365, 12, 90, 28));
    View = new QWidget(window_);
    // The -1 code gives the default -70 here; RefreshUI moves the form to the current language's
    // offset on every Show.
    UpwardFrame::setFrame(*View, QRectF(viewX(-1), 60, 560, 135));
    OldPasswordTitle = AccountForm::fieldTitle(View);
    UpwardFrame::setOrigin(*OldPasswordTitle, 18, 96);
    OldPasswordInput = AccountForm::input(View, true);
    UpwardFrame::setOrigin(*OldPasswordInput, 254, 95);
    NewPasswordTitle = AccountForm::fieldTitle(View);
    UpwardFrame::setOrigin(*NewPasswordTitle, 18, 60);
    NewPasswordInput = AccountForm::input(View, true);
    UpwardFrame::setOrigin(*NewPasswordInput, 254, 59);
    RepeatPasswordTitle = AccountForm::fieldTitle(View);
    UpwardFrame::setOrigin(*RepeatPasswordTitle, 18, 24);
    RepeatPasswordInput = AccountForm::input(View, true);
    UpwardFrame::setOrigin(*RepeatPasswordInput, 254, 23);
    QObject::connect(OKButton, &QPushButton::clicked, [this] { OKButtonEvent(); });
    QObject::connect(CancelButton, &QPushButton::clicked, [this] { CancelButtonEvent(); });
    windowDidLoad();
}

void ModifyPasswordWindow::windowDidLoad()
{
    UpdateViewDarkAqua();
}

void ModifyPasswordWindow::UpdateViewDarkAqua()
{
    if (window_)
        AccountForm::setBottomBackground(*NavigationBackground, *window_);
}

// Builds the window on first use and reuses it later. Focus is dropped and all three inputs are
// emptied, so an earlier attempt's text never shows again; RefreshUI then applies the current
// language's titles and offset.
void ModifyPasswordWindow::Show(QObject*)
{
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (QWidget* focus = window_->focusWidget())
        focus->clearFocus();
    OldPasswordInput->clear();
    NewPasswordInput->clear();
    RepeatPasswordInput->clear();
    RefreshUI();
}

void ModifyPasswordWindow::RefreshUI()
{
    if (!window_)
        return;
    UpwardFrame::setX(*View, viewX(NSUserInfo::shareInstance().Language()));
    window_->setWindowTitle(localizedString(QStringLiteral("ModifyPasswordTitle")));
    OldPasswordTitle->setText(localizedString(QStringLiteral("OldPasswordTitle")));
    NewPasswordTitle->setText(localizedString(QStringLiteral("NewPasswordTitle")));
    RepeatPasswordTitle->setText(localizedString(QStringLiteral("RepeatPasswordTitle")));
    AccountForm::setBlackTitle(*OKButton, localizedString(QStringLiteral("OKBt")));
    AccountForm::setBlackTitle(*CancelButton, localizedString(QStringLiteral("CancelBt")));
}

// A repeat that differs stops here with a sheet and no request. Only digests are sent, so an empty
// field goes out as the digest of the empty string.
void ModifyPasswordWindow::OKButtonEvent()
{
    if (!window_)
        return;
    const QString oldPassword = OldPasswordInput->text();
    const QString newPassword = NewPasswordInput->text();
    if (newPassword != RepeatPasswordInput->text()) {
        AccountAlert::sheet(localizedString(QStringLiteral("PassDiff")), window_);
        return;
    }
    const QString newDigest = MyExtensions::md5(newPassword);
    const QString userName = NSUserInfo::shareInstance().UserName();
    // This weak copy expires when the instance is destroyed (for example by resetShareInstance),
    // so the queued callback then does nothing.
    std::weak_ptr<int> alive = alive_;
    HttpApi::shareInstance().EN_Modify(userName, QString(), QString(), MyExtensions::md5(oldPassword), newDigest,
                                       QString(),
                                       [this, alive, userName, newDigest](const std::optional<QString>& message) {
                                           // The reply is handed to MainQueue::async, so changed
                                           // and its widget work run there rather than inside the
                                           // HTTP callback.
                                           MainQueue::async([this, alive, message, userName, newDigest] {
                                               if (alive.lock())
                                                   changed(message, userName, newDigest);
                                           });
                                       });
}

// A message means the server refused: it is shown modally, and the window keeps its inputs for
// another try. An empty optional means the change went through.
void ModifyPasswordWindow::changed(const std::optional<QString>& message, const QString& userName,
                                   const QString& newPassword)
{
    if (message) {
        AccountAlert::runModal(*message);
        return;
    }
    NSUserInfo& user = NSUserInfo::shareInstance();
    // Only for the account it was changed for: after a log-out meanwhile, or
    // another account's log-in, nothing is remembered for the wrong one.
    if (user.isLogin() && user.UserName() == userName) {
        user.setSandbox_Password(newPassword);
        // The session's own copy too, or the next log-in from memory (refresh,
        // relaunch after a crash) sends the old password.
        user.setPassword(newPassword);
    }
    // Closed before the modal alert, so the confirmation appears with the dialog already gone.
    if (window_)
        window_->close();
    AccountAlert::runModal(localizedString(QStringLiteral("PasswordHaschange")));
}

void ModifyPasswordWindow::CancelButtonEvent()
{
    if (window_)
        window_->close();
}
