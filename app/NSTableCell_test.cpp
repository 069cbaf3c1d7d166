/*
 * Exercises the list cells against a real row record: the name cell's tick box and shortened name,
 * the delete cell's two layouts and delegate calls, the state cell's display rule, and how a
 * record pushes its run state into whichever views are attached. Rebinding a cell to another row
 * and destroying cells must leave the first record detached but with its own state intact.
 */
#include "app/NSDazeDiData.h"
#include "app/NSTableCellDeleteView.h"
#include "app/NSTableCellFileName.h"
#include "app/NSTableCellFileSize.h"
#include "app/NSTableCellStateView.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Records every delegate call; SelectEvent reads the watched row at delivery, so a test can tell
// whether the row changed before the delegate heard.
struct Listener : NSTableCellDeleteViewDelegate {
    QList<bool> selectSeen;  // the row's isSelect when SelectEvent arrived
    std::shared_ptr<NSDazeDiData> watched;
    QList<std::shared_ptr<NSDazeDiData>> deleted, previewed;
    void SelectEvent() override { selectSeen.append(watched->isSelect()); }
    void DeleteEvent(const std::shared_ptr<NSDazeDiData>& row) override { deleted.append(row); }
    void PreViewEvent(const std::shared_ptr<NSDazeDiData>& row) override { previewed.append(row); }
};

// A fresh record for a source path; the name cell shows the path's last component, and a fresh
// record starts ticked.
std::shared_ptr<NSDazeDiData> row(const QString& path)
{
    auto data = std::make_shared<NSDazeDiData>();
    data->setHeicPath(path);
    return data;
}

TEST(NSTableCellFileName, UntickingUpdatesTheRowBeforeTheDelegateHears)
{
    Listener listener;
    auto data = row(QStringLiteral("/x/photo.heic"));
    EXPECT_TRUE(data->isSelect());
    listener.watched = data;
    NSTableCellFileName cell;
    cell.resize(380, 32);
    cell.setDazeDiData(data);
    cell.setDelegate(&listener);
    EXPECT_EQ(cell.SelectBt()->text(), QStringLiteral("photo.heic"));
    EXPECT_TRUE(cell.SelectBt()->isChecked());
    // The box spans the cell less 30: a cell 380 wide gives 350, placed at x 8.
    EXPECT_EQ(cell.SelectBt()->geometry(), QRect(8, 6, 350, 20));
    // Unticking then ticking must reach the delegate as false then true, which shows the row's
    // flag is set first.
    cell.SelectBt()->click();
    cell.SelectBt()->click();
    EXPECT_EQ(listener.selectSeen, (QList<bool>{false, true}));
}

// The name column follows the window: the box follows the column, and a name
// too long for it is shortened with "…" (the whole name in its tip) instead
// of being cut off mid-letter at a fixed width.
TEST(NSTableCellFileName, TheNameFollowsTheColumnAndIsNeverCutOff)
{
    const QString shortName = QStringLiteral("照片_1 海边日落.heic");
    const QString longName = QStringLiteral("a_very_long_file_name_that_goes_on_and_on_and_on_and_on_and_on_forever_2026.heic");
    struct Case {
        QString name;
        int cellWidth;
        bool whole;
    };
    // Short names fit both widths; the long one is shortened at 180 and 380 and fits whole only at
    // 1200.
    const Case cases[] = {
        {shortName, 180, true}, {shortName, 380, true}, {longName, 180, false},
        {longName, 380, false}, {longName, 1200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.name).arg(c.cellWidth).toStdString());
        NSTableCellFileName cell;
        cell.resize(c.cellWidth, 32);
        cell.setDazeDiData(row(QStringLiteral("/x/") + c.name));
        const QCheckBox* box = cell.SelectBt();
        // For a cell 180 wide the box is 150; its preferred width never exceeds that, so no letter
        // is cut.
        EXPECT_EQ(box->geometry(), QRect(8, 6, c.cellWidth - 30, 20));
        EXPECT_LE(box->sizeHint().width(), box->width());
        EXPECT_EQ(box->toolTip(), c.name);
        if (c.whole)
            EXPECT_EQ(box->text(), c.name);
        else
            EXPECT_TRUE(box->text().contains(QChar(0x2026))) << box->text().toStdString();
    }
    // Widening a cell that holds a shortened name shows it whole.
    NSTableCellFileName cell;
    cell.resize(380, 32);
    cell.setDazeDiData(row(QStringLiteral("/x/") + longName));
    // Shown first so the next resize is handled at once; a hidden widget's resize event waits
    // until it is shown.
    cell.show();
    cell.resize(1200, 32);
    EXPECT_EQ(cell.SelectBt()->text(), longName);
}

