#pragma once

#include <QList>
#include <QObject>

#include <array>

class QTableWidget;
class QWidget;

// Lays the file list's columns and their headings out as one: the columns
// share the list's visible width in fixed proportions, never below a minimum
// each, and every heading takes its column's place. Rows and headings so line
// up at every window width, and the list never needs a horizontal scrollbar.
class ListColumns : public QObject {
public:
    static constexpr int kCount = 4;
    // Widths at the window's starting size: the proportions.
    static constexpr std::array<int, kCount> kWidths{380, 200, 200, 80};
    // Below these a column's content is cut: the check box and the start of
    // the name, the size text, the state, both row buttons.
    static constexpr std::array<int, kCount> kMinimumWidths{180, 90, 120, 70};

    // `headings` holds one widget per column inside the headings' bar, which
    // lies above the table at the same x.
    ListColumns(QTableWidget* table, QWidget* headingsBar, const QList<QWidget*>& headings);

    // The column widths for a visible width of the list.
    static std::array<int, kCount> widthsFor(int visibleWidth);
    // The smallest width the table needs to show every column whole.
    int minimumTableWidth() const;

    void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* table_;
    QWidget* headingsBar_;
    QList<QWidget*> headings_;
};
