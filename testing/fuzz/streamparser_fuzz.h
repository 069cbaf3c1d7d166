#pragma once

// Shared body of the byte-stream parser fuzz targets: the input is written to
// a file (the parsers read files) and parsed access unit by access unit.
// Exceptions are the parsers' way to refuse input; anything else is a finding.

#include "heif/parser/ParserInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

namespace streamparser_fuzz {

inline const std::string& inputPath()
{
    static const std::string path = "/tmp/photoveer-fuzz-" + std::to_string(::getpid()) + ".bin";
    return path;
}

template <typename Parser>
int run(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
    try {
        Parser parser;
        if (!parser.open(path)) {
            std::abort();
        }
        ParserInterface::AccessUnit unit;
        std::size_t count = 0;
        while (parser.parseNextAccessUnit(unit)) {
            ++count;
            // Decode indices count the access units; references point back.
            if (unit.decodeIndex + 1 != count) {
                std::abort();
            }
            for (const std::uint32_t index : unit.refPicIndices) {
                if (index >= unit.decodeIndex) {
                    std::abort();
                }
            }
        }
        if (count != parser.getFrameCount()) {
            std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}

}  // namespace streamparser_fuzz
