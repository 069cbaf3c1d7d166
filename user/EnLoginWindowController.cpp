/*
 * Runs one shared sign-in and registration window. The window and its two pages, held in a
 * QStackedWidget, are built on the first show. Button handlers check the form locally and then
 * call NSUserInfo or HttpApi; when the reply comes back, the handler shows the server's message or
 * closes the window. The handlers that read or change widgets return early while window_ is null.
 * Each asynchronous callback first locks a weak copy of alive_, so a reply that arrives after the
 * controller is destroyed does nothing. Social buttons open a web page whose result comes back
 * through urlLoginInfo, which registers the returned id with a fixed password and then logs in.
 */
#include "user/EnLoginWindowController.h"

#include "platform/MainQueue.h"
#include "ui/BackgroundMovableWindow.h"
#include "ui/NSButtonExtensions.h"
#include "ui/NamedImage.h"
#include "ui/UpwardFrame.h"
#include "user/AccountAlert.h"
#include "user/AccountForm.h"
#include "user/BackPasswordWindow.h"
#include "user/HttpApi.h"
#include "user/MyExtensions.h"
#include "user/NSUserInfo.h"
#include "user/UserStrings.h"
#include "user/WebLoginResult.h"
#include "user/WebLoginWindows.h"

using UpwardFrame::setFrame;
using UserStrings::localizedString;

