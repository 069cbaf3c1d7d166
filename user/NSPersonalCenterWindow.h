#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

// Shows the account's user name and nickname and copies the user name.
class NSPersonalCenterWindow {
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 170;
    // Where the values start, their least width and the margin after them.
    static constexpr int kValueX = 140;
    static constexpr int kValueWidth = 230;
    static constexpr int kMargin = 10;
    static constexpr int kMaxValueWidth = 640;

    NSPersonalCenterWindow() = default;
    ~NSPersonalCenterWindow();
    NSPersonalCenterWindow(const NSPersonalCenterWindow&) = delete;
    NSPersonalCenterWindow& operator=(const NSPersonalCenterWindow&) = delete;

    static NSPersonalCenterWindow& shareInstance();
    static void resetShareInstance();

    void Show(QObject* sender = nullptr);
    void RefreshUI();
    void CopyBtEvent();

    QWidget* window() const { return window_; }
    // The user name's text, drawn in the accent colour.
    QLabel* TextTitle() const { return UserNameText; }

    QPushButton* CopyBt = nullptr;
    QLabel* UserNameText = nullptr;
    QLabel* NicknameText = nullptr;
    QLabel* AccountTitle = nullptr;
    QLabel* NickNameTitle = nullptr;

private:
    void loadWindow();
    void windowDidLoad();
    void fitValues();

    QPointer<QWidget> window_;
};
