#include "Heic/Convert/OutputNames.h"

namespace {

std::string insertBefore(const std::string& path, size_t split, const std::string& text)
{
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
    // const char* + std::string&&.
    std::string result;
    result.reserve(path.size() + text.size());
    result.append(path, 0, split).append(text).append(path, split);
    return result;
}

} // namespace

std::string OutputNames::numbered(const std::string& output, int k)
{
    const size_t dot = output.rfind('.');
    std::string suffix(1, '-');
    suffix += std::to_string(k);
    return insertBefore(output, dot == std::string::npos ? output.size() : dot, suffix);
}

std::string OutputNames::depth(const std::string& output)
{
    // A dot in a folder name (".cache", "my.photos") is no extension.
    const size_t slash = output.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = output.rfind('.');
    const bool inName = dot != std::string::npos && dot >= nameStart;
    return insertBefore(output, inName ? dot : output.size(), "-depth");
}
