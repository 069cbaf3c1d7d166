#pragma once

#include "heif/common/CompositionOffsetBox.h"
#include "heif/common/EditListBox.h"
#include "heif/common/TimeToSampleBox.h"

#include <cstdint>
#include <map>

// Turns the timing boxes of one track into its presentation timeline: from a
// presentation time to the zero-based (decoding order) index of the sample
// shown from then on. The boxes are not owned and must outlive this object.
// Edit durations and media times are added as the plain numbers they are, so
// they are only meaningful together when the movie and media time scales agree.
class DecodePts
{
public:
    // Time (media ticks or milliseconds) to sample index.
    using PMap = std::map<std::int64_t, std::uint32_t>;

    DecodePts() = default;
    virtual ~DecodePts() = default;

    void setEditListBox(const EditListBox* box);
    void setTimeToSampleBox(const TimeToSampleBox* box);
    void setCompositionOffsetBox(const CompositionOffsetBox* box);

    // Builds the timeline once, after the setters. Throws std::runtime_error
    // for an edit list of an unsupported version, for more samples than the
    // timeline limit, and for an edit list that would expand the timeline past it.
    void unravel();

    // The timeline in milliseconds; empty for a time scale of 0.
    PMap getTime(std::uint32_t timeScale) const;
    // The timeline repeated every getSpan() ticks; each repetition that begins
    // below `limit` milliseconds is added whole, until the passes have tried
    // Limits::maxTimelineEntries entries. Empty for a time scale of 0.
    PMap getTimeLooped(std::uint32_t timeScale, std::uint64_t limit) const;
    // The same with passes `passTicks` at `passTimeScale` apart: an edit
    // list's length in movie ticks, which its durations in media ticks round up.
    PMap getTimeLooped(std::uint32_t timeScale, std::uint64_t limit, std::uint64_t passTicks,
                       std::uint32_t passTimeScale) const;
    // The length of one pass of the presentation, in media ticks.
    std::uint64_t getSpan() const;

    // Whole milliseconds of `ticks` at `timeScale` (not 0); the largest 64-bit
    // value when they do not fit.
    static std::uint64_t toMilliseconds(std::uint64_t ticks, std::uint32_t timeScale);

private:
    struct Edit
    {
        std::int64_t mediaTime = 0;
        std::uint64_t duration = 0;
        std::int64_t mediaEnd = 0;
        std::int16_t rate = 0;
    };

    void buildCompositionTimes();
    void applyEdits();
    Edit editAt(std::uint32_t index) const;
    void applyEdit(const Edit& edit);
    void dwell(const Edit& edit);
    void playRange(const Edit& edit);
    void show(std::uint32_t sample);
    void countStep();

    const EditListBox* editListBox = nullptr;
    const TimeToSampleBox* timeToSampleBox = nullptr;
    const CompositionOffsetBox* compositionOffsetBox = nullptr;
    // Ticks of a long track at a fine time scale pass 32 bits; the sums wrap
    // modulo 2^64 only for durations no real file has.
    std::uint64_t presentationEnd = 0;
    PMap compositionTimes;
    PMap presentationTimes;
    std::uint64_t steps = 0;
};
