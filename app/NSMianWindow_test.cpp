/*
 * Tests the main window together with the controller that fills it: the window flags, the
 * column-width rule, and the layout at three window sizes. The fixture writes settings to a
 * temporary file and lets the controller load the view. It then waits until the window is exposed,
 * so geometry and grabbed pixels are real. Rows come from small files written to the temporary
 * folder and are passed through the controller's drag-and-drop entry. Checks cover containment by
 * every parent, alignment of headings with columns, and whether icons and labels are actually
 * drawn.
 */
#include "app/NSMianWindow.h"

#include "app/ConverterSettings.h"
#include "app/ListColumns.h"
#include "app/NSDazeDiData.h"
#include "app/NSTableCellDeleteView.h"
#include "app/ViewController.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

// The window must keep its close and minimise buttons but carry no maximise hint.
TEST(NSMianWindowTest, WindowOffersMinimiseAndCloseButNoZoomButton)
{
    NSMianWindow window;
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST(ListColumnsTest, ColumnsFillTheWidthInProportionAndNeverShrinkBelowTheirMinimum)
{
    // Widths run from zero, below the summed minimum, up to a wide screen; no column may be
    // narrower than its own minimum at any of them.
    for (const int width : {0, 300, 560, 860, 1000, 1900}) {
        SCOPED_TRACE(width);
        const auto widths = ListColumns::widthsFor(width);
        int sum = 0;
        for (int c = 0; c < ListColumns::kCount; ++c) {
            EXPECT_GE(widths[c], ListColumns::kMinimumWidths[c]);
            sum += widths[c];
        }
        int minimum = 0;
        for (const int m : ListColumns::kMinimumWidths)
            minimum += m;
        // The columns fill the width exactly, unless it is below the summed minimum; for width 0,
        // for example, the sum is the minimum itself.
        EXPECT_EQ(sum, std::max(width, minimum));
    }
    // Part of any extra width must go to the name column, so it is wider at 1900 than at 860.
    EXPECT_GT(ListColumns::widthsFor(1900)[0], ListColumns::widthsFor(860)[0]);
}

// The window with a list of rows, one of them converted (its preview button
// shown), as the user sees it.
class WindowLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings live in the temporary folder, so the test never touches the user's own.
        defaults = std::make_unique<Defaults>(QString::fromStdString(dir.file("defaults.ini")));
        controller = std::make_unique<ViewController>(window, ConverterSettings(*defaults));
        controller->viewDidLoad();
        window.show();
        // Measurements and grabs are only meaningful once the window is exposed on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void addRows(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QString::fromStdString(dir.file("photo" + std::to_string(i) + ".heic"));
            QFile file(path);
            // Each photoN.heic gets five bytes, so it exists and has a size.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("bytes");
            paths << path;
        }
        controller->dragDropViewFileList(paths);
        const auto first = controller->TablePathArr().at(0);
        // An output path plus PreState make the first row look converted, with its preview button
        // shown.
        first->setToPath(QString::fromStdString(dir.file("photo0_1.JPG")));
        ASSERT_NE(first->DeleteCell(), nullptr);
        first->DeleteCell()->PreState();
    }

    void resizeTo(const QSize& size)
    {
        window.resize(size);
        QCoreApplication::processEvents();
        // The second pass handles events posted while the first one ran, such as layout requests,
        // before anything is measured.
        QCoreApplication::processEvents();
    }

    QRect inWindow(const QWidget* widget) const
    {
        // Positions are taken in window coordinates so that widgets with different parents can be
        // compared.
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    }

    // Wholly inside the window and inside every parent that clips it.
    void expectWhollyShown(const QWidget* widget, const char* name) const
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(widget->isVisible());
        // Each ancestor up to the window must contain the widget, because a parent clips any part
        // of a child that lies outside it.
        for (const QWidget* parent = widget->parentWidget(); parent && parent != &window;
             parent = parent->parentWidget())
            EXPECT_TRUE(inWindow(parent).contains(inWindow(widget)))
                << parent->metaObject()->className() << " cuts it off";
        const QRect table = inWindow(window.TableView->viewport());
        // Cells must also lie inside the viewport, the table's area that excludes its frame and
        // scroll bars.
        if (window.TableView->isAncestorOf(widget)) {
            EXPECT_TRUE(table.contains(inWindow(widget))) << "outside the list's visible part";
        }
        EXPECT_TRUE(window.rect().contains(inWindow(widget)));
    }

    void expectHeadingsOverColumns() const
    {
        QTableWidget* table = window.TableView;
        // A horizontal scroll bar would mean the columns do not fit the viewport.
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        int sum = 0;
        for (int c = 0; c < ListColumns::kCount; ++c)
            sum += table->columnWidth(c);
        EXPECT_EQ(sum, table->viewport()->width()) << "the rows do not span the list";
        // The name column's heading is the widget that holds both the select-all box and the name
        // title.
        const QWidget* headings[] = {window.AllSelectBt->parentWidget(), window.FileSizeTitle, window.FileStateTitle,
                                     window.FilePreViewTitle};
        for (int c = 0; c < ListColumns::kCount; ++c) {
            SCOPED_TRACE(c);
            // This is the column's left edge in window coordinates; its heading must start exactly
            // there and have the same width.
            const int columnX = table->viewport()->mapTo(&window, QPoint(table->columnViewportPosition(c), 0)).x();
            EXPECT_EQ(inWindow(headings[c]).x(), columnX);
            EXPECT_EQ(headings[c]->width(), table->columnWidth(c));
        }
    }

    // Each setting's drawn label ends just before its menu at every width.
    void expectLabelsBesideTheirMenus(const QImage& picture) const
    {
        const std::pair<const QLabel*, const QWidget*> pairs[] = {{window.OutputFormatText, window.OutFileType},
                                                                   {window.ImageSizeText, window.SelectImageSize},
                                                                   {window.JPGEQualityText, window.ImageQuality}};
        for (const auto& [label, menu] : pairs) {
            SCOPED_TRACE(label->text().toStdString());
            const QRect text = inWindow(label);
            const int menuLeft = inWindow(menu).left();
            // The pixel just left of the menu, on the label's top row, is taken as the background
            // colour.
            const QColor background = picture.pixelColor(menuLeft - 1, text.top());
            // inked ends as the rightmost x with a pixel more than 60 grey levels darker than that
            // background, or -1 if there is none.
            int inked = -1;
            for (int x = text.left(); x < menuLeft; ++x)
                for (int y = text.top(); y <= text.bottom(); ++y)
                    if (qGray(picture.pixel(x, y)) < qGray(background.rgb()) - 60)
                        inked = x;
            ASSERT_GE(inked, 0) << "the label is not drawn";
            // For a menu at x 300, ink ending at 280 passes and ink ending at 270 fails.
            EXPECT_LE(menuLeft - inked, 24) << "the label stands apart from its menu";
        }
    }

    testing_support::TempDir dir;
    std::unique_ptr<Defaults> defaults;
    NSMianWindow window;
    std::unique_ptr<ViewController> controller;
};