TEST(NSTableCellDeleteView, LayoutsAndButtons)
{
    Listener listener;
    NSTableCellDeleteView cell;
    auto data = row(QStringLiteral("/x/a.heic"));
    cell.setData(data);
    // Without a delegate nothing is sent and nothing breaks.
    cell.DeleteButton()->click();

    // PreState shows the preview button and moves delete right to x 40; InitState hides preview
    // and moves delete back to x 7.
    cell.PreState();
    EXPECT_FALSE(cell.PreButton()->isHidden());
    EXPECT_EQ(cell.PreButton()->geometry(), QRect(10, 5, 18, 18));
    EXPECT_EQ(cell.DeleteButton()->geometry(), QRect(40, 7, 18, 18));
    cell.InitState();
    EXPECT_TRUE(cell.PreButton()->isHidden());
    EXPECT_EQ(cell.DeleteButton()->geometry(), QRect(7, 7, 18, 18));

    cell.setDelegate(&listener);
    cell.PreState();
    cell.PreButton()->click();
    cell.DeleteButton()->click();
    // Each click sent the bound row exactly once.
    ASSERT_EQ(listener.previewed.size(), 1);
    ASSERT_EQ(listener.deleted.size(), 1);
    EXPECT_EQ(listener.previewed[0], data);
    EXPECT_EQ(listener.deleted[0], data);
}

TEST(NSTableCellStateView, NewCellsShowTheirStartingContents)
{
    NSTableCellStateView state;
    EXPECT_EQ(state.StateText()->text(), QStringLiteral("准备就绪"));
    EXPECT_EQ(state.StateIco()->geometry(), QRect(15, 7, 18, 18));
    EXPECT_FALSE(state.StateIco()->pixmap().isNull());
    NSTableCellFileSize size;
    // The size cell starts with a unit text in the same 200 by 20 strip at y 6 as the state text.
    EXPECT_EQ(size.FileSize()->text(), QStringLiteral("byte"));
    EXPECT_EQ(size.FileSize()->geometry(), QRect(0, 6, 200, 20));
}

