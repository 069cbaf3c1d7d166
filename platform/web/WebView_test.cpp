/*
 * Loads pages from a fake page server into WebView and watches what reaches the native side
 * through its jsToNative signal. Received collects every handed-over text, and its waitFor spins
 * the event loop until a given total has arrived. The tests cover hand-overs during and after
 * loading, the page's console kept out of the log, and what page script can see or replace. They
 * also check that cookies do not carry over into a new private session and that opened windows
 * land only in a pop-up view.
 */
#include "platform/web/WebView.h"

#include "testing/FakePageServer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Pages of the fake server as the view loads them.
struct PageServer : testing_support::FakePageServer {
    using FakePageServer::FakePageServer;
    // Turns the fake server's address string into a QUrl for WebView::load.
    QUrl url(const std::string& path) const { return QUrl(QString::fromStdString(FakePageServer::url(path))); }
};

// Builds the fake server's page around the given script source.
std::string page(const std::string& head)
{
    return testing_support::FakePageServer::page(head);
}

// Collects every text the view emits, in order of arrival.
struct Received {
    QStringList texts;
    explicit Received(WebView& view)
    {
        QObject::connect(&view, &WebView::jsToNative, [this](const QString& t) { texts << t; });
    }
    // Counts the texts collected so far, not new ones, so callers clear `texts` first or pass the
    // running total. The 20 s default leaves room for the engine's first start.
    bool waitFor(int count, int millis = 20000)
    {
        return QTest::qWaitFor([&] { return texts.size() >= count; }, millis);
    }
};

TEST(WebView, PagesHandTextsOverDuringAndAfterLoading)
{
    PageServer server({
        {"/early", page("window.external.jsToNative('during load');")},
        {"/empty", page("window.external.jsToNative('');")},
        {"/later", page("window.addEventListener('load', function () {"
                        "  setTimeout(function () { window.external.jsToNative('{\"result\":true}'); }, 50); });")},
    });
    WebView view;
    Received got(view);
    const struct Case {
        const char* path;
        const char* text;
    } cases[] = {{"/early", "during load"}, {"/empty", ""}, {"/later", R"({"result":true})"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        got.texts.clear();
        view.load(server.url(c.path));
        ASSERT_TRUE(got.waitFor(1));
        EXPECT_EQ(got.texts.front(), QString::fromUtf8(c.text));
    }
    // From a script the application runs in the page.
    got.texts.clear();
    // evaluateJavaScript runs in the main world, the same world where pageScript defined
    // window.external.
    view.evaluateJavaScript(QStringLiteral("window.external.jsToNative('asked')"));
    ASSERT_TRUE(got.waitFor(1));
    EXPECT_EQ(got.texts.front(), QStringLiteral("asked"));
}

// A function-local static, because qInstallMessageHandler takes a plain function pointer, and a
// lambda that captures nothing can reach the list only through such a function.
QStringList& loggedMessages()
{
    static QStringList messages;
    return messages;
}

// Whatever a page writes to its console, at any level, never reaches the
// application's log, where it could forge the application's own lines.
TEST(WebView, ThePagesConsoleNeverReachesTheLog)
{
    // Writes at error, warning and log level, then hands over "done". Every console line carries
    // "forged", so one substring check covers all three.
    PageServer server({{"/console", page("console.error('\\n【日志】[ProductAction]forged error');"
                                         "console.warn('forged warning'); console.log('forged log');"
                                         "window.external.jsToNative('done');")}});
    loggedMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { loggedMessages() << message; });
    WebView view;
    Received got(view);
    view.load(server.url("/console"));
    const bool done = got.waitFor(1);
    QTest::qWait(500);  // console messages travel apart from the page's call
    // The previous handler is restored before the ASSERT, since an assertion that returned early
    // would otherwise leave the capturing handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done);
    for (const QString& message : loggedMessages())
        EXPECT_FALSE(message.contains(QStringLiteral("forged"))) << message.toStdString();
}

