// Fuzz target over an H.265 Annex B byte stream given to H265Parser.

#include "heif/parser/H265Parser.h"
#include "streamparser_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return streamparser_fuzz::run<H265Parser>(data, size);
}
