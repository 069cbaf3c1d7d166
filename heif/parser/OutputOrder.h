#pragma once

#include <cstdint>
#include <vector>

// Turns picture order counts, given in decode order, into output indices.
// Pictures are sorted by their order count within a group; a picture that
// restarts the order count (an IDR picture, for one) starts a new group, and
// output indices keep counting across groups.
class OutputOrder
{
public:
    void add(std::uint32_t decodeIndex, std::int32_t pictureOrderCount, bool startsGroup);
    // The output index of every added picture, in decode order.
    std::vector<std::int32_t> finish();

private:
    struct Entry {
        std::uint32_t decodeIndex;
        std::int32_t value;  // order count, then output index
    };

    void flush();

    std::vector<Entry> pending;
    std::vector<std::int32_t> outputIndices;
    std::int32_t nextOutputIndex = 0;
};
