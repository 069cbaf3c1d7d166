/*
 * Drives HttpApi against the fixture's fake CN and EN account servers and checks the literal
 * queries, the signatures, the mapping of replies to messages, and the refusal of unsafe values.
 * Each request's handler runs on the session's thread, so Awaited hands the result back through a
 * shared promise while the test thread keeps pumping GUI events. Per-test replies are scripted on
 * a page of a fake server. Call counts on both servers show that each request went to exactly one
 * server, or to none when a value was refused.
 */
#include "user/HttpApi.h"

#include "user/UserTestFixture.h"

#include <future>

using namespace user_test;
using namespace std::chrono_literals;

namespace {

const QString kNetwork = QString::fromUtf8("您的网络无法访问，请检查网络！");
const QString kParse = QString::fromUtf8("数据解析失败");

// Waits for a handler that runs on the session's thread.
template <typename T>
struct Awaited {
    // The handler lambdas hold their own copy of this shared_ptr, so the promise outlives any move
    // of Awaited. A second set_value on the same promise would throw.
    std::shared_ptr<std::promise<T>> promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    bool onMainThread = false;

    std::optional<T> get(std::chrono::milliseconds timeout = 5s)
    {
        // Refusals arrive through the GUI thread's queue, replies do not.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Polls every 5 ms and runs queued GUI events so that refusals can be delivered. After the
        // deadline it returns nothing rather than hanging the test.
        while (future.wait_for(5ms) != std::future_status::ready) {
            QCoreApplication::processEvents();
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
        }
        return future.get();
    }
};

// Starts a message request whose handler fulfils the promise; the caller waits on the returned
// Awaited.
Awaited<std::optional<QString>> awaitMessage(std::function<void(HttpApi::MessageHandler)> start)
{
    Awaited<std::optional<QString>> awaited;
    auto promise = awaited.promise;
    start([promise](const std::optional<QString>& message) { promise->set_value(message); });
    return awaited;
}

class HttpApiTest : public UserFixture {
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        startSession();
    }
    HttpApi& api() { return HttpApi::shareInstance(); }
};

TEST_F(HttpApiTest, InitialisationTakesSessionValuesAndVersion)
{
    // 123 is what versionNumber gives for "1.2.3", and 10 is kDefaultOutTime.
    EXPECT_EQ(api().Partner(), "5");
    EXPECT_EQ(api().UUID(), NSUserInfo::shareInstance().MachineCode());
    EXPECT_EQ(api().UUID().size(), 16);
    EXPECT_EQ(api().OutTime(), 10);
    EXPECT_EQ(api().nAppVersion(), 123);
    EXPECT_TRUE(HttpApi::defaultCN_UrlHTTP().startsWith("https://"));
    EXPECT_TRUE(HttpApi::defaultEN_UrlHTTP().endsWith("/v1.0"));
}

TEST_F(HttpApiTest, VersionNumberDropsTheDots)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"1.2.3", 123}, {"2.0.10", 2010}, {"3.1", 31}, {"", 0}, {"beta", 0}, {"4.x", 4},
                 {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HttpApi::versionNumber(c.text), c.expected);
    }
}

TEST_F(HttpApiTest, LocaleTagForEveryLanguageCode)
{
    const char* tags[] = {"en_GB", "zh_CN", "zh_HK", "ja_JP", "ko_KR", "de_DE",
                          "ru_RU", "ar_EG", "pt_PT", "es_ES", "fr_FR", "id_ID"};
    // Codes 0 to 11 map in order. Anything outside that range, such as 12 or -1, falls back to
    // zh_CN. LC() uses the user's language setting, so 3 gives ja_JP.
    for (int code = 0; code < 12; ++code)
        EXPECT_EQ(HttpApi::LC(code), tags[code]) << code;
    EXPECT_EQ(HttpApi::LC(12), "zh_CN");
    EXPECT_EQ(HttpApi::LC(-1), "zh_CN");
    NSUserInfo::shareInstance().setLanguage(3);
    EXPECT_EQ(api().LC(), "ja_JP");
}

TEST_F(HttpApiTest, CheckUserNameQueryAndSignedUrl)
{
    // The query keys are in alphabetical order. The signature is the MD5 hex of the query followed
    // by the EN server's signing suffix, appended as "&s=".
    const QString query = "lc=en_GB&product_id=1042&username=user1&version=123";
    const std::string signature = FakeAccountServer::md5Hex(query.toStdString() + "mTg3Rw%K!hdsuYe&");
    EXPECT_EQ(api().EN_GetSignHttpUrl("checkusername.php?", query).toStdString(),
              en.baseUrl() + "/checkusername.php?" + query.toStdString() + "&s=" + signature);

    Awaited<bool> done;
    auto promise = done.promise;
    // The handler only signals completion; the test then checks that the EN server saw exactly
    // this query once.
    api().EN_CheckUserName("user1", [promise](bool, const QString&, const QString&) { promise->set_value(true); });
    ASSERT_TRUE(done.get().has_value());
    ASSERT_EQ(en.calls().size(), 1u);
    EXPECT_EQ(en.calls()[0].query, query.toStdString());
    EXPECT_TRUE(violations().empty());
}

