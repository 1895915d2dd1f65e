/*
 * Turns a transcript into the bytes a program is expected to send and the answers recorded for
 * them, then hands the answers out as those bytes arrive. Load fills expected_, requests_ and
 * steps_ in file order; Receive compares incoming bytes with expected_ and collects what Release
 * finds due. received_, next_ and nextRequest_ are the positions reached in those lists and move
 * forward only. The first byte that differs sets parted_, after which no step is released.
 */
#include "zarvo/vp/replay_script.h"

#include "zarvo/vp/transcript_entry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zarvo::vp {
namespace {

using Kind = TranscriptEntry::Kind;

std::string Byte(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

} // namespace

std::string ReplayScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    path_ = path;
    std::string text;
    int number = 0;
    std::optional<TranscriptTime> previous; // of the entry before, for each answer's delay
    bool previousIsRequest = false;
    while (std::getline(in, text)) {
        // Blank lines and remarks count too, so a message gives the line's number in the file.
        ++number;
        if (text.empty() || text.starts_with('#')) {
            continue;
        }
        TranscriptEntry entry;
        if (std::string why = ParseEntry(text, entry); !why.empty()) {
            return path + ", line " + std::to_string(number) + ": " + why;
        }
        if (!previous) {
            previous = entry.time; // the transcript's start: a greeting's delay counts from it
        }
        if (entry.kind != Kind::ToPrinter && entry.kind != Kind::FromPrinter &&
            entry.kind != Kind::Status) {
            continue; // the line settings and the serial number: no request, no answer
        }
        if (entry.time < *previous) {
            return path + ", line " + std::to_string(number) + ": earlier than the line before";
        }
        const auto delay = entry.time - *previous;
        previous = entry.time;
        // An answer straight after a request is tied to it; a second answer in a row has no
        // request and is timed from the first.
        std::optional<std::size_t> request;
        if (previousIsRequest) {
            request = requests_.size() - 1;
        }
        previousIsRequest = entry.kind == Kind::ToPrinter;
        if (entry.kind == Kind::ToPrinter) {
            // The start is taken before the bytes are added: with 5 bytes expected so far, this
            // request begins at index 5 of expected_.
            requests_.push_back({expected_.size(), number, std::nullopt});
            expected_.insert(expected_.end(), entry.bytes.begin(), entry.bytes.end());
        } else if (entry.kind == Kind::FromPrinter) {
            // The first value is how many bytes the program must have sent before the answer is
            // due, 0 for a greeting.
            steps_.push_back(
                {expected_.size(), {delay, std::move(entry.bytes), std::nullopt}, request});
        } else {
            steps_.push_back({expected_.size(), {delay, {}, entry.status}, request});
        }
    }
    return {};
}

// The steps anchored at or before the bytes received so far. A step after a request counts
// its delay from the moment the request's first byte came (what has passed since is taken
// off); one after another step from that step, so it is due that much later still.
std::vector<ReplayStep> ReplayScript::Release(Steady::time_point now) {
    std::vector<ReplayStep> released;
    std::chrono::microseconds after{0};
    while (!parted_ && next_ < steps_.size() && steps_[next_].after <= received_) {
        const Anchored& anchored = steps_[next_++];
        ReplayStep step = anchored.step;
        if (anchored.request && requests_[*anchored.request].began) {
            const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
                now - *requests_[*anchored.request].began);
            // An answer recorded 50 ms after its request began, released 20 ms after the first
            // byte came, has 30 ms left. When more time has passed than was recorded the rest is
            // negative, and max keeps the step from being due before the one ahead of it.
            after = std::max(after, step.delay - since);
        } else {
            after += step.delay;
        }
        step.delay = after;
        released.push_back(std::move(step));
    }
    return released;
}

std::vector<ReplayStep> ReplayScript::Receive(std::span<const std::uint8_t> bytes,
                                              Steady::time_point now) {
    std::vector<ReplayStep> released;
    for (std::uint8_t byte : bytes) {
        if (parted_) {
            break;
        }
        if (received_ >= expected_.size()) {
            parted_ = true;
            parting_ = "replay: byte " + std::to_string(received_ + 1) + " of the program, " +
                       Byte(byte) + ", goes beyond the " + std::to_string(expected_.size()) +
                       " byte(s) of the record " + path_;
            break;
        }
        if (byte != expected_[received_]) {
            parted_ = true;
            parting_ = "replay: byte " + std::to_string(received_ + 1) + " of the program, " +
                       Byte(byte) + ", parts from the record (" + Where(received_) + " has " +
                       Byte(expected_[received_]) + " there)";
            break;
        }
        // received_ is still this byte's index, so the request's time starts with its first byte.
        // Release reads began, so this comes before it.
        if (nextRequest_ < requests_.size() && requests_[nextRequest_].start == received_) {
            requests_[nextRequest_++].began = now;
        }
        ++received_;
        for (ReplayStep& step : Release(now)) {
            released.push_back(std::move(step));
        }
    }
    return released;
}

// Needs a position inside expected_: the first request starts at 0, so the request before the
// upper bound exists. With starts 0 and 5, position 4 is byte 5 of the first request and position
// 5 is byte 1 of the second.
std::string ReplayScript::Where(std::size_t position) const {
    const auto request =
        std::upper_bound(requests_.begin(), requests_.end(), position,
                         [](std::size_t at, const Request& each) { return at < each.start; });
    const Request& in = *(request - 1);
    return "byte " + std::to_string(position - in.start + 1) + " of line " +
           std::to_string(in.line) + " of " + path_;
}

// The swap empties parting_, so the message is handed out once; parted_ stays set.
std::string ReplayScript::TakeParting() {
    std::string parting;
    parting.swap(parting_);
    return parting;
}

std::string ReplayScript::Unfinished() const {
    if (parted_ || (received_ == expected_.size() && next_ == steps_.size())) {
        return {};
    }
    return "replay: the program sent " + std::to_string(received_) + " of the " +
           std::to_string(expected_.size()) + " byte(s) of the record " + path_ + "; " +
           std::to_string(steps_.size() - next_) + " answer(s) of it were not given";
}

} // namespace zarvo::vp
