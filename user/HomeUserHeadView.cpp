/*
 * Builds a window's account strip and lays it out from the session's log-in state. The constructor
 * creates every widget and connection in loadView. Then viewDidLoad registers the object as the
 * session's delegate and draws the current state. Every layout passes through ShowLoginInfo, which
 * stores the state it was given and picks the logged-out layout for platform 0 and the logged-in
 * one otherwise; both end by placing the service button to the left of their area. Session reports
 * arrive through LoginMessage and are posted to the GUI thread, and resizes of the view replay the
 * stored state through the event filter.
 */
#include "user/HomeUserHeadView.h"

#include "platform/MainQueue.h"
#include "ui/DecoratedTitle.h"
#include "ui/NSButtonExtensions.h"
#include "ui/NSViewButtonMainColor.h"
#include "ui/NamedImage.h"
#include "ui/UpwardFrame.h"
#include "user/DesktopOpener.h"
#include "user/EnLoginWindowController.h"
#include "user/ModifyPasswordWindow.h"
#include "user/NSLoginWindow.h"
#include "user/NSPersonalCenterWindow.h"
#include "user/NSUserInfo.h"
#include "user/UserStrings.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

using UpwardFrame::setFrame;
using UserStrings::localizedString;

namespace {

// Holds the one shared instance; resetShareInstance empties it, so the next shareInstance call
// builds a fresh view against the session as it is then.
std::unique_ptr<HomeUserHeadView>& instanceSlot()
{
    static std::unique_ptr<HomeUserHeadView> instance;
    return instance;
}

// Session language code compared against Language() to choose the Chinese log-in window, the
// service page and the password-menu rule.
constexpr std::int64_t kChinese = 1;
// Number of UTF-16 units kept of a nickname that is too wide, or one fewer when the last kept unit
// would be a high surrogate.
constexpr int kCutLength = 11;
// Width handed to DecoratedTitle::measure when taking the width of a single line of text.
constexpr qreal kMeasureWidth = 360;
// Deployment address of the Chinese customer-service page.
constexpr const char* kChineseServiceUrl = "https://www-cn.photoveer.example/support/service.html?product_id=22";

// The application font with only the pixel size changed, rounded: 13.4 gives 13.
QFont systemFont(qreal size)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(size));
    return font;
}

// A borderless, see-through button whose menu arrow is hidden, so a button that owns a menu, like
// the account menu, shows only its text.
QPushButton* transparentButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; } QPushButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

QString serviceTitle()
{
    return QStringLiteral(" %1").arg(localizedString(QStringLiteral("Service")));
}

} // namespace

HomeUserHeadView::HomeUserHeadView()
{
    // The widgets must exist before viewDidLoad lays them out and registers with the session.
    loadView();
    viewDidLoad();
}

// The session holds its delegate weakly, so it forgets this one by itself.
HomeUserHeadView::~HomeUserHeadView()
{
    // view_ is a QPointer, so if the view was already destroyed elsewhere it reads as null here
    // and the delete does nothing.
    delete view_;
}

HomeUserHeadView& HomeUserHeadView::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<HomeUserHeadView>();
    return *instance;
}

void HomeUserHeadView::resetShareInstance()
{
    instanceSlot().reset();
}