TEST(NSTableCellStateView, ShowsTheRowsStateByItsRule)
{
    struct Case {
        const char* name;
        QString toPath, error, progress;
        bool iconShown, textShown;
        QString text;
    };
    // The failed-after-output case shows that an error wins over an existing output path.
    const Case cases[] = {
        {"fresh", {}, {}, {}, true, false, {}},
        {"written", "/o/a.PNG", {}, {}, true, false, {}},
        {"failed", {}, "Conversion failed", {}, false, true, "Conversion failed"},
        {"failed after an earlier output", "/o/a.PNG", "Save failed", {}, false, true, "Save failed"},
        {"converting", {}, {}, "Converting..", false, true, "Converting.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = row(QStringLiteral("/x/a.heic"));
        data->setToPath(c.toPath);
        data->setToErrInfo(c.error);
        data->setProgressText(c.progress);
        NSTableCellStateView cell;
        cell.setDazeDiData(data);
        EXPECT_EQ(!cell.StateIco()->isHidden(), c.iconShown);
        EXPECT_EQ(!cell.StateText()->isHidden(), c.textShown);
        if (c.textShown) {
            EXPECT_EQ(cell.StateText()->text(), c.text);
        }
        // Binding also points the record at the cell's views.
        EXPECT_EQ(data->StateIco(), cell.StateIco());
        EXPECT_EQ(data->StateText(), cell.StateText());
    }
}

// A cell handed from one row to another must not keep showing the first
// row's later changes, and the first row's state must survive in its record.
TEST(NSTableCellStateView, AReusedCellShowsOnlyItsNewRow)
{
    auto first = row(QStringLiteral("/x/a.heic"));
    auto second = row(QStringLiteral("/x/b.heic"));
    NSTableCellStateView cell;
    NSTableCellDeleteView actions;
    cell.setDazeDiData(first);
    actions.setDazeDiData(first);
    cell.setDazeDiData(second);
    actions.setDazeDiData(second);
    // The second binding detached the first record from both cells.
    EXPECT_EQ(first->StateIco(), nullptr);
    EXPECT_EQ(first->StateText(), nullptr);
    EXPECT_EQ(first->DeleteCell(), nullptr);

    // These change only the first record now; the cell keeps the second row's starting display.
    first->showError(QStringLiteral("Conversion failed"));
    first->showWritten(QStringLiteral("/o/a_1000.PNG"));
    EXPECT_TRUE(cell.StateText()->isHidden());
    EXPECT_TRUE(actions.PreButton()->isHidden());

    second->showError(QStringLiteral("Save failed"));
    // The second row still reaches the cell.
    EXPECT_EQ(cell.StateText()->text(), QStringLiteral("Save failed"));

    NSTableCellStateView again;
    NSTableCellDeleteView againActions;
    // New cells show the first record's last state, written after the error: icon and preview, no
    // text.
    again.setDazeDiData(first);
    againActions.setDazeDiData(first);
    EXPECT_TRUE(again.StateText()->isHidden());
    EXPECT_FALSE(again.StateIco()->isHidden());
    EXPECT_FALSE(againActions.PreButton()->isHidden());
}

TEST(NSDazeDiData, RunStateChangesReachTheAttachedViews)
{
    auto data = row(QStringLiteral("/x/a.heic"));
    NSTableCellStateView cell;
    NSTableCellDeleteView actions;
    cell.setDazeDiData(data);
    actions.setDazeDiData(data);
    // A fresh row has no output to preview.
    EXPECT_TRUE(actions.PreButton()->isHidden());

    data->showProgress(QStringLiteral("Converting."));
    EXPECT_EQ(cell.StateText()->text(), QStringLiteral("Converting."));
    EXPECT_TRUE(cell.StateIco()->isHidden());

    // Writing records the path, drops the progress text and switches to icon and preview.
    data->showWritten(QStringLiteral("/o/a_1000.PNG"));
    EXPECT_EQ(data->ToPath(), QStringLiteral("/o/a_1000.PNG"));
    EXPECT_TRUE(data->ProgressText().isEmpty());
    EXPECT_FALSE(cell.StateIco()->isHidden());
    EXPECT_TRUE(cell.StateText()->isHidden());
    EXPECT_FALSE(actions.PreButton()->isHidden());

    // An error after writing brings the text back.
    data->showError(QStringLiteral("Save failed"));
    EXPECT_EQ(data->ToErrInfo(), QStringLiteral("Save failed"));
    EXPECT_FALSE(cell.StateText()->isHidden());

    // Clearing empties path and error and returns to the fresh display.
    data->clearState();
    EXPECT_TRUE(data->ToPath().isEmpty());
    EXPECT_TRUE(data->ToErrInfo().isEmpty());
    EXPECT_TRUE(cell.StateText()->isHidden());
    EXPECT_TRUE(actions.PreButton()->isHidden());
}

TEST(NSDazeDiData, ViewsThatWentAwayAreForgotten)
{
    auto data = row(QStringLiteral("/x/a.heic"));
    {
        NSTableCellStateView cell;
        NSTableCellDeleteView actions;
        cell.setDazeDiData(data);
        actions.setDazeDiData(data);
    }
    // Destroyed views are forgotten, and a later change only updates the record.
    EXPECT_EQ(data->StateIco(), nullptr);
    EXPECT_EQ(data->DeleteCell(), nullptr);
    data->showError(QStringLiteral("failed"));
    EXPECT_EQ(data->ToErrInfo(), QStringLiteral("failed"));
}

} // namespace
