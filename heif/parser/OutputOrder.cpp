/*
 * Assigns output indices to pictures added in decode order. Pictures are collected until a group
 * ends; then flush sorts them by order count, numbers them consecutively, and puts them back in
 * decode order before appending.
 */
#include "heif/parser/OutputOrder.h"

#include <algorithm>

void OutputOrder::add(std::uint32_t decodeIndex, std::int32_t pictureOrderCount, bool startsGroup)
{
    if (startsGroup) {
        flush();
    }
    pending.push_back({decodeIndex, pictureOrderCount});
}

std::vector<std::int32_t> OutputOrder::finish()
{
    flush();
    return std::move(outputIndices);
}

void OutputOrder::flush()
{
    // Stable sorts keep decode order among equal order counts. For counts {4,0,2}, the indices
    // come out {2,0,1}.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Entry& a, const Entry& b) { return a.value < b.value; });
    for (Entry& entry : pending) {
        entry.value = nextOutputIndex++;
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Entry& a, const Entry& b) { return a.decodeIndex < b.decodeIndex; });
    for (const Entry& entry : pending) {
        outputIndices.push_back(entry.value);
    }
    pending.clear();
}