// The CN queries carry product_id 22 and the EN ones 1042. by_mobile is 1 only when the phone is
// given without an e-mail. by_pass is 1 when no verification code is given.
TEST_F(HttpApiTest, EveryRequestGoesToItsServerWithItsLiteralQuery)
{
    const std::string uid = api().UUID().toStdString();
    struct Case {
        const char* name;
        std::function<void(HttpApi::MessageHandler)> start;
        bool cnServer;
        std::string query;
    } cases[] = {
        {"CN register", [&](auto h) { api().CN_Register("13800000000", "pw", 1, "4321", h); }, true,
         "adid=0&lc=en_GB&partner_id=5&password=pw&product_id=22&reg_type=1&uid=" + uid
             + "&username=13800000000&verify=4321&version=123"},
        {"EN register", [&](auto h) { api().EN_Register("a@b.example", "pw", 0, "", h); }, false,
         "adid=0&lc=en_GB&partner_id=5&password=pw&product_id=1042&reg_type=0&uid=" + uid
             + "&username=a@b.example&verify=&version=123"},
        {"CN code by phone", [&](auto h) { api().CN_SendCode("u", "13800000000", "", 2, h); }, true,
         "by_mobile=1&email=&lc=en_GB&mobile=13800000000&product_id=22&type=2&username=u&version=123"},
        {"EN code with phone and e-mail", [&](auto h) { api().EN_SendCode("u", "138", "a@b.example", 1, h); }, false,
         "by_mobile=0&email=a@b.example&lc=en_GB&mobile=138&product_id=1042&type=1&username=u&version=123"},
        {"EN code by e-mail", [&](auto h) { api().EN_SendCode("u", "", "a@b.example", 0, h); }, false,
         "by_mobile=0&email=a@b.example&lc=en_GB&mobile=&product_id=1042&type=0&username=u&version=123"},
        {"modify by old password", [&](auto h) { api().EN_Modify("u", "", "a@b.example", "old", "new", "", h); },
         false,
         "by_pass=1&email=a@b.example&lc=en_GB&mobile=&newpass=new&password=old&product_id=1042&username=u"
         "&verify=&version=123"},
        {"modify by code", [&](auto h) { api().EN_Modify("u", "", "", "old", "new", "9999", h); }, false,
         "by_pass=0&email=&lc=en_GB&mobile=&newpass=new&password=old&product_id=1042&username=u&verify=9999"
         "&version=123"},
    };
    // Counts on both servers are taken before each case, so each request must add exactly one call
    // to its own server and none to the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = (c.cnServer ? cn : en).calls().size();
        const size_t otherBefore = (c.cnServer ? en : cn).calls().size();
        auto awaited = awaitMessage(c.start);
        const auto result = awaited.get();
        ASSERT_TRUE(result.has_value());
        // A nullopt message means the handler saw success.
        EXPECT_EQ(*result, std::nullopt) << "the server's \"result\" 1 is success";
        const auto calls = (c.cnServer ? cn : en).calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().query, c.query);
        EXPECT_EQ((c.cnServer ? en : cn).calls().size(), otherBefore);
    }
    EXPECT_TRUE(violations().empty()) << violations().front();
}

// GetUserInfo sends version=2 and leaves out reg_type, lc and partner_id even though reg_type 3 is
// passed.
TEST_F(HttpApiTest, UserInfoRequestSendsVersionTwoAndNoRegType)
{
    Awaited<QByteArray> done;
    auto promise = done.promise;
    api().CN_GetUserInfo("openid_1", "pw", 3, [promise](const UrlResponse& response, const QString& refusal) {
        promise->set_value(refusal.isEmpty() ? response.data.value_or("<none>") : "<refused>");
    });
    ASSERT_TRUE(done.get().has_value());
    ASSERT_EQ(cn.calls().size(), 1u);
    EXPECT_EQ(cn.calls()[0].query,
              "password=pw&product_id=22&uid=" + api().UUID().toStdString() + "&username=openid_1&version=2");
    EXPECT_TRUE(violations().empty());
}

