/*
 * Runs the singleton, Chinese-only log-in window: phone number plus SMS code, or a WeChat or QQ
 * web log-in whose result arrives through urlLoginInfo. Every path goes through registerAndLogIn,
 * which calls NSUserInfo::Registered and calls Login only when registration succeeds. A successful
 * code request starts a one-second QTimer that counts nCodeTime_ down from kCountdownSeconds with
 * the button disabled, then restores the button. Replies check a weak copy of alive_ and are
 * dropped once the instance is destroyed.
 */
#include "user/NSLoginWindow.h"

#include "platform/MainQueue.h"
#include "ui/BackgroundMovableWindow.h"
#include "ui/NSButtonExtensions.h"
#include "ui/NSViewButtonMainColor.h"
#include "ui/NamedImage.h"
#include "ui/UpwardFrame.h"
#include "user/AccountAlert.h"
#include "user/AccountForm.h"
#include "user/HttpApi.h"
#include "user/MyExtensions.h"
#include "user/NSUserInfo.h"
#include "user/WebLoginResult.h"
#include "user/WebLoginWindows.h"

#include <QHBoxLayout>

using UpwardFrame::setFrame;

namespace {

std::unique_ptr<NSLoginWindow>& instanceSlot()
{
    static std::unique_ptr<NSLoginWindow> instance;
    return instance;
}

// Platform codes passed to registration and log-in for the phone, QQ and WeChat paths.
constexpr std::int64_t kPhone = 1;
constexpr std::int64_t kQQ = 2;
constexpr std::int64_t kWeChat = 3;
// The password every QQ and WeChat account is registered with.
const char* const kOpenIdPassword = "KLM@WQE&*8135907";

const QString kIdleCodeTitle = QStringLiteral("发送验证码");
const QString kLoggedIn = QStringLiteral("恭喜您登录成功！");
const QString kAuthorizationFailed = QStringLiteral("授权失败，请重试！");

// Code button title during the countdown, with the remaining seconds filled in.
QString countdownTitle(std::int32_t seconds)
{
    return QStringLiteral("%1后再获取").arg(seconds);
}

// Places a filled button in container with a zero-margin layout, so the button covers the coloured
// plate exactly.
QPushButton* filledIn(QWidget* container)
{
    QPushButton* button = AccountForm::filledButton(container);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    return button;
}

// Flat button showing only the named image as a 40x40 icon, used for the WeChat and QQ entries.
QPushButton* imageButton(QWidget* parent, const QString& image)
{
    QPushButton* button = AccountForm::button(parent);
    button->setFlat(true);
    button->setIcon(NamedImage::load(image));
    button->setIconSize(QSize(40, 40));
    return button;
}

} // namespace

NSLoginWindow::~NSLoginWindow()
{
    // window_ is a QPointer, so a window Qt has already destroyed is not deleted twice.
    delete window_;
}

NSLoginWindow& NSLoginWindow::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<NSLoginWindow>();
    return *instance;
}

void NSLoginWindow::resetShareInstance()
{
    instanceSlot().reset();
}

void NSLoginWindow::loadWindow()
{
    window_ = new BackgroundMovableWindow;
    window_->setFixedSize(kWidth, kHeight);
    window_->setWindowTitle(QStringLiteral("登录"));
    PhoneText = AccountForm::input(window_, false);
    PhoneText->setPlaceholderText(QStringLiteral("输入手机号"));
    setFrame(*PhoneText, QRectF(50, 240, 300, 32));
    CodeText = AccountForm::input(window_, false);
    CodeText->setPlaceholderText(QStringLiteral("输入验证码"));
    setFrame(*CodeText, QRectF(50, 192, 180, 32));
    CodeBtView = new NSViewButtonMainColor(window_);
    setFrame(*CodeBtView, QRectF(240, 192, 110, 32));
    CodeBt = filledIn(CodeBtView);
    CodeBt->setText(kIdleCodeTitle);
    LoginBtView = new NSViewButtonMainColor(window_);
    setFrame(*LoginBtView, QRectF(50, 132, 300, 36));
    LoginBt = filledIn(LoginBtView);
    LoginBt->setText(QStringLiteral("登录"));
    WXBt = imageButton(window_, QStringLiteral("LoginWX"));
    setFrame(*WXBt, QRectF(140, 40, 48, 48));
    QQBt = imageButton(window_, QStringLiteral("LoginQQ"));
    setFrame(*QQBt, QRectF(212, 40, 48, 48));
    connect(CodeBt, &QPushButton::clicked, this, &NSLoginWindow::GetPhoneCodeBtEvent);
    connect(LoginBt, &QPushButton::clicked, this, &NSLoginWindow::LoginBtEvent);
    connect(WXBt, &QPushButton::clicked, this, &NSLoginWindow::WXBtEvent);
    connect(QQBt, &QPushButton::clicked, this, &NSLoginWindow::QQBtEvent);
}

