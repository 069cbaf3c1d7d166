#pragma once

// File helpers the seed programs share.

#include "heif/common/BitStream.h"
#include "heif/common/FourCCInt.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace seed_files {

using Bytes = std::vector<std::uint8_t>;

// The project's root, set by the build: __FILE__ is relative when ccache rewrites paths.
inline std::filesystem::path projectRoot()
{
    return PHOTOVEER_ROOT;
}

inline std::filesystem::path samplePath(const std::string& name)
{
    return projectRoot().parent_path() / "shared" / "samples" / name;
}

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file up to the end of its first 'meta' box (all of it when there is none).
inline Bytes throughMeta(const Bytes& file)
{
    BitStream stream(file);
    try {
        while (stream.getBytesLeft() > 0) {
            FourCCInt type;
            stream.readBox(type);
            if (type == FourCCInt("meta")) {
                return Bytes(file.begin(), file.begin() + stream.getByteOffset());
            }
        }
    } catch (const std::exception&) {
    }
    return file;
}

}  // namespace seed_files
