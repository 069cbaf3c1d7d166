#pragma once

#include "app/ConversionJob.h"

#include <QString>

#include <memory>
#include <vector>

class NSDazeDiData;

// The converter's rows in display order, with the rules for adding them.
class HeicFileList {
public:
    using Row = std::shared_ptr<NSDazeDiData>;

    const std::vector<Row>& rows() const { return rows_; }
    int size() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    Row at(int index) const;
    int indexOf(const Row& row) const;

    // Adds a file whose extension is heic in any case and which is not yet
    // listed (a duplicate is logged); other paths are skipped silently.
    // True when a row was added.
    bool AddHeicPath(const QString& path);
    // Adds the folder's direct entries as AddHeicPath does; sub-folders are not entered.
    void addFolderEntries(const QString& folder);

    void remove(const Row& row);
    void removeSelected();
    void removeAll();

    void setAllSelected(bool selected);
    // True for an empty list.
    bool isAllSelected() const;

    // Clears the state of every selected row for a new run; the number of them.
    int prepareSelectedForRun();
    // The worker's copy of every row, in order.
    std::vector<ConversionJob> snapshot() const;

    // The folder of a path with its trailing slash ("/" for a file at the root).
    static QString folderOf(const QString& path);

private:
    bool contains(const QString& path) const;

    std::vector<Row> rows_;
};
