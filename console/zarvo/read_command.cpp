/*
 * Fetches one reply from a printer and prints it as a listing or as JSON. RunRead settles the line
 * settings, opens, reads and closes before it prints anything, so the device is not held during
 * output. A failure puts its line on the error stream, but the report still follows on the output
 * stream, with no bytes if none came.
 */
#include "command_setup.h"
#include "commands.h"
#include "zarvo/common/io_buffer.h"
#include "zarvo/common/iso_time.h"
#include "zarvo/common/reply_lines.h"
#include "zarvo/common/reply_meanings.h"

#include <algorithm>

namespace zarvo::cli {

namespace {

// The reply as the menus list it, then one line per byte with its meaning.
void ShowReply(const std::vector<std::uint8_t>& bytes, std::FILE* out) {
    IoBuffer buffer;
    // A reply longer than the buffer is cut to fit, with one byte left free at its end. The count
    // printed is that of the bytes shown.
    const std::size_t count = std::min(bytes.size(), sizeof buffer.bytes - 1);
    std::copy_n(bytes.begin(), count, buffer.bytes);
    std::fprintf(out, "The buffer contains %d Byte(s).", static_cast<int>(count));
    PrintReplyLines(buffer, 0, count, out);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        const std::string_view meaning = ReplyMeaning(byte);
        // Codes 32 to 126 are shown as the character itself, so 65 appears as "A"; the others are
        // shown by their meaning, which may be empty.
        const std::string shown = byte >= 32 && byte <= 126 ? std::string(1, static_cast<char>(byte))
                                                            : std::string(meaning);
        std::fprintf(out, "Byte #%zu\t%u \t%s\n", i + 1, static_cast<unsigned>(byte),
                     shown.c_str());
    }
}

nlohmann::ordered_json ReplyJson(const PrinterName& printer, const std::string& device,
                                 const std::vector<std::uint8_t>& bytes,
                                 std::chrono::system_clock::time_point time) {
    // An explicit array, so that an empty reply gives an empty list rather than null. Bytes
    // without a meaning still add an empty string, which keeps each entry at the index of its
    // byte.
    nlohmann::ordered_json meanings = nlohmann::ordered_json::array();
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        meanings.push_back(std::string(ReplyMeaning(byte)));
        char two[3];
        // Always two digits, so the bytes 17 and 65 become "1141" and the string can be split
        // again by position. The third character is for the terminator.
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(byte));
        hex += two;
    }
    return {{"printer", printer.text}, {"device", device},     {"kind", KindName(printer.kind)},
            {"count", bytes.size()},   {"bytes", bytes},       {"hex", hex},
            {"meanings", meanings},    {"time", IsoTime(time)}};
}

} // namespace

int RunRead(const CommandLine& commandLine, Devices& devices, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("read");
    CommandSetup setup;
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    // Relies on SetUpCommand having left at least one printer; front() on an empty list is
    // undefined.
    const PrinterName& printer = setup.printers.front();
    const std::optional<LineSettings> line = LineFor(devices, printer, setup.line, streams.err);
    // Without line settings the access object still needs some value, so defaults are passed.
    std::unique_ptr<PrinterAccess> access = devices.Access(printer, line.value_or(LineSettings{}));
    const OpenOutcome opened = access->Open();
    ReadOutcome reply;
    if (!opened.opened) {
        reply.reason = opened.reason;
    } else if (line) {
        // Skipped when no line settings were found: the port was opened, but a read at guessed
        // settings could return garbage. The reply then stays empty.
        reply = access->Read(setup.timeout);
    }
    const std::string device = access->Device();
    access->Close();
    if (!reply.reason.empty()) {
        std::fprintf(streams.err, "%s\n", reply.reason.c_str());
    }
    if (setup.json) {
        std::fprintf(streams.out, "%s\n",
                     JsonLine(ReplyJson(printer, device, reply.bytes, devices.Now())).c_str());
    } else if (reply.bytes.empty()) {
        std::fprintf(streams.out, "Nothing was read from %s\n", printer.text.c_str());
    } else {
        ShowReply(reply.bytes, streams.out);
    }
    // The status depends on the bytes alone: silence and a failed open both give 1, while a reply
    // followed by a read failure gives 0.
    return reply.bytes.empty() ? 1 : 0;
}

} // namespace zarvo::cli
