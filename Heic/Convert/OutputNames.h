#pragma once

#include <string>

// The names the conversion function gives its files, made from the output
// template.
class OutputNames {
public:
    // "-k" before the last '.' of the path (at its end when it has none).
    static std::string numbered(const std::string& output, int k);
    // "-depth" before the last '.' of the template's file name (at its end
    // when the file name has none), in the template's own folder.
    static std::string depth(const std::string& output);
};
