/*
 * Tests OpenPanel against a fake presenter that records each panel it is given and answers with
 * preset paths, then tests the real files-and-folders dialog. The fixture installs the fake before
 * each test and puts the real presenter back afterwards.
 */
#include "platform/OpenPanel.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTest>

namespace {

// Answers OK with the paths set by the test unless answer is changed. It keeps the panel settings
// it was given for inspection.
struct Chooser : OpenPanel::Presenter {
    int answer = OpenPanel::OK;
    QStringList paths;
    // Copies of the panels, so the settings are checked as they were when the panel was shown.
    QList<OpenPanel> seen;
    int runModal(const OpenPanel& panel, QWidget*, QStringList& chosen) override
    {
        seen.append(panel);
        chosen = paths;
        return answer;
    }
};

struct OpenPanelTest : ::testing::Test {
    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
    void SetUp() override { OpenPanel::setPresenter(chooser); }
    // Putting the real presenter back means later tests, such as the real-dialog one, are not
    // answered by a fake that no longer exists.
    void TearDown() override { OpenPanel::setPresenter(nullptr); }
};

TEST_F(OpenPanelTest, OkGivesTheChosenPathsAndCancelNone)
{
    OpenPanel panel;
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(true);
    panel.setAllowedFileTypes({QStringLiteral("heic")});
    chooser->paths = {QStringLiteral("/a/one.heic"), QStringLiteral("/b")};
    // Both a file and a folder come back because the panel allows both and multiple selection.
    EXPECT_EQ(panel.runModal(), OpenPanel::OK);
    EXPECT_EQ(panel.URLs(), chooser->paths);
    ASSERT_EQ(chooser->seen.size(), 1);
    EXPECT_TRUE(chooser->seen[0].canChooseFiles());
    EXPECT_TRUE(chooser->seen[0].canChooseDirectories());
    EXPECT_EQ(chooser->seen[0].allowedFileTypes(), QStringList{QStringLiteral("heic")});

    // The same panel is run again; the Cancel must clear the paths from the first run.
    chooser->answer = OpenPanel::Cancel;
    EXPECT_EQ(panel.runModal(), OpenPanel::Cancel);
    EXPECT_TRUE(panel.URLs().isEmpty());
}

TEST_F(OpenPanelTest, FolderPanelAsSheetReportsTheFolder)
{
    chooser->paths = {QStringLiteral("/out")};
    OpenPanel panel = OpenPanel::folderPanel();
    panel.setPrompt(QStringLiteral("Select"));
    int response = -1;
    QStringList paths;
    // The fake uses the default beginSheet, which answers before returning, so response and paths
    // are set by the next line.
    panel.beginSheetModalForWindow(nullptr, [&](int r, const QStringList& p) {
        response = r;
        paths = p;
    });
    EXPECT_EQ(response, OpenPanel::OK);
    EXPECT_EQ(paths, QStringList{QStringLiteral("/out")});
    ASSERT_EQ(chooser->seen.size(), 1);
    EXPECT_FALSE(chooser->seen[0].canChooseFiles());
    EXPECT_TRUE(chooser->seen[0].canChooseDirectories());
    EXPECT_FALSE(chooser->seen[0].allowsMultipleSelection());
    EXPECT_EQ(chooser->seen[0].prompt(), QStringLiteral("Select"));

    // A cancelled sheet reports no paths even when the presenter offered some.
    chooser->answer = OpenPanel::Cancel;
    panel.beginSheetModalForWindow(nullptr, [&](int r, const QStringList& p) {
        response = r;
        paths = p;
    });
    EXPECT_EQ(response, OpenPanel::Cancel);
    EXPECT_TRUE(paths.isEmpty());
}

} // namespace

namespace {

// A sheet opened without a window has no parent, so its dialog is found among the visible
// top-level widgets.
QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The real dialog for files and folders takes a chosen folder as it is
// instead of entering it. The dialog lists the folder on a thread of its own
// and is activated by a queued event, so the test waits for both before it
// chooses: the entries are picked in the list, as with the mouse, which holds
// whether or not the file name field has the focus.
TEST(OpenPanelDialog, FilesAndFoldersAreChosenTogether)
{
    testing_support::TempDir dir;
    // The folder holds one subfolder and one matching file, so the list should show exactly two
    // rows.
    const QString root = QString::fromStdString(dir.path().string());
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("folder")));
    QFile file(root + QStringLiteral("/one.heic"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    OpenPanel panel;
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(true);
    panel.setAllowedFileTypes({QStringLiteral("heic")});
    panel.setDirectory(root);
    int response = -1;
    QStringList paths;
    panel.beginSheetModalForWindow(nullptr, [&](int r, const QStringList& p) {
        response = r;
        paths = p;
    });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    // Waits up to ten seconds for the model to list both entries, since the listing runs on
    // another thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(root)) == 2; }, 10000));
    for (const QString& name : {QStringLiteral("folder"), QStringLiteral("one.heic")})
        list->selectionModel()->select(model->index(root + QLatin1Char('/') + name),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Invokes the accept slot by name, so the dialog's own accept override runs.
    QMetaObject::invokeMethod(dialog, "accept");
    // Lets pending events run before the answer is checked.
    QApplication::processEvents();
    EXPECT_EQ(response, OpenPanel::OK);
    // The check does not rely on the order of the chosen paths.
    QStringList sorted = paths;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{root + QStringLiteral("/folder"), root + QStringLiteral("/one.heic")}));
}

} // namespace
