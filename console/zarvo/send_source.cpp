/*
 * Turns the parsed command line into one source of bytes that a sender pulls from with Next until
 * it returns false. MakeSendSource settles the kind of source and the copy count first, so a bad
 * command line is refused before a file is opened. Text, byte and ticket become a PiecesSource
 * held in memory; a file or standard input becomes a StreamSource around a descriptor. Both
 * sources keep their position between calls and count copies as they finish, so a source can be
 * drained once. A false from a stream may mean a failed read, which ReadFailure tells apart from
 * the end.
 */
#include "send_source.h"

#include "zarvo/common/code_page.h"
#include "zarvo/common/test_ticket.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarvo::cli {

namespace {

constexpr long kMostCopies = 65535;

// Fixed pieces (a text, a byte, the ticket), each cut to the size asked, all of them
// `copies` times.
class PiecesSource final : public SendSource {
public:
    // replaced_ belongs to the base class, so it is assigned in the body; the initializer list
    // cannot reach it.
    PiecesSource(std::vector<std::string> pieces, long copies, std::string what, bool replaced)
        : pieces_(std::move(pieces)), copies_(copies), what_(std::move(what)) {
        replaced_ = replaced;
    }

    // Walks piece by piece, then copy by copy, and never joins two pieces in one result. With the
    // single piece "abcde", two copies and `most` 3, the calls give "abc", "de", "abc", "de", then
    // false. `most` must be above zero, since the offset moves on by what was cut.
    bool Next(std::size_t most, std::string& piece) override {
        while (copy_ < copies_) {
            if (index_ < pieces_.size()) {
                const std::string& whole = pieces_[index_];
                piece = whole.substr(offset_, most);
                offset_ += piece.size();
                // An empty string also passes this test (0 >= 0), so the index moves past it and
                // the loop cannot stick there.
                if (offset_ >= whole.size()) {
                    ++index_;
                    offset_ = 0;
                }
                // An empty piece is skipped here, so true means at least one byte.
                if (!piece.empty()) {
                    return true;
                }
                continue;
            }
            // One copy is done. An empty list comes straight here on each turn and runs out of
            // copies without giving a piece.
            index_ = 0;
            ++copy_;
        }
        return false;
    }

    std::optional<std::uint64_t> Total() const override {
        std::uint64_t one = 0;
        for (const std::string& each : pieces_) {
            one += each.size();
        }
        // Matches what Next hands out in full: 5 bytes in 3 copies make 15.
        return one * static_cast<std::uint64_t>(copies_);
    }

    std::string What() const override { return what_; }

private:
    std::vector<std::string> pieces_;
    long copies_;
    std::string what_;
    long copy_ = 0;
    std::size_t index_ = 0;
    std::size_t offset_ = 0;
};

// A file or standard input, read piece by piece; a regular file may be read again for each
// copy.
class StreamSource final : public SendSource {
public:
    StreamSource(int fd, bool owned, std::optional<std::uint64_t> size, long copies,
                 std::string what)
        : fd_(fd), owned_(owned), size_(size), copies_(copies), what_(std::move(what)) {}
    // Closes the descriptor when it was opened for this source; standard input is passed as not
    // owned and stays open.
    ~StreamSource() override {
        if (owned_) {
            ::close(fd_);
        }
    }

    bool Next(std::size_t most, std::string& piece) override {
        // The string serves as the read buffer and is cut to the bytes received on success. After
        // a false it still has `most` bytes, which mean nothing.
        piece.resize(most);
        while (copy_ < copies_) {
            const ssize_t got = ::read(fd_, piece.data(), most);
            if (got > 0) {
                piece.resize(static_cast<std::size_t>(got));
                return true;
            }
            // A signal interrupted the read before any data came, so the same copy is read on.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                // The end of the source returns false as well, so the caller needs this text to
                // know that the data is incomplete.
                failure_ = what_ + ": " + std::strerror(errno);
                return false;
            }
            // Zero bytes end one copy. The count goes up first, so the rewind happens just between
            // copies: three copies need two rewinds, and a single copy never seeks, which a pipe
            // could not do.
            if (++copy_ < copies_ && ::lseek(fd_, 0, SEEK_SET) != 0) {
                failure_ = what_ + ": " + std::strerror(errno);
                return false;
            }
        }
        return false;
    }

    std::optional<std::uint64_t> Total() const override {
        if (!size_) {
            return std::nullopt;
        }
        // The size was taken when the file was opened, so a file that grows or shrinks while it is
        // sent gives another number of bytes than this.
        return *size_ * static_cast<std::uint64_t>(copies_);
    }
    std::string What() const override { return what_; }
    std::string ReadFailure() const override { return failure_; }

private:
    int fd_;
    bool owned_;
    std::optional<std::uint64_t> size_;
    long copies_;
    std::string what_;
    long copy_ = 0;
    std::string failure_;
};

