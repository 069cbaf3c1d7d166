#pragma once

#include <cstdint>

// Security limits for parsing untrusted files, kept in one place so every
// parser applies the same bounds. A count read from a file that exceeds one of
// these is treated as malformed input rather than trusted for an allocation.
namespace Limits {

// Child boxes of one container box.
inline constexpr std::uint32_t maxChildBoxes = 65536;

// Entries of any table read from a file (items, extents, samples, ...).
inline constexpr std::uint32_t maxTableEntries = 1u << 24;

// Steps and entries of one track's presentation timeline (edits applied,
// repetitions that fill the track's duration).
inline constexpr std::uint32_t maxTimelineEntries = 1u << 20;

// Bytes a single parser may allocate on the strength of a size read from a file.
inline constexpr std::uint64_t maxAllocationBytes = 1ull << 30;

// What the parsed tables of one box may take in memory (MemoryBudget): this
// much for any box, which real files stay far below, or this many times the
// box's own bytes when that is more. A table's entries take many times their
// bytes once parsed, so counts alone do not bound the memory.
inline constexpr std::uint64_t tableAllowanceBytes = 1ull << 20;
inline constexpr std::uint64_t maxTableExpansion = 4;

// Nesting depth of boxes inside boxes (BitStream::readBox); each level holds
// a copy of its box.
inline constexpr std::uint32_t maxBoxDepth = 64;

// Items whose data is cut from other items ('iloc' construction method 2),
// counted along one chain of such items.
inline constexpr std::uint32_t maxItemConstructionDepth = 16;

}  // namespace Limits
