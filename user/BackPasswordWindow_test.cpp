/*
 * Drives the shared form against the fixture's fake account server and recorded alerts. It covers
 * a full reset by e-mail code, a wrong code, refused inputs, a failed code request, the countdown
 * ticked by hand, reopening for another account, overlapping code requests and layout in every
 * language. Each test sets the session language first and waits for asynchronous replies through
 * waitForAlerts.
 */
#include "user/BackPasswordWindow.h"

#include "user/AccountWindowFixture.h"
#include "user/UpwardFrameProbe.h"

namespace {

using namespace user_test;

const QString kAccount = QStringLiteral("bob@mail.example");

class BackPasswordWindowTest : public AccountWindowFixture {
protected:
    BackPasswordWindow& openFor(const QString& account)
    {
        BackPasswordWindow& w = BackPasswordWindow::shareInstance();
        // The e-mail doubles as the account and as the shown text.
        w.iniBackPasswordEmail(account, account);
        return w;
    }
    size_t codeRequests() const
    {
        size_t n = 0;
        for (const auto& call : en.calls())
            n += call.page == "sendcaptcha.php";
        return n;
    }
};

TEST_F(BackPasswordWindowTest, ResetByEmailCodeSetsTheNewPassword)
{
    session(0);
    // Stores the account with the md5 of its forgotten password and the account as its e-mail.
    en.addAccount(kAccount.toStdString(), {FakeAccountServer::md5Hex("forgotten"), kAccount.toStdString(), ""});
    // A stored sandbox password that the reset must leave as it is.
    NSUserInfo::shareInstance().setSandbox_Password(QStringLiteral("remembered"));
    BackPasswordWindow& w = openFor(kAccount);
    EXPECT_EQ(w.AccountText->text(), kAccount);
    EXPECT_EQ(w.BackTypeName->text(), QStringLiteral("E-mail address:"));

    w.GetCodeBtEven();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("A verification code has been sent to your e-mail address."));
    EXPECT_TRUE(alerts->shown[0].sheet);
    const auto request = en.calls().back();
    EXPECT_EQ(request.page, "sendcaptcha.php");
    EXPECT_EQ(request.param("email"), kAccount.toStdString());
    // The code request carries type 0, from GetCodeBtEven's fourth argument.
    EXPECT_EQ(request.param("type"), "0");
    EXPECT_FALSE(w.GetCodeBt->isEnabled());
    EXPECT_EQ(w.GetCodeBt->text(), QStringLiteral("Again in 120s"));
    ASSERT_NE(w.GetCodeTime(), nullptr);
    EXPECT_EQ(w.GetCodeTime()->interval(), 1000);

    // Reads the code the fake server generated for the account, so the reset uses a valid one.
    w.CodeInput->setText(QString::fromStdString(en.lastCode(kAccount.toStdString())));
    w.PasswordInput->setText(QStringLiteral("fresh"));
    w.RepeatPasswordInput->setText(QStringLiteral("fresh"));
    w.OKBtEvent();
    ASSERT_TRUE(waitForAlerts(2));
    EXPECT_EQ(alerts->shown[1].informative, QStringLiteral("Your password has been changed."));
    // The form was closed before the success alert appeared.
    EXPECT_FALSE(alerts->shown[1].openWindows.contains(QStringLiteral("Reset Password")));
    EXPECT_EQ(en.password(kAccount.toStdString()), FakeAccountServer::md5Hex("fresh"));
    // The request's password field stays empty; only the hash of the new password changes the
    // stored value.
    EXPECT_EQ(en.calls().back().param("by_pass"), "0");
    EXPECT_EQ(en.calls().back().param("password"), "");
    EXPECT_EQ(NSUserInfo::shareInstance().Sandbox_Password(), QStringLiteral("remembered"));
    EXPECT_TRUE(violations().empty());
}

