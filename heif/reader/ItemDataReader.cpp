/*
 * Copies an item's bytes out of the input stream, the 'idat' box or other items, with every offset
 * and length checked in 64 bits before use. read starts a fresh Walk and hands it to readItem,
 * which picks a reader by construction method. Items built from items call back into readItem
 * through itemBytes, so the Walk carries the chain being read, the finished source items and the
 * bytes they hold across the whole recursion. Failures are FileReaderException with
 * FILE_READ_ERROR, except an extent index past the references, which is std::out_of_range.
 */
#include "heif/reader/ItemDataReader.h"

#include "heif/common/Limits.h"
#include "heif/reader/ImageFileReaderInterface.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

using Exception = ImageFileReaderInterface::FileReaderException;

// Construction method values of an 'iloc' entry.
constexpr std::uint32_t fromInput = 0;
constexpr std::uint32_t fromItemData = 1;
constexpr std::uint32_t fromItems = 2;

const char* const readError = "Error while reading item data.";
const char* const offsetError = "Error while reading item data. Faulty offset in iloc, or damaged file?";

[[noreturn]] void fail(const char* message)
{
    throw Exception(ImageFileReaderInterface::FILE_READ_ERROR, message);
}

// A sum that refuses to wrap: for a = ~0 and b = 2 it fails instead of returning 1.
std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    if (b > std::numeric_limits<std::uint64_t>::max() - a) {
        fail(readError);
    }
    return a + b;
}

// The sum of the extent lengths, refused when it exceeds what may be allocated.
std::uint64_t totalLength(const ItemLocation& location)
{
    std::uint64_t total = 0;
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        total = add(total, extent.extentLength);
    }
    if (total > Limits::maxAllocationBytes) {
        fail(readError);
    }
    return total;
}

// Fails when `held` more bytes would take the read past its budget.
void checkBudget(std::uint64_t held, std::uint64_t extra, std::uint64_t budget)
{
    // Written so that nothing can overflow. With budget 1000, held 1000 and extra 100, extra fits
    // but held exceeds 900, so it fails.
    if (extra > budget || held > budget - extra) {
        fail(readError);
    }
}

}  // namespace

ItemDataReader::ItemDataReader(std::istream& in, std::uint64_t end, std::uint64_t budget)
    : input(in)
    , inputEnd(end)
    , byteBudget(budget)
{
}

void ItemDataReader::read(const MetaBox& metaBox, ItemId itemId, std::vector<std::uint8_t>& data)
{
    // A new Walk for each call, so a read that failed midway leaves no cached items or path behind
    // for the next one.
    Walk walk;
    readItem(metaBox, itemId, data, walk);
}

void ItemDataReader::readItem(const MetaBox& metaBox, ItemId itemId, std::vector<std::uint8_t>& data, Walk& walk)
{
    const ItemLocationBox& iloc = metaBox.getItemLocationBox();
    const ItemLocation& location = iloc.getItemLocationForID(itemId);
    if (location.getExtentList().empty()) {
        fail("No extents given for an item.");
    }
    // A version 0 box reads from the input whatever value the method field holds.
    const std::uint32_t method = location.getConstructionMethod();
    // Version 2 only widens item IDs and counts; its locations read like version 1.
    if (method == fromInput || (iloc.getVersion() == 0)) {
        readFromInput(location, data);
    } else if (method == fromItemData) {
        readFromItemData(metaBox, location, data);
    } else if (method == fromItems) {
        // The item stays on the path while its sources are read, which is how itemBytes sees a
        // cycle. If a read throws, the pop is skipped, but the Walk is discarded with the failed
        // read.
        walk.path.push_back(itemId);
        readFromItems(metaBox, location, iloc.getIndexSize(), data, walk);
        walk.path.pop_back();
    } else {
        fail("Unknown ItemLocationBox version and/or construction method.");
    }
}

void ItemDataReader::readFromInput(const ItemLocation& location, std::vector<std::uint8_t>& data)
{
    // Everything is checked before data is sized. The total is checked against the allocation
    // limit, and each extent against the input end: an extent of 6 bytes at 250 passes with an end
    // of 256, and one of 7 bytes fails.
    const std::uint64_t total = totalLength(location);
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        const std::uint64_t begin = add(location.getBaseOffset(), extent.extentOffset);
        if (begin > inputEnd) {
            fail(offsetError);
        }
        if (extent.extentLength > inputEnd - begin) {
            fail(readError);
        }
    }
    data.assign(static_cast<std::size_t>(total), 0);
    std::size_t written = 0;
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        // Clears fail bits left by an earlier read so the seek is not ignored. The stream is
        // cleared again before each throw so the caller can go on reading from it.
        input.clear();
        input.seekg(static_cast<std::streamoff>(location.getBaseOffset() + extent.extentOffset));
        if (!input) {
            input.clear();
            fail(offsetError);
        }
        input.read(reinterpret_cast<char*>(data.data() + written), static_cast<std::streamsize>(extent.extentLength));
        if (!input) {
            input.clear();
            fail(readError);
        }
        written += static_cast<std::size_t>(extent.extentLength);
    }
}

