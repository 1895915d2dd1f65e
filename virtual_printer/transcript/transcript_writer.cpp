/*
 * Passes bursts and events to a file descriptor as finished lines. Bytes go through splitter_, and
 * whatever entry it hands back goes to Write; events flush the splitter first, so lines keep their
 * order. The caller's poll loop uses PollTimeoutMs and OnTimeout to get a burst out when no more
 * bytes come.
 */
#include "zarvo/vp/transcript_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zarvo::vp {

TranscriptTime TranscriptNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(TranscriptClock::now());
}

void TranscriptWriter::Bytes(TranscriptEntry::Kind kind, std::span<const std::uint8_t> bytes) {
    Write(splitter_.Add(kind, bytes, BurstSplitter::Steady::now(), TranscriptNow()));
}

void TranscriptWriter::BytesAt(TranscriptEntry::Kind kind, std::span<const std::uint8_t> bytes,
                               TranscriptTime time) {
    // The gap rule runs on the steady clock: the time stamp counts back from now on it.
    const auto age = std::max(TranscriptNow() - time, std::chrono::microseconds(0));
    // A stamp 3 ms old is placed 3 ms before the steady clock's now; one in the future counts as
    // now.
    Write(splitter_.Add(kind, bytes, BurstSplitter::Steady::now() - age, time));
}

void TranscriptWriter::Event(TranscriptEntry entry) {
    entry.time = TranscriptNow();
    EventAt(entry);
}

void TranscriptWriter::EventAt(const TranscriptEntry& entry) {
    Flush();
    Write(entry);
}

int TranscriptWriter::PollTimeoutMs() const {
    const auto deadline = splitter_.Deadline();
    if (!deadline) {
        return -1;
    }
    // Rounded up: with 0.4 ms left, a wait of 0 would wake the loop before the burst is due.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - BurstSplitter::Steady::now());
    return wait.count() > 0 ? static_cast<int>(wait.count()) : 0;
}

void TranscriptWriter::OnTimeout() {
    Write(splitter_.TakeDue(BurstSplitter::Steady::now()));
}

void TranscriptWriter::Flush() {
    Write(splitter_.Take());
}

void TranscriptWriter::Write(const std::optional<TranscriptEntry>& entry) {
    if (!entry || !failure_.empty()) {
        return;
    }
    const std::string line = FormatEntry(*entry, json_) + "\n";
    std::string_view left = line;
    // write() may take part of a line; the loop goes on with the rest.
    while (!left.empty()) {
        const ssize_t written = ::write(fd_, left.data(), left.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure_ = std::strerror(errno);
            return;
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace zarvo::vp