void HomeUserHeadView::loadView()
{
    view_ = new QWidget;
    // As wide as its place allows, never taller than its buttons' strip.
    view_->setMinimumWidth(kWidth);
    view_->setFixedHeight(kHeight);
    view_->resize(kWidth, kHeight);
    // Lets eventFilter see the view's resizes and redo the layout for the new width.
    view_->installEventFilter(this);

    ServiceView = new NSViewButtonMainColor(view_);
    ServiceView->resize(80, 26);
    ServiceBt = transparentButton(ServiceView);
    ServiceBt->setFont(systemFont(14));

    NoLoginView = new QWidget(view_);
    NoLoginBackgroundBt = transparentButton(NoLoginView);
    // Replaces the transparent style, giving this button the filled rounded background that sits
    // behind the log-in text.
    NoLoginBackgroundBt->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 4px; background: rgb(18, 105, 113); }"));
    NoLoginBt = transparentButton(NoLoginView);
    NoLoginBt->setFont(systemFont(13));
    NoLoginBt->resize(80, 24);

    LoginView = new QWidget(view_);
    PlatformLogo = new QLabel(LoginView);
    PlatformLogo->resize(24, 24);
    PlatformLogo->setScaledContents(true);
    NicknameText = new QLabel(LoginView);
    NicknameText->setFont(systemFont(13));
    NicknameText->resize(100, 18);
    UserMenu = transparentButton(LoginView);
    UserMenu->resize(130, 30);
    // The three items get their text in RefreshUI, so calling RefreshUI is all that relabels them.
    auto* menu = new QMenu(UserMenu);
    MenuPersonal = menu->addAction(QString());
    MenuModifyPassword = menu->addAction(QString());
    MenuOutLogin = menu->addAction(QString());
    UserMenu->setMenu(menu);
    // Keeps the menu button above the logo and nickname it is later stretched over, so a click on
    // either opens the menu.
    UserMenu->raise();

    connect(ServiceBt, &QPushButton::clicked, this, &HomeUserHeadView::ServiceBtEvent);
    connect(NoLoginBt, &QPushButton::clicked, this, &HomeUserHeadView::NoLoginBtEvent);
    // Both the text button and the background behind it open the log-in window, so a click
    // anywhere in the log-in area works.
    connect(NoLoginBackgroundBt, &QPushButton::clicked, this, &HomeUserHeadView::NoLoginBtEvent);
    connect(MenuPersonal, &QAction::triggered, this, &HomeUserHeadView::MenuPersonalEvent);
    connect(MenuOutLogin, &QAction::triggered, this, &HomeUserHeadView::MenuOutLoginEvent);
    connect(MenuModifyPassword, &QAction::triggered, this, &HomeUserHeadView::MenuModifyPasswordEvent);
}

void HomeUserHeadView::viewDidLoad()
{
    NSButtonExtensions::setTextColor(*ServiceBt, Qt::white);
    NSButtonExtensions::setTextColor(*NoLoginBt, Qt::white);
    // From here on the session reports log-ins and log-outs through LoginMessage.
    NSUserInfo::shareInstance().setDelegate(this);
    RefreshUI();
}

void HomeUserHeadView::RefreshUI()
{
    NSUserInfo& user = NSUserInfo::shareInstance();
    // The session's platform doubles as the logged-in flag: 0 gives the logged-out layout.
    ShowLoginInfo(user.UserNickname(), user.isVip(), user.LoginPlatform());
    MenuPersonal->setText(QStringLiteral(" %1").arg(localizedString(QStringLiteral("MenuPersonal"))));
    MenuOutLogin->setText(QStringLiteral(" %1").arg(localizedString(QStringLiteral("MenuOutLogin"))));
    MenuModifyPassword->setText(QStringLiteral(" %1").arg(localizedString(QStringLiteral("MenuModifyPassword"))));
}

void HomeUserHeadView::LoginMessage(const QString& nickname, bool isvip, std::int64_t platform)
{
    // A weak copy of alive_: once this object is destroyed, alive_ is released, lock() returns
    // null in the posted task, and the captured this is not touched.
    std::weak_ptr<int> alive = alive_;
    MainQueue::async([this, alive, nickname, isvip, platform] {
        if (alive.lock())
            ShowLoginInfo(nickname, isvip, platform);
    });
}

float HomeUserHeadView::heightForString(const QString& text, float fontSize)
{
    // A null string measures 0; an empty but non-null string is still measured.
    if (text.isNull())
        return 0;
    return static_cast<float>(
        DecoratedTitle(text, systemFont(fontSize), Qt::black, DecoratedTitle::None).measure(kMeasureWidth).width());
}

