// The exact texts that item and property boxes throw or log when they meet
// input they refuse or only half understand: callers and logs match on them.
#include "heif/common/DataInformationBox.h"
#include "heif/common/HandlerBox.h"
#include "heif/common/ItemInfoBox.h"
#include "heif/common/ItemLocation.h"
#include "heif/common/ItemPropertiesBox.h"
#include "heif/common/LogStream.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace testing_support::box_bytes;

namespace {

// Returns what() of a std::runtime_error thrown by the action, or a placeholder so that a missing
// throw shows up as a text mismatch. Exceptions of other types, such as std::out_of_range,
// propagate and fail the test.
std::string thrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// Each test starts and ends at log level 1, the level the expected texts are written for.
class BoxMessages : public ::testing::Test
{
protected:
    void SetUp() override { setLogLevel(1); }
    void TearDown() override { setLogLevel(1); }
};

}  // namespace

TEST_F(BoxMessages, RefusalsCarryTheirText)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::string expected;
    };
    // Asks an empty ItemInfoBox for item 5 and an empty ItemLocation for extent 0, and parses a
    // dref whose single entry has an unrecognized type.
    const Case cases[] = {
        {"absent item", [] { static_cast<void>(static_cast<const ItemInfoBox&>(ItemInfoBox()).getItemById(5)); },
         "Requested ItemInfoEntry not found."},
        {"extent past the end", [] { static_cast<void>(ItemLocation().getExtent(0)); },
         "ItemLocationBox::getExtent: invalid extent ID"},
        {"unknown dref entry",
         [] { parsed<DataInformationBox>(box("dinf", fullBox("dref", 0, 0, cat({u32(1), fullBox("alis", 0, 1, {})})))); },
         "An unknown box inside dref"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownText(c.action), c.expected);
    }
}

TEST_F(BoxMessages, HalfUnderstoodInputIsLogged)
{
    // An ipma with zero entries, giving the cases that need one a well-formed association box
    // after ipco.
    const Bytes ipma = fullBox("ipma", 0, 0, u32(0));
    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::string expectedError;
        std::string expectedWarning;
    };
    const Case cases[] = {
        {"empty dinf", [] { parsed<DataInformationBox>(box("dinf", {})); }, "Read an empty dinf box.\n", ""},
        {"handler other than pict",
         [] { parsed<HandlerBox>(fullBox("hdlr", 0, 0, cat({u32(0), str("vide"), u32(0), u32(0), u32(0), str("", true)}))); },
         "", "Unknown media handler in track: vide\n"},
        {"container of another type", [&] { parsed<ItemPropertiesBox>(box("iprp", cat({box("free", {}), ipma}))); },
         "Reading ipco, found 'free' instead.\n", ""},
        {"unknown property",
         [&] { parsed<ItemPropertiesBox>(box("iprp", cat({box("ipco", box("zzzz", {1})), ipma}))); }, "",
         "Skipping an unknown box of type 'zzzz' in ItemPropertyContainer.\n"},
        {"second association box", [&] { parsed<ItemPropertiesBox>(box("iprp", cat({box("ipco", {}), ipma, ipma}))); },
         "", "ItemPropertiesBox::parseBox() supports currently only one ipma box, but there seems to  be more.\n"},
    };
    // Each action must finish without throwing. Errors are matched on stderr and warnings on
    // stdout as whole texts, trailing newline included, and an empty expectation means nothing may
    // be printed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(c.action());
        const std::string error = testing::internal::GetCapturedStderr();
        const std::string warning = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, c.expectedError);
        EXPECT_EQ(warning, c.expectedWarning);
    }
}
