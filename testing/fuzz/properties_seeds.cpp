// Writes seed inputs for properties_fuzz into the folder given as argument:
// small boxes made by the box classes themselves, hand-built parameter sets,
// and the 'hvcC' of a sample photograph when one is found
// ($PHOTOVEER_SAMPLES_DIR or ../shared/samples beside the project).

#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/LayeredHevcConfigurationItemProperty.h"
#include "heif/common/OperatingPointsInformation.h"
#include "heif/common/TargetOlsProperty.h"
#include "testing/BitWriter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BitWriter;

// These values become the first byte of each seed; properties_fuzz takes that byte modulo 5 to
// choose what the remaining bytes are fed to.
enum Mode : std::uint8_t { boxes = 0, vpsForOinf = 1, hevcSps = 2, avcSps = 3, layered = 4 };

// A seed file is the mode byte followed by the payload; an existing file of that name is replaced.
void save(const std::filesystem::path& folder, const std::string& name, Mode mode, const Bytes& payload)
{
    std::ofstream out(folder / name, std::ios::binary);
    out.put(static_cast<char>(mode));
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
}

Bytes written(Box& box)
{
    BitStream stream;
    box.writeBox(stream);
    return stream.getStorage();
}

// Drops the first four bytes; the fuzz target's modes 1 to 4 prepend a four-byte start code
// themselves, so the seeds hold bare units. The unit must be at least four bytes long.
Bytes withoutStartCode(const Bytes& unit)
{
    return Bytes(unit.begin() + 4, unit.end());
}

// Two operating points share one profile-tier-level entry; the second is the first with its output
// layer set index set to 1 and a second layer appended.
Bytes operatingPointsBox()
{
    OperatingPointsInformation oinf;
    oinf.setScalabilityMask(0x0002);
    OinfProfileTierLevel ptl;
    ptl.general_profile_idc = 1;
    ptl.general_profile_compatibility_flags = 0x60000000;
    ptl.general_constraint_indicator_flags = {0x90, 0, 0, 0, 0, 0};
    ptl.general_level_idc = 93;
    oinf.addProfileTierLevel(ptl);
    OinfOperatingPoint op;
    op.layers = {{0, 0, true, false}};
    op.maxPicWidth = 640;
    op.maxPicHeight = 480;
    oinf.addOperatingPoint(op);
    op.output_layer_set_idx = 1;
    op.layers.push_back({0, 1, true, false});
    oinf.addOperatingPoint(op);
    oinf.addLayer({1, {0}, {1}});
    return written(oinf);
}

// With profilePresent the profile part is 8 + 32 + 8 + 40 = 88 bits; the trailing 8-bit field is
// written either way.
void writePtl(BitWriter& w, bool profilePresent)
{
    if (profilePresent) {
        w.bits(1, 8).bits(0x60000000, 32).bits(0x90, 8).bits(0, 40);
    }
    w.bits(93, 8);
}

// Two layers, layer 1 depending on layer 0, layer sets {0} and {0, 1}.
Bytes twoLayerVps()
{
    BitWriter w;
    w.bits(0x4001, 16).bits(0, 4).flag(true).flag(true).bits(1, 6).bits(0, 3).flag(true).bits(0xFFFF, 16);
    writePtl(w, true);
    w.flag(true).ue(4).ue(0).ue(0).bits(1, 6).ue(1).flag(true).flag(true).flag(false).flag(true);
    // Pads with one bits up to the next byte boundary, so the fields written next start
    // byte-aligned.
    while (w.bitCount() % 8 != 0) {
        w.flag(true);
    }
    writePtl(w, false);
    w.flag(false).bits(0x4000, 16).bits(2, 3).flag(false).bits(5, 3).bits(0, 4).flag(true);
    w.flag(false).flag(false).flag(false).ue(2).flag(true);
    writePtl(w, true);
    w.ue(0).bits(1, 2).bits(1, 2).bits(2, 2).flag(false);
    w.ue(0).bits(640, 16).bits(480, 16).flag(true).bits(1, 2).bits(0, 4).bits(0, 4).flag(false);
    w.flag(true).trailingBits();
    return withoutStartCode(testing_support::withStartCode(w.bytes()));
}

// Baseline profile, 320x240 with a crop, no VUI.
Bytes avcSequenceParameterSet()
{
    BitWriter w;
    w.bits(0x67, 8).bits(66, 8).bits(0xC0, 8).bits(30, 8).ue(0).ue(0).ue(0).ue(0).ue(1).flag(false);
    w.ue(19).ue(14).flag(true).flag(true).flag(true).ue(0).ue(2).ue(0).ue(1).flag(false).trailingBits();
    return withoutStartCode(testing_support::withStartCode(w.bytes()));
}

