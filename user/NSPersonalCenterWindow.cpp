/*
 * Shows the logged-in user's name and nickname, taken from NSUserInfo, in one lazily built window,
 * with a button that copies the name to the pasteboard. shareInstance creates the object. Show
 * builds the widgets on its first call, fills in the values, widens the window to fit them and
 * applies the localized titles through RefreshUI. RefreshUI and CopyBtEvent do nothing until Show
 * has built the window. resetShareInstance destroys the object, and its destructor deletes the
 * window.
 */
#include "user/NSPersonalCenterWindow.h"

#include "platform/Pasteboard.h"
#include "ui/BackgroundMovableWindow.h"
#include "ui/UpwardFrame.h"
#include "user/AccountAlert.h"
#include "user/AccountForm.h"
#include "user/NSUserInfo.h"
#include "user/UserStrings.h"

#include <algorithm>

using UpwardFrame::setFrame;
using UserStrings::localizedString;

namespace {

// A resettable unique_ptr rather than a static object, so resetShareInstance can destroy the
// instance and the next shareInstance() builds a new one.
std::unique_ptr<NSPersonalCenterWindow>& instanceSlot()
{
    static std::unique_ptr<NSPersonalCenterWindow> instance;
    return instance;
}

// Each label is parented to the window, so it is deleted along with it.
QLabel* label(QWidget* parent, const QRectF& frame, Qt::Alignment alignment)
{
    auto* field = new QLabel(parent);
    field->setAlignment(alignment);
    setFrame(*field, frame);
    return field;
}

} // namespace

NSPersonalCenterWindow::~NSPersonalCenterWindow()
{
    // window_ is a QPointer: if the widget is already gone it reads null, and the delete does
    // nothing.
    delete window_;
}

NSPersonalCenterWindow& NSPersonalCenterWindow::shareInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<NSPersonalCenterWindow>();
    return *instance;
}

void NSPersonalCenterWindow::resetShareInstance()
{
    instanceSlot().reset();
}

void NSPersonalCenterWindow::loadWindow()
{
    window_ = new BackgroundMovableWindow;
    window_->setFixedSize(kWidth, kHeight);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    AccountTitle = label(window_, QRectF(10, 112, 120, 22), right);
    UserNameText = label(window_, QRectF(kValueX, 112, kValueWidth, 22), left);
    UserNameText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NickNameTitle = label(window_, QRectF(10, 78, 120, 22), right);
    NicknameText = label(window_, QRectF(kValueX, 78, kValueWidth, 22), left);
    NicknameText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CopyBt = AccountForm::button(window_);
    setFrame(*CopyBt, QRectF(140, 24, 160, 30));
    QObject::connect(CopyBt, &QPushButton::clicked, [this] { CopyBtEvent(); });
    windowDidLoad();
}

void NSPersonalCenterWindow::windowDidLoad()
{
    window_->setWindowTitle(localizedString(QStringLiteral("PersonalCenterTitle")));
}

void NSPersonalCenterWindow::Show(QObject*)
{
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // The accent colour is set again on every Show, on the user-name label.
    QPalette accent = TextTitle()->palette();
    accent.setColor(QPalette::WindowText, QColor(18, 105, 113));
    TextTitle()->setPalette(accent);
    NSUserInfo& user = NSUserInfo::shareInstance();
    UserNameText->setText(user.UserName());
    NicknameText->setText(user.UserNickname());
    fitValues();
    RefreshUI();
}

// Sizes the value column to the wider of the two texts plus 2 px, between 230 and 640. For
// example, with a name 300 px wide: width 302, window 140 + 302 + 10 = 452. The narrowest window,
// 380, equals kWidth.
void NSPersonalCenterWindow::fitValues()
{
    // A long user name or nickname widens the window rather than being cut
    // off (the user reads it here before copying it), up to a sane width.
    int valueWidth = kValueWidth;
    for (const QLabel* value : {UserNameText, NicknameText})
        valueWidth = std::max(valueWidth, value->fontMetrics().horizontalAdvance(value->text()) + 2);
    valueWidth = std::min(valueWidth, kMaxValueWidth);
    window_->setFixedSize(kValueX + valueWidth + kMargin, kHeight);
    for (QLabel* value : {UserNameText, NicknameText})
        value->resize(valueWidth, value->height());
}

void NSPersonalCenterWindow::RefreshUI()
{
    if (!window_)
        return;
    window_->setWindowTitle(localizedString(QStringLiteral("PersonalCenterTitle")));
    AccountTitle->setText(localizedString(QStringLiteral("UserIDText")));
    NickNameTitle->setText(localizedString(QStringLiteral("NicknameText")));
    CopyBt->setText(localizedString(QStringLiteral("CopyAccountBt")));
}

// Copies the label's text, which is the user name as of the last Show.
void NSPersonalCenterWindow::CopyBtEvent()
{
    if (!window_)
        return;
    Pasteboard& pasteboard = Pasteboard::generalPasteboard();
    pasteboard.clearContents();
    pasteboard.setString(UserNameText->text(), Pasteboard::NSPasteboardTypeString);
    AccountAlert::runModal(localizedString(QStringLiteral("CopyidOK")), window_);
}
