/*
 * Tests the update check from its pure helpers up to the window: version comparison, offer parsing
 * and truncation, which download addresses may be opened, and full checks against a local fake
 * server that assert the end display for newer, current, malformed, failed and silent replies. The
 * fixture's text source returns every key but the address as its own text, so titles are compared
 * with key names, and its opener records addresses instead of opening them.
 */
#include "app/NSWindowControllerCheckUpdateApp.h"

#include "app/ServerBase.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "testing/FakeUpdateServer.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "ui/NSButtonBackgroundColor.h"
#include "user/HttpApi.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <optional>

namespace {

using testing_support::FakeUpdateServer;
using testing_support::HttpReply;

TEST(IsVersionBiggerThanVersion, ComparesPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Only the leading integer of each part counts, so 2.1a equals 2.1 and x is 0; trailing zero
    // parts add nothing; a part too large for qint64 saturates and still beats 5.
    const Case cases[] = {
        {"2.1.3", "2.1.2", true},
        {"2.1.2", "2.1.3", false},
        {"2.1", "2.1.0", false},
        {"2.1.0", "2.1", false},
        {"2.1.0.1", "2.1", true},
        {"2.1.0.0", "2.1", false},
        {"10.0", "9.9", true},
        {"9.9", "10.0", false},
        {"2.0", "2.1.5", false},
        {"2.1", "2.1", false},
        {"3", "2.9.9", true},
        {"2.1a", "2.1", false},
        {"2.x", "2.0", false},
        {"2.12", "2.9", true},
        {"", "0", false},
        {"1.99999999999999999999", "1.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(NSWindowControllerCheckUpdateApp::isVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer);
    }
}

TEST(UpdateDocument, OnlyWellTypedNewerDocumentsMakeAnOffer)
{
    struct Case {
        const char* name;
        std::string body;
        bool offer;
        const char* info;
        const char* download;
    };
    // The running version is 2.1.2 throughout; a mistyped info or download leaves that member
    // empty but still offers, while a mistyped or missing version offers nothing.
    const Case cases[] = {
        {"newer", R"({"version":"2.2","info":"Faster","download":"https://example.test/d"})", true, "Faster", "https://example.test/d"},
        {"no info", R"({"version":"2.2","download":"https://example.test/d"})", true, "", "https://example.test/d"},
        {"info not text", R"({"version":"2.2","info":{"a":1},"download":"https://example.test/d"})", true, "", "https://example.test/d"},
        {"download not text", R"({"version":"2.2","download":["https://example.test/d"]})", true, "", ""},
        {"same version", R"({"version":"2.1.2","download":"https://example.test/d"})", false, "", ""},
        {"version a number", R"({"version":3,"download":"https://example.test/d"})", false, "", ""},
        {"version missing", R"({"download":"https://example.test/d"})", false, "", ""},
        {"array", R"(["2.2"])", false, "", ""},
        {"bare string", R"("2.2")", false, "", ""},
        {"not json", "<html>busy</html>", false, "", ""},
        {"truncated", R"({"version":"2.2","info":"Fas)", false, "", ""},
        {"empty", "", false, "", ""},
        {"nested deeper than the parser's limit",
         R"({"version":"9.9","info":)" + std::string(1000, '[') + std::string(1000, ']') + "}", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offer = NSWindowControllerCheckUpdateApp::newerOffer(QByteArray::fromStdString(c.body), QStringLiteral("2.1.2"));
        ASSERT_EQ(offer.has_value(), c.offer);
        if (offer) {
            EXPECT_EQ(offer->info, QString::fromUtf8(c.info));
            EXPECT_EQ(offer->download, QString::fromUtf8(c.download));
        }
    }
    // Megabytes of text would hold the window for minutes: the offer keeps its start.
    const std::string longInfo(4000000, 'w');
    const auto offer = NSWindowControllerCheckUpdateApp::newerOffer(
        QByteArray::fromStdString(R"({"version":"2.2","info":")" + longInfo + R"("})"), QStringLiteral("2.1.2"));
    ASSERT_TRUE(offer.has_value());
    // Four million characters come back as the first kMaxInfoCharacters followed by one ellipsis.
    EXPECT_EQ(offer->info, QString(NSWindowControllerCheckUpdateApp::kMaxInfoCharacters, QLatin1Char('w')) + QStringLiteral("…"));
}

TEST(UpdateDocument, OnlyWebAddressesAreDownloads)
{
    struct Case {
        const char* address;
        bool opened;
    };
    // Scheme case does not matter; other schemes, a missing host and a missing scheme are all
    // refused.
    const Case cases[] = {
        {"https://example.test/photoveer.dmg", true},
        {"HTTP://example.test/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/x", false},
        {"https://", false},
        {"example.test/x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(NSWindowControllerCheckUpdateApp::isDownloadAddress(QString::fromUtf8(c.address)), c.opened);
    }
}

// Pumps events in short slices until done holds or the time runs out, then asks done once more so
// a late success still counts.
bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

struct CheckUpdateTest : ::testing::Test {
    // The suite's own address variables would win over the fake server's.
    testing_support::ScopedEnvironmentVariable noOverride{NSWindowControllerCheckUpdateApp::kUrlOverrideVariable,
                                                          std::nullopt};
    testing_support::ScopedEnvironmentVariable noBase{ServerBase::kVariable, std::nullopt};
    // Every fixture owns its server; address is read through the text source at every check, so
    // tests may repoint it.
    FakeUpdateServer server;
    QString address = QString::fromStdString(server.url());
    QList<QUrl> opened;
    std::unique_ptr<NSWindowControllerCheckUpdateApp> controller;

    void SetUp() override
    {
        // Records every address the controller asks to open and reports success.
        Workspace::setOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        NSWindowControllerCheckUpdateApp::Sources sources;
        sources.text = [this](const QString& key) { return key == QStringLiteral("UpdateCheckAppUrl") ? address : key; };
        sources.info = [](const QString& key) {
            return key == QStringLiteral("CFBundleShortVersionString") ? QStringLiteral("2.1.2") : QString();
        };
        controller = std::make_unique<NSWindowControllerCheckUpdateApp>(sources);
    }
    void TearDown() override { Workspace::setOpener({}); }

    // Shows the window and waits for one of the two end displays.
    void check(int withinMilliseconds = 10000)
    {
        controller->Show();
        // Right after Show the check is loading: timer running, busy bar shown, no offer.
        EXPECT_TRUE(controller->isTimerRunning());
        EXPECT_FALSE(controller->LoadingShow()->isHidden());
        EXPECT_TRUE(controller->UpdateAppButtonView()->isHidden());
        // The timer stops only at an end display, the offer or a final title.
        ASSERT_TRUE(waitUntil([&] { return !controller->isTimerRunning(); }, withinMilliseconds));
        EXPECT_TRUE(controller->LoadingShow()->isHidden());
    }

    bool offersDownload() const
    {
        // Both must be visible: the button itself and the view holding it are hidden at different
        // points.
        return controller->UpdateAppButton()->isVisible() && controller->UpdateAppButtonView()->isVisible();
    }
};

TEST_F(CheckUpdateTest, ANewerVersionOffersItsDownload)
{
    // Newer than the running 2.1.2.
    server.setDocument("2.2.0", std::string("Faster conversion"), std::string("https://example.test/photoveer.dmg"));
    check();
    EXPECT_EQ(controller->NewVersionTitle()->text(), QStringLiteral("NewVersionTitle"));
    EXPECT_TRUE(controller->NewVersionTitle()->isVisible());
    EXPECT_EQ(controller->UpdateInfo()->text(), QStringLiteral("Faster conversion"));
    EXPECT_EQ(controller->UpdateInfo()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(controller->NewVersionTitleScrollView()->isVisible());
    EXPECT_TRUE(offersDownload());
    EXPECT_EQ(controller->UpdateAppButton()->text(), QStringLiteral("UpdateApp"));
    EXPECT_EQ(controller->CloesButton()->text(), QStringLiteral("Cloes"));
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("CheckUpdateApp"));
    // Clicking goes through the address check and reaches the recording opener.
    controller->UpdateAppButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.test/photoveer.dmg"))});
    // One Show makes one request.
    EXPECT_EQ(server.requestCount(), 1u);
}

// A reply that is no update document (a portal's page, say) tells nothing
// about the running version: it must not pass for "this is the newest".
TEST_F(CheckUpdateTest, DocumentVariantsEndInTheRightDisplay)
{
    const char* newer = "NewVersionTitle";
    const char* newest = "CurrNewVersionTitle";
    const char* failed = "UpdateCheckFailure";
    struct Case {
        const char* name;
        std::string body;
        const char* title;
        const char* info;
        bool opens;
    };
    // Newer documents offer a download even when it cannot be opened; a version that is not a
    // string means the reply did not reach the document, so it ends in the failure title rather
    // than the newest one.
    const Case cases[] = {
        {"without info", FakeUpdateServer::document("3.0", std::nullopt, "https://example.test/d"), newer, "", true},
        {"empty download", FakeUpdateServer::document("3.0", "New", ""), newer, "New", false},
        {"file download", FakeUpdateServer::document("3.0", "New", "file:///etc/passwd"), newer, "New", false},
        {"mistyped members", R"({"version":"3.0","info":7,"download":false})", newer, "", false},
        {"same version", FakeUpdateServer::document("2.1.2", "Old", "https://example.test/d"), newest, "", false},
        {"version as number", R"({"version":3.0,"download":"https://example.test/d"})", failed, "", false},
        {"not json", "<html>maintenance</html>", failed, "", false},
        {"nested deeper than the parser's limit", std::string(1001, '[') + std::string(1001, ']'), failed, "", false},
        {"a list", R"([{"version":"3.0"}])", failed, "", false},
        {"empty body", "", failed, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply reply;
        reply.body = c.body;
        server.setReply(reply);
        // Cleared per case so the open count belongs to this check only.
        opened.clear();
        check();
        EXPECT_EQ(controller->NewVersionTitle()->text(), QString::fromLatin1(c.title));
        EXPECT_TRUE(controller->NewVersionTitle()->isVisible());
        EXPECT_EQ(offersDownload(), c.title == newer);
        EXPECT_EQ(controller->UpdateInfo()->text(), QString::fromUtf8(c.info));
        // Called directly, so an unopenable or hidden offer is checked too.
        controller->UpdateButtonEvent();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
}

// After a check that found nothing, a later one that finds a newer version
// must show the button and the text again, though the first check hid them.
TEST_F(CheckUpdateTest, TheOfferIsShownAfterAnEarlierCheckHidItsViews)
{
    // Same version, no info or download: the newest display.
    server.setDocument("2.1.2", std::nullopt, std::nullopt);
    check();
    EXPECT_EQ(controller->NewVersionTitle()->text(), QStringLiteral("CurrNewVersionTitle"));
    // The first check ended in the newest display with the button hidden.
    EXPECT_FALSE(offersDownload());
    server.setDocument("2.2", std::string("More"), std::string("https://example.test/d"));
    // RefreshUI rechecks because the window exists.
    controller->RefreshUI();
    ASSERT_TRUE(waitUntil([&] { return !controller->isTimerRunning(); }, 10000));
    EXPECT_TRUE(offersDownload());
    EXPECT_TRUE(controller->NewVersionTitleScrollView()->isVisible());
    EXPECT_EQ(controller->UpdateInfo()->text(), QStringLiteral("More"));
}

// A check that never got the document says so; it must not pass for "this
// is the newest version". A server that accepts and never answers ends the
// check within the account requests' time-out.
TEST_F(CheckUpdateTest, AFailedRequestShowsThatTheServerWasNotReached)
{
    // A 503 carrying a newer document still fails: an error status is never read as the document.
    HttpReply unavailable;
    unavailable.status = 503;
    unavailable.body = FakeUpdateServer::document("9.0", "Maintenance", "https://example.test/d");
    HttpReply silent;
    // Far longer than the request time-out, so only the time-out can end this check.
    silent.delay = std::chrono::minutes(10);
    struct Case {
        const char* name;
        std::optional<HttpReply> reply; // none: nothing listens
        int withinMilliseconds;
    } cases[] = {
        {"network down", std::nullopt, 3000},
        {"error status", unavailable, 3000},
        // As long as an account request may take, and not much longer.
        {"accepts and never answers", silent, static_cast<int>(HttpApi::kDefaultOutTime) * 1000 + 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no reply the address points at a local port nothing listens on, so the request
        // fails quickly.
        address = c.reply ? QString::fromStdString(server.url())
                          : QStringLiteral("http://127.0.0.1:%1/update.json").arg(testing_support::FakeHttpServer::closedPort());
        if (c.reply)
            server.setReply(*c.reply);
        QElapsedTimer clock;
        clock.start();
        check(c.withinMilliseconds);
        // Every case must end within its bound, the silent one through the time-out.
        EXPECT_LT(clock.elapsed(), c.withinMilliseconds);
        EXPECT_EQ(controller->NewVersionTitle()->text(), QStringLiteral("UpdateCheckFailure"));
        EXPECT_TRUE(controller->NewVersionTitle()->isVisible());
        EXPECT_FALSE(offersDownload());
    }
    // The next check that reaches the server shows its own outcome again.
    server.setDocument("2.1.2", std::nullopt, std::nullopt);
    address = QString::fromStdString(server.url());
    // The new generation no longer matches the recorded failure, so the newest title returns.
    check();
    EXPECT_EQ(controller->NewVersionTitle()->text(), QStringLiteral("CurrNewVersionTitle"));
}

TEST(UpdateCheckTexts, BothTablesSayWhenTheServerWasNotReached)
{
    // Both language tables must carry a failure text distinct from the newest-version text.
    for (const char* table : {"CN", "GB"}) {
        SCOPED_TRACE(table);
        // Looked up in the real bundle tables, not through an echoing source.
        const QString failure = Bundle::main().localizedString(QStringLiteral("UpdateCheckFailure"), QString::fromLatin1(table));
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_NE(failure, Bundle::main().localizedString(QStringLiteral("CurrNewVersionTitle"), QString::fromLatin1(table)));
    }
}

TEST_F(CheckUpdateTest, AReplyForAnEarlierCheckIsIgnored)
{
    HttpReply slow;
    slow.body = FakeUpdateServer::document("9.0", "Old check", "https://example.test/old");
    // The first reply is held 1.5 s, long enough for the second check to finish before it arrives.
    slow.delay = std::chrono::milliseconds(1500);
    server.setReply(slow);
    controller->Show();
    // Waits until the slow request has reached the server before starting the second check.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }, 5000));
    server.setDocument("2.1.2", std::nullopt, std::nullopt);
    // The second check bumps the generation; its fast reply shows the newest title.
    controller->RefreshUI();
    ASSERT_TRUE(waitUntil([&] { return !controller->isTimerRunning(); }, 10000));
    // Give the late reply time to arrive; it must change nothing.
    waitUntil([] { return false; }, 1200);
    EXPECT_EQ(controller->NewVersionTitle()->text(), QStringLiteral("CurrNewVersionTitle"));
    EXPECT_FALSE(offersDownload());
    // No download address from the old reply was stored.
    EXPECT_TRUE(controller->strUrlDownload().isEmpty());
}

TEST(UpdateDocumentAddress, TheOverrideVariableWins)
{
    NSWindowControllerCheckUpdateApp::Sources sources;
    // The table returns one fixed address for any key.
    sources.text = [](const QString&) { return QStringLiteral("https://update.example.test/v.json"); };
    NSWindowControllerCheckUpdateApp controller(sources);
    {
        const testing_support::ScopedEnvironmentVariable unset(NSWindowControllerCheckUpdateApp::kUrlOverrideVariable,
                                                               std::nullopt);
        {
            const testing_support::ScopedEnvironmentVariable noBase(ServerBase::kVariable, std::nullopt);
            // Neither variable set: the table's address as given.
            EXPECT_EQ(controller.documentAddress(), QStringLiteral("https://update.example.test/v.json"));
        }
        // The server base rebases the table's address at each lookup.
        const testing_support::ScopedEnvironmentVariable base(ServerBase::kVariable, "http://127.0.0.1:4000");
        // Only the scheme, host and port change; the path /v.json stays.
        EXPECT_EQ(controller.documentAddress(), QStringLiteral("http://127.0.0.1:4000/v.json"));
    }
    const testing_support::ScopedEnvironmentVariable set(NSWindowControllerCheckUpdateApp::kUrlOverrideVariable,
                                                         "http://127.0.0.1:9/u.json");
    // The override is returned as is, ahead of both the table and the base.
    EXPECT_EQ(controller.documentAddress(), QStringLiteral("http://127.0.0.1:9/u.json"));
}

} // namespace
