#pragma once

#include "app/WindowTexts.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class LLButton;

// The About window: application name and logo, version, web site link and
// rights line, laid out around the texts' widths in the current language.
class NSWindowsAbout {
public:
    using Sources = WindowTexts;

    // Sizes the window and its logo are made with.
    static constexpr int kWindowWidth = 420;
    static constexpr int kWindowHeight = 260;
    static constexpr int kLogoSize = 48;

    explicit NSWindowsAbout(Sources sources = {});
    ~NSWindowsAbout();
    NSWindowsAbout(const NSWindowsAbout&) = delete;
    NSWindowsAbout& operator=(const NSWindowsAbout&) = delete;

    static NSWindowsAbout& shareInstance();
    // Tests start from a fresh window.
    static void resetShareInstance();

    void Show(QObject* sender = nullptr);
    // Texts and layout, once the window exists.
    void RefreshUI();
    void WebsiteBtEvent();
    // Width of the text in the system font of that size, lines at most 360 wide.
    static qreal widthForString(const QString& text, qreal fontSize);

    QWidget* window() const { return window_; }
    QWidget* LogoView() const { return logoView_; }
    QLabel* AppLogo() const { return appLogo_; }
    QLabel* AppName() const { return appName_; }
    QLabel* VersionTitle() const { return versionTitle_; }
    QLabel* Version() const { return version_; }
    QLabel* WebsiteTitle() const { return websiteTitle_; }
    LLButton* Website() const { return website_; }
    QLabel* Copyright() const { return copyright_; }

private:
    void loadWindow();
    void windowDidLoad();

    Sources sources_;
    QPointer<QWidget> window_;
    QWidget* logoView_ = nullptr;
    QLabel* appLogo_ = nullptr;
    QLabel* appName_ = nullptr;
    QLabel* versionTitle_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* websiteTitle_ = nullptr;
    LLButton* website_ = nullptr;
    QLabel* copyright_ = nullptr;
};
