#include "zarvo/common/log_file.h"

#include "zarvo/common/iso_time.h"
#include "zarvo/files/output_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace zarvo {
namespace {

struct LogFileState {
    std::mutex mutex; // the testers' threads tell their lines too
    int fd = -1;
    std::string path;
    std::string notice;
};

LogFileState& State() {
    static LogFileState state;
    return state;
}

// Under the state's lock.
void WriteLines(LogFileState& state, std::string_view text) {
    if (state.fd < 0) {
        return;
    }
    const std::string stamp = IsoTime(std::chrono::system_clock::now()) + ' ';
    std::string bytes;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        bytes += stamp;
        bytes += text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        bytes += '\n';
        if (end == std::string_view::npos) {
            break;
        }
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (!files::WriteAll(state.fd, bytes)) {
        const int error = errno;
        std::fprintf(stderr, "log file %s: cannot write: %s; logging stopped\n", state.path.c_str(),
                     error != 0 ? std::strerror(error) : "no room");
        ::close(state.fd);
        state.fd = -1;
    }
}

} // namespace

bool StartLogFile(const std::string& path, std::string_view header, const char* program) {
    const files::OutputFile opened = files::OpenOutputFile(path, files::WriteMode::kAppend);
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.fd >= 0) {
        ::close(state.fd);
        state.fd = -1;
    }
    if (opened.fd < 0) {
        state.notice =
            "cannot write the log file " + path + ": " + opened.reason + "; running without it";
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program, state.notice.c_str());
        return false;
    }
    state.fd = opened.fd;
    state.path = path;
    WriteLines(state, header);
    return state.fd >= 0;
}

void StartLogFromCommandLine(const CommandLine& commandLine, const char* program,
                             std::string_view what) {
    const std::vector<std::string> paths = commandLine.Values(kConsoleLogOption.name);
    if (!paths.empty()) {
        StartLogFile(paths.back(), LogHeader(program, what), program);
    }
}

std::string LogHeader(const char* program, std::string_view what) {
    return std::string(program) + ' ' + KitVersion() + " started; " + std::string(what);
}

std::string UsbVendorSummary() {
    const char* vendor = std::getenv("ZARVO_USB_VENDOR");
    return vendor != nullptr && *vendor != '\0'
               ? std::string("USB vendor ZARVO_USB_VENDOR=") + vendor
               : std::string("USB vendor: Zarvo's (ZARVO_USB_VENDOR unset)");
}

void WriteLog(std::string_view text) {
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    WriteLines(state, text);
}

bool LogFileOpen() {
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    return state.fd >= 0;
}

std::string TakeLogFileNotice() {
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    std::string notice;
    notice.swap(state.notice);
    return notice;
}

void StopLogFile() {
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.fd >= 0) {
        ::close(state.fd);
        state.fd = -1;
    }
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

void LogBytes(std::string_view who, std::string_view what, const std::uint8_t* bytes,
              std::size_t done, std::size_t asked) {
    if (!LogFileOpen()) {
        return;
    }
    std::string line = std::string(who) + ' ' + std::string(what) + ' ';
    if (done != asked) {
        line += std::to_string(done) + " of ";
    }
    line += std::to_string(asked) + (asked == 1 ? " byte" : " bytes");
    if (done > 0) {
        line += ": " + HexBytes(bytes, done);
    }
    WriteLog(line);
}

} // namespace zarvo
