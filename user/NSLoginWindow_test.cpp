/*
 * Drives the shared NSLoginWindow through its event methods against the fixture's fake account
 * server `cn` and its recording alert sink, rather than through real clicks. Each test starts with
 * session(1), then takes the visible window from shown() and fills its fields. Requests and
 * replies are asynchronous, so a test waits for a given number of alerts before it inspects
 * `cn.calls()` or the NSUserInfo session. The countdown tests stop the window's own QTimer and
 * call CodeTimer() themselves, so each tick happens exactly when the test says.
 */
#include "user/NSLoginWindow.h"

#include "user/AccountWindowFixture.h"

namespace {

using namespace user_test;

// Eleven characters, the length the send-code check accepts.
const QString kPhone = QStringLiteral("13800001111");

class NSLoginWindowTest : public AccountWindowFixture {
protected:
    // Every test works on the one process-wide window; ShowLogin makes it visible before the test
    // touches its controls.
    NSLoginWindow& shown()
    {
        NSLoginWindow& w = NSLoginWindow::shareInstance();
        w.ShowLogin();
        return w;
    }
    // Asks for a code and stops the countdown's timer, so the test ticks it.
    bool countdownTickedByHand(NSLoginWindow& w)
    {
        w.PhoneText->setText(kPhone);
        w.GetPhoneCodeBtEvent();
        // Returns false when no reply alert arrived or no timer was created, so callers can ASSERT
        // on it before using the timer.
        if (!waitForAlerts(1) || !w.codeTimer())
            return false;
        // The timer stays non-null, so codeTimer() can still be checked, but it no longer fires on
        // its own between the test's manual ticks.
        w.codeTimer()->stop();
        return true;
    }
    // Counts the recorded requests to one page. Callers compare counts taken before and after an
    // action, because one session can record several requests.
    size_t pageCalls(const FakeAccountServer& server, const std::string& page) const
    {
        size_t n = 0;
        for (const auto& call : server.calls())
            n += call.page == page;
        return n;
    }
};

TEST_F(NSLoginWindowTest, PhoneNumberMustHaveElevenCharacters)
{
    session(1);
    const struct Case {
        const char* phone;
        bool sent;
    } cases[] = {{"1380000111", false}, {"138000011112", false}, {"13800001111", true}, {"abcdefghijk", true}};
    NSLoginWindow& w = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        // Clearing the record each pass makes waitForAlerts(1) and `shown[0]` refer to this case's
        // alert alone.
        alerts->shown.clear();
        const size_t before = pageCalls(cn, "sendcaptcha.php");
        w.PhoneText->setText(QString::fromUtf8(c.phone));
        w.GetPhoneCodeBtEvent();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(alerts->shown[0].message, QStringLiteral("提示"));
        EXPECT_EQ(alerts->shown[0].buttons, QStringList{QStringLiteral("确定")});
        if (c.sent) {
            EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("验证码已成功发送到您手机号，请注意查收！"));
            EXPECT_EQ(pageCalls(cn, "sendcaptcha.php"), before + 1);
            EXPECT_EQ(cn.calls().back().param("mobile"), c.phone);
            EXPECT_EQ(cn.calls().back().param("type"), "3");
            EXPECT_EQ(w.StrPhone(), QString::fromUtf8(c.phone));
        } else {
            EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("您填写的手机号有误，请确认后重新填写！"));
            // The refusal alert appears without any request. The short wait gives a stray request
            // time to reach the fake server before the count is compared.
            QTest::qWait(50);
            EXPECT_EQ(pageCalls(cn, "sendcaptcha.php"), before);
        }
    }
    EXPECT_TRUE(violations().empty());
}

TEST_F(NSLoginWindowTest, CountdownShows120ToZeroAndFreesTheButtonOnTheNextTick)
{
    session(1);
    NSLoginWindow& w = shown();
    ASSERT_TRUE(countdownTickedByHand(w));
    // Right after the reply the title shows 120 and the button is disabled. Each manual tick then
    // lowers it by one, down to 0, still disabled.
    EXPECT_EQ(w.CodeBt->text(), QStringLiteral("120后再获取"));
    EXPECT_FALSE(w.CodeBt->isEnabled());
    for (int left = 119; left >= 0; --left) {
        w.CodeTimer();
        ASSERT_EQ(w.CodeBt->text(), QStringLiteral("%1后再获取").arg(left));
        ASSERT_FALSE(w.CodeBt->isEnabled());
    }
    // Only the tick after 0 frees the button: idle title, nCodeTime back to 0 and the timer
    // released, so codeTimer() reads null.
    w.CodeTimer();
    EXPECT_TRUE(w.CodeBt->isEnabled());
    EXPECT_EQ(w.CodeBt->text(), QStringLiteral("发送验证码"));
    EXPECT_EQ(w.nCodeTime(), 0);
    EXPECT_EQ(w.codeTimer(), nullptr);
}

// The code button's face as drawn: dark pixels are strokes of a black title,
// light ones strokes of a white or greyed one over the teal plate.
struct TitleInk {
    int dark = 0;
    int light = 0;
};

