/*
 * Declares the login controller as a QObject, so its handlers can take button clicks, and as a
 * WebViewLoginWindowDelegate, so the web login page returns its text through urlLoginInfo. The
 * widget pointers are public so tests can fill fields and read them back.
 */
#pragma once

#include "user/WebViewLoginWindowDelegate.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

// Sign-in and registration with an e-mail address, the way to a password
// reset, and Facebook, Twitter and Google log-in through a web page.
class EnLoginWindowController : public QObject, public WebViewLoginWindowDelegate {
    Q_OBJECT
public:
    // Fixed window size; the stacked widget and both pages fill it.
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 360;

    EnLoginWindowController() = default;
    ~EnLoginWindowController() override;

    // Creates the single controller on first call. Any reference it returns is invalidated by
    // resetShareInstance.
    static EnLoginWindowController& shareInstance();
    static void resetShareInstance();

    void ShowLogin(QObject* sender = nullptr);
    void ShowRegistere(QObject* sender = nullptr);
    void RefreshUI();
    void UpdateViewDarkAqua();

    void SignInBtEvent();
    void RegisterBtEvent();
    void ForgotPawssBtEvent();
    void BackBtEvent();
    void BackSignInBtEvent();
    void CancelBtEvent();
    void Cancel2BtEvent();
    void facebookBtEvent();
    void twitterBtEvent();
    void GoogleBtEvent();
    // Receives the web page's text; platform is the code that openWebLogin passed.
    void urlLoginInfo(const QString& text, std::uint64_t platform) override;

    // Static, but it reads the language from NSUserInfo's shared instance, so its result changes
    // with that setting.
    static bool IsValidEmail(const QString& text);
    static bool IsValidChar(QChar c);
    void ShowMessage(const QString& text) const;
    void Clear();
    void CloseWin();

    QWidget* window() const { return window_; }

    // All of these stay null until the first show builds the window. The window owns them as Qt
    // children.
    QStackedWidget* TabView = nullptr;
    QWidget* LoginView = nullptr;
    QWidget* RegisteredView = nullptr;
    QLabel* NavigationBackground = nullptr;
    QLabel* NavigationBackground2 = nullptr;
    QLineEdit* LoginEmailText = nullptr;
    QLineEdit* LoginPasswordText = nullptr;
    QLabel* LoginUserTitle = nullptr;
    QLabel* LoginPasswordTitle = nullptr;
    QPushButton* ForgotPawssBt = nullptr;
    QLabel* AuthorizeLoginTitle = nullptr;
    QPushButton* BackBt = nullptr;
    QPushButton* SignInBt = nullptr;
    QPushButton* CancelBt = nullptr;
    QFrame* LineLeft = nullptr;
    QFrame* LineRight = nullptr;
    QWidget* RegisterView = nullptr;
    QLineEdit* RegisterEmailText = nullptr;
    QLineEdit* RegisterPasswordText = nullptr;
    QLineEdit* ConfirmRegisterPasswordText = nullptr;
    QLabel* RegisteredUserTitle = nullptr;
    QLabel* RegisteredPasswordTitle = nullptr;
    QLabel* ConfirmRegisteredPasswordTitle = nullptr;
    QLabel* AuthorizeRegisteredTitle = nullptr;
    QPushButton* BackSignInBt = nullptr;
    QPushButton* RegisterBt = nullptr;
    QPushButton* Cancel2Bt = nullptr;
    QPushButton* facebookBt = nullptr;
    QPushButton* twitterBt = nullptr;
    QPushButton* GoogleBt = nullptr;

private:
    void loadWindow();
    void makeSignInPage();
    void makeRegistrationPage();
    void show();
    void logIn(const QString& userName, const QString& nickname, const QString& password, std::int64_t platform);
    void registerAndLogIn(const QString& userName, const QString& nickname, const QString& password,
                          std::int64_t platform);
    void checkedForReset(bool exists, const QString& email);
    void openWebLogin(std::int64_t platform);

    // A QPointer, so it reads as null once the window is deleted; handlers test it before touching
    // widgets.
    QPointer<QWidget> window_;
    // Only its lifetime matters: callbacks keep weak copies and lock them to learn whether the
    // controller still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
