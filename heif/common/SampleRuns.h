#pragma once

#include "heif/common/Limits.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Tables stored as runs (a count and a value) expand to one value per sample;
// the counts come from the file, so their sum is checked before expanding.
namespace SampleRuns {

// The number of samples the runs describe; throws std::runtime_error when it
// exceeds the table limit.
template <typename Run>
std::uint32_t checkedTotal(const std::vector<Run>& runs, std::uint32_t Run::*count, const std::string& what)
{
    std::uint64_t total = 0;
    for (const Run& run : runs) {
        total += run.*count;
        if (total > Limits::maxTableEntries) {
            throw std::runtime_error(what + ": sample count above the limit");
        }
    }
    return static_cast<std::uint32_t>(total);
}

}  // namespace SampleRuns
