/*
 * Tests the preview path with a Screen presenter that records each shown URL instead of displaying
 * it; the presenter is installed before each test and removed after it.
 */
#include "app/NSOCPreView.h"

#include "platform/PreviewPanel.h"

#include <gtest/gtest.h>

namespace {

struct Screen : PreviewPanel::Presenter {
    QList<QUrl>* shown;
    bool up = false;
    explicit Screen(QList<QUrl>* log) : shown(log) {}
    void show(const QUrl& url, bool) override
    {
        up = true;
        shown->append(url);
    }
    void hide() override { up = false; }
    bool isShown() const override { return up; }
};

struct PreviewTest : ::testing::Test {
    QList<QUrl> shown;
    void SetUp() override { PreviewPanel::setPresenter(std::make_unique<Screen>(&shown)); }
    void TearDown() override { PreviewPanel::setPresenter(nullptr); }
};

// The first press opens the panel on a. Pressing b while the panel is open closes it, and pressing
// b again opens it on b.
TEST_F(PreviewTest, PressingPreviewTwiceOpensThenCloses)
{
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/o/a_1000.PNG"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/o/b_1000.JPEG"));
    NSOCPreView& preview = NSOCPreView::shareInstance();
    PreviewPanel& panel = PreviewPanel::sharedPreviewPanel();

    preview.PreViewFilePaht(a);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.isFloatingPanel());
    EXPECT_EQ(shown, QList<QUrl>{a});
    EXPECT_EQ(panel.dataSource(), preview.QuickLookPreView());

    preview.PreViewFilePaht(b);
    EXPECT_FALSE(panel.isVisible());
    preview.PreViewFilePaht(b);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(shown, (QList<QUrl>{a, b}));
    ASSERT_NE(preview.QuickLookPreView(), nullptr);
    EXPECT_EQ(preview.QuickLookPreView()->item()->previewItemURL(), b);
    EXPECT_EQ(preview.QuickLookPreView()->numberOfPreviewItems(), 1);
    // Any index yields the one file, because the controller reports exactly one item.
    EXPECT_EQ(preview.QuickLookPreView()->previewItemAtIndex(7), b);
    // The panel is shared, so it is closed here to let the next test start with it hidden.
    panel.orderOut();
}

TEST_F(PreviewTest, AReplacedControllerLetsGoOfThePanel)
{
    PreviewPanel& panel = PreviewPanel::sharedPreviewPanel();
    {
        NSQuickLookPreView controller;
        controller.PreViewFile(QUrl::fromLocalFile(QStringLiteral("/o/a.PNG")));
        EXPECT_EQ(panel.dataSource(), &controller);
        panel.orderOut();
    }
    // Destroying the controller clears the panel's data source, because the source was still that
    // controller.
    EXPECT_EQ(panel.dataSource(), nullptr);
}

} // namespace