// Accepts a decimal number that fills the whole text and lies within the two bounds, both
// included. "12x" fails because parsing stops before the end, a lone "+" because no digit follows,
// and a number too large for long because from_chars reports it.
std::optional<long> ParseWhole(std::string_view text, long lowest, long highest) {
    long value = 0;
    const char* begin = text.data();
    // from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
    if (!text.empty() && text.front() == '+') {
        ++begin;
    }
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (begin == text.data() + text.size() || error != std::errc() ||
        end != text.data() + text.size() || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// On success the descriptor passes to the StreamSource, whose destructor closes it; each refusal
// after the open closes it here.
std::unique_ptr<SendSource> FileSource(const std::string& path, long copies,
                                       std::string& problem) {
    // O_NOCTTY keeps a terminal device given as the path from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // The message is built before close, which could change errno.
        problem = "option '--file': cannot read '" + path + "': " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        problem = "option '--file': '" + path + "' is a folder, not a file";
        return nullptr;
    }
    // Just a regular file has a size known beforehand and can be rewound. For a pipe or device the
    // size stays unset, and more than one copy is refused.
    const bool regular = S_ISREG(info.st_mode);
    if (!regular && copies > 1) {
        ::close(fd);
        problem = "option '--copies': '" + path + "' is no regular file and is read only once";
        return nullptr;
    }
    return std::make_unique<StreamSource>(
        fd, true, regular ? std::optional<std::uint64_t>(info.st_size) : std::nullopt, copies,
        path);
}

} // namespace

std::unique_ptr<SendSource> MakeSendSource(const CommandLine& commandLine, bool utf8Locale,
                                           std::string& problem) {
    const char* const kinds[] = {"text", "byte", "ticket", "file", "stdin"};
    const char* chosen = nullptr;
    for (const char* kind : kinds) {
        if (!commandLine.Has(kind)) {
            continue;
        }
        // The first test catches two different kinds, the second the same option given twice.
        if (chosen != nullptr || commandLine.Values(kind).size() > 1) {
            problem = "give one of --text, --byte, --ticket, --file, --stdin, once";
            return nullptr;
        }
        chosen = kind;
    }
    if (chosen == nullptr) {
        problem = "nothing to send: give one of --text, --byte, --ticket, --file, --stdin";
        return nullptr;
    }
    long copies = 1;
    if (commandLine.Has("copies")) {
        // When --copies is repeated, the last value counts and the earlier ones are not looked at.
        const std::string given = commandLine.Values("copies").back();
        const std::optional<long> parsed = ParseWhole(given, 1, kMostCopies);
        if (!parsed) {
            problem = "option '--copies' takes a whole number from 1 to " +
                      std::to_string(kMostCopies) + ", not '" + given + "'";
            return nullptr;
        }
        copies = *parsed;
    }
    const std::string kind = chosen;
    // The check above refused a repeated option, so this is its single value.
    const std::string value = commandLine.Values(kind).front();
    if (kind == "text") {
        if (!utf8Locale) {
            return std::make_unique<PiecesSource>(std::vector{value}, copies, "the text", false);
        }
        EncodedBytes encoded = Utf8ToWindows1252(value);
        // Moving the bytes out leaves the `replaced` flag untouched, so it can still be read in
        // the same call.
        return std::make_unique<PiecesSource>(std::vector{std::move(encoded.bytes)}, copies,
                                              "the text", encoded.replaced);
    }
    if (kind == "byte") {
        // The menus read a signed 32-bit decimal number.
        const bool negative = value.starts_with('-');
        // The sign is cut off and the magnitude parsed alone, with a bound one higher than for
        // positive numbers, so that -2147483648 is accepted. "--5" leaves "-5", which is below 0
        // and refused.
        std::optional<long> number = negative ? ParseWhole(value.substr(1), 0, 2147483648L)
                                              : ParseWhole(value, 0, 2147483647L);
        if (number && negative) {
            number = -*number;
        }
        if (!number) {
            problem = "option '--byte' takes a decimal number from -2147483648 to 2147483647, "
                      "not '" +
                      value + "'";
            return nullptr;
        }
        // The conversion to unsigned keeps the low bits of negative numbers too: -1 gives 0xFF,
        // and 321 (0x141) gives 0x41.
        const char byte = static_cast<char>(static_cast<std::uint32_t>(*number) & 0xFF);
        std::vector<std::string> pieces;
        // For 0 or 256 the list stays empty: the source is valid, its total is 0 and its first
        // Next returns false.
        if (byte != 0) {
            pieces.emplace_back(1, byte);
        }
        return std::make_unique<PiecesSource>(std::move(pieces), copies, "the byte", false);
    }
    if (kind == "ticket") {
        return std::make_unique<PiecesSource>(
            std::vector<std::string>(TestTicket.begin(), TestTicket.end()), copies,
            "the test ticket", false);
    }
    if (kind == "file") {
        return FileSource(value, copies, problem);
    }
    // Input that has been consumed cannot be rewound in general, so more than one copy is refused
    // even when a file is redirected here.
    if (copies > 1) {
        problem = "option '--copies': standard input is read only once";
        return nullptr;
    }
    return std::make_unique<StreamSource>(STDIN_FILENO, false, std::nullopt, 1, "standard input");
}

} // namespace zarvo::cli
