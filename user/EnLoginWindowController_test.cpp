/*
 * Drives the shared login controller against the fixture's fake account server and alert recorder.
 * The tests cover e-mail rules, sign-in, registration, password reset, web results, social buttons
 * and layout. Asynchronous replies are awaited with waitForAlerts or QTest::qWaitFor, and the
 * server's recorded calls show what was sent.
 */
#include "user/EnLoginWindowController.h"

#include "user/AccountWindowFixture.h"
#include "user/BackPasswordWindow.h"
#include "user/UpwardFrameProbe.h"

namespace {

using namespace user_test;

const QString kEmail = QStringLiteral("cy@mail.example");

class EnLoginWindowTest : public AccountWindowFixture {
protected:
    // Starts a session in the given language and shows the sign-in page of the shared controller,
    // building its window on first use.
    EnLoginWindowController& shown(std::int64_t language = 0)
    {
        session(language);
        EnLoginWindowController& w = EnLoginWindowController::shareInstance();
        w.ShowLogin();
        return w;
    }
    // Counts the recorded server calls to one page. The tests use this to prove that a step sent
    // nothing.
    size_t pageCalls(const std::string& page) const
    {
        size_t n = 0;
        for (const auto& call : en.calls())
            n += call.page == page;
        return n;
    }
};

TEST_F(EnLoginWindowTest, EmailCheckFollowsItsCharacterRules)
{
    session(0);
    const struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"ann@mail.example", true},      {"A_n#9@Mail.Example", true}, {"@mail.example", true},
        {"a.b@c.d.e.f", true},           {"a@b.c.d.e.f", false},       {"a.b@example", false},
        {"a@.example", false},           {"a.@example.com", false},    {"ann@mail.example.", false},
        {"ann@", false},                 {"a-n@mail.example", false},  {"a+n@mail.example", false},
        {"a@b@mail.example", false},     {"", false},                  {"ann@mail.exampl\u212A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EnLoginWindowController::IsValidEmail(QString::fromUtf8(c.text)), c.valid);
    }
    // Language 1 is the Chinese setting, under which any text passes, even an empty one.
    NSUserInfo::shareInstance().setLanguage(1);
    EXPECT_TRUE(EnLoginWindowController::IsValidEmail(QString()));
    EXPECT_TRUE(EnLoginWindowController::IsValidEmail(QStringLiteral("no address")));
}

TEST_F(EnLoginWindowTest, SignInSendsTheDigestAndClosesOnSuccess)
{
    en.addAccount(kEmail.toStdString(), {FakeAccountServer::md5Hex("pw"), kEmail.toStdString(), ""});
    EnLoginWindowController& w = shown();
    w.SignInBtEvent();
    // An empty address is refused locally with the localised prompt, before any server call.
    ASSERT_EQ(alerts->informativeTexts(), QStringList{"Please enter your e-mail address."});

    w.LoginEmailText->setText(kEmail);
    w.LoginPasswordText->setText(QStringLiteral("bad"));
    w.SignInBtEvent();
    ASSERT_TRUE(waitForAlerts(2));
    // The server's own message is shown as sent. The window stays open and the password field
    // keeps "bad".
    EXPECT_EQ(alerts->shown[1].informative, QStringLiteral("InvalidPass"));
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.LoginPasswordText->text(), QStringLiteral("bad"));

    w.LoginPasswordText->setText(QStringLiteral("pw"));
    w.SignInBtEvent();
    // Success closes the window and clears the fields, and the sent password is the digest of
    // "pw". Platform 4 is the e-mail code.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.window()->isVisible(); }, 5000));
    EXPECT_TRUE(w.LoginEmailText->text().isEmpty());
    EXPECT_EQ(NSUserInfo::shareInstance().UserName(), kEmail);
    EXPECT_EQ(NSUserInfo::shareInstance().LoginPlatform(), 4);
    EXPECT_EQ(en.calls().back().param("password"), FakeAccountServer::md5Hex("pw"));
    EXPECT_EQ(alerts->shown.size(), 2u);
}