// Renders the button and counts pixels darker than 60 on all three channels as dark ink and, among
// the rest, pixels with red above 100 as light ink. Pixels of the plate itself are expected to
// fall in neither count.
TitleInk titleInk(QWidget& buttonView)
{
    // Converting to RGB32 gives pixel() one known format, whatever format grab() produced.
    const QImage face = buttonView.grab().toImage().convertToFormat(QImage::Format_RGB32);
    TitleInk ink;
    // Inset past the plate's rounded corners.
    for (int y = 6; y < face.height() - 6; ++y) {
        for (int x = 6; x < face.width() - 6; ++x) {
            const QRgb p = face.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60)
                ++ink.dark;
            else if (qRed(p) > 100)
                ++ink.light;
        }
    }
    return ink;
}

TEST_F(NSLoginWindowTest, CountdownTitleIsDrawnBlackOnTheDisabledButton)
{
    session(1);
    NSLoginWindow& w = shown();
    ASSERT_TRUE(countdownTickedByHand(w));
    // Checks the first two countdown titles, 120 and then 119, each before the next tick.
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(w.CodeBt->text().toStdString());
        ASSERT_FALSE(w.CodeBt->isEnabled());
        const TitleInk ink = titleInk(*w.CodeBtView);
        EXPECT_GT(ink.dark, 20);
        EXPECT_EQ(ink.light, 0) << "the countdown is drawn in a light colour";
        w.CodeTimer();
    }
    // Ticks until the button is enabled again, then expects the idle title to have no dark pixels.
    while (!w.CodeBt->isEnabled())
        w.CodeTimer();
    const TitleInk idle = titleInk(*w.CodeBtView);
    EXPECT_EQ(idle.dark, 0);
    EXPECT_GT(idle.light, 20) << "the idle title is white again";
}

TEST_F(NSLoginWindowTest, SecondReplyReplacesTheRunningCountdown)
{
    session(1);
    // The first scripted reply comes at once and the second after 300 ms, so the second reply
    // lands while the first countdown is running.
    auto sent = FakeAccountServer::json(R"({"result":1})");
    cn.script("sendcaptcha.php", sent);
    sent.delay = std::chrono::milliseconds(300);
    cn.script("sendcaptcha.php", sent);
    NSLoginWindow& w = shown();
    w.PhoneText->setText(kPhone);
    w.GetPhoneCodeBtEvent();
    w.GetPhoneCodeBtEvent();
    ASSERT_TRUE(waitForAlerts(1));
    // A QPointer reads null if the first timer is deleted, so the later check stays valid either
    // way.
    QPointer<QTimer> first = w.codeTimer();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(waitForAlerts(2));
    // Lets events queued by the second reply run before the timers are inspected.
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isActive()) << "two timers would count down twice a second";
    ASSERT_NE(w.codeTimer(), nullptr);
    EXPECT_TRUE(w.codeTimer()->isActive());
}

TEST_F(NSLoginWindowTest, PhoneLogInRegistersThenLogsIn)
{
    session(1);
    NSLoginWindow& w = shown();
    w.PhoneText->setText(kPhone);
    w.CodeText->setText(QStringLiteral("4321"));
    w.LoginBtEvent();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("恭喜您登录成功！"));
    // The login window has already closed by the time the success alert is shown.
    EXPECT_FALSE(alerts->shown[0].openWindows.contains(QStringLiteral("登录")));
    EXPECT_TRUE(w.PhoneText->text().isEmpty());
    EXPECT_TRUE(w.CodeText->text().isEmpty());
    const auto calls = cn.calls();
    // Exactly two requests: registration with the typed code and the hash of an empty password,
    // then the user-info fetch. The phone number becomes both the name and the nickname, on
    // platform 1.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].page, "register.php");
    EXPECT_EQ(calls[0].param("verify"), "4321");
    EXPECT_EQ(calls[0].param("password"), FakeAccountServer::md5Hex(""));
    EXPECT_EQ(calls[1].page, "getuserinfo.php");
    NSUserInfo& user = NSUserInfo::shareInstance();
    EXPECT_TRUE(user.isLogin());
    EXPECT_EQ(user.UserName(), kPhone);
    EXPECT_EQ(user.UserNickname(), kPhone);
    EXPECT_EQ(user.LoginPlatform(), 1);
    EXPECT_TRUE(violations().empty());
}

TEST_F(NSLoginWindowTest, MissingInputsAndRefusedRegistrationTryNoLogIn)
{
    session(1);
    NSLoginWindow& w = shown();
    // With no phone and then no code, each press only raises its prompt, in that order, and sends
    // nothing.
    w.LoginBtEvent();
    w.PhoneText->setText(kPhone);
    w.LoginBtEvent();
    ASSERT_EQ(alerts->informativeTexts(), (QStringList{"请输入您的手机号", "请输入您的验证码"}));

    // A refused registration shows the server's errMsg as it is, never fetches user info, and
    // leaves the window open with the phone still typed in.
    cn.script("register.php", FakeAccountServer::json(R"({"result":0,"errMsg":"MobileIsExist"})"));
    w.CodeText->setText(QStringLiteral("1"));
    w.LoginBtEvent();
    ASSERT_TRUE(waitForAlerts(3));
    EXPECT_EQ(alerts->shown[2].informative, QStringLiteral("MobileIsExist"));
    QTest::qWait(100);
    EXPECT_EQ(pageCalls(cn, "getuserinfo.php"), 0u);
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.PhoneText->text(), kPhone);
}

