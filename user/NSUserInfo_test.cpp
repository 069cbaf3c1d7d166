/*
 * Exercises the NSUserInfo log-in session against two fake account servers, cn and en, which
 * record each request and answer from a script or their account list. Each test sets the stored
 * defaults and the build configuration, then calls startSession, which is called again wherever a
 * new start is needed. The session is driven through Login, Registered, OutLogin and
 * RefreshUserInfo, and each test waits on a MessageProbe handler or on the server's call count. It
 * then checks the requests the servers saw, the session's getters, what was written back to the
 * defaults, and the delegate messages. Most tests are tables of cases run under SCOPED_TRACE.
 */
#include "user/NSUserInfo.h"

#include "user/MyExtensions.h"
#include "user/UserTestFixture.h"

#include <QWidget>

using namespace user_test;
using namespace std::chrono_literals;

namespace {

// The password that automatic log-in is expected to send for the phone platform, in place of the
// remembered one.
const std::string kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// Records each LoginMessage call, so a test can compare the whole sequence of calls with one
// vector equality.
struct RecordingDelegate : NSUserInfoDelegate {
    struct Message {
        QString nickname;
        bool isvip;
        std::int64_t platform;
        bool onMainThread;
        // The defaulted comparison lets EXPECT_EQ compare whole vectors of messages, including the
        // thread flag.
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messages;
    void LoginMessage(const QString& nickname, bool isvip, std::int64_t platform) override
    {
        // Whether the call arrived on the main thread is captured at the moment of the call, so a
        // delegate call from a worker thread shows up as a false flag.
        messages.push_back({nickname, isvip, platform, MainQueue::isMainThread()});
    }
};

class NSUserInfoTest : public UserFixture {
protected:
    // The store that the session reads at start and writes to; tests also read it back to check
    // what the session persisted.
    Defaults& defaults() { return Defaults::standard(); }

    // Writes the four keys that automatic log-in reads at start; every value is text, the platform
    // included.
    void remember(const char* platform, const char* name, const char* nickname, const char* password)
    {
        defaults().setString("nLoginPlatform_Key", platform);
        defaults().setString("UserName_Key", name);
        defaults().setString("UserNickname_Key", nickname);
        defaults().setString("UserPassword_Key", password);
    }

