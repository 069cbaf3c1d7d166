#include "Heic/Convert/OutputNames.h"

namespace {

std::string insertBefore(const std::string& path, size_t split, const std::string& text)
{
    return path.substr(0, split) + text + path.substr(split);
}

} // namespace

std::string OutputNames::numbered(const std::string& output, int k)
{
    const size_t dot = output.rfind('.');
    return insertBefore(output, dot == std::string::npos ? output.size() : dot, "-" + std::to_string(k));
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
