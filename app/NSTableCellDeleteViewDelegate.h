#pragma once

#include <memory>

class NSDazeDiData;

// What the list's cells report to the converter window.
class NSTableCellDeleteViewDelegate {
public:
    virtual ~NSTableCellDeleteViewDelegate() = default;
    // A row's checkbox changed; the row's isSelect is already updated.
    virtual void SelectEvent() = 0;
    virtual void DeleteEvent(const std::shared_ptr<NSDazeDiData>& row) = 0;
    virtual void PreViewEvent(const std::shared_ptr<NSDazeDiData>& row) = 0;
};
