/*
 * Computes the bound on a box's table memory and charges entries against it, throwing once the
 * running total would pass the bound.
 */
#include "heif/common/MemoryBudget.h"

#include "heif/common/Limits.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

MemoryBudget::MemoryBudget(std::uint64_t boxBytes, std::string what)
    : bound(boundFor(boxBytes))
    , what(std::move(what))
{
}

std::uint64_t MemoryBudget::boundFor(std::uint64_t boxBytes)
{
    // The comparison with maxAllocationBytes / maxTableExpansion comes first so that boxBytes * 4
    // cannot overflow. For example, 10,000,000 bytes gives 40,000,000.
    const std::uint64_t scaled = boxBytes > Limits::maxAllocationBytes / Limits::maxTableExpansion
                                     ? Limits::maxAllocationBytes
                                     : boxBytes * Limits::maxTableExpansion;
    return std::min(Limits::maxAllocationBytes, std::max(Limits::tableAllowanceBytes, scaled));
}

void MemoryBudget::spend(std::uint64_t count, std::uint64_t bytesEach)
{
    const std::uint64_t left = bound - std::min(spent, bound);
    // Dividing what is left, instead of multiplying count by bytesEach, keeps the check from
    // wrapping, so a count of ~0 at 2 bytes each is refused. An entry of 0 bytes costs nothing.
    if (bytesEach != 0 && count > left / bytesEach) {
        throw std::runtime_error(what + ": tables too large for the box");
    }
    spent += count * bytesEach;
}