QString HomeUserHeadView::shownNickname(const QString& nickname, int* width)
{
    // Five of room are added to the measured width and the sum truncated: a width of 60.7 gives
    // 65.
    int R = static_cast<int>(heightForString(nickname, 13) + 5);
    QString shown = nickname;
    // Strictly greater: a nickname that comes to exactly 150 is shown whole.
    if (R > kNicknameWidth) {
        qsizetype cut = kCutLength;
        // With a surrogate pair at units 10 and 11, cutting at 11 would keep only its first half,
        // so the cut moves back to 10 and the pair is dropped whole.
        if (nickname.size() > cut && nickname[cut - 1].isHighSurrogate())
            --cut;
        shown = QStringLiteral("%1...").arg(nickname.left(cut));
        // A cut nickname always gets the fixed width 170, whatever the kept part measures.
        R = 170;
    }
    if (width)
        *width = R;
    return shown;
}

QString HomeUserHeadView::platformImage(std::int64_t platform)
{
    switch (platform) {
    case 1: return QStringLiteral("Nav_PhoneLogin");
    case 2: return QStringLiteral("Nav_QQLogin");
    case 3: return QStringLiteral("Nav_WXLogin");
    case 5: return QStringLiteral("Nav_Facebook");
    case 6: return QStringLiteral("Nav_Twitter");
    case 7: return QStringLiteral("Nav_Google");
    // Covers 4 and any code outside 1 to 7 apart from 4's neighbours listed above, such as 9.
    default: return QStringLiteral("Nav_Account");
    }
}

QString HomeUserHeadView::chineseServiceUrl()
{
    return QString::fromLatin1(kChineseServiceUrl);
}

bool HomeUserHeadView::eventFilter(QObject* watched, QEvent* event)
{
    // Replays the last reported state so the areas follow the view's new width and stay against
    // its right edge.
    if (watched == view_ && event->type() == QEvent::Resize)
        ShowLoginInfo(nickname_, isvip_, platform_);
    return QObject::eventFilter(watched, event);
}

// Stores the state before laying out, so a later resize can repeat this call.
void HomeUserHeadView::ShowLoginInfo(const QString& nickname, bool isvip, std::int64_t platform)
{
    nickname_ = nickname;
    isvip_ = isvip;
    platform_ = platform;
    if (platform == 0)
        layOutLoggedOut();
    else
        layOutLoggedIn(nickname, platform);
    // Set again on every layout so the title follows the current language table.
    ServiceBt->setText(serviceTitle());
    NSButtonExtensions::setTextColor(*ServiceBt, Qt::white);
}

void HomeUserHeadView::layOutLoggedOut()
{
    const qreal viewW = view_->width(), viewH = view_->height();
    LoginView->hide();
    NoLoginView->show();
    const QString t = localizedString(QStringLiteral("NoLogin"));
    const qreal h = NoLoginBt->height();
    // Example: a text 40.4 wide gives w = 65.4, a container 85.4 wide at x = viewW - 85.4, and the
    // button 10 in from its left.
    const qreal w = heightForString(t, 13) + 25;
    NoLoginBt->setText(t);
    // The container first: the buttons' frames count from its bottom.
    setFrame(*NoLoginView, QRectF(viewW - (w + 20), 0, w + 20, viewH));
    // Centred vertically in the strip, offset by one.
    setFrame(*NoLoginBt, QRectF(10, (viewH - h) * 0.5 + 1, w, h));
    setFrame(*NoLoginBackgroundBt, QRectF(0, 0, w + 20, viewH));
    NoLoginBt->raise();
    NSButtonExtensions::setTextColor(*NoLoginBt, Qt::white);
    // Only the whole difference is truncated later in placeServiceView, not w itself.
    placeServiceView(static_cast<int>(viewW) - (w + 20));
}

