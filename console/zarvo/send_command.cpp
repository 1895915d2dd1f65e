/*
 * Sends a source's bytes to one printer in pieces and stops at the first piece not taken whole.
 * RunSend makes the source before it looks for line settings or opens the device, so a bad command
 * line is refused without touching the printer. Success prints nothing; a stop reports how much
 * went out and why.
 */
#include "command_setup.h"
#include "commands.h"
#include "send_source.h"
#include "zarvo/common/code_page.h"

#include <clocale>
#include <langinfo.h>

namespace zarvo::cli {

namespace {

// Depends on the setlocale call in main; without it the program stays in the "C" locale whatever
// the environment says.
bool Utf8Locale() {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr && std::string_view(codeset) == "UTF-8";
}

// With 8192 sent and a total of 10000 it reads "8192 of 10000 bytes sent"; with the total unknown,
// "8192 of more than 8192 bytes sent".
std::string Count(std::uint64_t sent, const std::optional<std::uint64_t>& total) {
    return std::to_string(sent) + " of " + (total ? std::to_string(*total) : "more than " +
                                                                                 std::to_string(sent)) +
           " bytes sent";
}

} // namespace

int RunSend(const CommandLine& commandLine, Devices& devices, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("send");
    CommandSetup setup;
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    std::string problem;
    const std::unique_ptr<SendSource> source = MakeSendSource(commandLine, Utf8Locale(), problem);
    if (!source) {
        return RefuseCommandLine(description, problem);
    }
    // Only a notice: the send goes on with the replaced text.
    if (source->Replaced()) {
        std::fprintf(streams.err, "zarvo: %s\n", kNoCodeMessage);
    }
    const PrinterName& printer = setup.printers.front();
    const std::optional<LineSettings> line = LineFor(devices, printer, setup.line, streams.err);
    // Ends here, where RunRead would still open the port: data sent at the wrong settings would
    // print as garbage.
    if (!line) {
        std::fprintf(streams.err, "zarvo: %s: %s; no line settings answered\n",
                     source->What().c_str(), Count(0, source->Total()).c_str());
        return 1;
    }
    std::unique_ptr<PrinterAccess> access = devices.Access(printer, *line);
    const OpenOutcome opened = access->Open();
    if (!opened.opened) {
        std::fprintf(streams.err, "zarvo: %s: %s\n%s\n", source->What().c_str(),
                     Count(0, source->Total()).c_str(), opened.reason.c_str());
        return 1;
    }
    std::uint64_t sent = 0;
    std::string piece;
    std::string stopped;
    // stopped is tested first, so no further piece is fetched after a short send. With pieces of
    // 4096, a source of 10000 bytes can go as 4096, 4096 and 1808.
    while (stopped.empty() && source->Next(access->PieceSize(), piece)) {
        const SendOutcome outcome = access->Send(piece);
        // Added before the check, so the part of a piece that was taken is counted in the report.
        sent += outcome.taken;
        if (outcome.taken < piece.size()) {
            // A short send can come without a reason; a text is put in because an empty one would
            // let the loop go on and skip the rest of this piece.
            stopped = outcome.reason.empty() ? "the printer took no more" : outcome.reason;
        }
    }
    access->Close();
    // The loop also ends when the source has no more to give, and that may be a read failure
    // rather than the end; ReadFailure tells them apart.
    if (stopped.empty()) {
        stopped = source->ReadFailure();
    }
    if (stopped.empty()) {
        return 0;
    }
    // The rest is not sent: a printer never gets a file with a hole in it.
    std::fprintf(streams.err, "zarvo: %s: %s\n%s\n", source->What().c_str(),
                 Count(sent, source->Total()).c_str(), stopped.c_str());
    return 1;
}

} // namespace zarvo::cli
