// zarvo doctor: the checks a technician makes, in order, one line each. A check that fails
// says its fix, and the checks that need it are not made.
#include "command_setup.h"
#include "commands.h"
#include "line_finder.h"
#include "zarvo/ports/port_failure.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::cli {

namespace {

constexpr char kPassed[] = "\u2714";
constexpr char kFailed[] = "\u2718";

const char* FixFor(PrinterState state) {
    switch (state) {
    case PrinterState::Busy:
        return "the printer is holding: let it take what it has, or look at its panel";
    case PrinterState::RibbonLow:
        return "change the ribbon soon";
    case PrinterState::OutOfPaper:
        return "load tickets";
    case PrinterState::Jammed:
        return "open the printer and clear the jam";
    case PrinterState::RibbonOut:
        return "change the ribbon";
    case PrinterState::Fault:
        return "switch the printer off and on again; if it stays, call service";
    case PrinterState::NoAnswer:
        return "check the cable, and that the printer is switched on";
    default:
        break;
    }
    return "see the reason above";
}

class Checks {
public:
    explicit Checks(std::FILE* out) : out_(out) {}
    void Pass(const std::string& what) { std::fprintf(out_, "%s %s\n", kPassed, what.c_str()); }
    void Fail(const std::string& what, const std::string& fix) {
        std::fprintf(out_, "%s %s: %s\n", kFailed, what.c_str(), fix.c_str());
    }

private:
    std::FILE* out_;
};

std::string Mapping(const PrinterName& printer) {
    if (printer.kind == PrinterKind::Usb) {
        return printer.usbSerial.empty() ? "usb is the first Zarvo USB printer"
                                         : printer.text + " is the Zarvo USB printer with serial "
                                                          "number " +
                                               printer.usbSerial;
    }
    if (!printer.portName.empty()) {
        return printer.text + " maps to " + printer.devicePath + " (" + printer.origin + ")";
    }
    return printer.text + " is a device path, taken as a " + KindName(printer.kind) + " port";
}

// The device file: there, and open to this user. false when a check failed.
bool CheckDeviceFile(const PrinterName& printer, Checks& checks) {
    const std::string shown = printer.portName.empty() ? printer.text : printer.portName;
    struct stat info {};
    if (::stat(printer.devicePath.c_str(), &info) != 0) {
        checks.Fail(printer.devicePath + " does not exist",
                    "plug the printer in, or map " + printer.text +
                        " to its device (zarvo list; --port NAME=DEVICE)");
        return false;
    }
    checks.Pass(printer.devicePath + " exists");
    if (::access(printer.devicePath.c_str(), R_OK | W_OK) != 0) {
        checks.Fail("this user may not open " + printer.devicePath,
                    ports::DescribePortFailure(shown, printer.devicePath, "open",
                                               {errno, std::generic_category()}));
        return false;
    }
    checks.Pass("this user may open " + printer.devicePath);
    return true;
}

} // namespace

int RunDoctor(const CommandLine& commandLine, Devices& devices, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("doctor");
    CommandSetup setup;
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    const PrinterName& printer = setup.printers.front();
    Checks checks(streams.out);
    checks.Pass(Mapping(printer));
    if (printer.kind != PrinterKind::Usb && !CheckDeviceFile(printer, checks)) {
        return ExitStatusOf(PrinterState::Unreachable);
    }
    const LineSettings line = setup.line.automatic ? LineSettings{} : setup.line.settings;
    std::unique_ptr<PrinterAccess> access = devices.Access(printer, line);
    const OpenOutcome opened = access->Open();
    if (!opened.opened) {
        const bool held = opened.state == PrinterState::InUse;
        checks.Fail(held ? "another program holds " + access->Device()
                         : "cannot open " + access->Device(),
                    opened.reason);
        return ExitStatusOf(opened.state);
    }
    checks.Pass("nobody else holds " + access->Device());
    StateReading state = access->AskState(setup.timeout);
    access->Close();
    if (printer.kind == PrinterKind::Serial) {
        if (state.state == PrinterState::NoAnswer) {
            const LineSearchResult found = FindLine(devices, printer, streams.err);
            checks.Fail("the printer does not answer at " + line.Text(),
                        found.answered ? "it answers at " + found.answered->Text() +
                                             ": give --line " + found.answered->Text() +
                                             " (or set the printer back to " + line.Text() + ")"
                                       : std::string("no line settings the search tries were "
                                                     "answered: ") +
                                             FixFor(PrinterState::NoAnswer));
            return ExitStatusOf(PrinterState::NoAnswer);
        }
        checks.Pass("the printer answers at " + line.Text());
    }
    const std::string said = std::string("state: ") + StateName(state.state) + " (" + state.text +
                             ")";
    if (state.state == PrinterState::Ready) {
        checks.Pass(said);
    } else {
        checks.Fail(said, state.failure.empty() ? FixFor(state.state) : state.failure);
    }
    return ExitStatusOf(state.state);
}

} // namespace zarvo::cli
