/*
 * Checks that FileReaderException::what() turns each status code into its table text when the
 * message is empty, and returns any non-empty message unchanged.
 */
#include "heif/reader/ImageFileReaderInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Exception = ImageFileReaderInterface::FileReaderException;

TEST(FileReaderExceptionTest, EmptyMessageGivesTheCodeTextAnyOtherMessageIsKept)
{
    struct Case
    {
        std::int32_t code;
        std::string message;
        std::string text;
    };
    // The codes past the table (12, 99 and -1) all read as the fallback text; -1 is refused
    // because its unsigned cast is far above the table size.
    const Case cases[] = {
        {0, "", "Unable to open input file."},
        {1, "", "Error while reading file header."},
        {2, "", "Error while reading file."},
        {3, "", "Unsupported code type."},
        {4, "", "Invalid API method parameter."},
        {5, "", "Invalid context ID parameter."},
        {6, "", "Invalid item ID parameter."},
        {7, "", "Invalid item property index."},
        {8, "", "Invalid sample description index."},
        {9, "", "The item is unaccessible because it is protected."},
        {10, "", "The item is unaccessible because it is protected."},
        {11, "", "Reader not initialized. Call initialize() first."},
        {12, "", "Unspecified error."},
        {99, "", "Unspecified error."},
        {-1, "", "Unspecified error."},
        {5, "setForcedLoopPlayback", "setForcedLoopPlayback"},
        {2, "Multiple ftyp boxes", "Multiple ftyp boxes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Built with an explicit empty string, which what() treats the same as no message at all.
        const Exception exception(c.code, c.message);
        EXPECT_EQ(exception.getStatusCode(), c.code);
        EXPECT_EQ(std::string(exception.what()), c.text);
    }
}

}  // namespace
