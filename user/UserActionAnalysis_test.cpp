/*
 * Tests UserActionAnalysis against a FakeAnalyticsServer that decrypts each posted report, records
 * multipart uploads and answers with a chosen AnalyticsReply. The fixture points a
 * RecordingAnalysis client at that host, fills its identity fields and sends its log texts into a
 * vector. Each test can then check four things: the decrypted JSON, the verdict returned, the
 * action types passed to RequestEvent and the exact log lines. Timing checks bound how long
 * synchronous calls block and confirm that asynchronous ones return at once. UploadLogTest adds a
 * log file under the application support folder and removes it before and after each test.
 */
#include "user/UserActionAnalysis.h"

#include "user/ServerText.h"

#include "platform/Paths.h"
#include "platform/UrlSession.h"
#include "testing/FakeAnalyticsServer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::AnalyticsReply;
using testing_support::FakeAnalyticsServer;
using namespace std::chrono_literals;

// Records every action type that UserActionAnalysis hands to the virtual RequestEvent, so tests
// can tell whether a report counted as accepted.
class RecordingAnalysis : public UserActionAnalysis {
public:
    std::vector<std::int32_t> events;
    void RequestEvent(std::int32_t actionType) override { events.push_back(actionType); }
};

// Each test gets a fresh fake server and a client aimed at it. Only OsBit and the user name keep
// their defaults (0 and empty), and these defaults appear in the expected JSON below.
class UserActionAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.SetDomainName(QString::fromStdString(server.host()));
        client.SetAppId(16);
        client.SetChannelCode(QStringLiteral("7"));
        client.SetVersion(QStringLiteral("2.1.3"));
        client.SetMachineCode(QStringLiteral("0123456789abcdef"));
        client.SetOS(QStringLiteral("Mac-Debian12"));
        // Log texts are captured instead of written to standard error; the lambda keeps `this`, so
        // the sink must not outlive the fixture.
        client.setLogSink([this](const QString& text) { logs.push_back(text); });
    }

    void TearDown() override { UrlSession::resetShared(); }

    // Returns the decrypted JSON of the single report received so far, after checking its page. It
    // returns an empty string, with a recorded failure, when the count is not exactly one or the
    // body did not decrypt.
    std::string onlyReportJson(const char* page)
    {
        const auto reports = server.reports();
        if (reports.size() != 1) {
            ADD_FAILURE() << "expected one report, got " << reports.size();
            return {};
        }
        EXPECT_EQ(reports[0].page, page);
        EXPECT_TRUE(reports[0].json.has_value()) << "body did not decrypt: " << reports[0].body;
        return reports[0].json.value_or("");
    }

    FakeAnalyticsServer server;
    RecordingAnalysis client;
    std::vector<QString> logs;
};

// The expected text uses three-space indentation with members in alphabetical order, so the
// comparison pins both the member names and the writer's layout byte for byte.
TEST_F(UserActionAnalysisTest, ProductReportIsStyledJsonInKeyOrder)
{
    ASSERT_TRUE(client.ProductAction(1, true));
    EXPECT_EQ(onlyReportJson("action.ashx"),
              "{\n"
              "   \"AppId\" : 16,\n"
              "   \"ChannelCode\" : \"7\",\n"
              "   \"MachineCode\" : \"0123456789abcdef\",\n"
              "   \"Os\" : \"Mac-Debian12\",\n"
              "   \"OsBit\" : 0,\n"
              "   \"TypeId\" : 1,\n"
              "   \"Version\" : \"2.1.3\"\n"
              "}\n");
    const auto report = server.reports().at(0);
    // The Content-Length header must match the encrypted body that actually arrived.
    EXPECT_EQ(report.headers.at("content-length"), std::to_string(report.body.size()));
    // A product report stores its typeId as the action type, here 1.
    EXPECT_EQ(client.actionType(), 1);
}