TEST_F(BackPasswordWindowTest, WrongCodeShowsTheServersMessageAndKeepsTheInputs)
{
    session(0);
    en.addAccount(kAccount.toStdString(), {FakeAccountServer::md5Hex("x"), kAccount.toStdString(), ""});
    BackPasswordWindow& w = openFor(kAccount);
    w.CodeInput->setText(QStringLiteral("000000"));
    w.PasswordInput->setText(QStringLiteral("fresh"));
    w.RepeatPasswordInput->setText(QStringLiteral("fresh"));
    w.OKBtEvent();
    ASSERT_TRUE(waitForAlerts(1));
    // The server's raw message is shown unchanged.
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("InvalidVerify"));
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.CodeInput->text(), QStringLiteral("000000"));
    EXPECT_EQ(en.password(kAccount.toStdString()), FakeAccountServer::md5Hex("x"));
}

TEST_F(BackPasswordWindowTest, RefusalsSendNothing)
{
    session(0);
    BackPasswordWindow& w = openFor(kAccount);
    w.PasswordInput->setText(QStringLiteral("abc"));
    w.RepeatPasswordInput->setText(QStringLiteral("abd"));
    w.OKBtEvent();
    // Mismatched passwords raise the alert synchronously, so no waiting is needed.
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("The two passwords are not the same."));

    // The Chinese interface has no e-mail codes.
    NSUserInfo::shareInstance().setLanguage(1);
    w.GetCodeBtEven();
    // Gives any stray asynchronous reply time to arrive before checking that none came.
    QTest::qWait(100);
    EXPECT_EQ(alerts->shown.size(), 1u);
    EXPECT_TRUE(en.calls().empty());
    EXPECT_EQ(w.GetCodeTime(), nullptr);

    BackPasswordWindow::resetShareInstance();
    // A fresh instance has no account, so the press only raises the failure sheet.
    BackPasswordWindow::shareInstance().GetCodeBtEven();
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].informative, QStringLiteral("Account get failure"));
}

TEST_F(BackPasswordWindowTest, FailedCodeRequestStartsNoCountdown)
{
    session(0);
    // The fake server answers the code request with a failure result.
    en.script("sendcaptcha.php", FakeAccountServer::json(R"({"result":0,"errMsg":"SMSSendBusy"})"));
    BackPasswordWindow& w = openFor(kAccount);
    w.GetCodeBtEven();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("The verification code could not be sent. Please try again later."));
    EXPECT_TRUE(w.GetCodeBt->isEnabled());
    EXPECT_EQ(w.GetCodeTime(), nullptr);
}

TEST_F(BackPasswordWindowTest, CountdownRunsFrom120ToZeroThenFreesTheButton)
{
    session(0);
    // An account with an empty stored hash is enough, since no password is checked.
    en.addAccount(kAccount.toStdString(), {"", kAccount.toStdString(), ""});
    BackPasswordWindow& w = openFor(kAccount);
    w.GetCodeBtEven();
    ASSERT_TRUE(waitForAlerts(1));
    w.GetCodeTime()->stop(); // ticked by hand below
    // Ticks one to 120 show 119 down to 0, each with the button still disabled.
    for (int left = 119; left >= 0; --left) {
        w.GetCodeTimeEvent();
        ASSERT_EQ(w.GetCodeBt->text(), QStringLiteral("Again in %1s").arg(left));
        ASSERT_FALSE(w.GetCodeBt->isEnabled());
    }
    // A refresh meanwhile shows the idle title on the still disabled button.
    w.RefreshUI();
    EXPECT_EQ(w.GetCodeBt->text(), QStringLiteral("Get code"));
    EXPECT_FALSE(w.GetCodeBt->isEnabled());
    // The 121st tick finds the count at zero, re-enables the button and drops the timer.
    w.GetCodeTimeEvent();
    EXPECT_TRUE(w.GetCodeBt->isEnabled());
    EXPECT_EQ(w.GetCodeBt->text(), QStringLiteral("Get code"));
    EXPECT_EQ(w.GetCodeTime(), nullptr);
}

