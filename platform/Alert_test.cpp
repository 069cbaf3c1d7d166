/*
 * Tests Alert in two ways. One is a recording presenter that returns a set answer without showing
 * anything. The other is the real message box, found among the top-level widgets and clicked or
 * closed under a running QApplication. The fixture installs the recorder before each test and
 * restores the default after, so the later tests get real boxes.
 */
#include "platform/Alert.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

namespace {

// Each alert shown is copied, so its texts, style and buttons can be checked after the calls.
struct Recorder : Alert::Presenter {
    QList<Alert> shown;
    // 1000 by default, the number of the first button.
    int answer = Alert::FirstButtonReturn;
    int runModal(const Alert& alert, QWidget*) override
    {
        shown.append(alert);
        return answer;
    }
};

struct AlertTest : ::testing::Test {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    void SetUp() override { Alert::setPresenter(recorder); }
    // Restoring the default keeps a stale recorder from answering the real-box tests that follow.
    void TearDown() override { Alert::setPresenter(nullptr); }
};

TEST_F(AlertTest, ModalAndSheetAlertsGoThroughThePresenter)
{
    Alert alert;
    alert.setMessageText(QStringLiteral("Prompt"));
    alert.setInformativeText(QStringLiteral("Remove every row?"));
    alert.setAlertStyle(Alert::Informational);
    alert.addButtonWithTitle(QStringLiteral("Remove"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    // The second of two buttons: 1000 + 1.
    recorder->answer = 1001;
    EXPECT_EQ(alert.runModal(), 1001);
    int sheetAnswer = 0;
    // Recorder does not override beginSheet, so the base beginSheet runs runModal and calls the
    // completion before returning. That is why sheetAnswer can be checked right away.
    alert.beginSheetModalForWindow(nullptr, [&](int response) { sheetAnswer = response; });
    EXPECT_EQ(sheetAnswer, 1001);
    ASSERT_EQ(recorder->shown.size(), 2);
    EXPECT_EQ(recorder->shown[0].buttons(), (QStringList{"Remove", "Cancel"}));
    EXPECT_EQ(recorder->shown[0].informativeText(), QStringLiteral("Remove every row?"));
    EXPECT_EQ(recorder->shown[1].alertStyle(), Alert::Informational);
    // A sheet without a completion is fine too.
    alert.beginSheetModalForWindow(nullptr);
    // The alert is still shown and recorded without a completion.
    EXPECT_EQ(recorder->shown.size(), 3);
}

TEST(AlertWithoutButtons, HasOneOkButton)
{
    EXPECT_EQ(Alert().buttons(), QStringList{QStringLiteral("OK")});
}

QMessageBox* openBox()
{
    // A dialog with a parent is still a window, so the open box is listed among the top-level
    // widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

TEST(AlertSheet, TheRealBoxAnswersWithTheClickedButtonsNumber)
{
    QWidget window;
    window.show();
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("First"));
    alert.addButtonWithTitle(QStringLiteral("Second"));
    alert.addButtonWithTitle(QStringLiteral("Third"));
    int answer = 0;
    // The real sheet returns with the box open, and answer stays 0 until a button is clicked.
    alert.beginSheetModalForWindow(&window, [&](int response) { answer = response; });
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Second"))
            button->click();
    // Pending events run before the check. The second of three buttons answers 1000 + 1.
    QApplication::processEvents();
    EXPECT_EQ(answer, 1001);
}

// What a server or a file name says reaches the box as it is: markup must
// stay text (no link that opens a browser), and a long text must not make a
// box taller than the screen with its buttons out of reach.
TEST(AlertSheet, TheRealBoxShowsPlainTextOfABoundedSize)
{
    QWidget window;
    window.show();
    const QString link = QStringLiteral("<a href=\"https://phish.test\">Verify your account</a>");
    QString flood;
    // 20000 lines are far past both the 600-character cap and the 20-line cap.
    for (int i = 0; i < 20000; ++i)
        flood += QStringLiteral("Line of error text\n");
    // whole is true when the text must be shown uncut.
    struct Case {
        const char* name;
        QString text;
        bool whole;
    } cases[] = {
        {"markup", link, true},
        {"long lines", link + QString(100000, QLatin1Char('x')), false},
        {"many lines", flood, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alert alert;
        alert.setMessageText(QStringLiteral("<b>Prompt</b>"));
        alert.setInformativeText(c.text);
        alert.beginSheetModalForWindow(&window);
        QMessageBox* box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(informative, nullptr);
        EXPECT_EQ(informative->textFormat(), Qt::PlainText);
        // A cut text ends in the one-character ellipsis, so dropping it must leave a prefix of the
        // original.
        EXPECT_TRUE(c.text.startsWith(informative->text().chopped(c.whole ? 0 : 1)));
        EXPECT_EQ(informative->text() == c.text, c.whole);
        // 800 pixels is the bound on the box's height.
        EXPECT_LT(box->sizeHint().height(), 800);
        // The closed box is hidden, so openBox in the next case finds only the new box.
        box->close();
        QApplication::processEvents();
    }
}

} // namespace