TEST_F(HttpApiTest, ReplyOutcomesOfMessageRequests)
{
    // A 1 s time-out against a reply delayed by 2.5 s makes the slow case end in the
    // network-failure text.
    api().setOutTime(1);
    HttpReply slow = FakeAccountServer::json(R"({"result":1})");
    slow.delay = 2500ms;
    HttpReply dropped;
    dropped.closeWithoutReply = true;
    // "result" as the number 1, the text "1" or true all succeed. Without "result" the reply fails
    // even if "errMsg" is present. "GB-unknown" is expected wherever the text falls back to the
    // unknown error of the GB table.
    struct Case {
        const char* name;
        HttpReply reply;
        std::optional<QString> expected;
    } cases[] = {
        {"result number 1", FakeAccountServer::json(R"({"result":1})"), std::nullopt},
        {"result text 1", FakeAccountServer::json(R"({"result":"1"})"), std::nullopt},
        {"result true", FakeAccountServer::json(R"({"result":true})"), std::nullopt},
        {"server message", FakeAccountServer::json(R"({"result":0,"errMsg":"UserIsExist"})"), QString("UserIsExist")},
        {"empty message", FakeAccountServer::json(R"({"result":0,"errMsg":""})"), QString("GB-unknown")},
        {"missing message", FakeAccountServer::json(R"({"result":"0"})"), QString("GB-unknown")},
        {"message not text", FakeAccountServer::json(R"({"result":2,"errMsg":7})"), QString("GB-unknown")},
        {"no result", FakeAccountServer::json(R"({"errMsg":"x"})"), QString("x")},
        {"not JSON", FakeAccountServer::json("<html>busy</html>"), kParse},
        {"JSON but not an object", FakeAccountServer::json("[1]"), kParse},
        {"empty body", FakeAccountServer::json(""), kParse},
        {"nested deeper than the parser's limit", FakeAccountServer::json(std::string(1200, '[') + std::string(1200, ']')),
         kParse},
        {"connection dropped", dropped, kNetwork},
        {"slower than the time-out", slow, kNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case scripts the next reply of register.php before the request is made.
        en.script("register.php", c.reply);
        const size_t before = en.calls().size();
        auto awaited = awaitMessage([&](auto h) { api().EN_Register("u", "p", 0, "", h); });
        const auto result = awaited.get();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
        // A registration that lost its reply must not be sent again.
        EXPECT_EQ(en.calls().size(), before + 1);
    }
}

TEST_F(HttpApiTest, UnknownErrorFallsBackToABuiltInText)
{
    // The GB table has no keys, so message must fall back to the built-in text, which need only be
    // non-empty.
    writeFile(dir.path() + "/GB.strings", "/* no keys */");
    Bundle::replaceMain(std::make_unique<Bundle>(dir.path()));
    en.script("modify.php", FakeAccountServer::json(R"({"result":0})"));
    auto awaited = awaitMessage([&](auto h) { api().EN_Modify("u", "", "", "a", "b", "", h); });
    const auto result = awaited.get();
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value());
    EXPECT_FALSE((*result)->isEmpty());
}

TEST_F(HttpApiTest, ClosedPortReadsAsNetworkFailure)
{
    // A refused connection gives the same network-failure text as a dropped connection or a
    // time-out.
    api().setEN_UrlHTTP(QStringLiteral("http://127.0.0.1:%1/v1.0").arg(testing_support::FakeHttpServer::closedPort()));
    auto awaited = awaitMessage([&](auto h) { api().EN_SendCode("u", "", "a@b.example", 0, h); });
    const auto result = awaited.get();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, kNetwork);
}

// "isExist" given as the text "1" counts as true. A failed or non-JSON reply gives false and blank
// texts even when the body holds an e-mail.
TEST_F(HttpApiTest, CheckUserNameOutcomes)
{
    struct Case {
        const char* name;
        HttpReply reply;
        bool exists;
        QString email;
        QString mobile;
    } cases[] = {
        {"exists", FakeAccountServer::json(R"({"result":1,"isExist":true,"email":"a@b.example","mobile":"138"})"),
         true, "a@b.example", "138"},
        {"exists as text", FakeAccountServer::json(R"({"result":"1","isExist":"1"})"), true, "", ""},
        {"free", FakeAccountServer::json(R"({"result":1,"isExist":false,"email":"x"})"), false, "x", ""},
        {"failed", FakeAccountServer::json(R"({"result":0,"isExist":true,"email":"x"})"), false, "", ""},
        {"not JSON", FakeAccountServer::json("oops"), false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        en.script("checkusername.php", c.reply);
        Awaited<std::tuple<bool, QString, QString>> done;
        auto promise = done.promise;
        api().EN_CheckUserName("user1", [promise](bool exists, const QString& email, const QString& mobile) {
            promise->set_value({exists, email, mobile});
        });
        const auto result = done.get();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, std::make_tuple(c.exists, c.email, c.mobile));
    }
}