void NSLoginWindow::ShowLogin(QObject*)
{
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void NSLoginWindow::alert(const QString& text) const
{
    AccountAlert::runChinese(text, window_);
}

// Only the length is checked: exactly 11 characters, whatever they are. The number is kept in
// StrPhone_ and passed as both of CN_SendCode's first two arguments, and the reply reaches
// codeSent on the main queue.
void NSLoginWindow::GetPhoneCodeBtEvent()
{
    if (!window_)
        return;
    const QString phone = PhoneText->text();
    if (phone.size() != 11) {
        alert(QStringLiteral("您填写的手机号有误，请确认后重新填写！"));
        return;
    }
    StrPhone_ = phone;
    std::weak_ptr<int> alive = alive_;
    HttpApi::shareInstance().CN_SendCode(phone, phone, QString(), 3,
                                         [this, alive](const std::optional<QString>& message) {
                                             MainQueue::async([this, alive, message] {
                                                 if (alive.lock())
                                                     codeSent(message);
                                             });
                                         });
}

// On a refusal only an alert is shown, and the button and any running countdown stay as they were.
// On success the countdown restarts at kCountdownSeconds.
void NSLoginWindow::codeSent(const std::optional<QString>& message)
{
    if (message) {
        alert(*message);
        return;
    }
    AccountAlert::sheetChinese(QStringLiteral("验证码已成功发送到您手机号，请注意查收！"), window_);
    nCodeTime_ = kCountdownSeconds;
    if (window_) {
        CodeBt->setEnabled(false);
        CodeBt->setText(countdownTitle(nCodeTime_));
        // Black on the disabled button too: the greyed text is unreadable on the teal plate.
        NSButtonExtensions::setTextColorInEveryState(*CodeBt, Qt::black);
    }
    // Replacing the timer stops one a reply to an earlier request started.
    CodeTimer_ = std::make_unique<QTimer>();
    CodeTimer_->setInterval(1000);
    connect(CodeTimer_.get(), &QTimer::timeout, this, &NSLoginWindow::CodeTimer);
    CodeTimer_->start();
}

// Post-decrement: old is the value before this tick. With nCodeTime_ at 1, old is 1 and the title
// shows 0; on the next tick old is 0, so the timer is stopped and freed and the button gets back
// its idle title and white text. Starting from 120, the button is enabled again on the 121st tick.
void NSLoginWindow::CodeTimer()
{
    const std::int32_t old = nCodeTime_--;
    if (old < 1) {
        nCodeTime_ = 0;
        if (CodeTimer_) {
            CodeTimer_->stop();
            // This slot runs from this timer's own timeout signal, so ownership is released and
            // the timer is deleted once control returns to the event loop, not immediately.
            CodeTimer_.release()->deleteLater();
        }
        if (window_) {
            CodeBt->setEnabled(true);
            CodeBt->setText(kIdleCodeTitle);
            NSButtonExtensions::setTextColor(*CodeBt, Qt::white);
        }
        return;
    }
    if (window_) {
        CodeBt->setText(countdownTitle(nCodeTime_));
        NSButtonExtensions::setTextColorInEveryState(*CodeBt, Qt::black);
    }
}

// Both fields must be non-empty. The phone number serves as both user name and nickname, the
// password sent is the digest of an empty string, and the inputs are cleared after success.
void NSLoginWindow::LoginBtEvent()
{
    if (!window_)
        return;
    if (PhoneText->text().isEmpty()) {
        alert(QStringLiteral("请输入您的手机号"));
        return;
    }
    if (CodeText->text().isEmpty()) {
        alert(QStringLiteral("请输入您的验证码"));
        return;
    }
    const QString phone = PhoneText->text();
    registerAndLogIn(phone, phone, MyExtensions::md5(QString()), CodeText->text(), kPhone, true);
}

// Registration must succeed before Login is tried. A message from either step is shown as an alert
// and ends the flow, and each callback returns early once alive_ has expired.
void NSLoginWindow::registerAndLogIn(const QString& userName, const QString& nickname, const QString& password,
                                     const QString& code, std::int64_t platform, bool clearInputs)
{
    std::weak_ptr<int> alive = alive_;
    NSUserInfo::shareInstance().Registered(
        userName, password, code, platform,
        [this, alive, userName, nickname, password, platform, clearInputs](const std::optional<QString>& message) {
            if (!alive.lock())
                return;
            if (message) {
                alert(*message);
                return;
            }
            NSUserInfo::shareInstance().Login(userName, nickname, password, platform,
                                              [this, alive, clearInputs](const std::optional<QString>& reply) {
                                                  if (alive.lock())
                                                      loggedIn(reply, clearInputs);
                                              });
        });
}

// On success the window closes, and for the phone path only, the inputs are emptied first; the
// congratulation alert follows whether or not the window still exists.
void NSLoginWindow::loggedIn(const std::optional<QString>& message, bool clearInputs)
{
    if (message) {
        alert(*message);
        return;
    }
    if (window_) {
        if (clearInputs) {
            PhoneText->clear();
            CodeText->clear();
        }
        window_->close();
    }
    alert(kLoggedIn);
}

void NSLoginWindow::WXBtEvent()
{
    WebLoginWindows::openChinese(HttpApi::shareInstance().WXLoginUrl(), kWeChat, this);
}

void NSLoginWindow::QQBtEvent()
{
    WebLoginWindows::openChinese(HttpApi::shareInstance().QQLoginUrl(), kQQ, this);
}

// Empty text is ignored without an alert. Text that does not parse, reports a result other than
// true or lacks an openid gets the authorization-failed alert. Otherwise the open id becomes the
// user name, and the password sent is the digest of the fixed shared password.
void NSLoginWindow::urlLoginInfo(const QString& text, std::uint64_t platform)
{
    if (text.isEmpty())
        return;
    const std::optional<WebLoginResult> result = WebLoginResult::parse(text);
    const QString openId = result ? result->member("openid").value_or(QString()) : QString();
    const QString nickname = result ? result->member("nickname").value_or(QString()) : QString();
    // Without an open id there is no account to register: every such
    // result would log into one shared empty-named account.
    if (!result || result->result() != true || openId.isEmpty()) {
        alert(kAuthorizationFailed);
        return;
    }
    const QString password = MyExtensions::md5(QString::fromLatin1(kOpenIdPassword));
    // The delegate interface passes the platform unsigned; it is cast to the signed code that
    // registration and log-in take.
    registerAndLogIn(openId, nickname, password, QString(), static_cast<std::int64_t>(platform), false);
}
