#pragma once

#include "app/NSQuickLookPreView.h"

#include <QUrl>

#include <memory>

// The process-wide entry to the preview: each request replaces the previous one.
class NSOCPreView {
public:
    static NSOCPreView& shareInstance();

    NSQuickLookPreView* QuickLookPreView() const { return quickLookPreView_.get(); }
    // Shows the file (toggling the panel when it is open).
    void PreViewFilePaht(const QUrl& url);

private:
    NSOCPreView() = default;

    std::unique_ptr<NSQuickLookPreView> quickLookPreView_;
};
