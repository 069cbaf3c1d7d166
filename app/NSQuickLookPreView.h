#pragma once

#include "app/PreviewItem.h"
#include "platform/PreviewPanel.h"

#include <QUrl>

#include <memory>

// Feeds the shared preview panel one file and toggles it.
class NSQuickLookPreView : public PreviewPanelDataSource {
public:
    NSQuickLookPreView() = default;
    ~NSQuickLookPreView() override;
    NSQuickLookPreView(const NSQuickLookPreView&) = delete;
    NSQuickLookPreView& operator=(const NSQuickLookPreView&) = delete;

    // Shows the file, or closes the panel when it is already open.
    void PreViewFile(const QUrl& url);

    std::shared_ptr<PreviewItem> item() const { return item_; }

    bool acceptsPreviewPanelControl() const { return true; }
    void beginPreviewPanelControl(PreviewPanel& panel);
    void endPreviewPanelControl(PreviewPanel&) {}
    int numberOfPreviewItems() override { return 1; }
    QUrl previewItemAtIndex(int index) override;

private:
    std::shared_ptr<PreviewItem> item_;
};
