#pragma once

#include "heif/common/FileTypeBox.h"

#include <set>
#include <string>

// The kinds of content a file's compatible brands announce (the major brand
// is not consulted).
namespace BrandRules {

// One description per known structural brand and code brand pair, such as
// "[mif1/heic] HEVC image and image collection"; empty when none is known.
std::set<std::string> describe(const FileTypeBox& fileType);

// Code 2 "No compatible brands in file" when describe() finds nothing; else
// lists the descriptions on the information log.
void check(const FileTypeBox& fileType);

}  // namespace BrandRules
