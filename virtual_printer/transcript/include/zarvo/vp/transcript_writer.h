// transcript_writer.h - a tap's transcript as it is written: bursts and events, one line each
// (transcript_entry.h), to standard output or a file, each line once it is complete.
//
//   TranscriptWriter(fd, json)  writes to fd (not closed here), in the text form or JSON
//   Bytes(kind, bytes)          bytes of one direction that came just now
//   BytesAt(kind, bytes, time)  bytes that came at time (a capture's time stamp), a moment ago
//   Event(entry)                an event (its time is set here); the burst in progress is
//                               written first
//   EventAt(entry)              the same with the entry's own time
//   PollTimeoutMs()             how long a poll() may wait before the burst in progress is
//                               due (-1: none is); OnTimeout() then writes it
//   Flush()                     writes the burst in progress (at the end)
//   Failure()                   the system's reason when a write failed, else empty; the
//                               writer writes nothing after one
#pragma once

#include "zarvo/vp/burst_splitter.h"

#include <string>

namespace zarvo::vp {

class TranscriptWriter {
public:
    TranscriptWriter(int fd, bool json) : fd_(fd), json_(json) {}
    ~TranscriptWriter() { Flush(); }
    TranscriptWriter(const TranscriptWriter&) = delete;
    TranscriptWriter& operator=(const TranscriptWriter&) = delete;

    void Bytes(TranscriptEntry::Kind kind, std::span<const std::uint8_t> bytes);
    void BytesAt(TranscriptEntry::Kind kind, std::span<const std::uint8_t> bytes,
                 TranscriptTime time);
    void Event(TranscriptEntry entry);
    void EventAt(const TranscriptEntry& entry);
    int PollTimeoutMs() const;
    void OnTimeout();
    void Flush();
    const std::string& Failure() const { return failure_; }

private:
    void Write(const std::optional<TranscriptEntry>& entry);

    int fd_;
    bool json_;
    BurstSplitter splitter_;
    std::string failure_;
};

// Now, as a transcript shows it.
TranscriptTime TranscriptNow();

} // namespace zarvo::vp
