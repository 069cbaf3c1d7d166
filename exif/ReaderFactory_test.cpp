/*
 * Checks that a reader from either factory can list and read an Exif item straight away, and that
 * a missing path makes CreateFileReader throw.
 */
#include "exif/ReaderFactory.h"

#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using testing_support::HeifFixture;

TEST(ReaderFactory, ReadersAreReadyOrTheFailurePassesOn)
{
    const testing_support::TempDir dir;
    const std::string path = dir.file("exif.heic");
    const std::vector<uint8_t> exif = HeifFixture::exifBlock(40);
    HeifFixture::write(path, {.exif = exif});

    // The file's whole bytes are copied into a string stream, so both readers see the same input
    // from one fixture.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    for (const bool fromStream : {false, true}) {
        SCOPED_TRACE(fromStream);
        const std::unique_ptr<ImageFileReaderInterface> reader =
            fromStream ? CreateStreamReader(bytes) : CreateFileReader(path);
        ASSERT_TRUE(reader);
        // The Exif item sits in the root meta box, so that box's context is the one the metadata
        // lookup needs; the test expects that item to be the only metadata item.
        const ContextId context = reader->getFileProperties().rootLevelMetaBoxProperties.contextId;
        const std::map<ItemId, std::string> types = reader->getMetadataItemTypes(context);
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types.begin()->second, "Exif");
        std::vector<uint8_t> data;
        reader->readItemData(context, types.begin()->first, data);
        EXPECT_EQ(data, exif);
    }
    EXPECT_THROW(CreateFileReader(dir.file("missing.heic")), ImageFileReaderInterface::FileReaderException);
}

} // namespace
