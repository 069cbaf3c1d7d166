/*
 * Runs the forgotten-password form as a lazily created shared instance. iniBackPasswordEmail or
 * iniBackPasswordPhone stores the account and target, builds the window on first use and shows it.
 * The code button asks HttpApi to send a code and, on success, starts a one-second timer that
 * keeps the button disabled for a countdown. The OK button sends the hashed new password with the
 * code. Replies return through MainQueue::async and are dropped once the instance is gone.
 */
#include "user/BackPasswordWindow.h"

#include "platform/MainQueue.h"
#include "ui/BackgroundMovableWindow.h"
#include "ui/NSButtonExtensions.h"
#include "ui/NSViewButtonMainColor.h"
#include "ui/UpwardFrame.h"
#include "user/AccountAlert.h"
#include "user/AccountForm.h"
#include "user/HttpApi.h"
#include "user/MyExtensions.h"
#include "user/NSUserInfo.h"
#include "user/UserStrings.h"

#include <QLayout>

using UserStrings::localizedString;
using UpwardFrame::setFrame;
using UpwardFrame::setOrigin;

namespace {

std::unique_ptr<BackPasswordWindow>& instanceSlot()
{
    // A function-local static, created on the first shareInstance call and destroyed by
    // resetShareInstance.
    static std::unique_ptr<BackPasswordWindow> instance;
    return instance;
}

constexpr int kBottomHeight = 52;
constexpr std::int64_t kChinese = 1;

// A container with its button filling it.
QPushButton* buttonIn(QWidget* container, bool filled)
{
    QPushButton* button = filled ? AccountForm::filledButton(container) : AccountForm::button(container);
    auto* layout = new QHBoxLayout(container);
    // Without zeroed margins the layout would inset the button from the container's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    return button;
}

} // namespace

BackPasswordWindow::~BackPasswordWindow()
{
    // window_ is a QPointer, so a window already deleted elsewhere leaves it null and this delete
    // does nothing; child widgets go with the window.
    delete window_;
}

BackPasswordWindow& BackPasswordWindow::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<BackPasswordWindow>();
    return *instance;
}

void BackPasswordWindow::resetShareInstance()
{
    instanceSlot().reset();
}

void BackPasswordWindow::loadWindow()
{
    // Only the background, the Cancel container and the content view get frames here; every other
    // control is placed by layoutForLanguage when RefreshUI runs.
    window_ = new BackgroundMovableWindow;
    window_->setFixedSize(kWidth, kHeight);
    NavigationBackground = new QLabel(window_);
    setFrame(*NavigationBackground, QRectF(0, 0, kWidth, kBottomHeight));
    OKBtView = new QWidget(window_);
    OKBt = buttonIn(OKBtView, false);
    CancelBtView = new QWidget(window_);
    CancelBt = buttonIn(CancelBtView, false);
    setFrame(*CancelBtView, QRectF(335, 12, 100, 28));
    View = new QWidget(window_);
    setFrame(*View, QRectF(-60, 44, 560, 160));
    BackTypeName = AccountForm::fieldTitle(View);
    AccountText = new QLabel(View);
    AccountText->resize(180, 20);
    AccountText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CodeText = AccountForm::fieldTitle(View);
    CodeInput = AccountForm::input(View, false);
    CodeInput->resize(80, 22);
    GetCodeBtView = new NSViewButtonMainColor(View);
    GetCodeBt = buttonIn(GetCodeBtView, true);
    PasswordText = AccountForm::fieldTitle(View);
    PasswordInput = AccountForm::input(View, true);
    RepeatPasswordText = AccountForm::fieldTitle(View);
    RepeatPasswordInput = AccountForm::input(View, true);
    QObject::connect(GetCodeBt, &QPushButton::clicked, [this] { GetCodeBtEven(); });
    QObject::connect(OKBt, &QPushButton::clicked, [this] { OKBtEvent(); });
    QObject::connect(CancelBt, &QPushButton::clicked, [this] { CancelBtEvent(); });
    windowDidLoad();
}

void BackPasswordWindow::windowDidLoad()
{
    window_->setWindowTitle(localizedString(QStringLiteral("BackPasswordTitle")));
    UpdateViewDarkAqua();
}

void BackPasswordWindow::UpdateViewDarkAqua()
{
    if (window_)
        AccountForm::setBottomBackground(*NavigationBackground, *window_);
}

void BackPasswordWindow::show(const QString& account, const QString& shown)
{
    // The window is built on the first show only; later shows reuse it and leave any running
    // countdown alone, clearing only the three inputs.
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    strAccount_ = account;
    AccountText->setText(shown);
    CodeInput->clear();
    PasswordInput->clear();
    RepeatPasswordInput->clear();
    RefreshUI();
}

