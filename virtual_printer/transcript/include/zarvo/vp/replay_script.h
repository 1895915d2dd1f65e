// replay_script.h - a face answers as a recorded printer did (--replay TRANSCRIPT).
//
// The transcript (transcript_entry.h) holds what the program sent (">" bursts) and what the
// printer answered ("<" bursts, and for USB the "= status" the host read). Replayed, each
// answer goes out once the program has sent every byte that came before it in the record,
// as long after the entry before it as it came in the record: after a burst of the program's,
// counted from the moment its first byte came (a burst's time is its first byte's), so a
// program that takes as long as at the site to send it is answered as soon after its last
// byte; after an answer or a status, from that one's moment; the first, from the start. A
// status takes effect the same way. Line settings and serial numbers answer nothing and count
// for nothing. The program's bytes are compared with the record as they come: at the first
// that parts from it (another byte, or more bytes than the record holds) the replay says where
// and stops answering.
//
//   kReplayOption    --replay TRANSCRIPT, on the command line of every face that replays
//   Load(path)       reads the transcript; returns "FILE, line N: why", or an empty text
//   Start()          the answers the printer gave before the program sent anything
//   Receive(bytes, now)
//                    the program's bytes, come at now; the answers and statuses they release,
//                    each with its delay from now
//   TakeParting()    once, the line that says where the program parted from the record
//                    ("replay: byte 5 of the program, 0x41, parts from the record (line 3 of
//                    FILE has 0x42 there)"); empty otherwise
//   Unfinished()     at the end: a line when the program sent fewer bytes than the record,
//                    or answers of the record were never due; empty when all was played
#pragma once

#include "zarvo/common/command_line.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarvo::vp {

inline constexpr OptionSpec kReplayOption{
    "replay", "TRANSCRIPT", "answer as the printer of a tap's transcript did (docs/transcript.md)"};

struct ReplayStep {
    std::chrono::microseconds delay{0}; // from the moment it is released, never below 0
    std::vector<std::uint8_t> bytes;    // an answer, or empty with status
    std::optional<int> status;          // a USB port status to report from then on
};

class ReplayScript {
public:
    [[nodiscard]] std::string Load(const std::string& path);

    using Steady = std::chrono::steady_clock;

    std::vector<ReplayStep> Start() { return Release(Steady::now()); }
    std::vector<ReplayStep> Receive(std::span<const std::uint8_t> bytes,
                                    Steady::time_point now = Steady::now());
    std::string TakeParting();
    std::string Unfinished() const;

private:
    struct Anchored {
        std::size_t after;                  // the count of the program's bytes before it
        ReplayStep step;                    // its delay from the entry before it in the record
        std::optional<std::size_t> request; // that entry, when it is a request: its index
    };
    struct Request {
        std::size_t start;                       // its first byte in the program's stream
        int line;                                // in the transcript
        std::optional<Steady::time_point> began; // when the program's first byte of it came
    };

    std::vector<ReplayStep> Release(Steady::time_point now);
    std::string Where(std::size_t position) const;

    std::string path_;
    std::vector<std::uint8_t> expected_; // every byte the program sent, in order
    std::vector<Request> requests_;
    std::vector<Anchored> steps_;
    std::size_t next_ = 0;        // the first step not released
    std::size_t nextRequest_ = 0; // the first request none of whose bytes came yet
    std::size_t received_ = 0;    // the program's bytes that matched
    bool parted_ = false;
    std::string parting_;
};

} // namespace zarvo::vp