void ItemDataReader::readFromItemData(const MetaBox& metaBox, const ItemLocation& location,
                                      std::vector<std::uint8_t>& data)
{
    // Called only for its checks: overflow of the summed lengths and the allocation limit.
    totalLength(location);
    data.clear();
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        const std::uint64_t begin = add(location.getBaseOffset(), extent.extentOffset);
        // Only checks that the end of the range fits in 64 bits. Whether the range lies inside
        // 'idat' is left to readBytes, whose std::out_of_range becomes a read error.
        add(begin, extent.extentLength);
        try {
            // Appends to data, so the extents join in order. With 'idat' holding 9 8 7 6 5, base 1
            // and extents (2,2) then (0,1), the result is 6 5 8.
            metaBox.getItemDataBox().readBytes(data, begin, extent.extentLength);
        } catch (const std::out_of_range&) {
            fail(readError);
        }
    }
}

const std::vector<std::uint8_t>& ItemDataReader::itemBytes(const MetaBox& metaBox, ItemId itemId, Walk& walk)
{
    // A source used twice, in one item or across the chain, is read once and then returned from
    // the cache.
    const auto finished = walk.finished.find(itemId);
    if (finished != walk.finished.end()) {
        return finished->second;
    }
    // A cycle would recurse without end; a long chain could exhaust the stack.
    if (std::find(walk.path.begin(), walk.path.end(), itemId) != walk.path.end()
        || walk.path.size() >= Limits::maxItemConstructionDepth) {
        fail(readError);
    }
    std::vector<std::uint8_t> bytes;
    readItem(metaBox, itemId, bytes, walk);
    // Kept for reuse: many items each taking a little of a large one must not pile up.
    checkBudget(walk.heldBytes, bytes.size(), byteBudget);
    walk.heldBytes += bytes.size();
    // The returned reference stays valid while later items are added, because std::map does not
    // move its elements.
    return walk.finished.emplace(itemId, std::move(bytes)).first->second;
}

void ItemDataReader::readFromItems(const MetaBox& metaBox, const ItemLocation& location, std::uint8_t indexSize,
                                   std::vector<std::uint8_t>& data, Walk& walk)
{
    IdVector sources;
    bool hasReference = false;
    const ItemId itemId = location.getItemId();
    // The sources gather every 'iloc' reference from this item, in listed order; extent indexes
    // count into this list.
    for (const SingleItemTypeReferenceBox& reference :
         metaBox.getItemReferenceBox().getReferencesByType(FourCCInt(std::string("iloc")))) {
        if (reference.getFromItemId() == itemId) {
            hasReference = true;
            const IdVector targets = reference.getToItemIds();
            sources.insert(sources.end(), targets.begin(), targets.end());
        }
    }
    if (!hasReference) {
        fail(readError);
    }
    std::vector<std::uint8_t> result;
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        // Extent indexes are one-based when present, so index 2 picks the second source. With an
        // index size of 0, every extent uses the first source. An index of 0 wraps to a large
        // value and is refused below.
        const std::uint64_t position = indexSize != 0 ? extent.extentIndex - 1 : 0;
        if (position >= sources.size()) {
            throw std::out_of_range("Item location extent index past the item's 'iloc' references");
        }
        const std::vector<std::uint8_t>& source = itemBytes(metaBox, sources[static_cast<std::size_t>(position)], walk);
        if (extent.extentOffset > source.size()) {
            fail(readError);
        }
        const std::uint64_t available = source.size() - extent.extentOffset;
        // A length of 0 takes the rest of the source: offset 8 of a 10-byte source gives 2 bytes.
        const std::uint64_t length = extent.extentLength == 0 ? available : extent.extentLength;
        if (length > available) {
            fail(readError);
        }
        // Counts the cached sources and the result so far together.
        checkBudget(walk.heldBytes + result.size(), length, byteBudget);
        const auto begin = source.begin() + static_cast<std::ptrdiff_t>(extent.extentOffset);
        result.insert(result.end(), begin, begin + static_cast<std::ptrdiff_t>(length));
    }
    // The result is built separately so that data keeps its old contents when any extent fails.
    data = std::move(result);
}
