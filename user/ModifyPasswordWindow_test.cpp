/*
 * Drives the change-password dialog against the fixture's fake account server. It covers a
 * successful change, including that the next start logs in with the new digest, and a mismatched
 * repeat that sends nothing. It also covers a refusal that keeps the window and its values, a
 * success that arrives after a log-out, and the form's offset and title per language. Each test
 * sets the language through session and, where needed, registers an account whose stored password
 * is the MD5 of its plain text.
 */
#include "user/ModifyPasswordWindow.h"

#include "platform/Defaults.h"
#include "user/AccountWindowFixture.h"

namespace {

using namespace user_test;

class ModifyPasswordWindowTest : public AccountWindowFixture {
protected:
    // Shows the shared instance first, which creates the fields and clears them, and only then
    // fills the three inputs.
    ModifyPasswordWindow& showFilled(const QString& oldPassword, const QString& newPassword, const QString& repeat)
    {
        ModifyPasswordWindow& w = ModifyPasswordWindow::shareInstance();
        w.Show();
        w.OldPasswordInput->setText(oldPassword);
        w.NewPasswordInput->setText(newPassword);
        w.RepeatPasswordInput->setText(repeat);
        return w;
    }
};

TEST_F(ModifyPasswordWindowTest, ChangedPasswordIsTheOneTheNextStartLogsInWith)
{
    session(0);
    en.addAccount("ann@mail.example", {FakeAccountServer::md5Hex("old"), "ann@mail.example", ""});
    logIn(QStringLiteral("ann@mail.example"), QStringLiteral("old"));

    // The old password matches the registered digest and the repeat agrees, so the request goes
    // out and succeeds.
    ModifyPasswordWindow& w = showFilled(QStringLiteral("old"), QStringLiteral("new pass"), QStringLiteral("new pass"));
    w.OKButtonEvent();
    ASSERT_TRUE(waitForAlerts(1));
    const QString digest = MyExtensions::md5(QStringLiteral("new pass"));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("Your password has been changed."));
    EXPECT_FALSE(alerts->shown[0].openWindows.contains(QStringLiteral("Change Password")))
        << "the window closes before the alert";
    EXPECT_EQ(en.password("ann@mail.example"), digest.toStdString());
    EXPECT_EQ(NSUserInfo::shareInstance().Sandbox_Password(), digest);
    EXPECT_EQ(Defaults::standard().string(QStringLiteral("UserPassword_Key")), digest);
    // The session copy must change as well as the remembered one, because the next start logs in
    // from memory.
    EXPECT_EQ(NSUserInfo::shareInstance().Password(), digest) << "the session keeps no stale password";

    // The next start logs in by itself with the new password.
    NSUserInfo& next = startSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.isLogin(); }, 5000));
    // The last call of the new session must be getuserinfo.php carrying the new digest, showing
    // that the automatic log-in used it.
    EXPECT_EQ(en.calls().back().page, "getuserinfo.php");
    EXPECT_EQ(en.calls().back().param("password"), digest.toStdString());
    EXPECT_TRUE(violations().empty());
}

TEST_F(ModifyPasswordWindowTest, DifferentRepeatIsRefusedWithoutARequest)
{
    session(0);
    ModifyPasswordWindow& w = showFilled(QStringLiteral("old"), QStringLiteral("secret1"), QStringLiteral("secret2"));
    w.OKButtonEvent();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("The two passwords are not the same."));
    EXPECT_TRUE(alerts->shown[0].sheet);
    EXPECT_EQ(alerts->shown[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(alerts->shown[0].style, Alert::Informational);
    // Waits briefly, so that a request started asynchronously would have reached the call log
    // before the check.
    QTest::qWait(100);
    EXPECT_TRUE(en.calls().empty());
}

TEST_F(ModifyPasswordWindowTest, RefusedChangeShowsTheServersMessageAndKeepsTheWindow)
{
    session(0);
    en.addAccount("ann@mail.example", {FakeAccountServer::md5Hex("old"), "ann@mail.example", ""});
    logIn(QStringLiteral("ann@mail.example"), QStringLiteral("old"));
    const QString remembered = NSUserInfo::shareInstance().Sandbox_Password();
    // The wrong old password makes the fake server refuse. Its message is shown as-is, the window
    // stays visible, the typed text stays, and neither side's stored password changes.
    ModifyPasswordWindow& w = showFilled(QStringLiteral("wrong"), QStringLiteral("n"), QStringLiteral("n"));
    w.OKButtonEvent();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("InvalidPass"));
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.OldPasswordInput->text(), QStringLiteral("wrong"));
    EXPECT_EQ(NSUserInfo::shareInstance().Sandbox_Password(), remembered);
    EXPECT_EQ(en.password("ann@mail.example"), FakeAccountServer::md5Hex("old"));
}

TEST_F(ModifyPasswordWindowTest, ChangeConfirmedAfterALogOutRemembersNothing)
{
    session(0);
    en.addAccount("ann@mail.example", {FakeAccountServer::md5Hex("old"), "ann@mail.example", ""});
    logIn(QStringLiteral("ann@mail.example"), QStringLiteral("old"));
    auto changed = FakeAccountServer::json(R"({"result":1})");
    // Delaying the modify reply by 300 ms lets the log-out on the following lines happen first.
    // The success alert still appears, but nothing is remembered for the logged-out account.
    changed.delay = std::chrono::milliseconds(300);
    en.script("modify.php", changed);
    ModifyPasswordWindow& w = showFilled(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    w.OKButtonEvent();
    NSUserInfo::shareInstance().OutLogin();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("Your password has been changed."));
    EXPECT_TRUE(NSUserInfo::shareInstance().Sandbox_Password().isEmpty());
    EXPECT_TRUE(Defaults::standard().string(QStringLiteral("UserPassword_Key")).isEmpty());
    EXPECT_TRUE(NSUserInfo::shareInstance().Password().isEmpty());
}

TEST_F(ModifyPasswordWindowTest, FormSitsInsideTheWindowInEveryLanguage)
{
    const struct Case {
        std::int64_t language;
        int viewX;
    } cases[] = {{0, -50}, {1, -70}, {2, -70}, {3, -40}, {5, -30}, {7, -50}, {8, -25}, {10, -5}, {11, -40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        session(c.language);
        ModifyPasswordWindow& w = ModifyPasswordWindow::shareInstance();
        w.Show();
        EXPECT_EQ(w.View->x(), c.viewX);
        // Code 1 shows the Chinese title, and every other listed code shows the English one.
        EXPECT_EQ(w.window()->windowTitle(), c.language == 1 ? QStringLiteral("修改密码") : QStringLiteral("Change Password"));
        expectTidyWindow(w.window(), {w.OldPasswordTitle, w.OldPasswordInput, w.NewPasswordTitle, w.NewPasswordInput,
                                      w.RepeatPasswordTitle, w.RepeatPasswordInput, w.OKButton, w.CancelButton});
        // Destroys the instance, so the next language builds a fresh window and the cases stay
        // independent.
        ModifyPasswordWindow::resetShareInstance();
    }
}

} // namespace
