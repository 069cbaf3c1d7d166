#pragma once

#include "testing/BoxBytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Hand-built image sequence files ('ftyp', 'moov' with tracks, 'mdat') for
// reader tests, put together byte by byte without the box classes.
namespace testing_support {

struct EditSpec
{
    std::uint32_t segmentDuration = 0;  // movie time scale
    std::int32_t mediaTime = 0;
    std::int16_t rate = 1;
};

struct TrackSpec
{
    std::uint32_t trackId = 1;
    std::uint32_t flags = 7;  // 'tkhd': enabled, in movie, in preview
    std::uint64_t duration = 0;  // above 32 bits: a version 1 'tkhd'
    std::uint32_t width = 64u << 16;  // 16.16
    std::uint32_t height = 48u << 16;
    std::uint16_t alternateGroup = 0;
    std::string handler = "pict";
    std::uint32_t mediaTimeScale = 1000;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> references;  // 'tref'
    std::optional<std::vector<EditSpec>> edits;                                 // 'edts'/'elst'
    std::uint32_t editFlags = 0;
    std::vector<box_bytes::Bytes> sampleEntries;  // whole entry boxes, see hvc1Entry and avc1Entry
    std::vector<std::pair<std::uint32_t, std::uint32_t>> timeToSample;   // {count, delta}
    std::vector<std::pair<std::uint32_t, std::int32_t>> compositionOffsets;  // {count, offset}, 'ctts' version 1
    // {first chunk, samples per chunk, sample description index}; empty: one chunk per sample, entry 1.
    std::vector<std::array<std::uint32_t, 3>> sampleToChunk;
    std::vector<box_bytes::Bytes> samples;  // the samples' bytes, stored in 'mdat' in track order
    // Chunk offsets; empty: the chunks' places in 'mdat', where chunkGap filler
    // bytes (0xEE) stand before every chunk but the first.
    std::vector<std::uint32_t> chunkOffsets;
    std::uint32_t chunkGap = 0;
    std::vector<box_bytes::Bytes> sampleTableExtras;  // e.g. 'sbgp', 'sgpd'
};

struct SequenceSpec
{
    std::vector<std::string> brands = {"msf1", "hevc"};  // compatible brands; the first is also major
    std::uint32_t movieTimeScale = 1000;
    std::uint8_t movieHeaderVersion = 0;  // 1: 64-bit times
    std::vector<std::int32_t> matrix = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    std::vector<TrackSpec> tracks;
    box_bytes::Bytes rootMeta;  // a whole 'meta' box put after 'ftyp', or nothing
};

class SequenceFileBuilder
{
public:
    // The whole file; sample data follows the 'moov' in one 'mdat'.
    static box_bytes::Bytes build(const SequenceSpec& spec);

    // 'hvc1' (or 'hev1') entry with an 'hvcC' holding one VPS, SPS and PPS.
    static box_bytes::Bytes hvc1Entry(std::uint16_t width, std::uint16_t height, std::uint8_t lengthSizeMinusOne = 3,
                                      std::optional<std::pair<bool, bool>> codingConstraints = std::pair{false, true},
                                      bool cleanAperture = false, const std::string& type = "hvc1");
    static box_bytes::Bytes avc1Entry(std::uint16_t width, std::uint16_t height, std::uint8_t lengthSizeMinusOne = 3,
                                      bool codingConstraints = true);
    // 'hvcC' and 'avcC' boxes with one unit of each parameter set below.
    static box_bytes::Bytes hvcC(std::uint8_t lengthSizeMinusOne);
    static box_bytes::Bytes avcC(std::uint8_t lengthSizeMinusOne);
    // The parameter sets the entries carry (without start codes).
    static const box_bytes::Bytes& vps();
    static const box_bytes::Bytes& sps();
    static const box_bytes::Bytes& pps();
    static const box_bytes::Bytes& avcSps();
    static const box_bytes::Bytes& avcPps();

    // 'sbgp' of one grouping type, runs of {sample count, group description index}.
    static box_bytes::Bytes sampleToGroup(const std::string& type,
                                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs);
    // 'sgpd' version 1 of 'refs' entries {sample id, referenced sample ids}.
    static box_bytes::Bytes refsDescription(
        const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& entries);

private:
    static box_bytes::Bytes movie(const SequenceSpec& spec, const std::vector<std::vector<std::uint32_t>>& offsets);
    static box_bytes::Bytes track(const TrackSpec& track, const std::vector<std::uint32_t>& offsets);
    static box_bytes::Bytes sampleTable(const TrackSpec& track, const std::vector<std::uint32_t>& offsets);
};

}  // namespace testing_support