    // Logs in through the fake servers, which know the account.
    void logIn(NSUserInfo& session, std::int64_t platform, const std::string& name, const std::string& nickname)
    {
        // Platforms 1 to 3 use the cn server and all others use en, the same split that
        // PlatformsChooseServerAndRegType checks.
        FakeAccountServer& server = platform >= 1 && platform <= 3 ? cn : en;
        // Registers the account with password "pw" on that fake server, so the Login below is
        // accepted.
        server.addAccount(name, {"pw", "mail@b.example", "13800000000"});
        MessageProbe probe;
        session.Login(QString::fromStdString(name), QString::fromStdString(nickname), "pw", platform, probe.handler());
        // An ASSERT in a void helper returns only from the helper; the calling test keeps running
        // after the failure is recorded.
        ASSERT_TRUE(probe.wait());
        // A result of nullopt means success; any message is the error text.
        ASSERT_EQ(*probe.result, std::nullopt);
    }
};

TEST_F(NSUserInfoTest, LanguageFromBuildAndUserDefaults)
{
    // The cases trace this rule. A build language that is absent, empty or "1" gives 1 whatever is
    // stored. Otherwise a stored code from 0 to 11 wins. An empty, missing, negative or too-large
    // stored code falls back to the build value; for example, build "5" with stored "12" gives 5.
    struct Case {
        const char* name;
        std::optional<const char*> built;
        std::optional<const char*> stored;
        std::int64_t expected;
    } cases[] = {
        {"build language absent", std::nullopt, "3", 1},
        {"build language empty", "", "3", 1},
        {"build fixed to Chinese", "1", "3", 1},
        {"user choice over build", "0", "3", 3},
        {"empty user choice", "0", "", 0},
        {"no user choice", "0", std::nullopt, 0},
        {"user choice of Chinese", "5", "1", 1},
        {"user choice out of range", "5", "12", 5},
        {"negative user choice", "0", "-1", 0},
        {"last known code", "0", "11", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that the previous case's stored code cannot leak into this one.
        defaults().remove("Language_Key");
        if (c.stored)
            defaults().setString("Language_Key", *c.stored);
        if (c.built)
            setConfiguration(plistOf({{"Language", *c.built}}));
        else
            setConfiguration(plistOf({}));
        // A new session for each case picks up this case's defaults and configuration.
        NSUserInfo& session = startSession();
        EXPECT_EQ(session.Language(), c.expected);
        // Among the codes in the table, only 1 reads as "CN"; every other code reads as "GB".
        EXPECT_EQ(session.LanguageStrings(), c.expected == 1 ? "CN" : "GB");
    }
}

TEST_F(NSUserInfoTest, SetLanguagePersistsTheCode)
{
    NSUserInfo& session = startSession();
    session.setLanguage(7);
    EXPECT_EQ(defaults().string("Language_Key"), "7");
    // A new start reads the stored text back, so the chosen code outlives the session that set it.
    EXPECT_EQ(startSession().Language(), 7);
}

TEST_F(NSUserInfoTest, PartnerStoredAtFirstStartWinsLater)
{
    // A non-empty stored partner wins over the build value. An empty stored value counts as
    // absent. With neither, the partner is "0".
    struct Case {
        const char* name;
        std::optional<const char*> stored;
        std::optional<const char*> built;
        const char* expected;
    } cases[] = {
        {"stored over build", "7", "12", "7"},
        {"build when nothing stored", std::nullopt, "12", "12"},
        {"build when stored is empty", "", "12", "12"},
        {"default", std::nullopt, std::nullopt, "0"},
        {"default for empty build value", std::nullopt, "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().remove("Partner");
        if (c.stored)
            defaults().setString("Partner", *c.stored);
        setConfiguration(c.built ? plistOf({{"Partner", *c.built}}) : plistOf({}));
        EXPECT_EQ(startSession().Partner(), c.expected);
        // The chosen value is written back, so the value seen at the first start keeps winning
        // even if a later build carries another one.
        EXPECT_EQ(defaults().string("Partner"), c.expected);
    }
}

TEST_F(NSUserInfoTest, MachineCodeFromTheHardwareAddress)
{
    const MachineInfo::MacAddress address{0x00, 0x1c, 0x42, 0xab, 0xcd, 0xef};
    // Each byte is written in decimal without padding and joined by colons: 0x1c gives 28 and 0xab
    // gives 171.
    EXPECT_EQ(NSUserInfo::macAddressText(address), "0:28:66:171:205:239");
    EXPECT_EQ(NSUserInfo::macAddressText({}), "0:0:0:0:0:0");
    // The machine code is the first 16 hex characters of the MD5 digest of that colon text.
    const std::string expected = FakeAccountServer::md5Hex("0:28:66:171:205:239").substr(0, 16);
    EXPECT_EQ(NSUserInfo::machineCodeFor(address).toStdString(), expected);
    // The second provider passed to startSession supplies the hardware address; the empty first
    // one keeps the default date source.
    EXPECT_EQ(startSession({{}, [address] { return address; }}).MachineCode().toStdString(), expected);
    // An address of zeros is not treated specially; its text is hashed like any other.
    EXPECT_EQ(startSession({{}, [] { return MachineInfo::MacAddress{}; }}).MachineCode().toStdString(),
              FakeAccountServer::md5Hex("0:0:0:0:0:0").substr(0, 16));
}

TEST_F(NSUserInfoTest, SystemLanguageKnowsOnlyTraditionalChineseRegions)
{
    // Only the full tags for Hong Kong, Macao and Taiwan in Traditional script give 2; "zh-TW" and
    // "zh-Hant" alone give 0.
    struct Case {
        const char* tag;
        std::int64_t expected;
    } cases[] = {{"zh-Hant-HK", 2}, {"zh-Hant-MO", 2}, {"zh-Hant-TW", 2}, {"zh-Hans-CN", 0},
                 {"zh-TW", 0},      {"zh-Hant", 0},    {"en-GB", 0},      {"ja-JP", 0}};
    // One session serves every case, so sysLanguage must read the list on each call rather than
    // once at start.
    NSUserInfo& session = startSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The second entry is a matching tag in every case, so a result of 0 shows that only the
        // first entry is looked at.
        defaults().setStringList("AppleLanguages", {c.tag, "zh-Hant-TW"});
        EXPECT_EQ(session.sysLanguage(), c.expected);
    }
}

TEST_F(NSUserInfoTest, AutomaticLogInAtStart)
{
    // A fixed digest that QQ and WeChat log-ins send in place of the remembered password.
    const std::string openIdPassword = FakeAccountServer::md5Hex("KLM@WQE&*8135907");
    struct Case {
        const char* name;
        const char* platform;
        const char* user;
        bool expectRequest;
        bool cnServer;
        std::string passwordSent;
    } cases[] = {
        {"nothing remembered", "", "", false, false, ""},
        {"e-mail without a user name", "4", "", false, false, ""},
        {"user name without a platform", "0", "a@b.example", false, false, ""},
        {"phone", "1", "13800000000", true, true, kEmptyMd5},
        {"QQ", "2", "qq_openid", true, true, openIdPassword},
        {"WeChat", "3", "wx_openid", true, true, openIdPassword},
        {"e-mail", "4", "a@b.example", true, false, "stored"},
        {"Google", "7", "g_openid", true, false, "stored"},
        {"unknown platform", "9", "someone", true, false, "stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remember(c.platform, c.user, "Nick", "stored");
        // The counts are taken before the start, so requests from earlier cases are not counted in
        // this one.
        const size_t cnBefore = cn.calls().size();
        const size_t enBefore = en.calls().size();
        NSUserInfo& session = startSession();
        // Right after startSession no request has been sent: the automatic log-in is queued, not
        // sent while the session is built.
        EXPECT_EQ(cn.calls().size() + en.calls().size(), cnBefore + enBefore) << "log-in must wait for the queue";
        FakeAccountServer& server = c.cnServer ? cn : en;
        const size_t before = c.cnServer ? cnBefore : enBefore;
        if (!c.expectRequest) {
            // Waits 100 ms to give a queued request time to arrive before concluding that none was
            // sent.
            QTest::qWait(100);
            EXPECT_EQ(cn.calls().size() + en.calls().size(), cnBefore + enBefore);
            continue;
        }
        // Waits up to 5 s for exactly one new request on the server chosen by the platform.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == before + 1; }, 5000));
        EXPECT_EQ(server.calls().back().page, "getuserinfo.php");
        EXPECT_EQ(server.calls().back().param("username"), c.user);
        EXPECT_EQ(server.calls().back().param("password"), c.passwordSent);
        // The uid parameter carries the session's machine code.
        EXPECT_EQ(server.calls().back().param("uid"), session.MachineCode().toStdString());
    }
    EXPECT_TRUE(violations().empty());
}

TEST_F(NSUserInfoTest, PlatformsChooseServerAndRegType)
{
    // Platforms 1 to 3 go to cn with a reg_type equal to the platform. On en, 5 sends 2, 6 sends
    // 1, 7 sends 3, and 0, 4, 8 and -1 send 0.
    struct Case {
        std::int64_t platform;
        bool cnServer;
        const char* regType;
    } cases[] = {{0, false, "0"}, {1, true, "1"},  {2, true, "2"},  {3, true, "3"}, {4, false, "0"},
                 {5, false, "2"}, {6, false, "1"}, {7, false, "3"}, {8, false, "0"}, {-1, false, "0"}};
    NSUserInfo& session = startSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        FakeAccountServer& server = c.cnServer ? cn : en;
        const size_t before = server.calls().size();
        // Builds a different name for each platform, so no case registers an account that an
        // earlier case already made; -1 gives "user0".
        const std::string name = "user" + std::to_string(c.platform + 1);
        MessageProbe registered;
        session.Registered(QString::fromStdString(name), "pw", "1234", c.platform, registered.handler());
        ASSERT_TRUE(registered.wait());
        EXPECT_EQ(*registered.result, std::nullopt);
        // The registration handler runs on the main thread, like the log-in handler.
        EXPECT_TRUE(registered.onMainThread);
        MessageProbe loggedIn;
        session.Login(QString::fromStdString(name), "Nick", "pw", c.platform, loggedIn.handler());
        ASSERT_TRUE(loggedIn.wait());
        EXPECT_EQ(*loggedIn.result, std::nullopt);
        const auto calls = server.calls();
        // Exactly two requests reach the chosen server: the registration, then the log-in.
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls[before].page, "register.php");
        EXPECT_EQ(calls[before].param("reg_type"), c.regType);
        EXPECT_EQ(calls[before].param("verify"), "1234");
        EXPECT_EQ(calls[before + 1].page, "getuserinfo.php");
        // The platform is kept as given, -1 included.
        EXPECT_EQ(session.LoginPlatform(), c.platform);
    }
    EXPECT_TRUE(violations().empty());
}

TEST_F(NSUserInfoTest, LogInReplyOutcomes)
{
    // Makes the fake server close the connection without sending any answer.
    HttpReply dropped;
    dropped.closeWithoutReply = true;
    // Success is a result of 1, as a number or as the text "1". Otherwise errMsg is shown if it is
    // non-empty, and "GB-unknown" if not. A body that is not JSON, or whose arrays nest 1000 deep
    // past the parser's limit, gives the parse-failure text even though its result is 1. No answer
    // at all gives the network text.
    struct Case {
        const char* name;
        HttpReply reply;
        std::optional<QString> message;
        QString phone;
        QString email;
    } cases[] = {
        {"bound phone and e-mail",
         FakeAccountServer::json(R"({"result":1,"mobile":"13800000000","email":"a@b.example"})"), std::nullopt,
         "13800000000", "a@b.example"},
        {"neither bound", FakeAccountServer::json(R"({"result":"1"})"), std::nullopt, "", ""},
        {"refused with a message", FakeAccountServer::json(R"({"result":0,"errMsg":"InvalidPass"})"),
         QString("InvalidPass"), "", ""},
        {"refused with an empty message", FakeAccountServer::json(R"({"result":0,"errMsg":""})"),
         QString("GB-unknown"), "", ""},
        {"refused without a message", FakeAccountServer::json(R"({"result":-3})"), QString("GB-unknown"), "", ""},
        {"not JSON", FakeAccountServer::json("Service Unavailable"), QString::fromUtf8("数据解析失败"), "", ""},
        {"nested deeper than the parser's limit",
         FakeAccountServer::json(R"({"result":1,"mobile":)" + std::string(1000, '[') + std::string(1000, ']') + "}"),
         QString::fromUtf8("数据解析失败"), "", ""},
        {"no reply", dropped, QString::fromUtf8("您的网络无法访问，请检查网络！"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The remembered credentials are cleared, so the start does not log in by itself and add a
        // request to the count.
        for (const char* key : {"UserName_Key", "UserNickname_Key", "UserPassword_Key", "nLoginPlatform_Key"})
            defaults().remove(key);
        NSUserInfo& session = startSession();
        RecordingDelegate delegate;
        session.setDelegate(&delegate);
        // Scripts the en server to answer getuserinfo.php with this case's reply.
        en.script("getuserinfo.php", c.reply);
        const size_t before = en.calls().size();
        MessageProbe probe;
        session.Login("a@b.example", "Nick", "pw", 4, probe.handler());
        ASSERT_TRUE(probe.wait());
        // Exactly one request, so a failure is not retried.
        EXPECT_EQ(en.calls().size(), before + 1);
        EXPECT_TRUE(probe.onMainThread);
        EXPECT_EQ(*probe.result, c.message);
        const bool success = !c.message.has_value();
        EXPECT_EQ(session.isLogin(), success);
        EXPECT_EQ(session.BindingPhone(), c.phone);
        EXPECT_EQ(session.BindingEmail(), c.email);
        EXPECT_EQ(session.UserName(), success ? "a@b.example" : "");
        EXPECT_EQ(session.UserNickname(), success ? "Nick" : "");
        EXPECT_EQ(session.Password(), success ? "pw" : "");
        // A failed log-in stores nothing: platform 0 in the session and empty keys in the
        // defaults.
        EXPECT_EQ(session.LoginPlatform(), success ? 4 : 0);
        EXPECT_EQ(defaults().string("UserName_Key"), success ? "a@b.example" : "");
        EXPECT_EQ(defaults().string("UserPassword_Key"), success ? "pw" : "");
        EXPECT_EQ(defaults().string("nLoginPlatform_Key"), success ? "4" : "");
        using Message = RecordingDelegate::Message;
        // A success tells the delegate once, with the nickname, isvip false and platform 4, on the
        // main thread; a failure tells it nothing.
        const std::vector<Message> expected =
            success ? std::vector<Message>{{"Nick", false, 4, true}} : std::vector<Message>{};
        EXPECT_EQ(delegate.messages, expected);
    }
}

TEST_F(NSUserInfoTest, UnsafeUserNameIsRefusedWithoutSending)
{
    NSUserInfo& session = startSession();
    MessageProbe probe;
    // The "&" and "=" in the name could add a request parameter; the session refuses the name
    // before sending anything.
    session.Login("a@b.example&password=x", "Nick", "pw", 4, probe.handler());
    ASSERT_TRUE(probe.wait());
    EXPECT_EQ(*probe.result, HttpApi::refusalMessage("GB"));
    MessageProbe registered;
    // A space in the name is refused the same way, for registration too.
    session.Registered("new user", "pw", "", 1, registered.handler());
    ASSERT_TRUE(registered.wait());
    EXPECT_EQ(*registered.result, HttpApi::refusalMessage("GB"));
    EXPECT_FALSE(session.isLogin());
    // Neither fake server saw a request.
    EXPECT_TRUE(cn.calls().empty());
    EXPECT_TRUE(en.calls().empty());
}

TEST_F(NSUserInfoTest, FailedRegistrationNeverReadsAsSuccess)
{
    NSUserInfo& session = startSession();
    // A result of 0, with or without an empty errMsg, and a result that is not a number all read
    // as failure with "GB-unknown".
    for (const char* body : {R"({"result":0})", R"({"result":0,"errMsg":""})", R"({"result":"no"})"}) {
        SCOPED_TRACE(body);
        cn.script("register.php", FakeAccountServer::json(body));
        MessageProbe probe;
        session.Registered("13800000000", "pw", "1234", 1, probe.handler());
        ASSERT_TRUE(probe.wait());
        ASSERT_TRUE(probe.result->has_value());
        EXPECT_EQ(**probe.result, "GB-unknown");
    }
}

TEST_F(NSUserInfoTest, LogOutForgetsAllButAnEmailAccountsName)
{
    // After log-out, only an e-mail account (platform 4) keeps its name and nickname in the
    // defaults. The stored password stays present but empty, and the stored platform becomes "0".
    struct Case {
        std::int64_t platform;
        const char* user;
        bool keepsName;
    } cases[] = {{4, "a@b.example", true}, {1, "13800000000", false}, {7, "g_openid", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        NSUserInfo& session = startSession();
        RecordingDelegate delegate;
        session.setDelegate(&delegate);
        // logIn causes the first delegate message; OutLogin causes the second, which is empty.
        logIn(session, c.platform, c.user, "Nick");
        session.OutLogin();
        EXPECT_FALSE(session.isLogin());
        EXPECT_EQ(session.UserName(), "");
        EXPECT_EQ(session.UserNickname(), "");
        EXPECT_EQ(session.Password(), "");
        EXPECT_EQ(session.BindingPhone(), "");
        EXPECT_EQ(session.BindingEmail(), "");
        EXPECT_EQ(session.LoginPlatform(), 0);
        EXPECT_EQ(defaults().string("UserName_Key"), c.keepsName ? c.user : "");
        EXPECT_EQ(defaults().string("UserNickname_Key"), c.keepsName ? "Nick" : "");
        // The password key is kept with an empty value rather than removed.
        EXPECT_TRUE(defaults().contains("UserPassword_Key"));
        EXPECT_EQ(defaults().string("UserPassword_Key"), "");
        EXPECT_EQ(defaults().string("nLoginPlatform_Key"), "0");
        ASSERT_EQ(delegate.messages.size(), 2u);
        EXPECT_EQ(delegate.messages[1], (RecordingDelegate::Message{"", false, 0, true}));
    }
}

TEST_F(NSUserInfoTest, DelegateIsAWeakReference)
{
    // The delegate is also a QWidget here, so the session can see when it is destroyed.
    struct WidgetDelegate : QWidget, RecordingDelegate {};
    NSUserInfo& session = startSession();
    auto widget = std::make_unique<WidgetDelegate>();
    session.setDelegate(widget.get());
    EXPECT_EQ(session.delegate(), widget.get());
    // Once the widget is destroyed, the session reports no delegate.
    widget.reset();
    EXPECT_EQ(session.delegate(), nullptr);
    session.OutLogin();  // must not call the destroyed delegate
}

TEST_F(NSUserInfoTest, ReportFlags)
{
    // Captured by reference, so changing today below changes the day the session sees.
    QDate today(2026, 3, 9);
    NSUserInfo& session = startSession({[&today] { return today; }, {}});
    EXPECT_FALSE(session.isStatInstallation());
    session.SaveStatInstallation();
    EXPECT_TRUE(session.isStatInstallation());
    EXPECT_EQ(defaults().string("UploadInstallation_Key"), "1");

    EXPECT_FALSE(session.isStatActive());
    session.SaveStatActive();
    // The active flag stores the day as a zero-padded year/month/day text with slashes.
    EXPECT_EQ(defaults().string("UploadActive_Key"), "2026/03/09");
    EXPECT_TRUE(session.isStatActive());
    today = today.addDays(1);
    // The next day reads as not active until SaveStatActive runs again.
    EXPECT_FALSE(session.isStatActive());
    session.SaveStatActive();
    EXPECT_TRUE(session.isStatActive());
    // This day has the same month and day as the last save but a later year; it reads as not
    // active, so the year is compared too.
    today = QDate(2027, 3, 10);
    EXPECT_FALSE(session.isStatActive());
}

TEST_F(NSUserInfoTest, RegisterLogInLogInAgainAtNextStartAndLogOut)
{
    // The caller hashes the password itself; the session stores and sends it as given, as the
    // check of Password() below shows.
    const std::string password = MyExtensions::md5("secret").toStdString();
    NSUserInfo& first = startSession();
    MessageProbe registered;
    first.Registered("a@b.example", QString::fromStdString(password), "", 4, registered.handler());
    ASSERT_TRUE(registered.wait());
    ASSERT_EQ(*registered.result, std::nullopt);
    ASSERT_TRUE(en.hasAccount("a@b.example"));

    MessageProbe wrong;
    // A wrong password gets the fake server's "InvalidPass" and leaves the session logged out.
    first.Login("a@b.example", "Ann", MyExtensions::md5("guess"), 4, wrong.handler());
    ASSERT_TRUE(wrong.wait());
    EXPECT_EQ(*wrong.result, QString("InvalidPass"));
    EXPECT_FALSE(first.isLogin());

    MessageProbe loggedIn;
    first.Login("a@b.example", "Ann", QString::fromStdString(password), 4, loggedIn.handler());
    ASSERT_TRUE(loggedIn.wait());
    ASSERT_EQ(*loggedIn.result, std::nullopt);
    EXPECT_TRUE(first.isLogin());

    // The next start logs in by itself with the remembered credentials.
    NSUserInfo& second = startSession();
    // The log-in at start is asynchronous, so the session is not logged in yet.
    EXPECT_FALSE(second.isLogin());
    RecordingDelegate delegate;
    // A delegate set after the start, but before the queued log-in completes, still gets the
    // log-in message.
    second.setDelegate(&delegate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isLogin(); }, 5000));
    EXPECT_EQ(second.UserName(), "a@b.example");
    EXPECT_EQ(second.UserNickname(), "Ann");
    EXPECT_EQ(second.Password().toStdString(), password);
    EXPECT_EQ(delegate.messages, (std::vector<RecordingDelegate::Message>{{"Ann", false, 4, true}}));

    // After this log-out the stored platform is "0", so the next start sends no request.
    second.OutLogin();
    const size_t requests = en.calls().size();
    NSUserInfo& third = startSession();
    // Waits 200 ms to give a queued log-in time to fire before counting requests.
    QTest::qWait(200);
    EXPECT_FALSE(third.isLogin());
    EXPECT_EQ(en.calls().size(), requests);
    // The e-mail name kept at log-out is still available at the next start.
    EXPECT_EQ(third.Sandbox_UserName(), "a@b.example");
    EXPECT_TRUE(violations().empty());
}

TEST_F(NSUserInfoTest, RefreshLogsInAgainWithTheCurrentUser)
{
    NSUserInfo& session = startSession();
    logIn(session, 4, "a@b.example", "Ann");
    const size_t before = en.calls().size();
    // Repeats getuserinfo.php with the current user's name and stored password.
    session.RefreshUserInfo();
    ASSERT_TRUE(en.waitForCalls(before + 1, 5s));
    EXPECT_EQ(en.calls().back().page, "getuserinfo.php");
    EXPECT_EQ(en.calls().back().param("username"), "a@b.example");
    EXPECT_EQ(en.calls().back().param("password"), "pw");
}

TEST_F(NSUserInfoTest, LogInUnderWayDuringALogOutIsNotApplied)
{
    remember("4", "a@b.example", "Ann", "pw");
    en.addAccount("a@b.example", {"pw", "", ""});
    HttpReply slow = FakeAccountServer::json(R"({"result":1})");
    // Delays the reply by 300 ms, so the log-out below happens while the request is under way.
    slow.delay = 300ms;
    en.script("getuserinfo.php", slow);
    NSUserInfo& session = startSession();
    RecordingDelegate delegate;
    session.setDelegate(&delegate);
    // Waits until the automatic log-in's request has actually reached the server before logging
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return en.calls().size() == 1; }, 5000));
    session.OutLogin();
    // 600 ms covers the 300 ms delay, so the late reply has arrived and been dropped before the
    // checks.
    QTest::qWait(600);
    EXPECT_FALSE(session.isLogin());
    EXPECT_EQ(defaults().string("UserPassword_Key"), "");
    EXPECT_EQ(defaults().string("nLoginPlatform_Key"), "0");
    // Only the log-out message reaches the delegate; the late reply adds none.
    EXPECT_EQ(delegate.messages, (std::vector<RecordingDelegate::Message>{{"", false, 0, true}}));

    // An explicit log-in after the dropped one still goes through.
    MessageProbe probe;
    session.Login("a@b.example", "Ann", "pw", 4, probe.handler());
    ASSERT_TRUE(probe.wait());
    EXPECT_EQ(*probe.result, std::nullopt);
    EXPECT_TRUE(session.isLogin());
}

TEST_F(NSUserInfoTest, ReplyArrivingAfterTheSessionWasReplacedIsDropped)
{
    HttpReply slow = FakeAccountServer::json(R"({"result":1})");
    slow.delay = 300ms;
    en.script("getuserinfo.php", slow);
    bool called = false;
    // This first session is replaced below while its request is still waiting for the delayed
    // reply.
    startSession().Login("a@b.example", "Nick", "pw", 4, [&](const std::optional<QString>&) { called = true; });
    ASSERT_TRUE(en.waitForCalls(1, 5s));
    NSUserInfo& next = startSession();
    QTest::qWait(600);
    // The replaced session's handler is never called, and the new session is not logged in by the
    // old reply.
    EXPECT_FALSE(called);
    EXPECT_FALSE(next.isLogin());
}

} // namespace
