// Fuzz target over the decoder configuration records and the layer properties:
// the first byte picks what the rest is fed to.
//   0: a sequence of boxes, each parsed by the class of its type, then written,
//      parsed and written again: both writes must give the same bytes;
//   1: a VPS for the operating points property (start code added);
//   2: an HEVC SPS for the 'hvcC' record;
//   3: an AVC SPS for the 'avcC' record;
//   4: a VPS and an SPS for the 'lhvC' record (second byte: VPS length).
// std::runtime_error, std::out_of_range and std::invalid_argument are the
// parsers' way to refuse input; anything else is a finding.

#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/H265NalUnitHelpers.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/LayeredHevcConfigurationItemProperty.h"
#include "heif/common/LogStream.h"
#include "heif/common/OperatingPointsInformation.h"
#include "heif/common/TargetOlsProperty.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<Box> makeBox(FourCCInt type)
{
    switch (type.getUInt32()) {
    case 0x68766343:  // hvcC
        return std::make_unique<HevcConfigurationBox>();
    case 0x6C687643:  // lhvC
        return std::make_unique<LayeredHevcConfigurationItemProperty>();
    case 0x61766343:  // avcC
        return std::make_unique<AvcConfigurationBox>();
    case 0x6F696E66:  // oinf
        return std::make_unique<OperatingPointsInformation>();
    case 0x6C73656C:  // lsel
        return std::make_unique<LayerSelectorProperty>();
    case 0x746F6C73:  // tols
        return std::make_unique<TargetOlsProperty>();
    default:
        return nullptr;
    }
}

template <typename Arrays>
bool anyUnitStartsWithStartCode(const Arrays& arrays)
{
    for (const auto& array : arrays) {
        for (const auto& unit : array.nalUnits) {
            if (startCodeLength(unit) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Reading a record drops a start code in front of each stored unit, so a unit
// that still begins with one (a start code stored twice) loses it on the next
// read: the records' rule, not a fault of the writer.
bool storesStartCodeTwice(Box& box)
{
    if (const auto* hvcc = dynamic_cast<const HevcConfigurationBox*>(&box)) {
        return anyUnitStartsWithStartCode(hvcc->getConfiguration().arrays);
    }
    if (const auto* lhvc = dynamic_cast<const LayeredHevcConfigurationItemProperty*>(&box)) {
        return anyUnitStartsWithStartCode(lhvc->getConfiguration().arrays);
    }
    if (const auto* avcc = dynamic_cast<const AvcConfigurationBox*>(&box)) {
        return anyUnitStartsWithStartCode(avcc->getConfiguration().nalArrays);
    }
    return false;
}

// Write, parse the written bytes into a fresh box, write again: a box must
// read back what it writes.
void checkRoundTrip(Box& box, FourCCInt type)
{
    if (storesStartCodeTwice(box)) {
        return;
    }
    BitStream first;
    try {
        box.writeBox(first);
    } catch (const std::runtime_error&) {
        return;  // the writer refuses what its fields cannot hold
    } catch (const std::out_of_range&) {
        return;
    }
    try {
        auto reparsed = makeBox(type);
        BitStream input(first.getStorage());
        reparsed->parseBox(input);
        BitStream second;
        reparsed->writeBox(second);
        if (second.getStorage() != first.getStorage()) {
            std::abort();
        }
    } catch (const std::exception&) {
        std::abort();  // written bytes that do not read back
    }
}

void parseBoxes(const Bytes& data)
{
    BitStream stream(data);
    while (stream.getBytesLeft() != 0) {
        FourCCInt type;
        BitStream boxStream = stream.readBox(type);
        auto box = makeBox(type);
        if (!box) {
            continue;
        }
        box->parseBox(boxStream);
        checkRoundTrip(*box, type);
    }
}

Bytes withStartCode(const std::uint8_t* data, std::size_t size)
{
    Bytes unit{0, 0, 0, 1};
    unit.insert(unit.end(), data, data + size);
    return unit;
}

void operatingPointsFromVps(const Bytes& vps)
{
    OperatingPointsInformation oinf;
    oinf.makeFromVps(vps);
    checkRoundTrip(oinf, FourCCInt("oinf"));
}

void layeredFromParameterSets(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    const std::size_t vpsLength = std::min<std::size_t>(data[0], size - 1);
    const Bytes vps = withStartCode(data + 1, vpsLength);
    const Bytes sps = withStartCode(data + 1 + vpsLength, size - 1 - vpsLength);
    LhevcDecoderConfigurationRecord record;
    record.makeConfigFromSPS(sps, vps);
}

void run(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    switch (mode % 5) {
    case 0:
        parseBoxes(Bytes(data, data + size));
        break;
    case 1:
        operatingPointsFromVps(withStartCode(data, size));
        break;
    case 2: {
        HevcDecoderConfigurationRecord record;
        record.makeConfigFromSPS(withStartCode(data, size), 30.0f);
        break;
    }
    case 3: {
        AvcDecoderConfigurationRecord record;
        record.makeConfigFromSPS(withStartCode(data, size));
        break;
    }
    default:
        layeredFromParameterSets(data, size);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setLogLevel(-1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // Only the refusals count as handled: std::bad_alloc or std::length_error
    // from a size taken on trust must end the run as a finding.
    try {
        run(data, size);
    } catch (const std::runtime_error&) {
    } catch (const std::out_of_range&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
