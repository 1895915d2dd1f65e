// fuzz_check.h - what the fuzz harnesses share: a check that stops the run with the input
// that broke it (libFuzzer keeps the input of an abort), and the input as text or lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zarvo::fuzz {

// Standard error as the program started with it: the runs close the harnesses' own
// standard error (-close_fd_mask), and a failed check is still to be read.
inline const int kReportFd = ::dup(STDERR_FILENO);

// Stops the run when a property of the code under test does not hold.
inline void Check(bool holds, const char* what) {
    if (!holds) {
        const std::string line = std::string("fuzz check failed: ") + what + "\n";
        [[maybe_unused]] const ssize_t written = ::write(kReportFd, line.data(), line.size());
        std::abort();
    }
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A command line from the input: the program's name, then the words, each ended by a zero
// byte, at most 64 in all. argv() lasts as long as the object.
class Words {
public:
    Words(std::string program, std::string_view rest) : words_{std::move(program)} {
        for (std::size_t at = 0; at < rest.size() && words_.size() < 64;) {
            const std::size_t end = std::min(rest.find('\0', at), rest.size());
            words_.emplace_back(rest.substr(at, end - at));
            at = end + 1;
        }
        for (std::string& word : words_) {
            argv_.push_back(word.data());
        }
        argv_.push_back(nullptr);
    }
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;

    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return argv_.data(); }
    const std::vector<std::string>& words() const { return words_; }

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

// The input cut at each '\n', without the line ends.
inline std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace zarvo::fuzz