void HomeUserHeadView::layOutLoggedIn(const QString& nickname, std::int64_t platform)
{
    const qreal viewW = view_->width(), viewH = view_->height();
    LoginView->show();
    NoLoginView->hide();
    int R = 0;
    // R receives the nickname's shown width, 170 when cut.
    const QString n = shownNickname(nickname, &R);
    const int D = PlatformLogo->width();
    // The area holds the logo, the nickname and 10 of right margin: with R = 65 and a 24-wide
    // logo, W = 99.
    const int W = R + D + 10;
    setFrame(*LoginView, QRectF(viewW - W, 0, W, viewH));
    NicknameText->setText(n);
    setFrame(*NicknameText, QRectF(D, static_cast<int>(viewH - NicknameText->height()) / 2, R, NicknameText->height()));
    // Four wider than logo plus nickname, so the menu button covers both.
    setFrame(*UserMenu, QRectF(0, static_cast<int>(viewH - UserMenu->height()) / 2, R + D + 4, UserMenu->height()));
    PlatformLogo->setPixmap(NamedImage::load(platformImage(platform)));
    setFrame(*PlatformLogo, QRectF(0, static_cast<int>(viewH - PlatformLogo->height()) / 2, D, PlatformLogo->height()));
    const bool socialOrPhone = platform == 1 || platform == 2 || platform == 3 || platform == 5 || platform == 6
                               || platform == 7;
    // The password item shows only for platforms other than 1, 2, 3, 5, 6 and 7, such as 4 or 9,
    // and only when the session language is not Chinese.
    MenuModifyPassword->setVisible(!socialOrPhone && NSUserInfo::shareInstance().Language() != kChinese);
    // Leaves a gap of 10 between the service button and the account area.
    placeServiceView(static_cast<int>(viewW) - W - 10);
}

void HomeUserHeadView::placeServiceView(qreal rightEdge)
{
    // Width of the service title at size 14 plus 25 of padding; the button's height stays what it
    // was.
    const qreal s = heightForString(serviceTitle(), 14) + 25;
    const qreal viewH = view_->height();
    // Only x is truncated: a right edge of 294.6 and s = 75.2 give x = 219.
    setFrame(*ServiceView, QRectF(static_cast<int>(rightEdge - s), static_cast<int>(viewH - ServiceView->height()) / 2,
                                  s, ServiceView->height()));
    // The click target fills the whole coloured background.
    ServiceBt->setGeometry(0, 0, ServiceView->width(), ServiceView->height());
}

void HomeUserHeadView::ServiceBtEvent()
{
    // The Chinese language uses the fixed page; every other language takes the address from its
    // own string table under ServiceURL.
    const bool chinese = NSUserInfo::shareInstance().Language() == kChinese;
    DesktopOpener::open(QUrl(chinese ? chineseServiceUrl() : localizedString(QStringLiteral("ServiceURL"))), view(),
                        [](const QString& key) { return localizedString(key); });
}

void HomeUserHeadView::NoLoginBtEvent()
{
    // Chinese sessions get NSLoginWindow, all others EnLoginWindowController; both are handed this
    // view.
    if (NSUserInfo::shareInstance().Language() == kChinese)
        NSLoginWindow::shareInstance().ShowLogin(this);
    else
        EnLoginWindowController::shareInstance().ShowLogin(this);
}

void HomeUserHeadView::MenuPersonalEvent()
{
    NSPersonalCenterWindow::shareInstance().Show(this);
}

void HomeUserHeadView::MenuOutLoginEvent()
{
    // Only ends the session; the strip is redrawn when the session reports the log-out through
    // LoginMessage.
    NSUserInfo::shareInstance().OutLogin();
}

void HomeUserHeadView::MenuModifyPasswordEvent()
{
    ModifyPasswordWindow::shareInstance().Show(this);
}
