/*
 * Exercises the account strip against AccountWindowFixture's session, fake account server, alert
 * recorder and page opener. The view helper starts a session in the given language and shows the
 * shared head view. Tests that change language reset the shared instance between rounds, so the
 * next round is built against the new session. Layout expectations are recomputed from
 * heightForString rather than fixed, because text widths depend on the machine's fonts. Session
 * reports are laid out through the main queue, so tests wait for them before checking.
 */
#include "user/HomeUserHeadView.h"

#include "platform/Pasteboard.h"
#include "ui/NamedImage.h"
#include "user/AccountWindowFixture.h"
#include "user/EnLoginWindowController.h"
#include "user/ModifyPasswordWindow.h"
#include "user/NSLoginWindow.h"
#include "user/NSPersonalCenterWindow.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include <thread>

namespace {

using namespace user_test;

class HomeUserHeadViewTest : public AccountWindowFixture {
protected:
    // session must come first: shareInstance reads the session's state when it builds the view.
    HomeUserHeadView& view(std::int64_t language)
    {
        session(language);
        HomeUserHeadView& head = HomeUserHeadView::shareInstance();
        head.view()->show();
        return head;
    }
    // Waits until the log-in state the session reported is laid out.
    static void settle() { QTest::qWait(20); }
};

TEST_F(HomeUserHeadViewTest, LoggedOutShowsTheLogInButtonBesideTheServiceButton)
{
    // 0 and 1 are the English and Chinese session languages.
    for (std::int64_t language : {0, 1}) {
        SCOPED_TRACE(language);
        HomeUserHeadView& head = view(language);
        QWidget* v = head.view();
        EXPECT_FALSE(head.LoginView->isVisibleTo(v));
        EXPECT_EQ(head.NoLoginBt->text(), language == 1 ? QStringLiteral("登录") : QStringLiteral("Sign in"));
        EXPECT_EQ(head.ServiceBt->text(), language == 1 ? QStringLiteral(" 客服") : QStringLiteral(" Support"));
        // right() is the last pixel, so adding one gives the container's right edge.
        EXPECT_EQ(head.NoLoginView->geometry().right() + 1, v->width());
        // The service button's left edge: the log-in area's width and the
        // service title's are fractional, and only the whole sum is truncated.
        const qreal w = HomeUserHeadView::heightForString(head.NoLoginBt->text(), 13) + 25;
        const qreal s = HomeUserHeadView::heightForString(head.ServiceBt->text(), 14) + 25;
        // Example: with a 380-wide view, w = 65.4 and s = 75.2, the expected x is int(380 - 85.4 -
        // 75.2) = 219.
        EXPECT_EQ(head.ServiceView->x(), static_cast<int>(v->width() - (w + 20) - s));
        EXPECT_TRUE(head.NoLoginView->rect().contains(head.NoLoginBt->geometry()));
        expectTidyWindow(v, {head.ServiceView, head.NoLoginView});
        // Without this the next round would reuse a view built for the previous language.
        HomeUserHeadView::resetShareInstance();
    }
}

TEST_F(HomeUserHeadViewTest, LogInAndLogOutRedrawTheArea)
{
    HomeUserHeadView& head = view(0);
    // The fake English server stores the account with the password's MD5 in hex, the form the
    // log-in sends.
    en.addAccount("dee@mail.example", {FakeAccountServer::md5Hex("pw"), "dee@mail.example", ""});
    logIn(QStringLiteral("dee@mail.example"), QStringLiteral("pw"));
    // The session's report is posted to the GUI thread, so the layout only follows after waiting.
    settle();
    QWidget* v = head.view();
    ASSERT_TRUE(head.LoginView->isVisibleTo(v));
    EXPECT_FALSE(head.NoLoginView->isVisibleTo(v));
    EXPECT_EQ(head.NicknameText->text(), QStringLiteral("dee@mail.example"));
    EXPECT_EQ(head.LoginView->geometry().right() + 1, v->width());
    // Within 1, since the service button's x is truncated from a fractional value.
    EXPECT_NEAR(head.ServiceView->geometry().right() + 1 + 10, head.LoginView->x(), 1);
    // The menu covers logo and nickname.
    EXPECT_TRUE(head.UserMenu->geometry().contains(head.PlatformLogo->geometry()));
    EXPECT_GE(head.UserMenu->geometry().right(), head.NicknameText->geometry().right());
    expectTidyWindow(v, {head.ServiceView, head.LoginView});
    EXPECT_EQ(head.MenuPersonal->text(), QStringLiteral(" My account"));

    // Calls the slot directly, as the menu item would.
    head.MenuOutLoginEvent();
    settle();
    EXPECT_FALSE(head.LoginView->isVisibleTo(v));
    EXPECT_TRUE(head.NoLoginView->isVisibleTo(v));
    EXPECT_FALSE(NSUserInfo::shareInstance().isLogin());
}

TEST_F(HomeUserHeadViewTest, LogoAndPasswordItemFollowThePlatform)
{
    // Platforms 4 and 9 fall back to the generic image; the password item is expected only for
    // those platforms in the English session.
    const struct Case {
        std::int64_t platform;
        std::int64_t language;
        const char* image;
        bool passwordItem;
    } cases[] = {
        {4, 0, "Nav_Account", true}, {4, 1, "Nav_Account", false}, {6, 0, "Nav_Twitter", false},
        {9, 0, "Nav_Account", true}, {1, 1, "Nav_PhoneLogin", false}, {2, 1, "Nav_QQLogin", false},
        {3, 1, "Nav_WXLogin", false}, {5, 0, "Nav_Facebook", false}, {7, 0, "Nav_Google", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        HomeUserHeadView& head = view(c.language);
        // Called directly, so the layout is done on return and no wait is needed.
        head.ShowLoginInfo(QStringLiteral("Ed"), false, c.platform);
        EXPECT_EQ(head.PlatformLogo->pixmap().toImage(), NamedImage::load(QString::fromLatin1(c.image)).toImage());
        EXPECT_FALSE(head.PlatformLogo->pixmap().isNull());
        // The action itself, not a widget, carries the visibility that layOutLoggedIn sets.
        EXPECT_EQ(head.MenuModifyPassword->isVisible(), c.passwordItem);
        expectTidyWindow(head.view(), {head.ServiceView, head.LoginView});
        HomeUserHeadView::resetShareInstance();
    }
}

TEST_F(HomeUserHeadViewTest, LongNicknamesAreCutAtACodePoint)
{
    session(0);
    int width = 0;
    EXPECT_EQ(HomeUserHeadView::shownNickname(QStringLiteral("Ann"), &width), QStringLiteral("Ann"));
    // The uncut width is the measured width plus 5, truncated.
    EXPECT_EQ(width, static_cast<int>(HomeUserHeadView::heightForString(QStringLiteral("Ann"), 13) + 5));
    EXPECT_LE(width, HomeUserHeadView::kNicknameWidth);

    const QString longName = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    // Cut after the first 11 units, with the width forced to 170.
    EXPECT_EQ(HomeUserHeadView::shownNickname(longName, &width), QStringLiteral("abcdefghijk..."));
    EXPECT_EQ(width, 170);

    // An emoji (two UTF-16 units) across the cut stays whole or goes whole.
    const QString emoji = QStringLiteral("abcdefghij") + QString::fromUcs4(U"\U0001F600") + longName;
    // The emoji occupies units 10 and 11, so the cut falls back to 10 and drops it.
    const QString shown = HomeUserHeadView::shownNickname(emoji, &width);
    EXPECT_EQ(shown, QStringLiteral("abcdefghij..."));
    EXPECT_TRUE(shown.isValidUtf16());
    // A null string measures 0.
    EXPECT_EQ(HomeUserHeadView::heightForString(QString(), 13), 0.0f);
}

// A name of 14 or more characters whose measured width plus 5 truncates to `target`.
QString nameMeasuring(int target)
{
    // A mix of narrow and wide letters, so runs of two of them in varying counts cover a range of
    // measured widths.
    const QString letters = QStringLiteral("ilmrtwxIWM");
    for (QChar a : letters) {
        for (QChar b : letters) {
            // Tries runs of n copies of a followed by k copies of b and stops at the first name of
            // 14 or more units that hits the target.
            for (int n = 1; n < 40; ++n) {
                for (int k = 0; k < 6; ++k) {
                    const QString name = QString(n, a) + QString(k, b);
                    if (name.size() >= 14 && static_cast<int>(HomeUserHeadView::heightForString(name, 13) + 5) == target)
                        return name;
                }
            }
        }
    }
    // An empty result makes the calling test skip that target.
    return QString();
}

TEST_F(HomeUserHeadViewTest, NicknamesAreCutOnlyAboveTheWidthLimit)
{
    session(0);
    // 150 is the last width left whole and 151 the first one cut, matching the strict comparison
    // in shownNickname.
    const struct Case {
        int measured;
        bool cut;
    } cases[] = {{HomeUserHeadView::kNicknameWidth, false}, {HomeUserHeadView::kNicknameWidth + 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        const QString name = nameMeasuring(c.measured);
        // A font in which no candidate measures the exact value skips the test instead of failing
        // it.
        if (name.isEmpty())
            GTEST_SKIP() << "no test name measures " << c.measured << " in this font";
        int width = 0;
        const QString shown = HomeUserHeadView::shownNickname(name, &width);
        EXPECT_EQ(shown, c.cut ? name.left(11) + QStringLiteral("...") : name);
        EXPECT_EQ(width, c.cut ? 170 : c.measured);
    }
}

TEST_F(HomeUserHeadViewTest, ALogInReportedFromAnotherThreadIsLaidOutOnTheGuiThread)
{
    HomeUserHeadView& head = view(0);
    // Reports from a thread other than the GUI thread, as the session may.
    std::thread reporter([&head] { head.LoginMessage(QStringLiteral("Gus"), false, 5); });
    reporter.join();
    // Still the logged-out layout: the posted layout cannot run until the GUI thread processes
    // events.
    EXPECT_FALSE(head.LoginView->isVisibleTo(head.view())) << "laid out before the GUI thread got to it";
    // qWaitFor processes events for up to 2000 ms until the area appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return head.LoginView->isVisibleTo(head.view()); }, 2000));
    EXPECT_EQ(head.NicknameText->text(), QStringLiteral("Gus"));
    EXPECT_EQ(head.PlatformLogo->pixmap().toImage(), NamedImage::load(QStringLiteral("Nav_Facebook")).toImage());
}

TEST_F(HomeUserHeadViewTest, ServiceButtonOpensThePageOfTheLanguage)
{
    // Chinese first, then a fresh instance in English; opened records each address passed to the
    // opener.
    view(1).ServiceBtEvent();
    HomeUserHeadView::resetShareInstance();
    view(0).ServiceBtEvent();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].toString().endsWith(QStringLiteral("product_id=22")));
    // The English address comes from the English table's ServiceURL string.
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://www.photoveer.com/support")));
    EXPECT_TRUE(alerts->shown.empty());
    // A machine where nothing opens the page: the user is told which page it was.
    Workspace::setOpener([](const QUrl&) { return false; });
    view(0).ServiceBtEvent();
    ASSERT_EQ(alerts->informativeTexts().size(), 1);
    EXPECT_EQ(alerts->informativeTexts()[0], Bundle::main().localizedString(QStringLiteral("OpenFailure"), QStringLiteral("GB"))
                                                + QStringLiteral("\nhttps://www.photoveer.com/support"));
}

TEST_F(HomeUserHeadViewTest, ButtonsOpenTheirWindows)
{
    // The Chinese session opens only the Chinese log-in window; the English controller's window
    // stays null.
    view(1).NoLoginBtEvent();
    EXPECT_TRUE(NSLoginWindow::shareInstance().window()->isVisible());
    EXPECT_EQ(EnLoginWindowController::shareInstance().window(), nullptr);
    // Closes the account windows so the English round starts without them.
    AccountWindows::resetAll();

    HomeUserHeadView& head = view(0);
    head.NoLoginBtEvent();
    EXPECT_TRUE(EnLoginWindowController::shareInstance().window()->isVisible());
    head.MenuModifyPasswordEvent();
    EXPECT_TRUE(ModifyPasswordWindow::shareInstance().window()->isVisible());
    head.MenuPersonalEvent();
    EXPECT_TRUE(NSPersonalCenterWindow::shareInstance().window()->isVisible());
}

// Covers the personal centre in both languages: the fields show the session's name and nickname,
// and copying puts only the user name on the clipboard.
TEST_F(HomeUserHeadViewTest, PersonalCentreShowsTheAccountAndCopiesOnlyItsName)
{
    for (std::int64_t language : {0, 1}) {
        SCOPED_TRACE(language);
        NSUserInfo& user = session(language);
        user.setUserName(QStringLiteral("fay@mail.example"));
        user.setUserNickname(QStringLiteral("Fay"));
        NSPersonalCenterWindow& w = NSPersonalCenterWindow::shareInstance();
        w.Show();
        EXPECT_EQ(w.UserNameText->text(), QStringLiteral("fay@mail.example"));
        EXPECT_EQ(w.NicknameText->text(), QStringLiteral("Fay"));
        EXPECT_EQ(w.TextTitle()->palette().color(QPalette::WindowText), QColor(18, 105, 113));
        EXPECT_EQ(w.window()->windowTitle(), language == 1 ? QStringLiteral("个人中心") : QStringLiteral("My Account"));
        expectTidyWindow(w.window(), {w.AccountTitle, w.UserNameText, w.NickNameTitle, w.NicknameText, w.CopyBt});

        // Puts other text on the pasteboard first, so the check shows that the copy replaced it.
        Pasteboard::generalPasteboard().setString(QStringLiteral("old"), Pasteboard::NSPasteboardTypeString);
        alerts->shown.clear();
        w.CopyBtEvent();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("fay@mail.example"));
        // A single plain-text format remains; nothing else is put beside the name.
        EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].informative,
                  language == 1 ? QStringLiteral("账号已复制。") : QStringLiteral("The account name has been copied."));
        NSPersonalCenterWindow::resetShareInstance();
    }
}

// A long name widens the window past its default width and is copied whole; a short name
// afterwards brings the width back.
TEST_F(HomeUserHeadViewTest, PersonalCentreShowsALongNameWholeAndCopiesItWhole)
{
    NSUserInfo& user = session(0);
    const QString longName = QStringLiteral("a.rather.long.address.for.an.account@subdomain.mail.example");
    user.setUserName(longName);
    user.setUserNickname(longName);
    NSPersonalCenterWindow& w = NSPersonalCenterWindow::shareInstance();
    w.Show();
    EXPECT_GT(w.window()->width(), NSPersonalCenterWindow::kWidth);
    expectTidyWindow(w.window(), {w.AccountTitle, w.UserNameText, w.NickNameTitle, w.NicknameText, w.CopyBt});
    w.CopyBtEvent();
    EXPECT_EQ(QApplication::clipboard()->text(), longName);

    // A short name afterwards gives the usual width back.
    user.setUserName(QStringLiteral("fay"));
    user.setUserNickname(QStringLiteral("Fay"));
    w.Show();
    EXPECT_EQ(w.window()->width(), NSPersonalCenterWindow::kWidth);
}

} // namespace
