/*
 * Wraps an optional edit list in the 'edts' box, writing it as the only child and taking it from
 * an 'elst' child when parsing. Copy construction and assignment deep-copy the list through
 * EditListBox's copy constructor.
 */
#include "heif/common/EditBox.h"

EditBox::EditBox()
    : Box(FourCCInt("edts"))
{
}

EditBox::EditBox(const EditBox& other)
    : Box(other)
    , editListBox(other.editListBox ? std::make_shared<EditListBox>(*other.editListBox) : nullptr)
{
}

EditBox& EditBox::operator=(const EditBox& other)
{
    // The self check keeps self-assignment from rebuilding the list out of itself.
    if (this != &other) {
        Box::operator=(other);
        editListBox = other.editListBox ? std::make_shared<EditListBox>(*other.editListBox) : nullptr;
    }
    return *this;
}

void EditBox::setEditListBox(std::shared_ptr<EditListBox> newEditListBox)
{
    editListBox = std::move(newEditListBox);
}

const EditListBox* EditBox::getEditListBox() const
{
    return editListBox.get();
}

void EditBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    // Without a list only the header goes out, giving an empty 'edts'.
    if (editListBox) {
        editListBox->writeBox(bitstr);
    }
    updateSize(bitstr);
}

void EditBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Reads child boxes until the stream is used up; children of other types are read past and
    // dropped.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream childStream = bitstr.readBox(childType);
        if (childType == FourCCInt("elst")) {
            auto list = std::make_shared<EditListBox>();
            list->parseBox(childStream);
            editListBox = std::move(list);
        }
    }
}
