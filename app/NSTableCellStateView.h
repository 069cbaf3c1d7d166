#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>

class NSDazeDiData;

// The list's state cell: an icon for "not converted" or "written", or a text
// for a failure or the progress of the row being converted.
class NSTableCellStateView : public QWidget {
    Q_OBJECT
public:
    explicit NSTableCellStateView(QWidget* parent = nullptr);

    QLabel* StateIco() const { return stateIco_; }
    QLabel* StateText() const { return stateText_; }

    // Shows the row and makes it point at this cell's views; a row that this
    // cell showed before lets go of them, so a reused cell never shows two rows.
    void setDazeDiData(const std::shared_ptr<NSDazeDiData>& row);
    std::shared_ptr<NSDazeDiData> DazeDiData() const { return data_.lock(); }

    // Puts the row's state into an icon and a text view (either may be missing).
    static void show(const NSDazeDiData& row, QLabel* icon, QLabel* text);

private:
    void awakeFromNib();

    QLabel* stateIco_ = nullptr;
    QLabel* stateText_ = nullptr;
    std::weak_ptr<NSDazeDiData> data_;
};
