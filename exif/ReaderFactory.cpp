/*
 * Both factories build the same concrete HEIF reader and differ only in whether initialize is
 * given a path or a stream.
 */
#include "exif/ReaderFactory.h"

#include "heif/reader/HevcImageFileReader.h"

std::unique_ptr<ImageFileReaderInterface> CreateFileReader(const std::string& fileName)
{
    auto reader = std::make_unique<HevcImageFileReader>();
    reader->initialize(fileName);
    return reader;
}

std::unique_ptr<ImageFileReaderInterface> CreateStreamReader(std::istream& input)
{
    auto reader = std::make_unique<HevcImageFileReader>();
    reader->initialize(input);
    return reader;
}