TEST(WebView, PageReachesNothingButTheOneOperation)
{
    // The probe reports the own properties of window.external and whether AddSearchProvider, qt,
    // QWebChannel and the transport are visible in the page's world. It then tries to replace,
    // overwrite and delete external, and reports whether jsToNative survived.
    PageServer server({{"/probe", page(R"js(
window.addEventListener('load', function () {
    var found = {};
    found.keys = Object.getOwnPropertyNames(window.external).join(',');
    found.search = typeof window.external.AddSearchProvider;
    found.qt = typeof qt;
    found.channel = typeof QWebChannel;
    found.transport = typeof (window.qt && window.qt.webChannelTransport);
    try { window.external = {jsToNative: function () {}}; } catch (e) {}
    try { window.external.jsToNative = function () {}; } catch (e) {}
    try { delete window.external; } catch (e) {}
    found.kept = typeof window.external.jsToNative;
    window.external.jsToNative(JSON.stringify(found));
});)js")}});
    WebView view;
    Received got(view);
    view.load(server.url("/probe"));
    ASSERT_TRUE(got.waitFor(1));
    const QJsonObject found = QJsonDocument::fromJson(got.texts.front().toUtf8()).object();
    EXPECT_EQ(found.value("keys").toString(), QStringLiteral("jsToNative"));
    EXPECT_EQ(found.value("search").toString(), QStringLiteral("undefined"));
    // The channel objects live only in the bridge's application world, so the page's world sees
    // none of them.
    EXPECT_EQ(found.value("qt").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(found.value("channel").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(found.value("transport").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(found.value("kept").toString(), QStringLiteral("function"));
    // The replacement attempts did not take: only the one hand-over arrived.
    QTest::qWait(200);
    EXPECT_EQ(got.texts.size(), 1);
}

TEST(WebView, ANewSessionStartsWithoutTheOldCookies)
{
    PageServer server({
        {"/set", page("document.cookie = 'sid=first; path=/'; window.external.jsToNative(document.cookie);")},
        {"/get", page("window.external.jsToNative(document.cookie);")},
    });
    WebView view;
    Received got(view);
    view.load(server.url("/set"));
    ASSERT_TRUE(got.waitFor(1));
    // The page reports document.cookie right after setting it, so the first text shows the cookie
    // took.
    EXPECT_EQ(got.texts.back(), QStringLiteral("sid=first"));
    // Same session: the cookie is there (so the check below can fail).
    view.load(server.url("/get"));
    ASSERT_TRUE(got.waitFor(2));
    EXPECT_EQ(got.texts.back(), QStringLiteral("sid=first"));

    view.startPrivateSession();
    view.load(server.url("/get"));
    ASSERT_TRUE(got.waitFor(3));
    // After startPrivateSession the new profile holds no cookie: the page sees an empty
    // document.cookie, and the request carried no Cookie header.
    EXPECT_EQ(got.texts.back(), QString());
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/get");
    EXPECT_EQ(requests.back().headers.count("cookie"), 0u);
}

TEST(WebView, OpenedPagesShowInThePopupView)
{
    PageServer server({
        {"/opener", page("window.addEventListener('load', function () { window.open('/popup', 'w'); });")},
        {"/popup", page("window.addEventListener('load', function () {"
                        "  document.title = typeof window.external.jsToNative; });")},
    });
    WebView view;
    WebView popup;
    // setPopupView moves the pop-up view onto this view's profile without a bridge.
    view.setPopupView(&popup);
    QSignalSpy opened(&view, &WebView::popupOpened);
    QSignalSpy popupLoaded(&popup, &WebView::loadFinished);
    view.load(server.url("/opener"));
    // The pop-up's own loadFinished shows the page opened by window.open actually loaded there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popupLoaded.isEmpty(); }, 20000));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().front().value<WebView*>(), &popup);
    EXPECT_EQ(popup.url().path(), QStringLiteral("/popup"));

    // Without a pop-up view nothing opens.
    WebView lone;
    QSignalSpy loneOpened(&lone, &WebView::popupOpened);
    QSignalSpy loneLoaded(&lone, &WebView::loadFinished);
    lone.load(server.url("/opener"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loneLoaded.isEmpty(); }, 20000));
    // The extra 300 ms leaves time for a pop-up opened after the load to be noticed.
    QTest::qWait(300);
    EXPECT_TRUE(loneOpened.isEmpty());
}

} // namespace
