/*
 * Tests loading images by content, under size limits and while the file is swapped for a pipe. It
 * also tests the panel against a fake presenter and against the real window. Each test that gives
 * the shared panel a data source clears it again, because the panel does not own the data source
 * and outlives the test.
 */
#include "platform/PreviewPanel.h"

#include "platform/Jpeg2000Codec.h"
#include "testing/BlockingPipe.h"
#include "testing/FifoSwapper.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

#include <chrono>
#include <future>

namespace {

// A failed open is reported without stopping, and the path is still returned.
QString writeFile(const testing_support::TempDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = QString::fromStdString(dir.file(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A 24×16 image in one colour; readable cases check that size and one pixel against it.
QImage sample()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 10));
    return image;
}

TEST(PreviewPanel, LoadsJpeg2000AndOrdinaryImagesWhateverTheirNames)
{
    testing_support::TempDir dir;
    const QByteArray jp2 = Jpeg2000Codec::encode(sample());
    ASSERT_FALSE(jp2.isEmpty());
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        sample().save(&buffer, "PNG");
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        bool readable;
    };
    // The names do not match the contents on purpose. JPEG 2000 bytes are named .JPEG and .jp2,
    // and text is named .PNG. A cut to the first 40 bytes of the JPEG 2000 data must give no
    // image.
    const Case cases[] = {
        {"photo_1.JPEG", jp2, true},
        {"photo_2.jp2", jp2, true},
        {"photo_3.PNG", png, true},
        {"broken.JPEG", jp2.left(40), false},
        {"text.PNG", QByteArray("not an image"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = PreviewPanel::loadImage(writeFile(dir, c.name, c.bytes));
        EXPECT_EQ(!image.isNull(), c.readable);
        if (c.readable) {
            EXPECT_EQ(image.size(), QSize(24, 16));
            EXPECT_EQ(image.pixelColor(5, 5), QColor(200, 40, 10));
        }
    }
    // A file that does not exist gives a null image.
    EXPECT_TRUE(PreviewPanel::loadImage(QString::fromStdString(dir.file("missing.JPEG"))).isNull());
}

// Files that are not plain files (devices, pipes) report no size: the read
// must stop at the preview's limit instead of running on without end.
TEST(PreviewPanel, EndlessFilesAreNotReadWhole)
{
    // Skipped on systems without this device rather than failed.
    if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
        GTEST_SKIP() << "no /dev/zero here";
    EXPECT_TRUE(PreviewPanel::loadImage(QStringLiteral("/dev/zero")).isNull());
}

// What is checked is what is read: a pipe put at the name after a look at
// it is never opened.
TEST(PreviewPanel, AFileSwappedForAPipeWhileItIsLoadedNeverBlocks)
{
    testing_support::TempDir dir;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        sample().save(&buffer, "PNG");
    }
    const QString path = writeFile(dir, "photo_1.PNG", png);
    const testing_support::FifoSwapper swapper(path.toStdString());
    // Loads the file 2000 times on another thread while the swapper works at the path. Each load
    // must give either a null image or the 24×16 sample; any other size counts as wrong.
    auto loads = std::async(std::launch::async, [&] {
        int wrong = 0;
        for (int i = 0; i < 2000; ++i) {
            const QImage image = PreviewPanel::loadImage(path);
            wrong += !image.isNull() && image.size() != QSize(24, 16);
        }
        return wrong;
    });
    // Fails when the loads have not ended within 30 seconds.
    ASSERT_TRUE(testing_support::endsWithoutBlockingOnPipe(loads, swapper.spare(), std::chrono::seconds(30)))
        << "loading the file blocked on the pipe";
    EXPECT_EQ(loads.get(), 0);
}

// Records what it was asked to show and whether it is shown, without opening a window.
struct Screen : PreviewPanel::Presenter {
    bool shown = false;
    QUrl url;
    bool floating = true;
    void show(const QUrl& u, bool f) override
    {
        shown = true;
        url = u;
        floating = f;
    }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
};

struct OneItem : PreviewPanelDataSource {
    QUrl url;
    int numberOfPreviewItems() override { return 1; }
    QUrl previewItemAtIndex(int) override { return url; }
};

TEST(PreviewPanel, ShowsTheDataSourcesItemAndHides)
{
    auto owned = std::make_unique<Screen>();
    // The panel takes ownership, so a raw pointer is kept to inspect the fake. It is not valid
    // after setPresenter(nullptr).
    Screen* screen = owned.get();
    PreviewPanel::setPresenter(std::move(owned));
    PreviewPanel& panel = PreviewPanel::sharedPreviewPanel();
    EXPECT_TRUE(PreviewPanel::sharedPreviewPanelExists());
    OneItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/out/a_1000.PNG"));
    panel.setDataSource(&item);
    // The floating flag set here must reach the presenter as false.
    panel.setFloatingPanel(false);
    panel.makeKeyAndOrderFront();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(screen->url, item.url);
    EXPECT_FALSE(screen->floating);
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
    // The data source is cleared before it goes out of scope, and the real presenter is put back
    // for the tests after this one.
    panel.setDataSource(nullptr);
    PreviewPanel::setPresenter(nullptr);
}

TEST(PreviewPanel, TheRealWindowShowsAndHides)
{
    testing_support::TempDir dir;
    PreviewPanel& panel = PreviewPanel::sharedPreviewPanel();
    OneItem item;
    // The file holds JPEG 2000 bytes under a .JPEG name, shown in a real window.
    item.url = QUrl::fromLocalFile(writeFile(dir, "a.JPEG", Jpeg2000Codec::encode(sample())));
    panel.setDataSource(&item);
    panel.makeKeyAndOrderFront();
    EXPECT_TRUE(panel.isVisible());
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
    panel.setDataSource(nullptr);
}

// A file that is no image shows its name in the window, as plain text.
TEST(PreviewPanel, TheRealWindowShowsAnUnreadableFilesNameAsPlainText)
{
    testing_support::TempDir dir;
    PreviewPanel& panel = PreviewPanel::sharedPreviewPanel();
    OneItem item;
    // The name contains markup that would be rendered as bold if the label read rich text.
    item.url = QUrl::fromLocalFile(writeFile(dir, "<b>bold.PNG", QByteArray("not an image")));
    panel.setDataSource(&item);
    panel.makeKeyAndOrderFront();
    QLabel* shown = nullptr;
    // Searches the visible top-level windows for a label whose text is exactly the file name.
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QLabel* label : window->findChildren<QLabel*>())
            if (window->isVisible() && label->text() == QStringLiteral("<b>bold.PNG"))
                shown = label;
    // The panel is hidden and its data source cleared before the assertions, so a failure does not
    // leave them set.
    panel.orderOut();
    panel.setDataSource(nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
}

} // namespace
