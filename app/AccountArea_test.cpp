/*
 * Checks the account area in the converter window's title, using a fresh window and view
 * controller for each test. It checks that the area sits inside the title strip without covering
 * the application name, that its button text follows the language, and that the title log-in
 * action opens the log-in window for the current language only when no one is logged in. It also
 * checks that the area survives the window's destruction. TearDown puts back the shared user state
 * and account windows, because those singletons outlive each test.
 */
#include "app/NSMianWindow.h"
#include "app/ViewController.h"

#include "platform/Alert.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"
#include "user/AccountWindows.h"
#include "user/EnLoginWindowController.h"
#include "user/HomeUserHeadView.h"
#include "user/NSLoginWindow.h"
#include "user/NSUserInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

class AccountArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own defaults file in a temporary folder, so settings the controller
        // writes never reach another test.
        defaults = std::make_unique<Defaults>(QString::fromStdString(dir.file("defaults.ini")));
        window = std::make_unique<NSMianWindow>();
        controller = std::make_unique<ViewController>(*window, ConverterSettings(*defaults));
        controller->viewDidLoad();
    }
    void TearDown() override
    {
        // The controller is dropped before the window it was built on. The account windows and the
        // shared user's log-in state and language are then reset, because these singletons would
        // otherwise carry over into the next test.
        controller.reset();
        window.reset();
        AccountWindows::resetAll();
        NSUserInfo::shareInstance().setIsLogin(false);
        NSUserInfo::shareInstance().setLanguage(0);
    }

    testing_support::TempDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<NSMianWindow> window;
    std::unique_ptr<ViewController> controller;
};

TEST_F(AccountArea, SitsInTheTitleAndFollowsTheLanguage)
{
    HomeUserHeadView& head = HomeUserHeadView::shareInstance();
    // The area must hang from the window's UserOperationView; the geometry checks below measure
    // against that parent.
    ASSERT_EQ(head.view()->parentWidget(), window->UserOperationView);
    window->show();
    QCoreApplication::processEvents();
    const QRect area(head.view()->mapTo(window.get(), QPoint(0, 0)), head.view()->size());
    EXPECT_TRUE(window->rect().contains(area));
    EXPECT_FALSE(area.intersects(QRect(window->AppName->mapTo(window.get(), QPoint(0, 0)), window->AppName->size())));
    EXPECT_TRUE(head.NoLoginView->isVisible());
    // The area keeps its own height, centred in the title's.
    EXPECT_EQ(head.view()->height(), HomeUserHeadView::kHeight);
    // When the area is centred, twice its top offset plus its height equals the title's height,
    // and a difference of 1 allows for odd-pixel rounding. For example, with a 40-pixel title and
    // a 30-pixel area, y is 5 and 2*5+30-40 gives 0.
    EXPECT_LE(std::abs(2 * head.view()->y() + head.view()->height() - window->UserOperationView->height()), 1);

    // RefreshUI reads the shared user's language, so the button text is checked after each change;
    // the language is put back to 0 at the end.
    NSUserInfo::shareInstance().setLanguage(1);
    controller->RefreshUI();
    EXPECT_EQ(head.NoLoginBt->text(), QStringLiteral("登录"));
    NSUserInfo::shareInstance().setLanguage(0);
    controller->RefreshUI();
    EXPECT_EQ(head.NoLoginBt->text(), QStringLiteral("Sign in"));
}

TEST_F(AccountArea, TitleLogInOpensTheWindowOfTheLanguageOnlyWhenLoggedOut)
{
    NSUserInfo& user = NSUserInfo::shareInstance();
    // While logged in, TitleLoginEven must open neither log-in window.
    user.setIsLogin(true);
    controller->TitleLoginEven();
    EXPECT_EQ(EnLoginWindowController::shareInstance().window(), nullptr);
    EXPECT_EQ(NSLoginWindow::shareInstance().window(), nullptr);

    user.setIsLogin(false);
    // Logged out with language 1, only the NSLoginWindow window appears; with language 0, only the
    // EnLoginWindowController window appears.
    user.setLanguage(1);
    controller->TitleLoginEven();
    ASSERT_NE(NSLoginWindow::shareInstance().window(), nullptr);
    EXPECT_TRUE(NSLoginWindow::shareInstance().window()->isVisible());
    EXPECT_EQ(EnLoginWindowController::shareInstance().window(), nullptr);

    user.setLanguage(0);
    controller->TitleLoginEven();
    ASSERT_NE(EnLoginWindowController::shareInstance().window(), nullptr);
    EXPECT_TRUE(EnLoginWindowController::shareInstance().window()->isVisible());
}

TEST_F(AccountArea, OutlivesTheConverterWindow)
{
    // A QPointer becomes null when its widget is destroyed. A non-null pointer after the
    // controller and window are gone therefore shows the window did not own the view, and
    // RefreshUI must still work on its own.
    QPointer<QWidget> account = HomeUserHeadView::shareInstance().view();
    controller.reset();
    window.reset();
    ASSERT_FALSE(account.isNull());
    HomeUserHeadView::shareInstance().RefreshUI();
}

} // namespace
