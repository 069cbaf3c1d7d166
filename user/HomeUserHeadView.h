#pragma once

#include "user/NSUserInfoDelegate.h"

#include <QAction>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <memory>

// The account area of the converter window's title: a log-in button, or the
// logged-in user's nickname with the platform's logo and the account menu;
// beside either a customer-service button. Redrawn on every log-in and
// log-out the session reports.
class HomeUserHeadView : public QObject, public NSUserInfoDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 40;
    // Nicknames wider than this are cut.
    static constexpr int kNicknameWidth = 150;

    HomeUserHeadView();
    ~HomeUserHeadView() override;

    static HomeUserHeadView& shareInstance();
    static void resetShareInstance();

    QWidget* view() const { return view_; }

    void RefreshUI();
    // From any thread: the layout follows on the GUI thread.
    void LoginMessage(const QString& nickname, bool isvip, std::int64_t platform) override;
    void ShowLoginInfo(const QString& nickname, bool isvip, std::int64_t platform);
    // Despite the name: the width of the text in the system font of that size.
    static float heightForString(const QString& text, float fontSize);
    // The nickname as shown: cut to its first 11 characters and "..." when
    // wider than the limit, never inside a surrogate pair.
    static QString shownNickname(const QString& nickname, int* width = nullptr);
    static QString platformImage(std::int64_t platform);
    // The Chinese interface's customer-service page.
    static QString chineseServiceUrl();

    void ServiceBtEvent();
    void NoLoginBtEvent();
    void MenuPersonalEvent();
    void MenuOutLoginEvent();
    void MenuModifyPasswordEvent();

    QWidget* ServiceView = nullptr;
    QPushButton* ServiceBt = nullptr;
    QPushButton* NoLoginBt = nullptr;
    QPushButton* NoLoginBackgroundBt = nullptr;
    QWidget* NoLoginView = nullptr;
    QLabel* PlatformLogo = nullptr;
    QPushButton* UserMenu = nullptr;
    QLabel* NicknameText = nullptr;
    QWidget* LoginView = nullptr;
    QAction* MenuPersonal = nullptr;
    QAction* MenuOutLogin = nullptr;
    QAction* MenuModifyPassword = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadView();
    void viewDidLoad();
    void layOutLoggedOut();
    void layOutLoggedIn(const QString& nickname, std::int64_t platform);
    // Right of the service button, before rounding.
    void placeServiceView(qreal rightEdge);

    QPointer<QWidget> view_;
    // The last report, so a resize lays the same state out again.
    QString nickname_;
    bool isvip_ = false;
    std::int64_t platform_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
