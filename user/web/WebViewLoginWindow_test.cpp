/*
 * Runs the shared web log-in window against a served test page whose functions record the order
 * they were called in, so the handed-over text shows which scripts ran. The second test drives the
 * whole log-in, from the button event through to a logged-in user.
 */
#include "user/web/WebViewLoginWindow.h"

#include "testing/FakePageServer.h"
#include "user/EnLoginWindowController.h"
#include "user/web/WebLoginFixture.h"

namespace {

using namespace user_test;
using testing_support::FakePageServer;

// The page calls the bridge during load, from its own start-up functions
// (called by the window) and from the log-in function, in that order.
const std::string kSocialPage = FakePageServer::page(R"js(
var steps = ['load'];
function facebookInit() { steps.push('facebookInit'); }
function twitterInit() { steps.push('twitterInit'); }
function googleInit() { steps.push('googleInit'); }
function login(site) {
    steps.push('login:' + site);
    window.external.jsToNative(JSON.stringify({id: 'id-' + site, name: steps.join(' ')}));
}
)js");

using Recorder = HandOverRecorder<WebViewLoginWindowDelegate>;

class WebViewLoginWindowTest : public WebLoginFixture {
protected:
    // One page serves all cases, so only the window's scripts differ by platform.
    FakePageServer pages{{{"/twitter/authorization.html", kSocialPage}}};
};

TEST_F(WebViewLoginWindowTest, LoadedPageIsStartedWithThePlatformsScripts)
{
    session(0);
    // Each expected name lists the steps in order: the page's load, the platform's init function,
    // then login, which hands the text over.
    const struct Case {
        std::uint64_t platform;
        const char* text;
    } cases[] = {
        {5, R"({"id":"id-facebook","name":"load facebookInit login:facebook"})"},
        {6, R"({"id":"id-twitter","name":"load twitterInit login:twitter"})"},
        {7, R"({"id":"id-google","name":"load googleInit login:google"})"},
    };
    Recorder delegate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // The recorder is reused, so each case clears what the previous case received.
        delegate.received.clear();
        WebViewLoginWindow::shareInstance().LoadURL(QString::fromStdString(pages.url("/twitter/authorization.html")),
                                                    c.platform, &delegate);
        // The same shared window takes each case in turn, and its start gives each case a fresh
        // session.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.received.empty(); }, 20000));
        EXPECT_EQ(delegate.received[0].first, QString::fromUtf8(c.text));
        EXPECT_EQ(delegate.received[0].second, c.platform);
    }
}

TEST_F(WebViewLoginWindowTest, TwitterButtonRegistersAndLogsTheUserIn)
{
    session(0);
    // Points the social log-in at the test page, so that the button event loads it.
    HttpApi::shareInstance().setSocialLoginUrl(QString::fromStdString(pages.url("/twitter/authorization.html")));
    EnLoginWindowController& login = EnLoginWindowController::shareInstance();
    login.ShowLogin();
    login.twitterBtEvent();
    NSUserInfo& user = NSUserInfo::shareInstance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.isLogin(); }, 30000));
    // The handed-over id becomes the user name and the recorded steps become the nickname;
    // platform 6 took the default scripts.
    EXPECT_EQ(user.UserName(), QStringLiteral("id-twitter"));
    EXPECT_EQ(user.UserNickname(), QStringLiteral("load twitterInit login:twitter"));
    EXPECT_EQ(user.LoginPlatform(), 6);
    EXPECT_TRUE(en.hasAccount("id-twitter"));
    EXPECT_FALSE(login.window()->isVisible());
    EXPECT_TRUE(alerts->shown.empty());
}

} // namespace