TEST_F(EnLoginWindowTest, RegistrationChecksThenRegistersAndLogsIn)
{
    EnLoginWindowController& w = shown();
    // Back on the sign-in page switches to the registration page and its title.
    w.BackBtEvent();
    EXPECT_EQ(w.TabView->currentWidget(), w.RegisteredView);
    EXPECT_EQ(w.window()->windowTitle(), QStringLiteral("Create Account"));
    w.RegisterEmailText->setText(QStringLiteral("not-an-address"));
    w.RegisterBtEvent();
    w.RegisterEmailText->setText(kEmail);
    w.RegisterPasswordText->setText(QStringLiteral("one"));
    w.ConfirmRegisterPasswordText->setText(QStringLiteral("two"));
    w.RegisterBtEvent();
    // Both failures come from local checks, and the empty call list below shows nothing reached
    // the server.
    ASSERT_EQ(alerts->informativeTexts(),
              (QStringList{"Please enter a valid e-mail address.", "The two passwords are not the same."}));
    QTest::qWait(50);
    EXPECT_TRUE(en.calls().empty());

    // The server refuses a taken address: its message, no log-in, the form kept.
    en.addAccount("taken@mail.example", {FakeAccountServer::md5Hex("x"), "taken@mail.example", ""});
    w.RegisterEmailText->setText(QStringLiteral("taken@mail.example"));
    // The confirmation now matches "one", so only the server can refuse.
    w.ConfirmRegisterPasswordText->setText(QStringLiteral("one"));
    w.RegisterBtEvent();
    ASSERT_TRUE(waitForAlerts(3));
    EXPECT_EQ(alerts->shown[2].informative, QStringLiteral("UserIsExist"));
    QTest::qWait(100);
    // No getuserinfo.php call shows that no log-in followed the refused registration.
    EXPECT_EQ(pageCalls("getuserinfo.php"), 0u);
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.RegisterPasswordText->text(), QStringLiteral("one"));

    w.RegisterEmailText->setText(kEmail);
    w.RegisterBtEvent();
    // Registration succeeds and the log-in that follows sets isLogin; the window is then closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return NSUserInfo::shareInstance().isLogin(); }, 5000));
    EXPECT_TRUE(en.hasAccount(kEmail.toStdString()));
    EXPECT_EQ(en.password(kEmail.toStdString()), FakeAccountServer::md5Hex("one"));
    EXPECT_FALSE(w.window()->isVisible());
    EXPECT_TRUE(violations().empty());
}

TEST_F(EnLoginWindowTest, ForgottenPasswordOpensTheResetWindowForAKnownAddress)
{
    EnLoginWindowController& w = shown();
    const struct Case {
        const char* email;
        const char* alert;
    } cases[] = {
        {"", "Please enter your e-mail address."},
        {"nobody", "Please enter a valid e-mail address."},
        {"nobody@mail.example", "No account with this e-mail address was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        alerts->shown.clear();
        w.LoginEmailText->setText(QString::fromUtf8(c.email));
        w.ForgotPawssBtEvent();
        ASSERT_TRUE(waitForAlerts(1));
        // The third case passes the local checks but the server knows no such address, so the
        // reset error appears.
        EXPECT_EQ(alerts->shown[0].informative, QString::fromUtf8(c.alert));
    }
    // An account with an empty password is enough, because the reset only needs the address to
    // exist.
    en.addAccount(kEmail.toStdString(), {"", kEmail.toStdString(), ""});
    w.LoginEmailText->setText(kEmail);
    w.ForgotPawssBtEvent();
    BackPasswordWindow& reset = BackPasswordWindow::shareInstance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reset.window() && reset.window()->isVisible(); }, 5000));
    EXPECT_EQ(reset.AccountText->text(), kEmail);
    EXPECT_EQ(reset.strAccount(), kEmail);
}

