/*
 * Loads a page from a closed port so that every attempt fails, and checks that the reload count
 * stops at kMaxReloads.
 */
#include "user/web/WebViewLoginChilWindow.h"

#include "platform/web/WebView.h"
#include "testing/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

TEST(WebViewLoginChilWindow, FailingPageIsReloadedAFewTimesOnly)
{
    const int port = testing_support::FakeHttpServer::closedPort();
    WebViewLoginChilWindow window;
    WebView* web = window.Load(QUrl(QStringLiteral("http://127.0.0.1:%1/none").arg(port)));
    ASSERT_NE(web, nullptr);
    QSignalSpy finished(web, &WebView::loadFinished);
    // One first load plus 3 reloads gives 4 finished signals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() >= 1 + WebViewLoginChilWindow::kMaxReloads; }, 30000));
    // Waits longer, so that a fifth, unwanted reload would show up in the count.
    QTest::qWait(1500);
    EXPECT_EQ(finished.size(), 1 + WebViewLoginChilWindow::kMaxReloads);
    EXPECT_EQ(window.reloads(), WebViewLoginChilWindow::kMaxReloads);
    EXPECT_EQ(window.window()->size(), QSize(800, 600));
}

} // namespace
