/*
 * Declares the Chinese log-in window singleton. It is a QObject, so its handlers can be connected
 * as slots, and it is also the web log-in delegate that receives the WeChat and QQ result text.
 * Its widgets are public and null until ShowLogin first builds the window, and the accessors
 * expose the countdown state for inspection.
 */
#pragma once

#include "user/NSWebViewLoginWindowDelegate.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

// Log-in for the Simplified Chinese interface: phone number and SMS code,
// or a WeChat or QQ web log-in. Its texts are Chinese only.
class NSLoginWindow : public QObject, public NSWebViewLoginWindowDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 320;
    // Length of the wait after a code is sent; CodeTimer ticks once per second.
    static constexpr int kCountdownSeconds = 120;

    NSLoginWindow() = default;
    ~NSLoginWindow() override;

    static NSLoginWindow& shareInstance();
    static void resetShareInstance();

    void ShowLogin(QObject* sender = nullptr);
    void GetPhoneCodeBtEvent();
    void LoginBtEvent();
    void WXBtEvent();
    void QQBtEvent();
    void CodeTimer();
    void urlLoginInfo(const QString& text, std::uint64_t platform) override;

    QWidget* window() const { return window_; }
    // Null when no countdown is running, because the last tick releases the timer.
    QTimer* codeTimer() const { return CodeTimer_.get(); }
    std::int32_t nCodeTime() const { return nCodeTime_; }
    const QString& StrPhone() const { return StrPhone_; }

    QLineEdit* PhoneText = nullptr;
    QLineEdit* CodeText = nullptr;
    QWidget* CodeBtView = nullptr;
    QPushButton* CodeBt = nullptr;
    QWidget* LoginBtView = nullptr;
    QPushButton* LoginBt = nullptr;
    QPushButton* WXBt = nullptr;
    QPushButton* QQBt = nullptr;

private:
    void loadWindow();
    void codeSent(const std::optional<QString>& message);
    void registerAndLogIn(const QString& userName, const QString& nickname, const QString& password,
                          const QString& code, std::int64_t platform, bool clearInputs);
    void loggedIn(const std::optional<QString>& message, bool clearInputs);
    void alert(const QString& text) const;

    QPointer<QWidget> window_;
    // The phone number of the last code request that passed the length check.
    QString StrPhone_;
    std::unique_ptr<QTimer> CodeTimer_;
    // Seconds left in the countdown; 0 when no countdown is running.
    std::int32_t nCodeTime_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