TEST_F(EnLoginWindowTest, WebResultsNeedAnOpenIdOrAnId)
{
    const struct Case {
        const char* name;
        const char* text;
        const char* registered; // nullptr: "AuthorizationFailed", nothing sent
        const char* nickname;
    } cases[] = {
        {"result false", R"({"result":false,"openid":"o1","nickname":"n"})", nullptr, nullptr},
        {"result false with an id", R"({"result":false,"id":"77","name":"Al"})", nullptr, nullptr},
        {"nothing", R"({})", nullptr, nullptr},
        {"nickname without open id", R"({"result":true,"openid":"","nickname":"Al"})", nullptr, nullptr},
        {"open id", R"({"result":true,"openid":"fb-1","nickname":"Al"})", "fb-1", "Al"},
        {"id and name", R"({"id":"2931","name":"Bea"})", "2931", "Bea"},
        {"numeric id", R"({"id":2932,"name":"Bea"})", "2932", "Bea"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnLoginWindowController& w = shown();
        alerts->shown.clear();
        const size_t before = pageCalls("register.php");
        w.urlLoginInfo(QString::fromUtf8(c.text), 6);
        if (!c.registered) {
            ASSERT_TRUE(waitForAlerts(1));
            EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("Authorization failed. Please try again."));
            EXPECT_EQ(pageCalls("register.php"), before);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return NSUserInfo::shareInstance().isLogin(); }, 5000));
        const auto calls = en.calls();
        // The second-to-last call is the registration, since one log-in call follows it.
        const auto& reg = calls[calls.size() - 2];
        EXPECT_EQ(reg.page, "register.php");
        EXPECT_EQ(reg.param("username"), c.registered);
        EXPECT_EQ(reg.param("password"), FakeAccountServer::md5Hex("QRMVKTPLWZN8203"));
        // The fake server records reg_type "1" for these registrations.
        EXPECT_EQ(reg.param("reg_type"), "1");
        EXPECT_EQ(NSUserInfo::shareInstance().UserNickname(), QString::fromUtf8(c.nickname));
        EXPECT_EQ(NSUserInfo::shareInstance().LoginPlatform(), 6);
        // Logs out, so the next case's isLogin wait is not met at once.
        NSUserInfo::shareInstance().OutLogin();
    }
}

TEST_F(EnLoginWindowTest, SocialButtonsOpenTheAuthorisationPage)
{
    EnLoginWindowController& w = shown();
    HttpApi::shareInstance().setSocialLoginUrl(HttpApi::defaultSocialLoginUrl());
    w.facebookBtEvent();
    w.twitterBtEvent();
    w.GoogleBtEvent();
    ASSERT_EQ(webLogins.size(), 3u);
    const char* const expected[] = {"https://www.photoveer.example/twitter/authorization.html",
                                    "http://www.photoveer.example/twitter/authorization.html",
                                    "http://www.photoveer.example/twitter/authorization.html"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(webLogins[i].url, QString::fromLatin1(expected[i]));
        // Facebook, Twitter and Google send 5, 6 and 7 in button order, each with the controller
        // as delegate.
        EXPECT_EQ(webLogins[i].platform, 5u + i);
        EXPECT_EQ(webLogins[i].sender, static_cast<WebViewLoginWindowDelegate*>(&w));
    }
}

TEST_F(EnLoginWindowTest, BothTabsLieInsideTheWindowInBothLanguages)
{
    for (std::int64_t language : {0, 1}) {
        SCOPED_TRACE(language);
        // A fresh NSUserInfo per language, and resetShareInstance at the end, so each pass builds
        // a new window in that language.
        NSUserInfo::replaceShareInstance(nullptr);
        EnLoginWindowController& w = shown(language);
        NSUserInfo::shareInstance().setSandbox_UserName(kEmail);
        w.ShowLogin();
        EXPECT_EQ(w.LoginEmailText->text(), kEmail);
        EXPECT_EQ(UpwardFrameProbe::origin(*w.ForgotPawssBt), QPoint(66, 225));
        EXPECT_EQ(w.window()->windowTitle(), language == 1 ? QStringLiteral("登录") : QStringLiteral("Sign In"));
        expectTidyWindow(w.window(), {w.LoginUserTitle, w.LoginEmailText, w.LoginPasswordTitle, w.LoginPasswordText,
                                      w.ForgotPawssBt, w.LineLeft, w.AuthorizeLoginTitle, w.LineRight, w.facebookBt,
                                      w.twitterBt, w.GoogleBt, w.BackBt, w.CancelBt, w.SignInBt});
        w.ShowRegistere();
        // ShowRegistere's show clears every field, including the e-mail that ShowLogin had filled
        // in.
        EXPECT_TRUE(w.LoginEmailText->text().isEmpty());
        expectTidyWindow(w.window(), {w.RegisteredUserTitle, w.RegisterEmailText, w.RegisteredPasswordTitle,
                                      w.RegisterPasswordText, w.ConfirmRegisteredPasswordTitle,
                                      w.ConfirmRegisterPasswordText, w.AuthorizeRegisteredTitle, w.BackSignInBt,
                                      w.Cancel2Bt, w.RegisterBt});
        EnLoginWindowController::resetShareInstance();
    }
}

} // namespace
