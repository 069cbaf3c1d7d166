// Fuzz target over the reader's parse: the bytes are read as a whole file from
// memory, then the parse's own helpers run over what it found (references of
// every image item, the compatibility-version scan).
// Exceptions are the reader's way to refuse input; anything else is a finding.

#include "heif/common/LogStream.h"
#include "heif/reader/HevcImageFileReader.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void readFile(const std::string& bytes)
{
    std::istringstream input(bytes);
    HevcImageFileReader reader;
    reader.initialize(input);
    const MetaBoxProperties& meta = reader.getFileProperties().rootLevelMetaBoxProperties;
    for (const auto& [itemId, features] : meta.itemFeatures) {
        IdVector ids;
        for (const char* type : {"dimg", "thmb", "auxl", "iloc"}) {
            reader.listReferencesFrom(meta.contextId, itemId, type, ids);
        }
    }
    input.clear();
    input.seekg(0);
    reader.readCompatibilityVersion();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        setLogLevel(-1);
        std::cout.setstate(std::ios::badbit);  // the "free" box line
        return true;
    }();
    (void)quiet;
    try {
        readFile(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    return 0;
}
