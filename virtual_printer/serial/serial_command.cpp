#include "serial_command.h"

#include "serial_face.h"
#include "serial_options.h"
#include "zarvo/common/command_line.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/face_signals.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/record_file.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace zarvo::vp {
namespace {

// Runs the program with the port's variable naming the device and the signal mask of before.
// Returns the process, or -1 with a message on standard error.
pid_t StartPortProgram(const SerialOptions& options, const std::string& devicePath,
                       const sigset_t& oldMask) {
    ProgramStart start{options.program, {options.portVariable + "=" + devicePath}, {}};
    std::string error;
    const pid_t child = StartProgram(start, oldMask, error);
    if (child < 0) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", error.c_str());
    }
    return child;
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
    // Signals arrive through a descriptor, so the one poll() of the face sees them too.
    FaceSignals signals;
    RecordFile record;
    if (std::string why; !record.Open(options.recordPath, why)) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", why.c_str());
        return 1;
    }

    PrinterModel model;
    options.ApplyTo(model);
    SerialFace face(model);
    std::string error;
    if (!face.Open(error)) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", error.c_str());
        return 1;
    }
    face.Send(options.greeting); // at once, before any reply delay applies
    face.SetReplyDelay(std::chrono::milliseconds(options.delayMs));
    face.onReceive = [&record](std::span<const std::uint8_t> bytes) {
        if (!record.Write(bytes)) {
            std::perror("zarvo-virtual-printer: record");
        }
    };

    pid_t child = -1;
    int exitStatus = 0;
    if (options.program.empty()) {
        const char* variable = options.portVariable.c_str();
        std::printf("%s=%s\n", variable, face.DevicePath().c_str());
        std::fflush(stdout);
        std::fprintf(stderr,
                     "virtual printer on %s; in another shell: %s=%s build/bin/sercon\n"
                     "(Ctrl-C ends it)\n",
                     face.DevicePath().c_str(), variable, face.DevicePath().c_str());
    } else {
        child = StartPortProgram(options, face.DevicePath(), signals.OldMask());
        if (child < 0) {
            exitStatus = 127; // as a shell ends when it cannot run a program
        }
    }
    signals.Watch(child);
    for (bool running = options.program.empty() || child >= 0; running;) {
        face.Serve(signals.Fd());
        running = signals.Take();
    }
    if (child >= 0) {
        exitStatus = signals.ExitStatus();
    }
    face.Drain();
    std::fprintf(stderr, "%s\n", ReceivedSummary(model.Received()).c_str());
    return exitStatus;
}

} // namespace zarvo::vp
