#include "command_setup.h"
#include "commands.h"
#include "line_finder.h"

namespace zarvo::cli {

int RunFindLine(const CommandLine& commandLine, Devices& devices, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("find-line");
    CommandSetup setup;
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    const PrinterName& printer = setup.printers.front();
    if (printer.kind != PrinterKind::Serial) {
        return RefuseCommandLine(description, "printer '" + printer.text +
                                                  "' is no serial port: only a serial line has "
                                                  "line settings to find");
    }
    const LineSearchResult result = FindLine(devices, printer, streams.err);
    if (setup.json) {
        nlohmann::ordered_json object = {{"printer", printer.text},
                                         {"device", printer.devicePath},
                                         {"line", nullptr},
                                         {"trials", result.trials}};
        if (result.answered) {
            object["line"] = result.answered->Text();
        }
        std::fprintf(streams.out, "%s\n", JsonLine(object).c_str());
    } else if (result.answered) {
        std::fprintf(streams.out, "%s\n", result.answered->Text().c_str());
    } else {
        std::fprintf(streams.err, "zarvo: %s: no trial was answered\n", printer.text.c_str());
    }
    return result.answered ? 0 : 1;
}

} // namespace zarvo::cli
