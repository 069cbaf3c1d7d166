/*
 * Indexes the 'iref' references of the listed types in one pass: a map from each (type, source
 * item) to its targets, and a set of each (type, target item). The three queries are then tree
 * lookups. Types left out of the constructor's list are never indexed, so queries on them report
 * nothing.
 */
#include "heif/reader/ItemReferenceIndex.h"

ItemReferenceIndex::ItemReferenceIndex(const ItemReferenceBox& box, std::initializer_list<const char*> referenceTypes)
{
    for (const char* typeName : referenceTypes) {
        const FourCCInt type{std::string(typeName)};
        for (const SingleItemTypeReferenceBox& reference : box.getReferencesByType(type)) {
            // Created even when the reference lists no targets, so isSource still reports the
            // item. A source with several references of one type gets all their targets appended
            // in box order.
            IdVector& list = targetsBySource[{type, reference.getFromItemId()}];
            for (const ItemId target : reference.getToItemIds()) {
                list.push_back(target);
                targets.insert({type, target});
            }
        }
    }
}

bool ItemReferenceIndex::isSource(FourCCInt referenceType, ItemId itemId) const
{
    return targetsBySource.contains({referenceType, itemId});
}

bool ItemReferenceIndex::isTarget(FourCCInt referenceType, ItemId itemId) const
{
    return targets.contains({referenceType, itemId});
}

IdVector ItemReferenceIndex::referencesFrom(FourCCInt referenceType, ItemId itemId) const
{
    const auto found = targetsBySource.find({referenceType, itemId});
    return found == targetsBySource.end() ? IdVector{} : found->second;
}
