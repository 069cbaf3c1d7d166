/*
 * Tests the memory and depth limits. It covers the bound's formula at its edges and that each
 * item-table parser refuses a crafted table with its own name but reads 1000 entries. It also
 * checks that refusing a 40 MB association table raises the process peak by less than eight times
 * the box, and that readBox refuses nesting deeper than maxBoxDepth.
 */
#include "heif/common/MemoryBudget.h"

#include "heif/common/BitStream.h"
#include "heif/common/DataReferenceBox.h"
#include "heif/common/GroupsListBox.h"
#include "heif/common/ItemInfoBox.h"
#include "heif/common/ItemLocationBox.h"
#include "heif/common/ItemPropertyAssociation.h"
#include "heif/common/ItemPropertyContainer.h"
#include "heif/common/ItemReferenceBox.h"
#include "heif/common/Limits.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

using namespace testing_support::box_bytes;

namespace {

// `count` copies of `entry` after `head`, without building a list of parts.
Bytes repeated(const Bytes& head, const Bytes& entry, std::size_t count)
{
    Bytes out = head;
    // Reserving once keeps the build linear even for hundreds of thousands of entries.
    out.reserve(head.size() + entry.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

// Gives the runtime_error message, or "accepted" when the parse returns; exceptions of other types
// propagate.
std::string refusal(const std::function<void()>& parse)
{
    try {
        parse();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "accepted";
}

TEST(MemoryBudget, TheBoundIsTheAllowanceOrAFewTimesTheBoxNeverMoreThanTheAllocationLimit)
{
    // A 0-byte box and one a quarter of the allowance both get the allowance. A box of 10,000,000
    // bytes gets four times that, and sizes from the allocation limit up to ~0 are capped at that
    // limit.
    struct Case {
        std::uint64_t boxBytes;
        std::uint64_t bound;
    } cases[] = {
        {0, Limits::tableAllowanceBytes},
        {Limits::tableAllowanceBytes / Limits::maxTableExpansion, Limits::tableAllowanceBytes},
        {10'000'000, 10'000'000 * Limits::maxTableExpansion},
        {Limits::maxAllocationBytes, Limits::maxAllocationBytes},
        {~std::uint64_t{0}, Limits::maxAllocationBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxBytes);
        EXPECT_EQ(MemoryBudget::boundFor(c.boxBytes), c.bound);
    }
    MemoryBudget budget(0, "Table");
    // Half the allowance in entries of 2 bytes spends exactly the bound, so one more byte fails.
    EXPECT_NO_THROW(budget.spend(Limits::tableAllowanceBytes / 2, 2));
    EXPECT_EQ(refusal([&] { budget.spend(1, 1); }), "Table: tables too large for the box");
    MemoryBudget overflow(0, "Table");
    // A count so large that count * 2 would wrap is still refused.
    EXPECT_EQ(refusal([&] { overflow.spend(~std::uint64_t{0}, 2); }), "Table: tables too large for the box");
}

// Tables whose entries take many times their bytes once parsed fail before the
// parser allocates more than its bound; tables of real-file sizes are read.
TEST(MemoryBudget, CraftedItemTablesAreRefusedAndRealSizedOnesRead)
{
    // Each piece below is one small, valid entry of its table. It is repeated so that the parsed
    // form costs far more than its bytes.
    const Bytes infe = fullBox("infe", 2, 0, cat({u16(1), u16(0), str("hvc1"), u8(0)}));
    const Bytes reference = box("dimg", cat({u16(1), u16(1), u16(2)}));
    const Bytes property = box("irot", u8(0));
    const Bytes group = fullBox("altr", 0, 0, cat({u32(1), u32(1), u32(1)}));
    const Bytes url = fullBox("url ", 0, 1, {});
    struct Case {
        const char* name;
        std::size_t entries;
        std::function<void(std::size_t)> parse;
    } cases[] = {
        {"ItemPropertyAssociation",
         400'000,
         [](std::size_t n) {
             // Each ipma entry gives item 1 one association; 0x81 sets the essential bit and
             // property index 1.
             ItemPropertyAssociation ipma;
             BitStream stream(fullBox("ipma", 0, 0,
                                      repeated(u32(static_cast<std::uint32_t>(n)), cat({u16(1), u8(1), u8(0x81)}), n)));
             ipma.parseBox(stream);
         }},
        {"ItemInfoBox",
         200'000,
         [&](std::size_t n) {
             ItemInfoBox iinf;
             BitStream stream(fullBox("iinf", 1, 0, repeated(u32(static_cast<std::uint32_t>(n)), infe, n)));
             iinf.parseBox(stream);
         }},
        {"ItemReferenceBox",
         200'000,
         [&](std::size_t n) {
             ItemReferenceBox iref;
             BitStream stream(fullBox("iref", 0, 0, repeated({}, reference, n)));
             iref.parseBox(stream);
         }},
        {"ItemPropertyContainer",
         200'000,
         [&](std::size_t n) {
             ItemPropertyContainer ipco;
             BitStream stream(box("ipco", repeated({}, property, n)));
             ipco.parseBox(stream);
         }},
        {"GroupsListBox",
         200'000,
         [&](std::size_t n) {
             GroupsListBox grpl;
             BitStream stream(box("grpl", repeated({}, group, n)));
             grpl.parseBox(stream);
         }},
        {"DataReferenceBox",
         200'000,
         [&](std::size_t n) {
             DataReferenceBox dref;
             BitStream stream(fullBox("dref", 0, 0, repeated(u32(static_cast<std::uint32_t>(n)), url, n)));
             dref.parseBox(stream);
         }},
        {"ItemLocationBox",
         65'535,
         [](std::size_t n) {
             ItemLocationBox iloc;
             // Under version 0, 0x44 gives 4-byte offsets and lengths, 0x00 gives a base offset of
             // size 0, and the item count is 16 bits. So 65,535 is the largest count it can hold.
             // Each entry has an item id, a data reference index and zero extents.
             BitStream stream(fullBox(
                 "iloc", 0, 0, repeated(cat({u8(0x44), u8(0x00), u16(static_cast<std::uint16_t>(n))}),
                                        cat({u16(1), u16(0), u16(0)}), n)));
             iloc.parseBox(stream);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal must name the failing parser, so each message identifies its table.
        EXPECT_EQ(refusal([&] { c.parse(c.entries); }), std::string(c.name) + ": tables too large for the box");
        // 1000 entries, a real-file size, stay within the allowance and are read.
        EXPECT_EQ(refusal([&] { c.parse(1000); }), "accepted");
    }
}

// Peak memory of the parse in a process of its own, in bytes.
[[noreturn]] void exitWithParsePeak(const Bytes& ipma, std::uint64_t ceiling)
{
    // A baseline is taken first because ru_maxrss is the peak of the whole process.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    try {
        ItemPropertyAssociation box;
        BitStream stream(ipma);
        box.parseBox(stream);
        // Exit code 2 marks a table that was accepted, and 3 marks a peak at or above the ceiling.
        std::_Exit(2);  // accepted
    } catch (const std::runtime_error&) {
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is counted in kilobytes here, hence the multiplication by 1024.
    const std::uint64_t grown = static_cast<std::uint64_t>(after.ru_maxrss - before.ru_maxrss) * 1024;
    std::_Exit(grown < ceiling ? 0 : 3);
}

// Eight million associations in 40 MB took over 800 MB parsed; refused, the
// parse stays within a few times the box.
TEST(MemoryBudget, AFortyMegabyteAssociationTableIsRefusedWithinAFewTimesItsSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own bookkeeping inflates the peak";
#endif
    const std::size_t entries = 8'000'000;
    // Flags 1 make each association 16 bits wide, so each entry is 5 bytes: id, count and
    // association.
    const Bytes ipma =
        fullBox("ipma", 0, 1, repeated(u32(static_cast<std::uint32_t>(entries)), cat({u16(1), u8(1), u16(0x8001)}), entries));
    // The 16 bytes are the 8-byte box header, 4 bytes of version and flags, and the 4-byte count.
    ASSERT_EQ(ipma.size(), 16 + entries * 5);
    // EXPECT_EXIT runs the parse in a process of its own, so earlier tests do not count toward its
    // peak. The ceiling is eight times the box, about 320 MB.
    EXPECT_EXIT(exitWithParsePeak(ipma, 8 * ipma.size()), testing::ExitedWithCode(0), "");
}

// Every level of boxes holds a copy of its box: the depth is bounded.
TEST(BoxDepth, BoxesNestedPastTheLimitAreRefused)
{
    // Wraps a 'free' box in maxBoxDepth + 5 'cont' boxes, so the nesting passes the limit.
    Bytes nested = box("free", {});
    for (std::uint32_t level = 0; level < Limits::maxBoxDepth + 5; ++level) {
        nested = box("cont", nested);
    }
    BitStream stream(nested);
    std::uint32_t levels = 0;
    try {
        for (;;) {
            FourCCInt type;
            // readBox returns the child stream with its header, so skipping 8 bytes lands on the
            // next box inside.
            stream = stream.readBox(type);
            ++levels;
            stream.skipBytes(8);  // into the box's payload
        }
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "BitStream::readBox: boxes nested too deep");
    }
    // Exactly maxBoxDepth levels are read before the refusal.
    EXPECT_EQ(levels, Limits::maxBoxDepth);
}

}  // namespace