void BackPasswordWindow::iniBackPasswordEmail(const QString& account, const QString& email, QObject*)
{
    strEmail_ = email;
    // Exactly one of the two targets is kept, and that one decides the BackTypeName label in
    // RefreshUI.
    strMoblie_.reset();
    show(account, email);
}

void BackPasswordWindow::iniBackPasswordPhone(const QString& account, const QString& phone, QObject*)
{
    strMoblie_ = phone;
    strEmail_.reset();
    show(account, phone);
}

void BackPasswordWindow::layoutForLanguage(std::int64_t language)
{
    // The code button fills its container, so every layout moves the
    // container and the button stays inside it.
    setFrame(*OKBtView, QRectF(233, 12, 85, 28));
    // Every call first restores these default positions, so a later language never inherits an
    // earlier one's offsets.
    setOrigin(*CodeText, 18, 96);
    setOrigin(*CodeInput, 254, 93);
    setFrame(*GetCodeBtView, QRectF(339, 93, 92, 22));
    setOrigin(*BackTypeName, 18, 125);
    setOrigin(*AccountText, 252, 125);
    setOrigin(*PasswordText, 18, 64);
    setOrigin(*RepeatPasswordText, 18, 32);
    setOrigin(*PasswordInput, 254, 62);
    setOrigin(*RepeatPasswordInput, 254, 29);
    UpwardFrame::setX(*View, -60);

    // With Cancel at x 335 this is 215, so a 100-wide OK button ends at 315, 20 short of Cancel.
    const qreal okBesideCancel = UpwardFrame::frame(*CancelBtView).x() - 120;
    // Moves the label column, the input column and the code button together. Rows keep their y
    // values, and the password pair may take its own columns, as in case 8.
    auto narrowLabels = [this](qreal labelX, qreal inputX, qreal passwordLabelX, qreal passwordInputX,
                               const QRectF& codeButton) {
        setOrigin(*CodeInput, inputX, 93);
        setFrame(*GetCodeBtView, codeButton);
        setOrigin(*AccountText, inputX, 125);
        setOrigin(*CodeText, labelX, 96);
        setOrigin(*BackTypeName, labelX, 125);
        setOrigin(*PasswordText, passwordLabelX, 64);
        setOrigin(*RepeatPasswordText, passwordLabelX, 32);
        setOrigin(*PasswordInput, passwordInputX, 62);
        setOrigin(*RepeatPasswordInput, passwordInputX, 29);
    };
    // Codes without a case, such as 1, 2 and 4, keep the defaults.
    switch (language) {
    case 0:
    case 3: UpwardFrame::setX(*View, -50); break;
    case 5:
        UpwardFrame::setX(*View, -40);
        setFrame(*OKBtView, QRectF(okBesideCancel, 12, 100, 28));
        break;
    case 6:
        UpwardFrame::setX(*View, 10);
        narrowLabels(-50, 186, -50, 186, QRectF(270, 93, 160, 22));
        break;
    case 7:
        UpwardFrame::setX(*View, 30);
        narrowLabels(-78, 153, -78, 153, QRectF(242, 93, 155, 22));
        break;
    case 8:
        UpwardFrame::setX(*View, 10);
        narrowLabels(-50, 186, -40, 196, QRectF(270, 93, 160, 22));
        break;
    case 9: UpwardFrame::setX(*View, -30); break;
    case 10:
        UpwardFrame::setX(*View, -10);
        setFrame(*OKBtView, QRectF(okBesideCancel, 12, 100, 28));
        break;
    case 11: setFrame(*OKBtView, QRectF(okBesideCancel, 12, 100, 28)); break;
    default: break;
    }
}

void BackPasswordWindow::RefreshUI()
{
    if (!window_)
        return;
    // The language is read from NSUserInfo on each call, so a refresh after a language change
    // picks up both new positions and new strings.
    layoutForLanguage(NSUserInfo::shareInstance().Language());
    window_->setWindowTitle(localizedString(QStringLiteral("BackPasswordTitle")));
    CodeText->setText(localizedString(QStringLiteral("CodeText")));
    PasswordText->setText(localizedString(QStringLiteral("PasswordText")));
    RepeatPasswordText->setText(localizedString(QStringLiteral("RepeatPasswordText")));
    OKBt->setText(localizedString(QStringLiteral("ResetBt")));
    // This puts the idle title back even during a countdown; the button's disabled state is left
    // untouched.
    GetCodeBt->setText(localizedString(QStringLiteral("ResetGetBt")));
    CancelBt->setText(localizedString(QStringLiteral("CancelBt")));
    NSButtonExtensions::setTextColor(*GetCodeBt, Qt::white);
    if (strMoblie_)
        BackTypeName->setText(localizedString(QStringLiteral("BackTypePhone")));
    if (strEmail_)
        BackTypeName->setText(localizedString(QStringLiteral("BackTypeEmail")));
    NSButtonExtensions::setTextColor(*OKBt, Qt::black);
    NSButtonExtensions::setTextColor(*CancelBt, Qt::black);
}

