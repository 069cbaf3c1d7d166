/*
 * Keeps one preview controller for the process, and every request replaces it with a fresh one.
 */
#include "app/NSOCPreView.h"

NSOCPreView& NSOCPreView::shareInstance()
{
    static NSOCPreView instance;
    return instance;
}

void NSOCPreView::PreViewFilePaht(const QUrl& url)
{
    quickLookPreView_.reset();
    quickLookPreView_ = std::make_unique<NSQuickLookPreView>();
    quickLookPreView_->PreViewFile(url);
}
