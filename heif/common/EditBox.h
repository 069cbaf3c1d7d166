#pragma once

#include "heif/common/Box.h"
#include "heif/common/EditListBox.h"

#include <memory>

// 'edts': the container of a track's edit list.
class EditBox : public Box
{
public:
    EditBox();
    // Copies hold their own edit list, so a copied track never shares one.
    EditBox(const EditBox& other);
    EditBox& operator=(const EditBox& other);

    void setEditListBox(std::shared_ptr<EditListBox> editListBox);
    // The held edit list, or null; the edit box keeps ownership.
    const EditListBox* getEditListBox() const;

    void writeBox(BitStream& bitstr) override;
    // The last 'elst' child wins; other children are passed over.
    void parseBox(BitStream& bitstr) override;

private:
    std::shared_ptr<EditListBox> editListBox;
};
