#include "heif/reader/DecodePts.h"

#include "heif/common/Limits.h"

#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t maxMilliseconds = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::uint64_t DecodePts::toMilliseconds(std::uint64_t ticks, std::uint32_t timeScale)
{
    const std::uint64_t whole = ticks / timeScale;
    if (whole > std::numeric_limits<std::uint64_t>::max() / 1000) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return whole * 1000 + ticks % timeScale * 1000 / timeScale;
}

void DecodePts::setEditListBox(const EditListBox* box)
{
    editListBox = box;
}

void DecodePts::setTimeToSampleBox(const TimeToSampleBox* box)
{
    timeToSampleBox = box;
}

void DecodePts::setCompositionOffsetBox(const CompositionOffsetBox* box)
{
    compositionOffsetBox = box;
}

void DecodePts::unravel()
{
    compositionTimes.clear();
    presentationTimes.clear();
    presentationEnd = 0;
    steps = 0;
    buildCompositionTimes();
    if (editListBox != nullptr) {
        applyEdits();
        return;
    }
    presentationTimes = compositionTimes;
    if (compositionTimes.size() >= 2) {
        // One pass lasts one sample interval past the last composition time.
        const auto last = compositionTimes.rbegin();
        const auto lastTime = static_cast<std::uint64_t>(last->first);
        presentationEnd = 2 * lastTime - static_cast<std::uint64_t>(std::next(last)->first);
    }
}

void DecodePts::buildCompositionTimes()
{
    const std::vector<std::uint64_t> decodingTimes =
        timeToSampleBox != nullptr ? timeToSampleBox->getDecodingTimes() : std::vector<std::uint64_t>{};
    // A map entry per sample: beyond the timeline limit this takes minutes and gigabytes.
    if (decodingTimes.size() > Limits::maxTimelineEntries) {
        throw std::runtime_error("DecodePts: more samples than the timeline limit");
    }
    const std::vector<std::int32_t> offsets = compositionOffsetBox != nullptr
                                                  ? compositionOffsetBox->getSampleCompositionOffsets()
                                                  : std::vector<std::int32_t>{};
    for (std::uint32_t i = 0; i < decodingTimes.size(); ++i) {
        // Samples the offsets do not cover are shown at their decoding time.
        const std::int64_t offset = i < offsets.size() ? offsets[i] : 0;
        // Decoding times stay far below 2^63 (the sample limit times 32-bit deltas).
        std::int64_t composition = static_cast<std::int64_t>(decodingTimes[i]) + offset;
        if (composition < 0) {
            // A time before 0 reads as its unsigned 32-bit value, which a
            // 32-bit sum of decoding time and offset gives: it sorts last.
            composition += std::int64_t{1} << 32;
        }
        compositionTimes.emplace(composition, i);  // an earlier sample keeps its time
    }
}

void DecodePts::applyEdits()
{
    const std::uint32_t count = editListBox->getEntryCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        countStep();
        applyEdit(editAt(i));
    }
}

DecodePts::Edit DecodePts::editAt(std::uint32_t index) const
{
    Edit edit;
    if (editListBox->getVersion() == 0) {
        const EditListBox::EntryVersion0& entry = editListBox->getEntryVersion0(index);
        edit.mediaTime = entry.media_time;
        edit.duration = entry.segment_duration;
        edit.mediaEnd = std::int64_t{entry.media_time} + entry.segment_duration;
        edit.rate = entry.media_rate_integer;
    } else {
        const EditListBox::EntryVersion1& entry = editListBox->getEntryVersion1(index);
        edit.mediaTime = entry.media_time;
        edit.duration = entry.segment_duration;
        // Wraps instead of overflowing; a wrapped end lies below the start and plays nothing.
        edit.mediaEnd = static_cast<std::int64_t>(static_cast<std::uint64_t>(entry.media_time) + entry.segment_duration);
        edit.rate = entry.media_rate_integer;
    }
    return edit;
}

void DecodePts::applyEdit(const Edit& edit)
{
    if (edit.mediaTime == -1) {
        presentationEnd += edit.duration;
    }
    if (edit.rate == 0) {
        dwell(edit);
    } else if (edit.mediaTime >= 0) {
        playRange(edit);
    }
}

void DecodePts::dwell(const Edit& edit)
{
    auto at = compositionTimes.upper_bound(edit.mediaTime);
    // Before the first sample there is nothing to hold: only time passes.
    if (at != compositionTimes.begin()) {
        show(std::prev(at)->second);
    }
    presentationEnd += edit.duration;
}

