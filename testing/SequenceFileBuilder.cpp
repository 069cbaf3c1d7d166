/*
 * Serializes a SequenceSpec into file bytes: build lays out each track's samples into chunks, then
 * writes 'ftyp', any root 'meta', a 'moov' whose per-track 'stbl' describes those chunks, and one
 * 'mdat' holding the data. Every box is assembled from the box_bytes helpers by joining finished
 * children bottom up, so each size comes from its contents. The public entry and group helpers
 * return whole boxes, which a test places into a TrackSpec's sampleEntries or sampleTableExtras
 * before calling build. Chunk offsets depend on the size of 'moov', so build sizes it once with
 * provisional offsets and then writes it again with the real ones.
 */
#include "testing/SequenceFileBuilder.h"

namespace testing_support {

using namespace box_bytes;

namespace {

Bytes zeros(std::size_t count)
{
    return Bytes(count, 0);
}

Bytes fileType(const std::vector<std::string>& brands)
{
    // The major brand is the first brand and the minor version is 0, then every brand, the first
    // included, follows as a compatible brand; brands must hold at least one entry because front()
    // is read.
    Bytes payload = cat({str(brands.front()), u32(0)});
    for (const std::string& brand : brands) {
        payload = cat({payload, str(brand)});
    }
    return box("ftyp", payload);
}

Bytes matrixBytes(const std::vector<std::int32_t>& matrix)
{
    Bytes bytes;
    for (std::int32_t value : matrix) {
        bytes = cat({bytes, u32(static_cast<std::uint32_t>(value))});
    }
    return bytes;
}

Bytes movieHeader(const SequenceSpec& spec)
{
    // Version 1 widens the two time stamps and the duration to 64 bits, while the time scale stays
    // 32-bit in both versions; version 0 writes zero times and a zero duration.
    const Bytes times = spec.movieHeaderVersion == 1
                            ? cat({u64(0x100000000ull), u64(0x100000000ull), u32(spec.movieTimeScale), u64(0)})
                            : cat({u32(0), u32(0), u32(spec.movieTimeScale), u32(0)});
    return fullBox("mvhd", spec.movieHeaderVersion, 0,
                   cat({times, u32(0x10000), u16(0x100), zeros(10), matrixBytes(spec.matrix), zeros(24),
                        u32(static_cast<std::uint32_t>(spec.tracks.size() + 1))}));
}

Bytes trackHeader(const TrackSpec& track)
{
    // Version 1 is chosen only when the duration does not fit 32 bits: 0x100000000 gives a version
    // 1 box with 64-bit fields, while 0xFFFFFFFF stays version 0.
    const bool wide = track.duration > 0xFFFFFFFFu;
    const Bytes times = wide ? cat({u64(0), u64(0), u32(track.trackId), u32(0), u64(track.duration)})
                             : cat({u32(0), u32(0), u32(track.trackId), u32(0), u32(static_cast<std::uint32_t>(track.duration))});
    // The track matrix is fixed here and does not follow SequenceSpec::matrix; width and height go
    // out as stored, so callers give them in 16.16.
    return fullBox("tkhd", wide ? 1 : 0, track.flags,
                   cat({times, zeros(8), u16(0),
                        u16(track.alternateGroup), u16(0), u16(0),
                        matrixBytes({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000}), u32(track.width),
                        u32(track.height)}));
}

Bytes trackReferences(const TrackSpec& track)
{
    Bytes children;
    // Each {type, ids} pair becomes one child box named by the type, holding its ids as 32-bit
    // words in the order given; a repeated type produces a second box.
    for (const auto& [type, ids] : track.references) {
        Bytes idBytes;
        for (std::uint32_t id : ids) {
            idBytes = cat({idBytes, u32(id)});
        }
        children = cat({children, box(type, idBytes)});
    }
    return box("tref", children);
}

Bytes editBox(const TrackSpec& track)
{
    // Only called when edits holds a value; an empty list still writes an 'elst' with an entry
    // count of zero.
    Bytes entries = u32(static_cast<std::uint32_t>(track.edits->size()));
    for (const EditSpec& edit : *track.edits) {
        // Media time goes out as its 32-bit two's complement, so -1 becomes 0xFFFFFFFF; the rate
        // is written as a 16-bit integer part followed by a zero 16-bit fraction.
        entries = cat({entries, u32(edit.segmentDuration), u32(static_cast<std::uint32_t>(edit.mediaTime)),
                       u16(static_cast<std::uint16_t>(edit.rate)), u16(0)});
    }
    return box("edts", fullBox("elst", 0, track.editFlags, entries));
}

std::vector<std::array<std::uint32_t, 3>> chunkEntries(const TrackSpec& track)
{
    // An empty sampleToChunk falls back to {1, 1, 1}: every chunk from the first holds one sample
    // of description 1. Both layOutChunks and sampleTable use this, so 'stsc' and 'stco' agree.
    if (!track.sampleToChunk.empty()) {
        return track.sampleToChunk;
    }
    return {{1, 1, 1}};
}

// The track's media data laid out from `first`, and the offsets of its chunks.
Bytes layOutChunks(const TrackSpec& track, std::uint32_t first, std::vector<std::uint32_t>& offsets)
{
    const auto entries = chunkEntries(track);
    Bytes data;
    offsets.clear();
    std::size_t sample = 0;
    // Chunks are numbered from 1 and filled until every sample is placed. For each chunk, the last
    // entry in vector order whose first chunk is at or below the chunk number sets the count: with
    // {{1, 2, 1}, {2, 1, 1}} and three samples, chunk 1 takes two and chunk 2 takes one.
    for (std::uint32_t chunk = 1; sample < track.samples.size(); ++chunk) {
        std::uint32_t perChunk = 0;
        for (const auto& entry : entries) {
            if (entry[0] <= chunk) {
                perChunk = entry[1];
            }
        }
        // A zero count, or entries that all start after chunk 1, end the layout early, so later
        // samples get no data and no offsets while 'stsz' still lists them.
        if (perChunk == 0) {
            break;
        }
        // Filler goes between chunks, never before the first, and each offset points past it: with
        // 10- and 20-byte samples in chunk 1 and a gap of 7, chunk 2 starts at first + 37.
        if (chunk > 1) {
            data.insert(data.end(), track.chunkGap, 0xEE);
        }
        offsets.push_back(first + static_cast<std::uint32_t>(data.size()));
        for (std::uint32_t i = 0; i < perChunk && sample < track.samples.size(); ++i, ++sample) {
            data = cat({data, track.samples[sample]});
        }
    }
    return data;
}

Bytes visualEntry(const std::string& type, std::uint16_t width, std::uint16_t height, const Bytes& children)
{
    Bytes name = str("Test");
    // The 32-byte name field holds a length byte followed by "Test", then zero padding.
    name.insert(name.begin(), static_cast<std::uint8_t>(name.size()));
    name.resize(32, 0);
    // Width and height here are 16-bit whole pixels, unlike the 16.16 values in 'tkhd'; the child
    // boxes follow the fixed fields directly.
    return box(type, cat({zeros(6), u16(1), u16(0), u16(0), zeros(12), u16(width), u16(height), u32(0x480000),
                          u32(0x480000), u32(0), u16(1), name, u16(0x18), u16(0xFFFF), children}));
}

Bytes constraints(bool allRefPicsIntra, bool intraPredUsed)
{
    // The flags sit at the top of one 32-bit word: bit 31 for allRefPicsIntra, bit 30 for
    // intraPredUsed, and bit 26 always set, so (false, true) gives 0x44000000.
    const std::uint32_t bits = (allRefPicsIntra ? 1u << 31 : 0u) | (intraPredUsed ? 1u << 30 : 0u) | (1u << 26);
    return fullBox("ccst", 0, 0, u32(bits));
}

Bytes nalArray(std::uint8_t type, const Bytes& unit)
{
    // Each array holds exactly one unit: a type byte with the top bit set (32 gives 0xA0), a count
    // of 1, then the unit's 16-bit length and its bytes.
    return cat({u8(static_cast<std::uint8_t>(0x80 | type)), u16(1), u16(static_cast<std::uint16_t>(unit.size())), unit});
}

}  // namespace

const Bytes& SequenceFileBuilder::vps()
{
    // Function-local statics are built once and live for the whole program, so the returned
    // references stay valid.
    static const Bytes unit = {0x40, 0x01, 0x0C, 0x01, 0xFF};
    return unit;
}

const Bytes& SequenceFileBuilder::sps()
{
    static const Bytes unit = {0x42, 0x01, 0x01, 0x01, 0x60};
    return unit;
}

const Bytes& SequenceFileBuilder::pps()
{
    static const Bytes unit = {0x44, 0x01, 0xC1, 0x73};
    return unit;
}

const Bytes& SequenceFileBuilder::avcSps()
{
    static const Bytes unit = {0x67, 0x42, 0xC0, 0x1E};
    return unit;
}

const Bytes& SequenceFileBuilder::avcPps()
{
    static const Bytes unit = {0x68, 0xCE, 0x3C, 0x80};
    return unit;
}

Bytes SequenceFileBuilder::hvcC(std::uint8_t lengthSizeMinusOne)
{
    // The low two bits of the length byte carry lengthSizeMinusOne masked to 0..3, so 3 gives 0x0F
    // and 5 gives 0x0D; three arrays follow, holding the VPS, SPS and PPS as NAL types 32, 33 and
    // 34.
    return box("hvcC", cat({u8(1), u8(0x01), u32(0x60000000), Bytes{0x90, 0, 0, 0, 0, 0}, u8(0x5D), u16(0xF000),
                            u8(0xFC), u8(0xFD), u8(0xF8), u8(0xF8), u16(0),
                            u8(static_cast<std::uint8_t>(0x0C | (lengthSizeMinusOne & 3))), u8(3),
                            nalArray(32, vps()), nalArray(33, sps()), nalArray(34, pps())}));
}

Bytes SequenceFileBuilder::avcC(std::uint8_t lengthSizeMinusOne)
{
    // The length byte keeps its top six bits set, so 3 gives 0xFF; each parameter set is preceded
    // by its 16-bit length, with a count byte of 1 before the PPS.
    return box("avcC", cat({u8(1), u8(0x42), u8(0xC0), u8(0x1E),
                            u8(static_cast<std::uint8_t>(0xFC | (lengthSizeMinusOne & 3))), u8(0xE1),
                            u16(static_cast<std::uint16_t>(avcSps().size())), avcSps(), u8(1),
                            u16(static_cast<std::uint16_t>(avcPps().size())), avcPps()}));
}

Bytes SequenceFileBuilder::hvc1Entry(std::uint16_t width, std::uint16_t height, std::uint8_t lengthSizeMinusOne,
                                     std::optional<std::pair<bool, bool>> codingConstraints, bool cleanAperture,
                                     const std::string& type)
{
    Bytes children;
    if (cleanAperture) {
        // The clean aperture is two smaller in each dimension, written as fractions over 1 with
        // zero offsets, so 64 by 48 gives 62 by 46; it precedes 'hvcC', and 'ccst' comes last.
        children = box("clap", cat({u32(width - 2), u32(1), u32(height - 2), u32(1), u32(0), u32(1), u32(0), u32(1)}));
    }
    children = cat({children, hvcC(lengthSizeMinusOne)});
    // Passing nullopt leaves 'ccst' out; any pair writes it with those two flags.
    if (codingConstraints) {
        children = cat({children, constraints(codingConstraints->first, codingConstraints->second)});
    }
    return visualEntry(type, width, height, children);
}

Bytes SequenceFileBuilder::avc1Entry(std::uint16_t width, std::uint16_t height, std::uint8_t lengthSizeMinusOne,
                                     bool codingConstraints)
{
    Bytes children = avcC(lengthSizeMinusOne);
    if (codingConstraints) {
        // The AVC entry has only an on/off switch and, when on, always sets both flags.
        children = cat({children, constraints(true, true)});
    }
    return visualEntry("avc1", width, height, children);
}

Bytes SequenceFileBuilder::sampleToGroup(const std::string& type,
                                         const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs)
{
    // Version 0 'sbgp' holds the grouping type, the run count, then each {count, index} as two
    // 32-bit words, with no grouping type parameter.
    Bytes payload = cat({str(type), u32(static_cast<std::uint32_t>(runs.size()))});
    for (const auto& [count, index] : runs) {
        payload = cat({payload, u32(count), u32(index)});
    }
    return fullBox("sbgp", 0, 0, payload);
}

Bytes SequenceFileBuilder::refsDescription(
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& entries)
{
    // A default length of 0 makes every entry carry its own 32-bit length prefix: {7, {1, 2}}
    // becomes 13 bytes (id, count byte, two ids) behind a length of 13.
    Bytes payload = cat({str("refs"), u32(0), u32(static_cast<std::uint32_t>(entries.size()))});
    for (const auto& [sampleId, references] : entries) {
        Bytes entry = cat({u32(sampleId), u8(static_cast<std::uint8_t>(references.size()))});
        for (std::uint32_t reference : references) {
            entry = cat({entry, u32(reference)});
        }
        payload = cat({payload, u32(static_cast<std::uint32_t>(entry.size())), entry});
    }
    return fullBox("sgpd", 1, 0, payload);
}

Bytes SequenceFileBuilder::sampleTable(const TrackSpec& track, const std::vector<std::uint32_t>& offsets)
{
    Bytes entries;
    // Entries are copied and counted in the given order; the description indices in sampleToChunk
    // refer to this order, counting from 1.
    for (const Bytes& entry : track.sampleEntries) {
        entries = cat({entries, entry});
    }
    Bytes table = fullBox("stsd", 0, 0, cat({u32(static_cast<std::uint32_t>(track.sampleEntries.size())), entries}));

    Bytes times = u32(static_cast<std::uint32_t>(track.timeToSample.size()));
    for (const auto& [count, delta] : track.timeToSample) {
        times = cat({times, u32(count), u32(delta)});
    }
    table = cat({table, fullBox("stts", 0, 0, times)});
    // 'ctts' is written only when offsets exist, and as version 1 so that negative offsets keep
    // their sign.
    if (!track.compositionOffsets.empty()) {
        Bytes offsetsBytes = u32(static_cast<std::uint32_t>(track.compositionOffsets.size()));
        for (const auto& [count, offset] : track.compositionOffsets) {
            offsetsBytes = cat({offsetsBytes, u32(count), u32(static_cast<std::uint32_t>(offset))});
        }
        table = cat({table, fullBox("ctts", 1, 0, offsetsBytes)});
    }
    const auto chunks = chunkEntries(track);
    Bytes chunkBytes = u32(static_cast<std::uint32_t>(chunks.size()));
    for (const auto& entry : chunks) {
        chunkBytes = cat({chunkBytes, u32(entry[0]), u32(entry[1]), u32(entry[2])});
    }
    table = cat({table, fullBox("stsc", 0, 0, chunkBytes)});
    // A sample size of 0 means a per-sample size list follows, one entry for each sample in order.
    Bytes sizes = cat({u32(0), u32(static_cast<std::uint32_t>(track.samples.size()))});
    for (const Bytes& sample : track.samples) {
        sizes = cat({sizes, u32(static_cast<std::uint32_t>(sample.size()))});
    }
    table = cat({table, fullBox("stsz", 0, 0, sizes)});
    // The count comes from the offsets passed in, which may be an overriding chunkOffsets list
    // rather than the laid-out chunks.
    Bytes offsetBytes = u32(static_cast<std::uint32_t>(offsets.size()));
    for (std::uint32_t offset : offsets) {
        offsetBytes = cat({offsetBytes, u32(offset)});
    }
    table = cat({table, fullBox("stco", 0, 0, offsetBytes)});
    // Extras go after 'stco', in the order given.
    for (const Bytes& extra : track.sampleTableExtras) {
        table = cat({table, extra});
    }
    return box("stbl", table);
}

Bytes SequenceFileBuilder::track(const TrackSpec& track, const std::vector<std::uint32_t>& offsets)
{
    const Bytes handler =
        fullBox("hdlr", 0, 0, cat({u32(0), str(track.handler), zeros(12), str("", true)}));
    // A single data reference entry with flag 1 means the samples are read from this same file.
    const Bytes dataInformation =
        box("dinf", fullBox("dref", 0, 0, cat({u32(1), fullBox("url ", 0, 1, {})})));
    // 'mdhd' carries the media time scale in which the 'stts' deltas and 'ctts' offsets count;
    // with 1000, a delta of 40 means 40 ms.
    const Bytes media = box("mdia", cat({fullBox("mdhd", 0, 0,
                                                 cat({u32(0), u32(0), u32(track.mediaTimeScale), u32(0), u16(0x55C4),
                                                      u16(0)})),
                                         handler,
                                         box("minf", cat({fullBox("vmhd", 0, 1, zeros(8)), dataInformation,
                                                          sampleTable(track, offsets)}))}));
    // Children follow the order 'tkhd', optional 'tref', optional 'edts', then 'mdia'; empty
    // references or unset edits leave their boxes out.
    Bytes children = trackHeader(track);
    if (!track.references.empty()) {
        children = cat({children, trackReferences(track)});
    }
    if (track.edits) {
        children = cat({children, editBox(track)});
    }
    return box("trak", cat({children, media}));
}

Bytes SequenceFileBuilder::movie(const SequenceSpec& spec, const std::vector<std::vector<std::uint32_t>>& offsets)
{
    Bytes children = movieHeader(spec);
    // offsets must hold one list for each track, matched by index.
    for (std::size_t i = 0; i < spec.tracks.size(); ++i) {
        children = cat({children, track(spec.tracks[i], offsets[i])});
    }
    return box("moov", children);
}

Bytes SequenceFileBuilder::build(const SequenceSpec& spec)
{
    // rootMeta is copied as it is; when empty, nothing stands between 'ftyp' and 'moov'.
    const Bytes head = cat({fileType(spec.brands), spec.rootMeta});
    // The chunk offsets do not change the size of 'moov', so a first pass sizes it.
    std::vector<std::vector<std::uint32_t>> offsets(spec.tracks.size());
    for (std::size_t i = 0; i < spec.tracks.size(); ++i) {
        // Only the number of offsets matters in this pass, so laying out from position 0 gives one
        // offset per chunk.
        layOutChunks(spec.tracks[i], 0, offsets[i]);
        // Overrides apply in this pass too; otherwise 'moov' would be sized with the wrong number
        // of 'stco' entries.
        if (!spec.tracks[i].chunkOffsets.empty()) {
            offsets[i] = spec.tracks[i].chunkOffsets;
        }
    }
    // Data starts after the head, the 'moov' and the 8 bytes that precede the 'mdat' payload.
    auto position = static_cast<std::uint32_t>(head.size() + movie(spec, offsets).size() + 8);
    Bytes data;
    for (std::size_t i = 0; i < spec.tracks.size(); ++i) {
        // Each track's chunks start where the previous track's data ended, so tracks sit in 'mdat'
        // one after another in spec order.
        const Bytes trackData = layOutChunks(spec.tracks[i], position, offsets[i]);
        if (!spec.tracks[i].chunkOffsets.empty()) {
            offsets[i] = spec.tracks[i].chunkOffsets;
        }
        data = cat({data, trackData});
        position += static_cast<std::uint32_t>(trackData.size());
    }
    // The second 'moov' has the same size as the first, so the computed positions match where the
    // 'mdat' data lands.
    return cat({head, movie(spec, offsets), box("mdat", data)});
}

}  // namespace testing_support