// Each reply kind maps to a verdict and a log text. Only Accept returns true, and it is the only
// kind that reaches RequestEvent. A refusal logs "Error:" followed by the reply body, so an empty
// body leaves "Error:" alone. No reply and a too-late reply both log unknownError.
TEST_F(UserActionAnalysisTest, SynchronousReportReturnsTheServersVerdict)
{
    const QString unknown = QString::fromUtf8("【日志】[ProductAction]ProductAction - unknownError");
    const QString error = QString::fromUtf8("【日志】[ProductAction]ProductAction - Error:");
    struct Case {
        const char* name;
        AnalyticsReply reply;
        bool accepted;
        QString log;
    } cases[] = {
        {"1", AnalyticsReply::Accept, true, QString()},
        {"0", AnalyticsReply::Refuse, false, error + "0"},
        {"abc", AnalyticsReply::NotANumber, false, error + "abc"},
        {"empty body", AnalyticsReply::EmptyBody, false, error},
        {"no reply", AnalyticsReply::NoReply, false, unknown},
        {"too late", AnalyticsReply::TooLate, false, unknown},
    };
    // With a 400 ms limit and a 5 s server delay, the TooLate case has to end through the client's
    // own timeout; the 2 s bound checks that no case waits for the server.
    client.setSynchronousTimeout(400ms);
    server.setLateDelay(5s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.reply);
        logs.clear();
        client.events.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.ProductAction(3, true), c.accepted);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(client.events, c.accepted ? std::vector<std::int32_t>{3} : std::vector<std::int32_t>{});
        EXPECT_EQ(logs, c.log.isNull() ? std::vector<QString>{} : std::vector<QString>{c.log});
    }
}

// A reply is written into the log as one line of bounded length: a line
// break in it cannot forge a log line, nor an escape sequence reach a terminal.
TEST_F(UserActionAnalysisTest, ARefusalsTextIsLoggedOnOneEscapedAndCappedLine)
{
    // The forged body holds a line break and an escape byte and is longer than
    // ServerText::kMaxLoggedCharacters.
    server.setReply(AnalyticsReply::Forged);
    EXPECT_FALSE(client.ProductAction(3, true));
    // The synchronous call and the background call both log the refusal, so two lines are
    // expected, each checked the same way.
    EXPECT_TRUE(client.ProductAction(3, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.size() == 2; }, 5000));
    const qsizetype characters = QString::fromStdString(FakeAnalyticsServer::forgedBody()).size();
    for (const QString& line : logs) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.contains(QString::fromUtf8("Error:0\\n【日志】[语言]forged\\x1B[2J")));
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
        EXPECT_FALSE(line.contains(QChar(0x1b)));
        // The 80 characters of slack cover the log prefix and the "…[N more]" suffix around the
        // capped reply text.
        EXPECT_LT(line.size(), ServerText::kMaxLoggedCharacters + 80);
        // N is the forged body's length minus the cap, so the suffix counts exactly the characters
        // dropped.
        EXPECT_TRUE(line.endsWith(QString::fromUtf8("…[%1 more]").arg(characters - ServerText::kMaxLoggedCharacters)));
    }
}

TEST_F(UserActionAnalysisTest, SilentHostCostsAtMostTheDefaultBoundedTimeout)
{
    // A server that answers only after 30 s shows that the default limit applies. The default is 3
    // s, so the elapsed time must be at least 2.4 s and under 5 s.
    server.setReply(AnalyticsReply::TooLate);
    server.setLateDelay(30s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.ProductAction(1, true));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, UserActionAnalysis::kDefaultSynchronousTimeout * 8 / 10); // coarse timers
    EXPECT_LT(elapsed, 5s);
}

