#include "common/gui/tester_start.h"

#include "common/gui/log_file.h"
#include "common/port_options.h"

#include <cstdlib>
#include <cstring>

namespace zarvo::gui {
namespace {

bool Given(int argc, char** argv, const char* argument) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], argument) == 0) {
            return true;
        }
    }
    return false;
}

QString MapHeader(std::span<const std::string_view> ports) {
    if (!ports.empty()) {
        return QStringLiteral("ports ") + QString::fromStdString(PortMapSummary(ports));
    }
    const char* vendor = std::getenv("ZARVO_USB_VENDOR");
    return vendor != nullptr && *vendor != '\0'
               ? QStringLiteral("USB vendor ZARVO_USB_VENDOR=%1")
                     .arg(QString::fromLocal8Bit(vendor))
               : QStringLiteral("USB vendor: Zarvo's (ZARVO_USB_VENDOR unset)");
}

} // namespace

std::optional<int> AnswerBeforeWindow(int argc, char** argv, const ProgramDescription& program,
                                      std::span<const std::string_view> ports) {
    if (auto status = AnswerHelpOrVersion(argc, argv, program)) {
        return status;
    }
    if (ports.empty() || !Given(argc, argv, "--list-ports")) {
        return std::nullopt;
    }
    const CommandLine commandLine = ParseCommandLine(argc, argv, program);
    if (commandLine.exitStatus) {
        return commandLine.exitStatus;
    }
    SetUpPorts(commandLine, program.program);
    return ListPorts(ports);
}

std::optional<int> StartFromCommandLine(int argc, char** argv, const ProgramDescription& program,
                                        std::span<const std::string_view> ports) {
    const CommandLine commandLine = ParseCommandLine(argc, argv, program);
    if (commandLine.exitStatus) {
        return commandLine.exitStatus;
    }
    if (!ports.empty()) {
        SetUpPorts(commandLine, program.program);
        if (commandLine.Has(kListPortsOption.name)) {
            return ListPorts(ports); // given in a form the first step did not see (a prefix)
        }
    }
    if (const auto paths = commandLine.Values(kLogOption.name); !paths.empty()) {
        StartLogFile(QString::fromLocal8Bit(paths.back().c_str()),
                     QStringLiteral("%1 %2 started; %3")
                         .arg(QString::fromLatin1(program.program),
                              QString::fromLatin1(KitVersion()), MapHeader(ports)),
                     program.program);
    }
    return std::nullopt;
}

} // namespace zarvo::gui
