#pragma once

#include <cstdint>
#include <string>

// The memory the parsed tables of one box may take: Limits::tableAllowanceBytes,
// or Limits::maxTableExpansion times the box's own bytes when that is more,
// never above Limits::maxAllocationBytes. Parsers count what each entry will
// take as they read it, so a crafted table fails before it can make the parser
// allocate many times the size of the file it came in.
class MemoryBudget
{
public:
    MemoryBudget(std::uint64_t boxBytes, std::string what);

    // Counts `count` entries of `bytesEach` more; throws std::runtime_error
    // "<what>: tables too large for the box" once the total passes the bound.
    void spend(std::uint64_t count, std::uint64_t bytesEach);

    static std::uint64_t boundFor(std::uint64_t boxBytes);

    // What one heap block costs beyond its contents (allocator header, map
    // node links): added to entries that live in blocks of their own.
    static constexpr std::uint64_t blockOverhead = 48;

private:
    std::uint64_t bound;
    std::uint64_t spent = 0;
    std::string what;
};
