#include "command_setup.h"

#include "line_finder.h"
#include "zarvo/common/port_options.h"

#include <cstring>

namespace zarvo::cli {

namespace {

constexpr long kLongestTimeoutMs = 600000;

} // namespace

std::optional<int> SetUpCommand(const CommandLine& commandLine,
                                const ProgramDescription& description, CommandSetup& setup) {
    if (commandLine.exitStatus) {
        return commandLine.exitStatus;
    }
    if (const std::optional<int> refused = SetUpPorts(commandLine, description)) {
        return refused;
    }
    std::string problem;
    const std::optional<LineChoice> line = ParseLineOption(commandLine, problem);
    if (!line) {
        return RefuseCommandLine(description, problem);
    }
    setup.line = *line;
    for (const std::string& value : commandLine.Values("timeout")) {
        const auto timeout = ParseMilliseconds("timeout", value, 1, kLongestTimeoutMs, problem);
        if (!timeout) {
            return RefuseCommandLine(description, problem);
        }
        setup.timeout = *timeout;
    }
    setup.json = commandLine.Has("json");
    for (const std::string& operand : commandLine.operands) {
        std::optional<PrinterName> printer = ParsePrinterName(operand, problem);
        if (!printer) {
            return RefuseCommandLine(description, problem);
        }
        setup.printers.push_back(std::move(*printer));
    }
    return std::nullopt;
}

std::string ReasonText(int errorNumber) {
    return errorNumber != 0 ? std::strerror(errorNumber) : "cannot be opened";
}

std::optional<LineSettings> LineFor(Devices& devices, const PrinterName& printer,
                                    const LineChoice& choice, std::FILE* err) {
    if (!choice.automatic || printer.kind != PrinterKind::Serial) {
        return choice.settings;
    }
    return FindLine(devices, printer, err).answered;
}

StatusReport AskStatus(Devices& devices, const PrinterName& printer, const LineChoice& line,
                       std::chrono::milliseconds timeout, std::FILE* err) {
    StatusReport report;
    report.printer = printer.text;
    report.kind = printer.kind;
    report.device = printer.devicePath;
    const std::optional<LineSettings> settings = LineFor(devices, printer, line, err);
    std::unique_ptr<PrinterAccess> access =
        devices.Access(printer, settings.value_or(LineSettings{}));
    const OpenOutcome opened = access->Open();
    report.device = access->Device();
    if (!opened.opened) {
        std::fprintf(err, "%s\n", opened.reason.c_str());
        report.reading.state = opened.state;
        report.reading.text =
            opened.state == PrinterState::InUse ? "held by another program"
                                                : ReasonText(opened.errorNumber);
    } else if (!settings) {
        report.reading = {PrinterState::NoAnswer, "no line settings answered", std::nullopt};
    } else {
        report.reading = access->AskState(timeout);
        if (!report.reading.failure.empty()) {
            std::fprintf(err, "%s\n", report.reading.failure.c_str());
        }
    }
    access->Close();
    report.time = devices.Now();
    return report;
}

} // namespace zarvo::cli