void BackPasswordWindow::GetCodeBtEven()
{
    // Unset only on an instance that was never given an account, such as a fresh one after
    // resetShareInstance.
    if (!strAccount_) {
        AccountAlert::sheet(QStringLiteral("Account get failure"), window_);
        return;
    }
    // For this language there is no request and no alert.
    if (NSUserInfo::shareInstance().Language() == kChinese)
        return;
    // The callback may run after the instance is destroyed; the weak copy of alive_ then expires,
    // and the queued work skips codeSent instead of using a dead this.
    std::weak_ptr<int> alive = alive_;
    // The e-mail argument is empty when the target is a phone number; codeSent treats a set
    // message as failure.
    HttpApi::shareInstance().EN_SendCode(*strAccount_, QString(), strEmail_.value_or(QString()), 0,
                                         [this, alive](const std::optional<QString>& message) {
                                             MainQueue::async([this, alive, message] {
                                                 if (alive.lock())
                                                     codeSent(message);
                                             });
                                         });
}

void BackPasswordWindow::codeSent(const std::optional<QString>& message)
{
    // On failure the button stays enabled and no timer starts, so the user can press again at
    // once.
    if (message) {
        AccountAlert::runModal(localizedString(QStringLiteral("SendCodeFailure")));
        return;
    }
    // A reply to an earlier request may already run a countdown (two
    // presses before the first reply came): replacing the timer stops it.
    GetCodeTime_ = std::make_unique<QTimer>();
    GetCodeTime_->setInterval(1000);
    QObject::connect(GetCodeTime_.get(), &QTimer::timeout, [this] { GetCodeTimeEvent(); });
    GetCodeTime_->start();
    nGetCodeTime_ = kCountdownSeconds;
    // window_ becomes null if the window is deleted; the count then runs with no button to update.
    if (window_) {
        showCodeButtonTitle();
        GetCodeBt->setEnabled(false);
    }
    AccountAlert::sheet(localizedString(QStringLiteral("VerifySendByEmail")), window_);
}

void BackPasswordWindow::showCodeButtonTitle()
{
    // Replaces %d in the localized pattern with the seconds left; with the test's English strings,
    // 120 gives "Again in 120s".
    GetCodeBt->setText(localizedString(QStringLiteral("GetCodeText")).replace(QStringLiteral("%d"),
                                                                                QString::number(nGetCodeTime_)));
}

void BackPasswordWindow::GetCodeTimeEvent()
{
    // Starting from 120, ticks one to 120 show 119 down to 0; the 121st tick finds zero and frees
    // the button.
    if (nGetCodeTime_ > 0) {
        --nGetCodeTime_;
        if (window_)
            showCodeButtonTitle();
        return;
    }
    if (window_) {
        GetCodeBt->setText(localizedString(QStringLiteral("ResetGetBt")));
        GetCodeBt->setEnabled(true);
        NSButtonExtensions::setTextColor(*GetCodeBt, Qt::white);
    }
    // Deleted once this tick has returned: the timer is still delivering it.
    if (GetCodeTime_) {
        GetCodeTime_->stop();
        // release hands the timer from the unique_ptr to deleteLater, leaving GetCodeTime_ null so
        // a new countdown can start.
        GetCodeTime_.release()->deleteLater();
    }
}

void BackPasswordWindow::OKBtEvent()
{
    if (!window_)
        return;
    // Two empty fields count as equal and go on to the request.
    if (PasswordInput->text() != RepeatPasswordInput->text()) {
        AccountAlert::runModal(localizedString(QStringLiteral("PassDiff")));
        return;
    }
    std::weak_ptr<int> alive = alive_;
    // Only the md5 of the new password is sent, together with the code exactly as typed.
    HttpApi::shareInstance().EN_Modify(strAccount_.value_or(QString()), QString(), QString(), QString(),
                                       MyExtensions::md5(PasswordInput->text()), CodeInput->text(),
                                       [this, alive](const std::optional<QString>& message) {
                                           MainQueue::async([this, alive, message] {
                                               if (alive.lock())
                                                   passwordReset(message);
                                           });
                                       });
}

void BackPasswordWindow::passwordReset(const std::optional<QString>& message)
{
    if (message) {
        // The server's own message is shown, and the window stays open with its inputs so the user
        // can correct the code.
        AccountAlert::runModal(*message);
        return;
    }
    // Closed before the modal alert, so the form is gone while the alert is up.
    if (window_)
        window_->close();
    AccountAlert::runModal(localizedString(QStringLiteral("PasswordHaschange")));
}

void BackPasswordWindow::CancelBtEvent()
{
    // Only closes the window; the instance, its account and any running countdown remain.
    if (window_)
        window_->close();
}
