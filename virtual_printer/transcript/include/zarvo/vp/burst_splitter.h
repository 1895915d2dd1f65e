// burst_splitter.h - bytes into the bursts of a transcript: a burst is the bytes of one
// direction with no gap of 50 ms or more between two of them, the kit's read rule. A byte of
// the other direction ends the burst before it too, so the bursts stay in time order.
//
//   Add(kind, bytes, now, wall)  bytes that came at `now` (steady clock; `wall` is the time
//                                the transcript shows); returns the burst they close, if any
//   TakeDue(now)                 the burst in progress once its gap has passed by `now`
//   Take()                       the burst in progress, whatever its age (an event comes, the
//                                end)
//   Deadline()                   when the burst in progress closes; nullopt without one
// A burst's time is that of its first byte.
#pragma once

#include "zarvo/vp/transcript_entry.h"

#include <chrono>
#include <optional>
#include <span>

namespace zarvo::vp {

class BurstSplitter {
public:
    using Steady = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kGap{50};

    std::optional<TranscriptEntry> Add(TranscriptEntry::Kind kind,
                                       std::span<const std::uint8_t> bytes, Steady::time_point now,
                                       TranscriptTime wall);
    std::optional<TranscriptEntry> TakeDue(Steady::time_point now);
    std::optional<TranscriptEntry> Take();
    std::optional<Steady::time_point> Deadline() const;

private:
    std::optional<TranscriptEntry> burst_;
    Steady::time_point last_; // when the burst's last byte came
};

} // namespace zarvo::vp
