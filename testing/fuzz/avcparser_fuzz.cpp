// Fuzz target over an H.264 Annex B byte stream given to AvcParser.

#include "heif/parser/AvcParser.h"
#include "streamparser_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return streamparser_fuzz::run<AvcParser>(data, size);
}