void DecodePts::playRange(const Edit& edit)
{
    auto it = compositionTimes.lower_bound(edit.mediaTime);
    if (it == compositionTimes.end() || it->first >= edit.mediaEnd) {
        // No sample begins within the edit (it lies past the media, or between
        // two samples): nothing is shown, but its time passes as the edit says.
        if (edit.mediaEnd > edit.mediaTime) {
            presentationEnd += edit.duration;
        }
        return;
    }
    // A sample shown from before the edit's media time is left out, as players
    // drop it: the first sample at or after it begins the edit, and the last
    // one holds to the edit's end, so the edit keeps its length.
    const std::uint64_t editEnd = presentationEnd + static_cast<std::uint64_t>(edit.mediaEnd - edit.mediaTime);
    for (; it != compositionTimes.end() && it->first < edit.mediaEnd; ++it) {
        countStep();
        show(it->second);
        const auto next = std::next(it);
        if (next != compositionTimes.end() && next->first < edit.mediaEnd) {
            presentationEnd += static_cast<std::uint64_t>(next->first - it->first);
        }
    }
    presentationEnd = editEnd;
}

void DecodePts::show(std::uint32_t sample)
{
    presentationTimes.emplace(static_cast<std::int64_t>(presentationEnd), sample);
}

void DecodePts::countStep()
{
    // Many edits over many samples could otherwise run for hours.
    if (++steps > Limits::maxTimelineEntries) {
        throw std::runtime_error("DecodePts: edit list expands the timeline past the limit");
    }
}

DecodePts::PMap DecodePts::getTime(std::uint32_t timeScale) const
{
    PMap times;
    if (timeScale == 0) {
        return times;
    }
    for (const auto& [time, sample] : presentationTimes) {
        // Times past the signed 64-bit range of milliseconds come only from absurd edits.
        const std::uint64_t ms = toMilliseconds(static_cast<std::uint64_t>(time), timeScale);
        if (ms <= maxMilliseconds) {
            times.emplace(static_cast<std::int64_t>(ms), sample);
        }
    }
    return times;
}

DecodePts::PMap DecodePts::getTimeLooped(std::uint32_t timeScale, std::uint64_t limit) const
{
    return getTimeLooped(timeScale, limit, presentationEnd, timeScale);
}

DecodePts::PMap DecodePts::getTimeLooped(std::uint32_t timeScale, std::uint64_t limit, std::uint64_t passTicks,
                                         std::uint32_t passTimeScale) const
{
    if (timeScale == 0 || passTimeScale == 0 || toMilliseconds(passTicks, passTimeScale) == 0) {
        return getTime(timeScale);  // covers a span of 0: one pass only
    }
    // Each time of a later pass is its tick count plus the pass's start made
    // milliseconds: adding whole milliseconds per pass would drift by the
    // span's fraction of one, pass after pass.
    struct Entry
    {
        std::uint64_t ms = 0;
        std::uint64_t rest = 0;  // the fraction of a millisecond, in 1/timeScale
        std::uint32_t sample = 0;
    };
    std::vector<Entry> onePass;
    PMap times;
    for (const auto& [time, sample] : presentationTimes) {
        // The first pass as getTime gives it, each time's fraction kept for the later ones.
        const auto ticks = static_cast<std::uint64_t>(time);
        const std::uint64_t ms = toMilliseconds(ticks, timeScale);
        if (ms <= maxMilliseconds) {
            onePass.push_back({ms, ticks % timeScale * 1000 % timeScale, sample});
            times.emplace_hint(times.end(), static_cast<std::int64_t>(ms), sample);
        }
    }
    if (times.empty()) {
        return times;
    }
    // Passes stop where the last time, plus a carried millisecond, would leave the signed 64-bit range.
    const auto room = maxMilliseconds - static_cast<std::uint64_t>(times.rbegin()->first);
    // Bounded by the entries tried, not the entries kept: passes that overlap
    // (a span shorter than the pass) add next to nothing and would run on.
    std::uint64_t tried = onePass.size();
    for (std::uint64_t pass = 1; passTicks <= std::numeric_limits<std::uint64_t>::max() / pass; ++pass) {
        const std::uint64_t start = passTicks * pass;
        const std::uint64_t offset = toMilliseconds(start, passTimeScale);
        if (offset >= room || offset >= limit || tried + onePass.size() > Limits::maxTimelineEntries) {
            break;
        }
        const std::uint64_t offsetRest = start % passTimeScale * 1000 % passTimeScale;
        for (const Entry& entry : onePass) {
            // The two fractions add up to a millisecond more when rest/timeScale + offsetRest/passTimeScale >= 1.
            const bool carry = entry.rest * passTimeScale >= std::uint64_t{timeScale} * (passTimeScale - offsetRest);
            // Passes usually follow each other: the hint makes each insert constant time.
            times.emplace_hint(times.end(), static_cast<std::int64_t>(entry.ms + offset + (carry ? 1 : 0)), entry.sample);
        }
        tried += onePass.size();
    }
    return times;
}

std::uint64_t DecodePts::getSpan() const
{
    return presentationEnd;
}
