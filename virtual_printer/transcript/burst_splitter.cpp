/*
 * Collects bytes into one open burst, which a change of direction, a long enough gap or a call to
 * Take closes. last_ counts only while burst_ holds one.
 */
#include "zarvo/vp/burst_splitter.h"

namespace zarvo::vp {

std::optional<TranscriptEntry> BurstSplitter::Add(TranscriptEntry::Kind kind,
                                                  std::span<const std::uint8_t> bytes,
                                                  Steady::time_point now, TranscriptTime wall) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    std::optional<TranscriptEntry> closed;
    // With bytes at 0 and 49 ms, more at 98 ms still join, as the gap runs from the last ones; at
    // 99 ms they start a new burst.
    if (burst_ && (burst_->kind != kind || now - last_ >= kGap)) {
        closed = Take();
    }
    if (!burst_) {
        burst_ = TranscriptEntry{};
        burst_->kind = kind;
        burst_->time = wall;
    }
    burst_->bytes.insert(burst_->bytes.end(), bytes.begin(), bytes.end());
    last_ = now;
    return closed;
}

std::optional<TranscriptEntry> BurstSplitter::TakeDue(Steady::time_point now) {
    if (burst_ && now - last_ >= kGap) {
        return Take();
    }
    return std::nullopt;
}

std::optional<TranscriptEntry> BurstSplitter::Take() {
    std::optional<TranscriptEntry> burst;
    // The swap leaves burst_ empty; a moved-from optional would still hold a value.
    burst.swap(burst_);
    return burst;
}

std::optional<BurstSplitter::Steady::time_point> BurstSplitter::Deadline() const {
    if (!burst_) {
        return std::nullopt;
    }
    return last_ + kGap;
}

} // namespace zarvo::vp