TEST_F(HttpApiTest, HandlersRunOffTheGuiThread)
{
    Awaited<bool> done;
    auto promise = done.promise;
    api().EN_Register("u", "p", 0, "", [promise](const std::optional<QString>&) {
        promise->set_value(MainQueue::isMainThread());
    });
    // The handler runs on the session's thread, not the GUI thread.
    EXPECT_EQ(done.get(), std::optional<bool>(false));
}

TEST_F(HttpApiTest, UnsafeValuesAreRefusedAndNothingIsSent)
{
    // Separators, percent and plus signs, whitespace, control characters, non-ASCII text, quotes
    // and '<' are all refused rather than escaped.
    const QString unsafe[] = {"a&b", "a=b", "a#b", "a%41", "a+b", "a b", "a\tb", "a\nb", QString::fromUtf8("ü@x"),
                              QString(QChar(1)), "a\"b", "a<b"};
    for (const QString& value : unsafe) {
        SCOPED_TRACE(value.toStdString());
        auto awaited = awaitMessage([&](auto h) { api().EN_Register(value, "p", 0, "", h); });
        const auto result = awaited.get();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, HttpApi::refusalMessage("GB"));
        Awaited<QString> raw;
        auto promise = raw.promise;
        api().CN_GetUserInfo(value, "p", 1, [promise](const UrlResponse& response, const QString& refusal) {
            promise->set_value(response.data ? QString("<data>") : refusal);
        });
        // The raw handler gets the same refusal text with no data. Afterwards neither fake server
        // has recorded any call.
        EXPECT_EQ(raw.get(), std::optional<QString>(HttpApi::refusalMessage("GB")));
    }
    EXPECT_TRUE(cn.calls().empty());
    EXPECT_TRUE(en.calls().empty());
    EXPECT_FALSE(HttpApi::refusalMessage("CN").isEmpty());
}

TEST_F(HttpApiTest, ValuesTheServersAcceptTodayTravelUnchanged)
{
    // Punctuation that leaves the query's meaning unchanged travels unescaped, so the server reads
    // back exactly the value that was given.
    const QString accepted[] = {"first.last@mail.example", "O'Neil!(1)*,;:/?~$_-", "13800000000", "oX_9-AbC"};
    for (const QString& value : accepted) {
        SCOPED_TRACE(value.toStdString());
        auto awaited = awaitMessage([&](auto h) { api().EN_SendCode(value, "", value, 0, h); });
        // The outer optional being filled shows that the handler ran; the empty inner one means
        // success.
        ASSERT_EQ(awaited.get(), std::optional<std::optional<QString>>(std::optional<QString>()));
        EXPECT_EQ(en.calls().back().param("username"), value.toStdString());
    }
    EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(HttpApiTest, LogInPageAddresses)
{
    // The QQ log-in address carries n=1 and is signed with the CN server's own suffix, which
    // differs from the EN one.
    const std::string query = "lc=en_GB&n=1&product_id=22&version=123";
    EXPECT_EQ(api().QQLoginUrl().toStdString(),
              cn.baseUrl() + "/login_authorized/qq/login.php?" + query + "&s="
                  + FakeAccountServer::md5Hex(query + "RfuLp4#N8QA%yXc7"));
    // A constructor given explicit values still starts with the default WeChat address.
    EXPECT_EQ(HttpApi("0", "x", "1").WXLoginUrl(), HttpApi::defaultWXLoginUrl());
    EXPECT_TRUE(HttpApi::defaultWXLoginUrl().startsWith("http://"));
    EXPECT_TRUE(HttpApi::defaultWXLoginUrl().endsWith("/login_official/login.html"));
}

TEST_F(HttpApiTest, ServerErrorCodeMessages)
{
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"SignErr", "参数签名错误！"},
        {"UserNotExist", "该用户名不存在！"},
        {"SMSSendFrequent1h", "您的短信验证请求发送太过频繁，已经被限制在1小时内无法再次提交，如果有紧急事务请联系客服人员。"},
        {"SMSSendBusy", "系统繁忙，请稍后重试。"},
        {"signerr", "未知错误"},
        {"", "未知错误"},
    };
    // The lookup matches the code's case exactly, so "signerr" and the empty code both get the
    // unknown-error text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HttpApi::UrlErrInfo(c.code), QString::fromUtf8(c.message));
    }
}

} // namespace