TEST_F(BackPasswordWindowTest, ReopeningForAnotherAccountKeepsTheCountdownAndEmptiesTheInputs)
{
    session(0);
    BackPasswordWindow& w = openFor(kAccount);
    w.GetCodeBtEven();
    ASSERT_TRUE(waitForAlerts(1));
    w.CodeInput->setText(QStringLiteral("123"));
    w.PasswordInput->setText(QStringLiteral("p"));
    // The QPointer detects whether reopening deleted the running timer.
    QPointer<QTimer> countdown = w.GetCodeTime();
    ASSERT_FALSE(countdown.isNull());

    w.iniBackPasswordEmail(QStringLiteral("eve@mail.example"), QStringLiteral("eve@mail.example"));
    EXPECT_EQ(w.strAccount(), QStringLiteral("eve@mail.example"));
    EXPECT_EQ(w.AccountText->text(), QStringLiteral("eve@mail.example"));
    EXPECT_TRUE(w.CodeInput->text().isEmpty());
    EXPECT_TRUE(w.PasswordInput->text().isEmpty());
    // Same timer and still active: show touches neither the countdown nor the disabled state.
    EXPECT_EQ(w.GetCodeTime(), countdown.data());
    EXPECT_TRUE(countdown->isActive());
    EXPECT_FALSE(w.GetCodeBt->isEnabled());
}

TEST_F(BackPasswordWindowTest, SecondReplyReplacesTheRunningCountdown)
{
    session(0);
    auto sent = FakeAccountServer::json(R"({"result":1})");
    en.script("sendcaptcha.php", sent);
    // Only the second scripted reply is delayed, so the first countdown is running when it lands.
    sent.delay = std::chrono::milliseconds(300);
    en.script("sendcaptcha.php", sent);
    BackPasswordWindow& w = openFor(kAccount);
    // Two presses before the first reply came.
    w.GetCodeBtEven();
    w.GetCodeBtEven();
    ASSERT_TRUE(waitForAlerts(1));
    QPointer<QTimer> first = w.GetCodeTime();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(waitForAlerts(2));
    // Lets a deferred deletion or pending tick settle before the old timer is inspected.
    QCoreApplication::processEvents();
    // Deleted or stopped are both accepted.
    EXPECT_TRUE(first.isNull() || !first->isActive()) << "two timers would count down twice a second";
    ASSERT_NE(w.GetCodeTime(), nullptr);
    EXPECT_TRUE(w.GetCodeTime()->isActive());
    // The countdown restarted at the full 120 seconds from the second reply.
    EXPECT_EQ(w.nGetCodeTime(), 120);
}

TEST_F(BackPasswordWindowTest, LayoutKeepsEveryControlInsideInEveryLanguage)
{
    // Codes 0 to 11 cover every case of layoutForLanguage plus the codes that keep its defaults.
    for (std::int64_t language = 0; language <= 11; ++language) {
        SCOPED_TRACE(language);
        session(language);
        BackPasswordWindow& w = openFor(kAccount);
        if (language == 7) {
            // Language 7 is spot-checked against the exact numbers its case sets.
            EXPECT_EQ(UpwardFrameProbe::origin(*w.CodeText), QPoint(-78, 96));
            EXPECT_EQ(UpwardFrameProbe::origin(*w.PasswordInput), QPoint(153, 62));
            EXPECT_EQ(w.View->x(), 30);
        }
        // The code button never leaves its container.
        EXPECT_TRUE(QRect(QPoint(0, 0), w.GetCodeBtView->size()).contains(w.GetCodeBt->geometry()));
        expectTidyWindow(w.window(), {w.BackTypeName, w.AccountText, w.CodeText, w.CodeInput, w.GetCodeBtView,
                                      w.PasswordText, w.PasswordInput, w.RepeatPasswordText, w.RepeatPasswordInput,
                                      w.OKBtView, w.CancelBtView});
        // The countdown's title, the button's longest, fits as well.
        if (language != 1) {
            alerts->shown.clear();
            w.GetCodeBtEven();
            ASSERT_TRUE(waitForAlerts(1));
            ASSERT_FALSE(w.GetCodeBt->isEnabled());
            expectTextsFit(w.window());
        }
        // Dropped so the next language builds a fresh window instead of laying out this one again.
        BackPasswordWindow::resetShareInstance();
    }
}

} // namespace