TEST_F(NSLoginWindowTest, WebResultsRegisterOnlyWithAnOpenId)
{
    const struct Case {
        const char* name;
        const char* text;
        const char* alert; // nullptr: none
        const char* registered;
    } cases[] = {
        {"empty", "", nullptr, nullptr},
        {"not JSON", "<html>", "授权失败，请重试！", nullptr},
        {"no result", R"({"openid":"o1","nickname":"n"})", "授权失败，请重试！", nullptr},
        {"result false", R"({"result":false,"openid":"o1","nickname":"n"})", "授权失败，请重试！", nullptr},
        {"both empty", R"({"result":true,"openid":"","nickname":""})", "授权失败，请重试！", nullptr},
        {"nickname without open id", R"({"result":true,"openid":"","nickname":"Wu"})", "授权失败，请重试！", nullptr},
        {"open id", R"({"result":true,"openid":"oWX17","nickname":"Wu"})", "恭喜您登录成功！", "oWX17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each case, so a success in one case cannot carry over into the next.
        session(1);
        alerts->shown.clear();
        const size_t before = pageCalls(cn, "register.php");
        NSLoginWindow& w = shown();
        // Platform 3 is passed here, and the success case expects it back as the session's
        // LoginPlatform.
        w.urlLoginInfo(QString::fromUtf8(c.text), 3);
        if (c.alert) {
            ASSERT_TRUE(waitForAlerts(1));
            EXPECT_EQ(alerts->shown[0].informative, QString::fromUtf8(c.alert));
        } else {
            QTest::qWait(50);
            EXPECT_TRUE(alerts->shown.empty());
        }
        if (!c.registered) {
            EXPECT_EQ(pageCalls(cn, "register.php"), before);
            continue;
        }
        const auto calls = cn.calls();
        ASSERT_GE(calls.size(), 2u);
        // The registration is the second-to-last request; the user-info fetch follows it. It uses
        // the open id as the user name, the fixed open-id password's hash and reg_type 3.
        const auto& reg = calls[calls.size() - 2];
        EXPECT_EQ(reg.page, "register.php");
        EXPECT_EQ(reg.param("username"), c.registered);
        EXPECT_EQ(reg.param("password"), FakeAccountServer::md5Hex("KLM@WQE&*8135907"));
        EXPECT_EQ(reg.param("reg_type"), "3");
        EXPECT_EQ(NSUserInfo::shareInstance().UserNickname(), QStringLiteral("Wu"));
        EXPECT_EQ(NSUserInfo::shareInstance().LoginPlatform(), 3);
        EXPECT_FALSE(w.window()->isVisible());
    }
}

TEST_F(NSLoginWindowTest, WeChatAndQQOpenTheirPagesWithThisWindowAsDelegate)
{
    session(1);
    NSLoginWindow& w = shown();
    // WeChat opens its page with platform 3 and QQ with platform 2, each with this window as the
    // delegate.
    w.WXBtEvent();
    w.QQBtEvent();
    ASSERT_EQ(webLogins.size(), 2u);
    EXPECT_EQ(webLogins[0].url, HttpApi::shareInstance().WXLoginUrl());
    EXPECT_EQ(webLogins[0].platform, 3u);
    EXPECT_EQ(webLogins[0].sender, static_cast<NSWebViewLoginWindowDelegate*>(&w));
    EXPECT_EQ(webLogins[1].url, HttpApi::shareInstance().QQLoginUrl());
    EXPECT_EQ(webLogins[1].platform, 2u);
}

TEST_F(NSLoginWindowTest, ControlsLieInsideTheWindow)
{
    session(1);
    NSLoginWindow& w = shown();
    EXPECT_EQ(w.window()->windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(w.PhoneText->placeholderText(), QStringLiteral("输入手机号"));
    EXPECT_EQ(w.CodeText->placeholderText(), QStringLiteral("输入验证码"));
    // Checks the listed controls against the window, then checks again with the longer countdown
    // title showing.
    expectTidyWindow(w.window(), {w.PhoneText, w.CodeText, w.CodeBtView, w.LoginBtView, w.WXBt, w.QQBt});
    // The countdown's title fits the code button too.
    w.PhoneText->setText(kPhone);
    w.GetPhoneCodeBtEvent();
    ASSERT_TRUE(waitForAlerts(1));
    ASSERT_EQ(w.CodeBt->text(), QStringLiteral("120后再获取"));
    expectTextsFit(w.window());
}

} // namespace