TEST_F(UserActionAnalysisTest, ClosedPortFailsQuicklyWithTheUnknownErrorText)
{
    // Nothing listens on closedPort, so the connection is refused at once. The call must fail well
    // within the timeout and log unknownError under the Feedback tag.
    client.SetDomainName(QStringLiteral("127.0.0.1:%1").arg(testing_support::FakeHttpServer::closedPort()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Feedback(QStringLiteral("x"), std::nullopt));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(logs, std::vector<QString>{QString::fromUtf8("【日志】[Feedback]ProductAction - unknownError")});
}

// The first half shows that the call returns within 200 ms even though the reply takes 3 s.
// Waiting for that report before clear() stops it from arriving during the second half.
TEST_F(UserActionAnalysisTest, AsynchronousReportReturnsAtOnceAndLogsLater)
{
    server.setReply(AnalyticsReply::TooLate);
    server.setLateDelay(3s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.ProductAction(3, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    ASSERT_TRUE(server.waitForReports(1, 5s));

    server.clear();
    server.setReply(AnalyticsReply::Refuse);
    EXPECT_TRUE(client.ProductAction(3, false));
    // The background path's log text has a space after the bracketed tag, unlike the synchronous
    // texts above, and the comparison pins that exact form.
    const QString expected = QString::fromUtf8("【日志】[ProductAction] ProductAction - Error:0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !logs.empty(); }, 5000));
    EXPECT_EQ(logs, std::vector<QString>{expected});
    // No RequestEvent call comes from this background refusal.
    EXPECT_TRUE(client.events.empty());
}

TEST_F(UserActionAnalysisTest, EventReportSendsRecordsInOrderAndAlwaysClearsThem)
{
    // With no records queued, EventAction returns false and sends nothing.
    EXPECT_FALSE(client.EventAction(true));
    EXPECT_TRUE(server.reports().empty());

    const std::string expected = "{\n"
                                 "   \"AppId\" : 16,\n"
                                 "   \"Logs\" : [\n"
                                 "      {\n"
                                 "         \"Code\" : \"open\",\n"
                                 "         \"Mode\" : 1,\n"
                                 "         \"Times\" : 2,\n"
                                 "         \"Value\" : \"\"\n"
                                 "      },\n"
                                 "      {\n"
                                 "         \"Code\" : \"format\",\n"
                                 "         \"Mode\" : 2,\n"
                                 "         \"Times\" : 1,\n"
                                 "         \"Value\" : \"PNG\"\n"
                                 "      }\n"
                                 "   ],\n"
                                 "   \"MachineCode\" : \"0123456789abcdef\",\n"
                                 "   \"OsBit\" : 0,\n"
                                 "   \"Username\" : \"\",\n"
                                 "   \"Version\" : \"2.1.3\"\n"
                                 "}\n";
    // Whether the event report is accepted, refused or unanswered, the records must be cleared and
    // the action type set to 5. The report body is the same in all three cases.
    struct Case {
        const char* name;
        AnalyticsReply reply;
        bool accepted;
        const char* log;
    } cases[] = {
        {"accepted", AnalyticsReply::Accept, true, nullptr},
        {"refused", AnalyticsReply::Refuse, false, "【日志】[EventAction]ProductAction - Error:0"},
        {"no reply", AnalyticsReply::NoReply, false, "【日志】[EventAction]ProductAction - unknownError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        logs.clear();
        server.setReply(c.reply);
        // The first record has hasValue false, so its value "ignored" is stored as empty with Mode
        // 1. The second keeps "PNG" with Mode 2.
        client.AddLog(QStringLiteral("open"), 2, false, QStringLiteral("ignored"));
        client.AddLog(QStringLiteral("format"), 1, true, QStringLiteral("PNG"));
        EXPECT_EQ(client.EventAction(true), c.accepted);
        EXPECT_TRUE(client.logs().empty());
        EXPECT_EQ(client.actionType(), 5);
        const auto reports = server.reports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().page, "event.ashx");
        EXPECT_EQ(reports.back().json.value_or(""), expected);
        EXPECT_EQ(logs, c.log ? std::vector<QString>{QString::fromUtf8(c.log)} : std::vector<QString>{});
    }
    // The earlier loop cleared the queue even on failure, so this call has nothing to send.
    EXPECT_FALSE(client.EventAction(true)); // nothing left to send
}

// Mode is 1 without a value and 2 with one. A value passed with hasValue false is dropped, and the
// largest uint32 count is stored unchanged.
TEST_F(UserActionAnalysisTest, AddLogStoresModeAndValue)
{
    struct Case {
        bool hasValue;
        const char* value;
        std::uint32_t mode;
        const char* stored;
    } cases[] = {{false, "", 1, ""}, {false, "v", 1, ""}, {true, "v", 2, "v"}, {true, "", 2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        client.ClearLogs();
        client.AddLog(QStringLiteral("k"), 0xFFFFFFFFu, c.hasValue, QString::fromUtf8(c.value));
        ASSERT_EQ(client.logs().size(), 1u);
        EXPECT_EQ(client.logs()[0].Mode, c.mode);
        EXPECT_EQ(client.logs()[0].Value, c.stored);
        EXPECT_EQ(client.logs()[0].Times, 0xFFFFFFFFu);
    }
}

// Error reports go to error.ashx with type 6, and feedback goes to suggest.ashx with type 8.
// Quotes in the content arrive JSON-escaped, and a feedback argument given as nullopt leaves its
// member out of the object.
TEST_F(UserActionAnalysisTest, ErrorAndFeedbackReportsCarryTheirMembers)
{
    struct Case {
        const char* name;
        std::function<bool()> send;
        const char* page;
        std::int32_t type;
        const char* json;
    } cases[] = {
        {"error", [this] { return client.ErrorAction(QString::fromUtf8("boom \"x\""), true); }, "error.ashx", 6,
         "{\n   \"AppId\" : 16,\n   \"Content\" : \"boom \\\"x\\\"\",\n   \"Os\" : \"Mac-Debian12\",\n"
         "   \"OsBit\" : 0,\n   \"Version\" : \"2.1.3\"\n}\n"},
        {"feedback without contact", [this] { return client.Feedback(QStringLiteral("slow"), std::nullopt); },
         "suggest.ashx", 8, "{\n   \"AppId\" : 16,\n   \"Content\" : \"slow\",\n   \"Version\" : \"2.1.3\"\n}\n"},
        {"feedback with both",
         [this] { return client.Feedback(QStringLiteral("slow"), QStringLiteral("a@b.c")); }, "suggest.ashx", 8,
         "{\n   \"AppId\" : 16,\n   \"Contact\" : \"a@b.c\",\n   \"Content\" : \"slow\",\n   \"Version\" : \"2.1.3\"\n}\n"},
        {"feedback without content", [this] { return client.Feedback(std::nullopt, QStringLiteral("a@b.c")); },
         "suggest.ashx", 8, "{\n   \"AppId\" : 16,\n   \"Contact\" : \"a@b.c\",\n   \"Version\" : \"2.1.3\"\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        client.events.clear();
        EXPECT_TRUE(c.send());
        EXPECT_EQ(onlyReportJson(c.page), c.json);
        EXPECT_EQ(client.events, std::vector<std::int32_t>{c.type});
    }
}

// The same text is set as both Version and Content, so both paths from QString to JSON must keep
// its bytes as UTF-8.
TEST_F(UserActionAnalysisTest, TextsTravelAsUtf8)
{
    const char* text = "\xE6\x97\xA5\xE5\xBF\x97 caf\xC3\xA9"; // CJK and Latin-1 range
    client.SetVersion(QString::fromUtf8(text));
    ASSERT_TRUE(client.ErrorAction(QString::fromUtf8(text), true));
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(onlyReportJson("error.ashx"), root));
    EXPECT_EQ(root["Content"].asString(), text);
    EXPECT_EQ(root["Version"].asString(), text);
}

// The 7-byte JSON pads to one 16-byte AES block, and Base64 of 16 bytes gives 24 characters. Empty
// input decrypts back to an empty string.
TEST_F(UserActionAnalysisTest, EncodingIsBase64OfAes128EcbUnderTheReportKey)
{
    const QByteArray json = QByteArrayLiteral("{\"a\":1}");
    const QByteArray encoded = client.EncryEncode(json);
    EXPECT_EQ(encoded.size(), 24); // one padded block
    EXPECT_EQ(FakeAnalyticsServer::decryptReport(encoded.toStdString()), json.toStdString());
    EXPECT_EQ(FakeAnalyticsServer::decryptReport(client.EncryEncode(QByteArray()).toStdString()), "");
}

TEST_F(UserActionAnalysisTest, UploadRequestBodyIsExactMultipart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content holds CR LF and a NUL byte, so the upload must copy the file as raw bytes into
    // the body.
    file.write(QByteArray("line1\r\n\0bin", 11));
    file.close();

    client.SetOS(QStringLiteral("Linux-6.1"));
    EXPECT_TRUE(client.DumpFileAction(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.uploads().empty(); }, 5000));
    const auto upload = server.uploads().at(0);
    const std::string boundary = "-RYEOL-FB3B405B7EAE495aB0C0295C54D4E096-";
    EXPECT_EQ(upload.method, "POST");
    // The query carries the app id, version and OS, with b=64 even though this fixture's osBit is
    // 0.
    EXPECT_EQ(upload.target, "/errorfile.ashx?aid=16&v=2.1.3&os=Linux-6.1&b=64");
    EXPECT_EQ(upload.headers.at("content-type"), "multipart/form-data; boundary=" + boundary);
    // The part's filename is the fixed "12312asdasd.tmp", not the local file's name, and the body
    // starts with CR LF before the first boundary.
    EXPECT_EQ(upload.body, "\r\n--" + boundary + "\r\n"
                           "Content-Disposition: form-data; name=\"File\"; filename=\"12312asdasd.tmp\"\r\n"
                           "Content-Type:text/plain \r\n"
                           "Content-Transfer-Encoding: binary\r\n\r\n"
                           + std::string("line1\r\n\0bin", 11) + "\r\n--" + boundary + "--\r\n");

    // For a file that does not exist, requestWithURl still builds the multipart frame, with an
    // empty file part and the upload timeout.
    const UrlRequest missing = client.requestWithURl(QUrl(QStringLiteral("http://127.0.0.1/x")), QStringLiteral("f"),
                                                     dir.filePath(QStringLiteral("absent")), QStringLiteral("B"));
    EXPECT_EQ(missing.body, QByteArray("\r\n--B\r\nContent-Disposition: form-data; name=\"File\"; filename=\"f\"\r\n"
                                       "Content-Type:text/plain \r\nContent-Transfer-Encoding: binary\r\n\r\n"
                                       "\r\n--B--\r\n"));
    EXPECT_EQ(missing.timeout, UserActionAnalysis::kUploadTimeout);
}

// The log lives under the application support folder. A missing file and an empty file both return
// false and send nothing; only a file with content yields an error report carrying its text.
TEST_F(UserActionAnalysisTest, UploadLogSendsTheOldLogFileOnlyWhenItHasContent)
{
    const QString folder = Paths::applicationSupport() + QStringLiteral("/Kelvor-Mac");
    const QString path = folder + QStringLiteral("/Corvel.log");
    QFile::remove(path);
    EXPECT_FALSE(client.UploadLogAction());

    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(client.UploadLogAction());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("started\n");
    file.close();
    EXPECT_TRUE(client.UploadLogAction());
    ASSERT_TRUE(server.waitForReports(1, 5s));
    const std::string json = server.reports().at(0).json.value_or("");
    EXPECT_NE(json.find("\"Content\" : \"started\\n\""), std::string::npos) << json;
    QFile::remove(path);
}

class UploadLogTest : public UserActionAnalysisTest {
protected:
    // The folder is created and any old log removed before each test, so a leftover file from an
    // earlier run cannot change the result.
    void SetUp() override
    {
        UserActionAnalysisTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::remove(path);
    }
    void TearDown() override
    {
        QFile::remove(path);
        UserActionAnalysisTest::TearDown();
    }

    // The "Content" member of the one error report sent.
    std::string sentContent()
    {
        if (!server.waitForReports(1, 5s)) {
            ADD_FAILURE() << "no report";
            return {};
        }
        Json::Value root;
        EXPECT_TRUE(Json::Reader().parse(onlyReportJson("error.ashx"), root));
        return root["Content"].asString();
    }

    const QString folder = Paths::applicationSupport() + QStringLiteral("/Kelvor-Mac");
    const QString path = folder + QStringLiteral("/Corvel.log");
};

TEST_F(UploadLogTest, LongLogSendsOnlyItsNewestPartCutOnACharacterBoundary)
{
    // Older part is 50 bytes plus a two-byte character, 52 bytes in all. Newest part is limit - 5
    // 'b' bytes plus "end\n", limit - 1 bytes. The file is therefore limit + 51 bytes, and its
    // last limit bytes start at offset 51. That offset is the character's second byte, so the
    // client must skip it and send exactly the newest limit - 1 bytes.
    const qint64 limit = UserActionAnalysis::kMaxUploadedLogBytes;
    // The cut falls on the second byte of the two-byte character.
    const QByteArray older = QByteArray(50, 'a') + "\xC3\xA9";
    const QByteArray newest = QByteArray(limit - 1 - 4, 'b') + "end\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(older + newest);
    file.close();
    ASSERT_EQ(file.size(), limit + 51);

    EXPECT_TRUE(client.UploadLogAction());
    const std::string content = sentContent();
    EXPECT_EQ(content.size(), static_cast<size_t>(newest.size()));
    EXPECT_TRUE(content == newest.toStdString()); // not EXPECT_EQ: a megabyte in a failure message
}

TEST_F(UploadLogTest, InvalidUtf8IsSentAsEmptyContent)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bytes that are not valid UTF-8 do not stop the upload: the call still returns true, but
    // Content arrives empty.
    file.write("ok \xFF\xFE\n");
    file.close();
    EXPECT_TRUE(client.UploadLogAction());
    EXPECT_EQ(sentContent(), "");
}

TEST_F(UploadLogTest, PipeInPlaceOfTheLogIsNotWaitedOn)
{
    // Opening a FIFO for reading blocks until a writer appears. The client must return within 2 s,
    // with false and no report, instead of waiting on the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto upload = std::async(std::launch::async, [this] { return client.UploadLogAction(); });
    const bool returned = upload.wait_for(2s) == std::future_status::ready;
    // If the client did block, opening a writer lets its open() finish, so the async task can end
    // and get() does not hang.
    if (!returned) {
        // Let the blocked open go on, so the test can end.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        ::close(writer);
    }
    EXPECT_TRUE(returned) << "waited for a writer on the pipe";
    EXPECT_FALSE(upload.get());
    EXPECT_TRUE(server.reports().empty());
}

} // namespace