// The environment variable takes precedence; otherwise the path is built from where this source
// file sat at compile time, three levels up, so the fallback depends on the source tree being
// present at run time.
std::filesystem::path samplesFolder()
{
    if (const char* dir = std::getenv("PHOTOVEER_SAMPLES_DIR")) {
        return dir;
    }
    return std::filesystem::path(__FILE__).parent_path() / "../../../shared/samples";
}

// The first 'hvcC' box of a sample photograph, or nothing.
Bytes sampleHevcConfiguration()
{
    // Takes the first place the four characters occur in the raw bytes as a box type, without
    // walking the box tree; a missing or unreadable file gives an empty vector.
    const auto path = samplesFolder() / "iphone-landscape.heic";
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tag = "hvcC";
    const auto found = std::search(file.begin(), file.end(), tag.begin(), tag.end());
    // A box's 32-bit size sits in the four bytes before its type, so a match less than 4 bytes
    // from the start cannot be a box.
    if (found == file.end() || found - file.begin() < 4) {
        return {};
    }
    BitStream stream(file);
    stream.setByteOffset(static_cast<std::uint32_t>(found - file.begin() - 4));
    FourCCInt type;
    return stream.readBox(type).getStorage();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: properties_seeds <corpus folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const Bytes oinf = operatingPointsBox();
    LayerSelectorProperty lselBox(1);
    const Bytes lsel = written(lselBox);
    TargetOlsProperty tolsBox(1);
    const Bytes tols = written(tolsBox);
    const Bytes vps = twoLayerVps();
    const Bytes avcSpsUnit = avcSequenceParameterSet();

    AvcConfigurationBox avcBox;
    AvcDecoderConfigurationRecord avcRecord;
    // The SPS goes in as unit type 7 and a short PPS as type 8, the H.264 unit types for those
    // parameter sets.
    avcRecord.addNalUnit(avcSpsUnit, 7, 1);
    avcRecord.addNalUnit({0x68, 0xCE, 0x38, 0x80}, 8, 1);
    avcBox.setConfiguration(avcRecord);
    const Bytes avcC = written(avcBox);

    HevcConfigurationBox hevcBox;
    // Default-constructed boxes, written as they are.
    const Bytes hvcCDefault = written(hevcBox);
    LayeredHevcConfigurationItemProperty layeredBox;
    const Bytes lhvC = written(layeredBox);

    save(folder, "box-oinf", boxes, oinf);
    save(folder, "box-lsel", boxes, lsel);
    save(folder, "box-tols", boxes, tols);
    save(folder, "box-avcC", boxes, avcC);
    save(folder, "box-hvcC-default", boxes, hvcCDefault);
    save(folder, "box-lhvC-default", boxes, lhvC);
    Bytes all;
    // Concatenated, the six boxes form one mode-0 input, which parseBoxes in the fuzz target reads
    // box by box, round-tripping each.
    for (const Bytes* box : {&oinf, &lsel, &tols, &avcC, &hvcCDefault, &lhvC}) {
        all.insert(all.end(), box->begin(), box->end());
    }
    save(folder, "boxes-all", boxes, all);
    save(folder, "vps-two-layer", vpsForOinf, vps);
    save(folder, "avc-sps", avcSps, avcSpsUnit);

    // The first byte is the VPS length that the fuzz target's layered mode reads, capped there at
    // the remaining size; the VPS follows, and any sample SPS is appended after it. Without a
    // sample the SPS part stays empty.
    Bytes layeredInput{static_cast<std::uint8_t>(vps.size())};
    layeredInput.insert(layeredInput.end(), vps.begin(), vps.end());

    const Bytes sample = sampleHevcConfiguration();
    if (!sample.empty()) {
        save(folder, "box-hvcC-sample", boxes, sample);
        HevcConfigurationBox parsed;
        BitStream stream(sample);
        parsed.parseBox(stream);
        for (const auto& array : parsed.getConfiguration().arrays) {
            for (const auto& unit : array.nalUnits) {
                // Type 33 is the HEVC sequence parameter set; when there are several, each
                // overwrites the same seed file and each is appended to the layered input.
                if (array.NAL_unit_type == 33) {
                    save(folder, "hevc-sps-sample", hevcSps, unit);
                    layeredInput.insert(layeredInput.end(), unit.begin(), unit.end());
                }
            }
        }
    } else {
        std::cerr << "no sample photograph found; seeding without it\n";
    }
    // Written even without a sample, in which case it holds only the length byte and the VPS.
    save(folder, "layered-vps-sps", layered, layeredInput);
    return 0;
}