TEST_F(WindowLayoutTest, RowsAndHeadingsShareOneLayoutAtEveryWidthAndTheMinimumSizeShowsEveryControl)
{
    // Fifteen rows are more than the list's three-row minimum shows at the smallest size.
    addRows(15);
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"smallest", QSize(1, 1)}, {"starting", QSize(900, 640)}, {"maximised", QSize(1920, 1080)}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        resizeTo(s.size);
        expectHeadingsOverColumns();
        const NSTableCellDeleteView* cell = controller->TablePathArr().at(0)->DeleteCell();
        ASSERT_NE(cell, nullptr);
        // The first row's cell is in PreState, so both of its buttons must be fully visible.
        expectWhollyShown(cell->PreButton(), "preview button");
        expectWhollyShown(cell->DeleteButton(), "delete button");
        const std::pair<const QWidget*, const char*> controls[] = {
            {window.AllSelectBt, "select all"},   {window.AddFileBt, "add files"},
            {window.AllDeleteBt, "delete"},       {window.OutFileType, "format"},
            {window.SelectImageSize, "scale"},    {window.ImageQuality, "quality"},
            {window.Exif, "EXIF"},                {window.SaveHEICPath, "next to the source"},
            {window.SaveCustomPath, "custom"},    {window.ShowPath, "folder"},
            {window.SelectPathBt, "choose folder"}, {window.OpenPathBt, "open folder"},
            {window.DazeDiBt, "convert"}};
        for (const auto& [control, name] : controls)
            expectWhollyShown(control, name);
        // What is drawn: the delete button's icon in the window's own picture.
        const QImage picture = window.grab().toImage();
        expectLabelsBesideTheirMenus(picture);
        const QRect icon = inWindow(cell->DeleteButton());
        // The background sample is taken 12 pixels to the right of the icon, on its middle row.
        const QColor background = picture.pixelColor(icon.right() + 12, icon.center().y());
        int drawn = 0;
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left(); x <= icon.right(); ++x)
                drawn += picture.pixelColor(x, y) != background;
        // More than a tenth of the icon's pixels must differ from the background, e.g. over 32 of
        // the 324 pixels of an 18 by 18 icon.
        EXPECT_GT(drawn, icon.width() * icon.height() / 10) << "the delete icon is not drawn";
    }
}

} // namespace
