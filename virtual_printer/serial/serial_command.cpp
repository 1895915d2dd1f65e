#include "zarvo/vp/serial_command.h"

#include "serial_options.h"
#include "zarvo/common/command_line.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/control_command.h"
#include "zarvo/vp/control_fifo.h"
#include "zarvo/vp/device_link.h"
#include "zarvo/vp/face_signals.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/record_file.h"
#include "zarvo/vp/replay_script.h"
#include "zarvo/vp/serial_face.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>

namespace zarvo::vp {
namespace {

constexpr const char* kPrefix = "zarvo-virtual-printer: ";

// One run of the serial face: the printer on its pseudo-terminal, the link and control FIFO
// around it, the signals that end it and the program it runs.
class SerialRun {
public:
    explicit SerialRun(const SerialOptions& options)
        : options_(options), face_(model_), link_(options.linkPath) {}

    int Run();

private:
    [[nodiscard]] std::string SetUp();
    [[nodiscard]] std::string PlugIn();
    void Unplug();
    // The name a tool opens: the link when there is one, else the pseudo-terminal.
    const std::string& DeviceName() const { return options_.DeviceName(face_.DevicePath()); }
    void PrintSetting() const;
    [[nodiscard]] std::string StartPortProgram();
    void OnControlInput();
    [[nodiscard]] std::string Carry(const ControlCommand& command);

    const SerialOptions& options_;
    FaceSignals signals_; // first: the face's signals are blocked while anything else is set up
    PrinterModel model_;
    SerialFace face_;
    DeviceLink link_;
    ControlFifo control_;
    RecordFile record_;
    ReplayScript replay_;
    pid_t child_ = -1;
    int exitStatus_ = 0;
};

std::string SerialRun::SetUp() {
    if (std::string why = record_.Open(options_.recordPath); !why.empty()) {
        return why;
    }
    if (std::string why = control_.Open(options_.controlPath); !why.empty()) {
        return why;
    }
    if (!options_.replayPath.empty()) {
        if (std::string why = replay_.Load(options_.replayPath); !why.empty()) {
            return why;
        }
    }
    options_.ApplyTo(model_);
    if (std::string why = PlugIn(); !why.empty()) {
        return why;
    }
    face_.Send(options_.greeting); // at once, before any reply delay applies
    face_.SetReplyDelay(std::chrono::milliseconds(options_.delayMs));
    if (!options_.replayPath.empty()) {
        face_.Replay(replay_);
    }
    face_.onReceive = [this](std::span<const std::uint8_t> bytes) {
        if (!record_.Write(bytes)) {
            std::fprintf(stderr, "%srecord: %s\n", kPrefix, std::strerror(errno));
        }
        if (const std::string parting = replay_.TakeParting(); !parting.empty()) {
            std::fprintf(stderr, "%s%s\n", kPrefix, parting.c_str());
        }
    };
    return {};
}

std::string SerialRun::PlugIn() {
    if (face_.IsOpen()) {
        return "the printer is plugged in already";
    }
    if (std::string why = face_.Open(); !why.empty()) {
        return why;
    }
    if (std::string why = link_.Point(face_.DevicePath()); !why.empty()) {
        face_.Close();
        return why;
    }
    return {};
}

void SerialRun::Unplug() {
    link_.Remove(); // the name goes with the device, as a by-id name does
    face_.Close();
}

void SerialRun::PrintSetting() const {
    std::printf("%s=%s\n", options_.portVariable.c_str(), DeviceName().c_str());
    std::fflush(stdout);
}

// Runs the program with the port's variable naming the device and the signal mask of before.
std::string SerialRun::StartPortProgram() {
    std::string why =
        StartProgram({options_.program, {options_.portVariable + "=" + DeviceName()}, {}},
                     signals_.OldMask(), child_);
    signals_.Watch(child_);
    return why;
}

std::string SerialRun::Carry(const ControlCommand& command) {
    using Kind = ControlCommand::Kind;
    switch (command.kind) {
    case Kind::Paper:
        model_.paper = command.paper;
        break;
    case Kind::Hold:
        face_.SetHolding(command.holding);
        break;
    case Kind::Line:
        model_.lineSettings = command.line;
        break;
    case Kind::Send:
        if (!face_.IsOpen()) {
            return "the printer is unplugged";
        }
        face_.Send(command.bytes);
        break;
    case Kind::Unplug:
        Unplug();
        break;
    case Kind::Plug:
        if (std::string why = PlugIn(); !why.empty()) {
            return why;
        }
        if (options_.program.empty()) {
            PrintSetting();
        }
        break;
    }
    return {};
}

void SerialRun::OnControlInput() {
    for (const std::string& line : control_.TakeLines()) {
        ControlCommand command;
        std::string problem = ParseControlCommand(line, command);
        if (problem.empty()) {
            problem = Carry(command);
        }
        std::fprintf(stderr, "%s%s: %s\n", kPrefix, line.c_str(),
                     problem.empty() ? "done" : problem.c_str());
    }
}

int SerialRun::Run() {
    if (std::string why = SetUp(); !why.empty()) {
        std::fprintf(stderr, "%s%s\n", kPrefix, why.c_str());
        return 1;
    }
    if (options_.program.empty()) {
        PrintSetting();
        std::fprintf(stderr,
                     "virtual printer on %s; in another shell: %s=%s build/bin/sercon\n"
                     "(Ctrl-C ends it)\n",
                     DeviceName().c_str(), options_.portVariable.c_str(), DeviceName().c_str());
    } else if (std::string why = StartPortProgram(); !why.empty()) {
        std::fprintf(stderr, "%s%s\n", kPrefix, why.c_str());
        exitStatus_ = 127; // as a shell ends when it cannot run a program
    }

    bool running = options_.program.empty() || child_ >= 0;
    while (running) {
        pollfd fds[3] = {face_.PollFd(), {signals_.Fd(), POLLIN, 0}, {control_.Fd(), POLLIN, 0}};
        if (::poll(fds, 3, face_.PollTimeoutMs()) < 0 && errno != EINTR) {
            break;
        }
        face_.OnPolled(fds[0].revents);
        if (fds[2].revents & POLLIN) {
            OnControlInput();
        }
        if (fds[1].revents & POLLIN) {
            running = signals_.Take();
        }
    }
    face_.Drain();
    if (const std::string unfinished = replay_.Unfinished(); !unfinished.empty()) {
        std::fprintf(stderr, "%s%s\n", kPrefix, unfinished.c_str());
    }
    std::fprintf(stderr, "%s\n", ReceivedSummary(model_.Received()).c_str());
    return child_ >= 0 ? signals_.ExitStatus() : exitStatus_;
}

} // namespace

int RunSerialCommand(int argc, char** argv) {
    const CommandLine given = ParseCommandLine(argc, argv, kSerialFace);
    if (given.exitStatus) {
        return *given.exitStatus;
    }
    SerialOptions options;
    if (const std::string why = ReadSerialOptions(given, options); !why.empty()) {
        return RefuseCommandLine(kSerialFace, why);
    }
    SerialRun run(options);
    return run.Run();
}

} // namespace zarvo::vp
