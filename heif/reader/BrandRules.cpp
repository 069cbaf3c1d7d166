/*
 * Matches a file's compatible brands against a fixed table of structural-brand and code-brand
 * pairs. describe collects the description of every pair whose two brands are both listed. check
 * turns an empty result into a read error and otherwise logs each description found.
 */
#include "heif/reader/BrandRules.h"

#include "heif/common/LogStream.h"
#include "heif/reader/ImageFileReaderInterface.h"

#include <array>

namespace {

// One table row, which counts only when both its brands appear among the compatible brands.
struct BrandPair
{
    const char* structural;
    const char* code;
    const char* description;
};

constexpr std::array<BrandPair, 9> knownPairs = {{
    {"msf1", "hevc", "[msf1/hevc] HEVC image sequence"},
    {"msf1", "hevm", "[msf1/hevm] L-HEVC image sequence"},
    {"msf1", "hevs", "[msf1/hevs] L-HEVC image sequence"},
    {"msf1", "avcs", "[msf1/avcs] AVC image sequence"},
    {"mif1", "heic", "[mif1/heic] HEVC image and image collection"},
    {"mif1", "heix", "[mif1/heix] HEVC image and image collection"},
    {"mif1", "heim", "[mif1/heim] L-HEVC image and image collection"},
    {"mif1", "heis", "[mif1/heis] L-HEVC image and image collection"},
    {"mif1", "avic", "[mif1/avic] AVC image and image collection"},
}};

}  // namespace

namespace BrandRules {

std::set<std::string> describe(const FileTypeBox& fileType)
{
    std::set<std::string> descriptions;
    // Each pair is tested on its own, so a file listing mif1, heic and avic yields two
    // descriptions.
    for (const BrandPair& pair : knownPairs) {
        if (fileType.hasCompatibleBrand(pair.structural) && fileType.hasCompatibleBrand(pair.code)) {
            descriptions.insert(pair.description);
        }
    }
    return descriptions;
}

void check(const FileTypeBox& fileType)
{
    const std::set<std::string> descriptions = describe(fileType);
    if (descriptions.empty()) {
        throw ImageFileReaderInterface::FileReaderException(ImageFileReaderInterface::FILE_READ_ERROR,
                                                            "No compatible brands in file");
    }
    // The descriptions come out in the set's text order, not in table order.
    logInfo() << "Compatible brands found:" << std::endl;
    for (const std::string& description : descriptions) {
        logInfo() << " " << description << std::endl;
    }
}

}  // namespace BrandRules
