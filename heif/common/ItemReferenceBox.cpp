/*
 * Keeps the typed references between items; each one is a SingleItemTypeReferenceBox with one
 * type, one source and a list of targets. add groups targets by type and source and respects the
 * box version, while addReference takes a whole reference without checks. writeBox raises the
 * version when any held ID needs 32 bits, and it makes every reference use the box's ID width, so
 * parsing reads the references back with the same width.
 */
#include "heif/common/ItemReferenceBox.h"

#include "heif/common/MemoryBudget.h"

#include <algorithm>
#include <stdexcept>

ItemReferenceBox::ItemReferenceBox()
    : FullBox(FourCCInt("iref"), 0, 0)
{
}

void ItemReferenceBox::add(FourCCInt referenceType, std::uint32_t fromId, std::uint32_t toId)
{
    // Version 0 stores 16-bit IDs, so a target such as 70000 is refused here; set version 1 first
    // to store it.
    if (getVersion() == 0 && (fromId > 0xFFFF || toId > 0xFFFF)) {
        throw std::runtime_error("ItemReferenceBox::add can not add large item IDs to box version 0");
    }
    // Linear search in which the first reference with the same type and source gets the target.
    // For example, add("dimg",1,2) followed by add("dimg",1,3) yields one reference with targets 2
    // and 3.
    for (SingleItemTypeReferenceBox& reference : references) {
        if (reference.getType() == referenceType && reference.getFromItemId() == fromId) {
            reference.addToItemId(toId);
            return;
        }
    }
    // A new reference takes its ID width from the current box version.
    SingleItemTypeReferenceBox reference(getVersion() != 0);
    reference.setType(referenceType);
    reference.setFromItemId(fromId);
    reference.addToItemId(toId);
    references.push_back(reference);
}

void ItemReferenceBox::addReference(const SingleItemTypeReferenceBox& reference)
{
    // No grouping and no ID check; writeBox deals with large IDs later.
    references.push_back(reference);
}

std::vector<SingleItemTypeReferenceBox> ItemReferenceBox::getReferencesByType(FourCCInt referenceType) const
{
    std::vector<SingleItemTypeReferenceBox> found;
    // Returns copies, so changes to them do not reach the held references.
    std::copy_if(references.begin(), references.end(), std::back_inserter(found),
                 [referenceType](const SingleItemTypeReferenceBox& reference) {
                     return reference.getType() == referenceType;
                 });
    return found;
}

bool ItemReferenceBox::hasLargeIds() const
{
    return std::any_of(references.begin(), references.end(), [](const SingleItemTypeReferenceBox& reference) {
        const auto to = reference.getToItemIds();
        return reference.getFromItemId() > 0xFFFF ||
            std::any_of(to.begin(), to.end(), [](std::uint32_t id) { return id > 0xFFFF; });
    });
}

void ItemReferenceBox::writeBox(BitStream& bitstr)
{
    if (references.empty()) {
        return;
    }
    // The version only moves up; a version 1 box stays version 1 even when all its IDs are small.
    if (getVersion() == 0 && hasLargeIds()) {
        setVersion(1);
    }
    writeFullBoxHeader(bitstr);
    for (SingleItemTypeReferenceBox& reference : references) {
        // Overrides whatever width each reference had, including references added whole.
        reference.setLargeIds(getVersion() != 0);
        reference.writeBox(bitstr);
    }
    updateSize(bitstr);
}

void ItemReferenceBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // The version read here decides the ID width for every child.
    const bool largeIds = getVersion() != 0;
    MemoryBudget budget(bitstr.getSize(), "ItemReferenceBox");
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt referenceType;
        BitStream referenceStream = bitstr.readBox(referenceType);
        SingleItemTypeReferenceBox reference(largeIds);
        reference.parseBox(referenceStream);
        // Charged after each child is parsed, once per reference and once per target.
        budget.spend(1, sizeof(SingleItemTypeReferenceBox) + MemoryBudget::blockOverhead);
        budget.spend(reference.getToItemIds().size(), sizeof(std::uint32_t));
        references.push_back(reference);
    }
}
