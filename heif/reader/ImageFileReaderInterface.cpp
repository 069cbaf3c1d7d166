/*
 * Gives the reader's exception its text and holds the file properties that every reader shares. A
 * FileReaderException carries a status code and an optional message. what() returns the message
 * when there is one; otherwise it looks the code up in a table indexed by status code value, and
 * falls back to a generic text for codes outside the table.
 */
#include "heif/reader/ImageFileReaderInterface.h"

#include <array>
#include <utility>

namespace {

// Index i is the text for status code i. The table ends at 11, so NOT_APPLICABLE (12) and every
// other code get the fallback text in what().
constexpr std::array<const char*, 12> codeTexts = {
    "Unable to open input file.",
    "Error while reading file header.",
    "Error while reading file.",
    "Unsupported code type.",
    "Invalid API method parameter.",
    "Invalid context ID parameter.",
    "Invalid item ID parameter.",
    "Invalid item property index.",
    "Invalid sample description index.",
    "The item is unaccessible because it is protected.",
    "The item is unaccessible because it is protected.",
    "Reader not initialized. Call initialize() first.",
};

}  // namespace

ImageFileReaderInterface::FileReaderException::FileReaderException(std::int32_t code, std::string text)
    : statusCode(code)
    , message(std::move(text))
{
}

std::int32_t ImageFileReaderInterface::FileReaderException::getStatusCode() const
{
    return statusCode;
}

const std::string& ImageFileReaderInterface::FileReaderException::getMessage() const
{
    return message;
}

const char* ImageFileReaderInterface::FileReaderException::what() const noexcept
{
    if (!message.empty()) {
        return message.c_str();
    }
    // Unsigned, so negative codes fall outside the table too.
    const auto index = static_cast<std::uint32_t>(statusCode);
    return index < codeTexts.size() ? codeTexts[index] : "Unspecified error.";
}

ImageFileReaderInterface::~ImageFileReaderInterface() = default;

const FileProperties& ImageFileReaderInterface::getFileProperties() const
{
    return mFileProperties;
}

void ImageFileReaderInterface::setFileProperties(const FileProperties& fileProperties)
{
    mFileProperties = fileProperties;
}