namespace {

// A function-local static, so the slot exists from first use. shareInstance fills it, and
// resetShareInstance destroys the controller, which also deletes its window.
std::unique_ptr<EnLoginWindowController>& instanceSlot()
{
    static std::unique_ptr<EnLoginWindowController> instance;
    return instance;
}

// The NSUserInfo::Language() value for which IsValidEmail accepts any text.
constexpr std::int64_t kChinese = 1;
// Platform codes sent with log-in and registration. The tests read 4 back as LoginPlatform after
// an e-mail sign-in, and expect the Facebook, Twitter and Google buttons to send 5, 6 and 7 in
// that order.
constexpr std::int64_t kEmail = 4;
constexpr std::int64_t kFacebook = 5;
constexpr std::int64_t kTwitter = 6;
constexpr std::int64_t kGoogle = 7;
// Height of the navigation strip laid at the origin of each page, under the Back, Cancel and
// action buttons placed at y 14.
constexpr int kBottomHeight = 56;
// The password every Facebook, Twitter and Google account is registered with.
const char* const kOpenIdPassword = "QRMVKTPLWZN8203";

// The label is placed through UpwardFrame's setFrame with no text; RefreshUI fills in the text.
QLabel* title(QWidget* parent, const QRectF& frame, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(parent);
    label->setAlignment(alignment);
    setFrame(*label, frame);
    return label;
}

// AccountForm builds the field, with secret passed through for password fields, and the frame is
// then applied the same way as for labels.
QLineEdit* input(QWidget* parent, const QRectF& frame, bool secret)
{
    QLineEdit* field = AccountForm::input(parent, secret);
    setFrame(*field, frame);
    return field;
}

QPushButton* button(QWidget* parent, const QRectF& frame)
{
    QPushButton* bt = AccountForm::button(parent);
    setFrame(*bt, frame);
    return bt;
}

// A flat button with a 40 by 40 icon inside its 48 by 48 frame, leaving 4 pixels on each side.
QPushButton* imageButton(QWidget* parent, const QString& image, const QRectF& frame)
{
    QPushButton* bt = button(parent, frame);
    bt->setFlat(true);
    bt->setIcon(NamedImage::load(image));
    bt->setIconSize(QSize(40, 40));
    return bt;
}

QFrame* line(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

// The window owns the stacked widget, both pages and every widget field as Qt children, so this
// frees them all. When window_ is already null, the delete does nothing.
EnLoginWindowController::~EnLoginWindowController()
{
    delete window_;
}

EnLoginWindowController& EnLoginWindowController::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<EnLoginWindowController>();
    return *instance;
}

void EnLoginWindowController::resetShareInstance()
{
    instanceSlot().reset();
}

// Order matters here. TabView must exist before the pages are added to it, and both navigation
// labels must exist before UpdateViewDarkAqua paints them.
void EnLoginWindowController::loadWindow()
{
    window_ = new BackgroundMovableWindow;
    window_->setFixedSize(kWidth, kHeight);
    TabView = new QStackedWidget(window_);
    TabView->setGeometry(0, 0, kWidth, kHeight);
    makeSignInPage();
    makeRegistrationPage();
    UpdateViewDarkAqua();
}

void EnLoginWindowController::makeSignInPage()
{
    // The page is created without a parent; addWidget on the stacked widget takes ownership of it.
    LoginView = new QWidget;
    LoginView->resize(kWidth, kHeight);
    TabView->addWidget(LoginView);
    NavigationBackground = new QLabel(LoginView);
    setFrame(*NavigationBackground, QRectF(0, 0, kWidth, kBottomHeight));
    LoginUserTitle = title(LoginView, QRectF(66, 330, 348, 20));
    LoginEmailText = input(LoginView, QRectF(66, 302, 348, 26), false);
    LoginPasswordTitle = title(LoginView, QRectF(66, 276, 348, 20));
    LoginPasswordText = input(LoginView, QRectF(66, 248, 348, 26), true);
    ForgotPawssBt = button(LoginView, QRectF(66, 225, 152, 19));
    ForgotPawssBt->setFlat(true);
    ForgotPawssBt->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    ForgotPawssBt->setCursor(Qt::PointingHandCursor);
    LineLeft = line(LoginView);
    LineRight = line(LoginView);
    AuthorizeLoginTitle = title(LoginView, QRectF(132, 174, 216, 18), Qt::AlignCenter);
    facebookBt = imageButton(LoginView, QStringLiteral("LoginFacebook"), QRectF(156, 100, 48, 48));
    twitterBt = imageButton(LoginView, QStringLiteral("LoginTwitter"), QRectF(216, 100, 48, 48));
    GoogleBt = imageButton(LoginView, QStringLiteral("LoginGoogle"), QRectF(276, 100, 48, 48));
    BackBt = button(LoginView, QRectF(20, 14, 130, 28));
    CancelBt = button(LoginView, QRectF(230, 14, 110, 28));
    SignInBt = button(LoginView, QRectF(350, 14, 110, 28));
    SignInBt->setDefault(true);
    connect(ForgotPawssBt, &QPushButton::clicked, this, &EnLoginWindowController::ForgotPawssBtEvent);
    connect(facebookBt, &QPushButton::clicked, this, &EnLoginWindowController::facebookBtEvent);
    connect(twitterBt, &QPushButton::clicked, this, &EnLoginWindowController::twitterBtEvent);
    connect(GoogleBt, &QPushButton::clicked, this, &EnLoginWindowController::GoogleBtEvent);
    connect(BackBt, &QPushButton::clicked, this, &EnLoginWindowController::BackBtEvent);
    connect(CancelBt, &QPushButton::clicked, this, &EnLoginWindowController::CancelBtEvent);
    connect(SignInBt, &QPushButton::clicked, this, &EnLoginWindowController::SignInBtEvent);
    // Pressing Return in the password field signs in just as the default SignInBt does.
    connect(LoginPasswordText, &QLineEdit::returnPressed, this, &EnLoginWindowController::SignInBtEvent);
}

void EnLoginWindowController::makeRegistrationPage()
{
    RegisteredView = new QWidget;
    RegisteredView->resize(kWidth, kHeight);
    TabView->addWidget(RegisteredView);
    NavigationBackground2 = new QLabel(RegisteredView);
    setFrame(*NavigationBackground2, QRectF(0, 0, kWidth, kBottomHeight));
    RegisterView = new QWidget(RegisteredView);
    // RegisterView is 520 wide and starts at x -20, so it overhangs the 480-wide page by 20 on
    // each side. The rows inside it use its own coordinates, so the fields end at 470 within it.
    setFrame(*RegisterView, QRectF(-20, 194, 520, 150));
    RegisteredUserTitle = title(RegisterView, QRectF(40, 112, 170, 24), Qt::AlignRight | Qt::AlignVCenter);
    RegisterEmailText = input(RegisterView, QRectF(220, 112, 250, 24), false);
    RegisteredPasswordTitle = title(RegisterView, QRectF(40, 72, 170, 24), Qt::AlignRight | Qt::AlignVCenter);
    RegisterPasswordText = input(RegisterView, QRectF(220, 72, 250, 24), true);
    ConfirmRegisteredPasswordTitle =
        title(RegisterView, QRectF(40, 32, 170, 24), Qt::AlignRight | Qt::AlignVCenter);
    ConfirmRegisterPasswordText = input(RegisterView, QRectF(220, 32, 250, 24), true);
    AuthorizeRegisteredTitle = title(RegisteredView, QRectF(30, 100, 420, 60), Qt::AlignCenter);
    AuthorizeRegisteredTitle->setWordWrap(true);
    BackSignInBt = button(RegisteredView, QRectF(20, 14, 130, 28));
    Cancel2Bt = button(RegisteredView, QRectF(230, 14, 110, 28));
    RegisterBt = button(RegisteredView, QRectF(350, 14, 110, 28));
    RegisterBt->setDefault(true);
    connect(BackSignInBt, &QPushButton::clicked, this, &EnLoginWindowController::BackSignInBtEvent);
    connect(Cancel2Bt, &QPushButton::clicked, this, &EnLoginWindowController::Cancel2BtEvent);
    connect(RegisterBt, &QPushButton::clicked, this, &EnLoginWindowController::RegisterBtEvent);
}

// Paints both navigation strips from the window. This is a no-op before the window exists, because
// the labels are created in loadWindow.
void EnLoginWindowController::UpdateViewDarkAqua()
{
    if (!window_)
        return;
    AccountForm::setBottomBackground(*NavigationBackground, *window_);
    AccountForm::setBottomBackground(*NavigationBackground2, *window_);
}

// Reapplies a few frames and every localised text, so a language change shows after the next call.
// The window title follows the current page, so callers switch pages first, as ShowLogin and
// ShowRegistere do.
void EnLoginWindowController::RefreshUI()
{
    if (!window_)
        return;
    setFrame(*ForgotPawssBt, QRectF(66, 225, 152, 19));
    setFrame(*LineLeft, QRectF(10, 180, 117, 5));
    setFrame(*LineRight, QRectF(353, 180, 117, 5));
    UpwardFrame::setOrigin(*RegisterView, -20, 194);
    // Link colour for the forgotten-password button: RGB 119, 174, 255, fully opaque.
    NSButtonExtensions::setTextColor(*ForgotPawssBt, QColor::fromRgbF(119 / 255.0f, 174 / 255.0f, 1.0f, 1.0f));
    LoginUserTitle->setText(localizedString(QStringLiteral("LoginUserTitle")));
    LoginPasswordTitle->setText(localizedString(QStringLiteral("LoginPasswordTitle")));
    ForgotPawssBt->setText(localizedString(QStringLiteral("ForgotPawssBt")));
    AuthorizeLoginTitle->setText(localizedString(QStringLiteral("AuthorizeLoginTitle")));
    AccountForm::setBlackTitle(*BackBt, localizedString(QStringLiteral("BackBt")));
    AccountForm::setBlackTitle(*SignInBt, localizedString(QStringLiteral("SignInBt")));
    AccountForm::setBlackTitle(*CancelBt, localizedString(QStringLiteral("CancelBt")));
    RegisterEmailText->setPlaceholderText(localizedString(QStringLiteral("RegisterEmailText")));
    RegisterPasswordText->setPlaceholderText(localizedString(QStringLiteral("RegisterPasswordText")));
    ConfirmRegisterPasswordText->setPlaceholderText(localizedString(QStringLiteral("ConfirmRegisterPasswordText")));
    RegisteredUserTitle->setText(localizedString(QStringLiteral("RegisteredUserTitle")));
    RegisteredPasswordTitle->setText(localizedString(QStringLiteral("RegisteredPasswordTitle")));
    ConfirmRegisteredPasswordTitle->setText(localizedString(QStringLiteral("ConfirmRegisteredPasswordTitle")));
    AuthorizeRegisteredTitle->setText(localizedString(QStringLiteral("AuthorizeRegisterTitle")));
    AccountForm::setBlackTitle(*BackSignInBt, localizedString(QStringLiteral("BackSignInBt")));
    AccountForm::setBlackTitle(*RegisterBt, localizedString(QStringLiteral("RegisterBt")));
    AccountForm::setBlackTitle(*Cancel2Bt, localizedString(QStringLiteral("Cancel2Bt")));
    window_->setWindowTitle(TabView->currentWidget() == LoginView ? localizedString(QStringLiteral("LoginTitle"))
                                                                  : localizedString(QStringLiteral("RegisteredTitle")));
}

// Builds the window on first use, brings it to the front and empties all five fields. ShowLogin
// fills in the e-mail afterwards, because this Clear would otherwise wipe it.
void EnLoginWindowController::show()
{
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    Clear();
}

void EnLoginWindowController::ShowLogin(QObject*)
{
    show();
    LoginEmailText->setText(NSUserInfo::shareInstance().Sandbox_UserName());
    TabView->setCurrentWidget(LoginView);
    RefreshUI();
}

void EnLoginWindowController::ShowRegistere(QObject*)
{
    show();
    TabView->setCurrentWidget(RegisteredView);
    RefreshUI();
}

// Back on the sign-in page leads to the registration page. The title is set here directly rather
// than through RefreshUI, and all fields are emptied.
void EnLoginWindowController::BackBtEvent()
{
    if (!window_)
        return;
    window_->setWindowTitle(localizedString(QStringLiteral("RegisteredTitle")));
    TabView->setCurrentWidget(RegisteredView);
    Clear();
}

// The e-mail is refilled after Clear, so returning to sign-in shows the sandbox user name again.
void EnLoginWindowController::BackSignInBtEvent()
{
    if (!window_)
        return;
    window_->setWindowTitle(localizedString(QStringLiteral("LoginTitle")));
    TabView->setCurrentWidget(LoginView);
    Clear();
    LoginEmailText->setText(NSUserInfo::shareInstance().Sandbox_UserName());
}

void EnLoginWindowController::CancelBtEvent()
{
    CloseWin();
}

void EnLoginWindowController::Cancel2BtEvent()
{
    CloseWin();
}

void EnLoginWindowController::Clear()
{
    if (!window_)
        return;
    for (QLineEdit* field :
         {LoginEmailText, LoginPasswordText, RegisterEmailText, RegisterPasswordText, ConfirmRegisterPasswordText})
        field->clear();
}

// Clears before closing, so a reopened window shows no leftover password.
void EnLoginWindowController::CloseWin()
{
    Clear();
    if (window_)
        window_->close();
}

// Uses window_ as the alert's parent; when no window has been built, the alert has none.
void EnLoginWindowController::ShowMessage(const QString& text) const
{
    AccountAlert::runModal(text, window_);
}

// Only emptiness is checked here, not IsValidEmail. The password is sent as its MD5 digest, and
// the address also serves as the nickname.
void EnLoginWindowController::SignInBtEvent()
{
    if (!window_)
        return;
    const QString email = LoginEmailText->text();
    if (email.isEmpty()) {
        ShowMessage(localizedString(QStringLiteral("InputUserName")));
        return;
    }
    logIn(email, email, MyExtensions::md5(LoginPasswordText->text()), kEmail);
}

void EnLoginWindowController::logIn(const QString& userName, const QString& nickname, const QString& password,
                                    std::int64_t platform)
{
    // A weak copy: once the controller is destroyed, alive_ dies with it, lock() yields null, and
    // the callback returns before touching this.
    std::weak_ptr<int> alive = alive_;
    NSUserInfo::shareInstance().Login(userName, nickname, password, platform,
                                      [this, alive](const std::optional<QString>& message) {
                                          if (!alive.lock())
                                              return;
                                          // A message means failure: it is shown and the form
                                          // keeps what was typed. No message means success: the
                                          // fields are cleared and the window closes.
                                          if (message)
                                              ShowMessage(*message);
                                          else
                                              CloseWin();
                                      });
}

// Registers first, passing an empty string as Registered's third argument. On success it logs in
// with the same name, nickname, digest and platform; the nickname is only used by that log-in.
void EnLoginWindowController::registerAndLogIn(const QString& userName, const QString& nickname,
                                               const QString& password, std::int64_t platform)
{
    std::weak_ptr<int> alive = alive_;
    NSUserInfo::shareInstance().Registered(
        userName, password, QString(), platform,
        [this, alive, userName, nickname, password, platform](const std::optional<QString>& message) {
            if (!alive.lock())
                return;
            if (message)
                ShowMessage(*message);
            else
                logIn(userName, nickname, password, platform);
        });
}

// The checks run locally and in order, e-mail first and then whether the password equals its
// confirmation; nothing is sent when either fails. Two empty passwords count as equal.
void EnLoginWindowController::RegisterBtEvent()
{
    if (!window_)
        return;
    const QString email = RegisterEmailText->text();
    if (email.isEmpty() || !IsValidEmail(email)) {
        ShowMessage(localizedString(QStringLiteral("InvalidEmail")));
        return;
    }
    if (RegisterPasswordText->text() != ConfirmRegisterPasswordText->text()) {
        ShowMessage(localizedString(QStringLiteral("PassDiff")));
        return;
    }
    registerAndLogIn(email, email, MyExtensions::md5(RegisterPasswordText->text()), kEmail);
}

void EnLoginWindowController::ForgotPawssBtEvent()
{
    if (!window_)
        return;
    const QString email = LoginEmailText->text();
    if (email.isEmpty()) {
        ShowMessage(localizedString(QStringLiteral("InputUserName")));
        return;
    }
    if (!IsValidEmail(email)) {
        ShowMessage(localizedString(QStringLiteral("InvalidEmail")));
        return;
    }
    std::weak_ptr<int> alive = alive_;
    // The reply's third argument is ignored. The result is handed to MainQueue::async, and alive
    // is checked when that queued task runs, not when the reply arrives.
    HttpApi::shareInstance().EN_CheckUserName(
        email, [this, alive](bool exists, const QString& address, const QString&) {
            MainQueue::async([this, alive, exists, address] {
                if (alive.lock())
                    checkedForReset(exists, address);
            });
        });
}

// Opens the reset window with the address the server returned, not the typed text, and passes this
// as its owner. An unknown address, or an empty returned one, gets the error alert instead.
void EnLoginWindowController::checkedForReset(bool exists, const QString& email)
{
    if (exists && !email.isEmpty())
        BackPasswordWindow::shareInstance().iniBackPasswordEmail(email, email, this);
    else
        ShowMessage(localizedString(QStringLiteral("ErrWhenModifyPassword")));
}

// Passes this as the delegate; the page's text comes back through urlLoginInfo with this platform,
// cast to unsigned here and back to signed there.
void EnLoginWindowController::openWebLogin(std::int64_t platform)
{
    WebLoginWindows::openEnglish(HttpApi::shareInstance().SocialLoginUrl(platform),
                                 static_cast<std::uint64_t>(platform), this);
}

void EnLoginWindowController::facebookBtEvent()
{
    openWebLogin(kFacebook);
}

void EnLoginWindowController::twitterBtEvent()
{
    openWebLogin(kTwitter);
}

void EnLoginWindowController::GoogleBtEvent()
{
    openWebLogin(kGoogle);
}

void EnLoginWindowController::urlLoginInfo(const QString& text, std::uint64_t platform)
{
    // Empty text is ignored without an alert.
    if (text.isEmpty())
        return;
    const std::optional<WebLoginResult> result = WebLoginResult::parse(text);
    QString openId, nickname;
    std::optional<QString> message;
    if (result) {
        // A result of true takes openid and nickname. A result of false sets the failure message.
        // A missing result takes neither branch, as in {"id":"2931","name":"Bea"}.
        if (result->result() == true) {
            openId = result->member("openid").value_or(QString());
            nickname = result->member("nickname").value_or(QString());
        } else if (result->result() == false) {
            message = localizedString(QStringLiteral("AuthorizationFailed"));
        }
        // An id is read after the result branch, so it overrides openid and nickname. It never
        // clears a false result's message, so {"result":false,"id":"77"} still fails.
        if (result->has("id")) {
            openId = result->member("id").value_or(QString());
            nickname = result->member("name").value_or(QString());
        }
    }
    // Without an open id there is no account to register: every such
    // result would log into one shared empty-named account.
    if (!message && openId.isEmpty())
        message = localizedString(QStringLiteral("AuthorizationFailed"));
    if (message) {
        ShowMessage(*message);
        return;
    }
    // Every social account is registered with the digest of the same fixed password, and
    // registerAndLogIn then logs in with it.
    registerAndLogIn(openId, nickname, MyExtensions::md5(QString::fromLatin1(kOpenIdPassword)),
                     static_cast<std::int64_t>(platform));
}

// Folds only ASCII upper-case letters and rejects any code of 0x80 or above before the list
// lookup. For example, 'K' becomes 'k' and passes, while '-' and '+' fail because the list allows
// only digits, lower-case letters, '@', '.', '_' and '#'.
bool EnLoginWindowController::IsValidChar(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII case folding only: no other letter may pass for a listed one.
    const char16_t lower = (u >= 'A' && u <= 'Z') ? char16_t(u - 'A' + 'a') : u;
    return lower < 0x80 && QStringLiteral("1234567890abcdefghijklnmopqrstuvwxyz@._#").contains(QChar(lower));
}

// Under the Chinese language any text passes, even empty text. Otherwise the text must use allowed
// characters only, contain exactly one '@', contain no "@." or ".@", not end in '.' or '@', and
// have one to three dots after the '@'. Nothing is required before the '@', so "@mail.example"
// passes.
bool EnLoginWindowController::IsValidEmail(const QString& text)
{
    if (NSUserInfo::shareInstance().Language() == kChinese)
        return true;
    int ats = 0;
    int dotsAfterAt = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsValidChar(c))
            return false;
        // QChar() stands in past the end, so neither adjacency rule fires on the last character.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('@')) {
            ++ats;
            if (next == QLatin1Char('.'))
                return false;
        } else if (c == QLatin1Char('.')) {
            if (ats > 0)
                ++dotsAfterAt;
            if (next == QLatin1Char('@'))
                return false;
        }
    }
    // Empty text skips the loop and is rejected here.
    if (text.isEmpty() || text.back() == QLatin1Char('.') || text.back() == QLatin1Char('@'))
        return false;
    return ats == 1 && dotsAfterAt >= 1 && dotsAfterAt <= 3;
}
