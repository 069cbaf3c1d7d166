/*
 * Declares the forgotten-password form: public widget pointers filled in by loadWindow, handlers
 * wired to its buttons, and private state for the chosen target, the countdown and a liveness
 * token.
 */
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

// Resets a forgotten password with a code sent by e-mail.
class BackPasswordWindow {
public:
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 210;
    // Seconds the code button stays disabled after a code was sent.
    static constexpr int kCountdownSeconds = 120;

    BackPasswordWindow() = default;
    ~BackPasswordWindow();
    BackPasswordWindow(const BackPasswordWindow&) = delete;
    BackPasswordWindow& operator=(const BackPasswordWindow&) = delete;

    static BackPasswordWindow& shareInstance();
    static void resetShareInstance();

    void iniBackPasswordEmail(const QString& account, const QString& email, QObject* sender = nullptr);
    void iniBackPasswordPhone(const QString& account, const QString& phone, QObject* sender = nullptr);
    void RefreshUI();
    void UpdateViewDarkAqua();
    void GetCodeBtEven();
    void GetCodeTimeEvent();
    void OKBtEvent();
    void CancelBtEvent();

    QWidget* window() const { return window_; }
    QTimer* GetCodeTime() const { return GetCodeTime_.get(); }
    std::int32_t nGetCodeTime() const { return nGetCodeTime_; }
    const std::optional<QString>& strAccount() const { return strAccount_; }

    QLabel* NavigationBackground = nullptr;
    QLabel* BackTypeName = nullptr;
    QLabel* AccountText = nullptr;
    QLineEdit* CodeInput = nullptr;
    QLineEdit* PasswordInput = nullptr;
    QLineEdit* RepeatPasswordInput = nullptr;
    QWidget* GetCodeBtView = nullptr;
    QPushButton* GetCodeBt = nullptr;
    QWidget* OKBtView = nullptr;
    QPushButton* OKBt = nullptr;
    QWidget* CancelBtView = nullptr;
    QPushButton* CancelBt = nullptr;
    QLabel* CodeText = nullptr;
    QLabel* PasswordText = nullptr;
    QLabel* RepeatPasswordText = nullptr;
    QWidget* View = nullptr;

private:
    void show(const QString& account, const QString& shown);
    void loadWindow();
    void windowDidLoad();
    void layoutForLanguage(std::int64_t language);
    void codeSent(const std::optional<QString>& message);
    void passwordReset(const std::optional<QString>& message);
    void showCodeButtonTitle();

    // Null until the first show, and again if the window is deleted.
    QPointer<QWidget> window_;
    std::optional<QString> strAccount_;
    // At most one of these two is set, and which one it is picks the target label.
    std::optional<QString> strMoblie_;
    std::optional<QString> strEmail_;
    // Non-null only while a countdown runs; destroying it stops the ticks.
    std::unique_ptr<QTimer> GetCodeTime_;
    std::int32_t nGetCodeTime_ = 0;
    // Never handed out; reply callbacks keep weak copies that expire when the instance is
    // destroyed.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
