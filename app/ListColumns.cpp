/*
 * Fits the table's four columns and their heading widgets to the list's visible width. The
 * constructor turns off horizontal scrolling, sets the table's minimum width and filters the
 * viewport's events, so each resize reruns relayout. relayout takes widths from widthsFor, applies
 * them to columns and headings, and shifts the headings' bar so the first heading starts at the
 * first column.
 */
#include "app/ListColumns.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTableWidget>

#include <numeric>

ListColumns::ListColumns(QTableWidget* table, QWidget* headingsBar, const QList<QWidget*>& headings)
    : QObject(table), table_(table), headingsBar_(headingsBar), headings_(headings)
{
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setMinimumWidth(minimumTableWidth());
    table_->viewport()->installEventFilter(this);
    relayout();
}

// For 800: 380*800/860 gives 353, 200*800/860 gives 186 twice, 80*800/860 gives 74; all reach
// their minimum, and the 1 left by rounding goes to the last column, 75, so the four add up to
// 800.
std::array<int, ListColumns::kCount> ListColumns::widthsFor(int visibleWidth)
{
    // Columns whose share would fall below their minimum keep the minimum;
    // the others share what is left in their proportions.
    std::array<bool, kCount> pinned{};
    std::array<int, kCount> widths = kMinimumWidths;
    // A pinned column takes width from what the others share, so each pass that pins one starts
    // the sharing again.
    for (bool changed = true; changed;) {
        changed = false;
        int left = visibleWidth;
        int weights = 0;
        for (int c = 0; c < kCount; ++c) {
            if (pinned[c])
                left -= kMinimumWidths[c];
            else
                weights += kWidths[c];
        }
        // Every column is pinned.
        if (weights == 0)
            break;
        int lastFree = -1;
        int given = 0;
        for (int c = 0; c < kCount; ++c) {
            if (pinned[c])
                continue;
            // A negative remainder shares out as zero, not as negative widths.
            widths[c] = std::max(left, 0) * kWidths[c] / weights;
            given += widths[c];
            lastFree = c;
            if (widths[c] < kMinimumWidths[c]) {
                pinned[c] = true;
                changed = true;
            }
        }
        if (!changed)
            widths[lastFree] += left - given; // what rounding left over
    }
    // After every column is pinned the minimums are kept, so the widths can add up to more than
    // the visible width.
    for (int c = 0; c < kCount; ++c)
        widths[c] = std::max(widths[c], kMinimumWidths[c]);
    return widths;
}

int ListColumns::minimumTableWidth() const
{
    const int columns = std::accumulate(kMinimumWidths.begin(), kMinimumWidths.end(), 0);
    // Room for the vertical scrollbar, which appears once the rows outgrow the list.
    return columns + 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
}

void ListColumns::relayout()
{
    const std::array<int, kCount> widths = widthsFor(table_->viewport()->width());
    for (int c = 0; c < kCount; ++c) {
        table_->setColumnWidth(c, widths[c]);
        if (c < headings_.size())
            headings_[c]->setFixedWidth(widths[c]);
    }
    // The first heading starts where the first column does, inside the list's frame.
    if (auto* layout = qobject_cast<QHBoxLayout*>(headingsBar_->layout()))
        layout->setContentsMargins(table_->viewport()->x(), 0, 0, 0);
}

bool ListColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QObject::eventFilter(watched, event);
}
