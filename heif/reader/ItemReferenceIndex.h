#pragma once

#include "heif/common/FourCCInt.h"
#include "heif/common/ItemReferenceBox.h"
#include "heif/reader/ReaderIds.h"

#include <initializer_list>
#include <map>
#include <set>
#include <utility>

// The references of chosen types of an 'iref' box, indexed once so that the
// per-item questions of the parse cost a lookup instead of a scan of every
// reference (files with hundreds of tiles ask them for every item).
class ItemReferenceIndex
{
public:
    ItemReferenceIndex(const ItemReferenceBox& box, std::initializer_list<const char*> referenceTypes);

    bool isSource(FourCCInt referenceType, ItemId itemId) const;
    bool isTarget(FourCCInt referenceType, ItemId itemId) const;
    // The targets of every reference of that type from the item, in box order.
    IdVector referencesFrom(FourCCInt referenceType, ItemId itemId) const;

private:
    using Key = std::pair<FourCCInt, ItemId>;

    std::map<Key, IdVector> targetsBySource;
    std::set<Key> targets;
};
