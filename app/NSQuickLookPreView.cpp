/*
 * Gives the shared preview panel one file and toggles it open or closed; on destruction it
 * detaches itself from the panel.
 */
#include "app/NSQuickLookPreView.h"

NSQuickLookPreView::~NSQuickLookPreView()
{
    // The source is cleared only if it is still this object, so a newer controller's registration
    // survives.
    if (PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel().dataSource() == this)
        PreviewPanel::sharedPreviewPanel().setDataSource(nullptr);
}

void NSQuickLookPreView::PreViewFile(const QUrl& url)
{
    // The item comes first: this panel reads its data source as it opens.
    auto item = std::make_shared<PreviewItem>();
    item->setPreviewItemURL(url);
    item_ = std::move(item);

    // Visibility is read before taking the panel over: an open panel closes and a closed one
    // opens.
    const bool open = PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel().isVisible();
    PreviewPanel& panel = PreviewPanel::sharedPreviewPanel();
    beginPreviewPanelControl(panel);
    panel.setFloatingPanel(false);
    if (open)
        panel.orderOut();
    else
        panel.makeKeyAndOrderFront();
}

void NSQuickLookPreView::beginPreviewPanelControl(PreviewPanel& panel)
{
    panel.setDataSource(this);
}

QUrl NSQuickLookPreView::previewItemAtIndex(int)
{
    return item_ ? item_->previewItemURL() : QUrl();
}
