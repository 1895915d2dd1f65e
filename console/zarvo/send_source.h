// send_source.h - what zarvo send sends, taken from its command line, piece by piece.
//
//   MakeSendSource(cl, utf8Locale, source, problem)  exactly one of --text, --byte, --ticket,
//                                  --file, --stdin, and --copies; false with the problem
//   SendSource::Next(most, piece)  the next piece of at most `most` bytes; false at the end
//
//   --text    the text in Windows-1252 when the locale is UTF-8 (a character without a code
//             goes as "?" and Replaced() says so); in another locale its bytes as they are
//   --byte    the menus' rule: a decimal value whose low 8 bits are sent; 0 (and 256, ...)
//             sends nothing, since the menus send the byte as a text of one character
//   --ticket  the 25 writes of the built-in test ticket, each a piece of its own
//   --file    the file as it is, read as it goes, so its size never matters; a file that
//             cannot be read is refused before anything is opened
//   --stdin   standard input as it comes
// --copies N repeats the whole N times (1..65535); a stream (standard input, a pipe) is read
// once, so it takes no copies.
#pragma once

#include "zarvo/common/command_line.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zarvo::cli {

class SendSource {
public:
    virtual ~SendSource() = default;
    virtual bool Next(std::size_t most, std::string& piece) = 0;
    // The bytes in all, copies included; nothing for a stream, whose end is not known.
    virtual std::optional<std::uint64_t> Total() const = 0;
    // How the result names what was sent: "the text", "/tmp/x.prn", "standard input".
    virtual std::string What() const = 0;
    // Why reading the source failed part-way; empty when it did not.
    virtual std::string ReadFailure() const { return {}; }
    bool Replaced() const { return replaced_; }

protected:
    bool replaced_ = false;
};

std::unique_ptr<SendSource> MakeSendSource(const CommandLine& commandLine, bool utf8Locale,
                                           std::string& problem);

} // namespace zarvo::cli
