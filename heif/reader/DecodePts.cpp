#include "heif/reader/DecodePts.h"

#include "heif/common/Limits.h"

#include <iterator>
#include <stdexcept>
#include <vector>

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
        const auto last32 = static_cast<std::uint32_t>(last->first);
        const auto previous32 = static_cast<std::uint32_t>(std::next(last)->first);
        presentationEnd = 2 * last32 - previous32;
    }
}

void DecodePts::buildCompositionTimes()
{
    const std::vector<std::uint32_t> decodingTimes =
        timeToSampleBox != nullptr ? timeToSampleBox->getDecodingTimes() : std::vector<std::uint32_t>{};
    // A map entry per sample: beyond the timeline limit this takes minutes and gigabytes.
    if (decodingTimes.size() > Limits::maxTimelineEntries) {
        throw std::runtime_error("DecodePts: more samples than the timeline limit");
    }
    const std::vector<std::int32_t> offsets = compositionOffsetBox != nullptr
                                                  ? compositionOffsetBox->getSampleCompositionOffsets()
                                                  : std::vector<std::int32_t>{};
    for (std::uint32_t i = 0; i < decodingTimes.size(); ++i) {
        // Samples the offsets do not cover are shown at their decoding time.
        const std::uint32_t offset = i < offsets.size() ? static_cast<std::uint32_t>(offsets[i]) : 0;
        const std::uint32_t composition = decodingTimes[i] + offset;
        compositionTimes.emplace(static_cast<std::int64_t>(composition), i);  // an earlier sample keeps its time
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
        edit.mediaEnd = static_cast<std::uint32_t>(static_cast<std::uint32_t>(entry.media_time) + entry.segment_duration);
        edit.rate = entry.media_rate_integer;
    } else {
        const EditListBox::EntryVersion1& entry = editListBox->getEntryVersion1(index);
        edit.mediaTime = entry.media_time;
        edit.duration = static_cast<std::uint32_t>(entry.segment_duration);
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
    bool first = true;
    for (auto it = compositionTimes.lower_bound(edit.mediaTime); it != compositionTimes.end() && it->first < edit.mediaEnd;
         ++it) {
        countStep();
        if (first && it->first != edit.mediaTime && it != compositionTimes.begin() &&
            std::prev(it) != compositionTimes.begin()) {
            show(std::prev(it)->second);
            presentationEnd += static_cast<std::uint32_t>(it->first - edit.mediaTime);
        }
        first = false;
        show(it->second);
        const auto next = std::next(it);
        const std::int64_t until = next != compositionTimes.end() && next->first <= edit.mediaEnd ? next->first : edit.mediaEnd;
        presentationEnd += static_cast<std::uint32_t>(until - it->first);
    }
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
        times.emplace(time * 1000 / timeScale, sample);
    }
    return times;
}

DecodePts::PMap DecodePts::getTimeLooped(std::uint32_t timeScale, std::uint64_t limit) const
{
    const PMap onePass = getTime(timeScale);
    PMap times;
    if (onePass.empty()) {
        return times;
    }
    // In 64 bits: a span above about 71 minutes at 1 kHz would wrap in 32.
    const std::uint64_t spanMs = static_cast<std::uint64_t>(presentationEnd) * 1000 / timeScale;
    // Bounded by the entries tried, not the entries kept: passes that overlap
    // (a span shorter than the pass) add next to nothing and would run on.
    std::uint64_t tried = 0;
    std::uint64_t offset = 0;
    for (std::uint64_t pass = 1;; ++pass) {
        for (const auto& [time, sample] : onePass) {
            // Passes usually follow each other: the hint makes each insert constant time.
            times.emplace_hint(times.end(), time + static_cast<std::int64_t>(offset), sample);
        }
        tried += onePass.size();
        if (spanMs == 0) {
            break;  // covers presentationEnd 0: one pass only
        }
        offset = spanMs * pass;
        if (offset >= limit || tried + onePass.size() > Limits::maxTimelineEntries) {
            break;
        }
    }
    return times;
}

std::uint32_t DecodePts::getSpan() const
{
    return presentationEnd;
}
