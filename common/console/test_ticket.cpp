#include "zarvo/common/test_ticket.h"

#include "zarvo/common/log_file.h"
#include "zarvo/common/partial_send.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

const std::array<std::string_view, 25> TestTicket = {
    "<RL><RC300,20><F12>ZARVO",
    "<RC300,110><RL><F6><HW1,1><VA7>",
    "<RC300,160><RL><F6><HW1,1><VA9>",
    "<RC370,740><RU>TICKETSMITH",
    "<RC48,880><RR><F2>ZARVO TICKET SCRIPT",
    "<RC52,862>PLACE LETTERS ANYWHERE",
    "<RC80,1170><F6><RR>VOID",
    "<RC15,1100><F3>TEST TICKET ONLY",
    "<RC8,1010><X2><NXL10>*RAVEN 123*",
    "<RR><RC78,915>  CODE 39  ",
    "<RU><RC320,740><BS17,30>TICKET & LABEL PRINTER",
    "<NR><F3><RC0,300>300 DPI PRINT QUALITY",
    "<NR><RC30,300> Print any bar code",
    "<RC70,300><X2><OL6>^CODE 128^",
    "<RC90,250><RR>CODE 128",
    "<RC96,340><X3><NXP10>*MONKEY*",
    "<RC206,340><X2><NP6>*MONKEY*<F2><HW1,1>",
    "<NR><F1><SP180,640><LO1>",
    "<RC371,385><F2><NR>SW1=          SW2=          SW3=",
    "<RC371,824>LEFT = 1  RIGHT = 0",
    "<RC385,150><F11>Script printing is now standard.",
    "<RC430,150><F9>High density printing is clear and readable",
    "<RC450,150><F2>High density printing is clear and readable",
    "<RC470,150><F1>Legal size printing",
    "<p>",
};

void SendTestTicket(IoBuffer& buffer, PrinterLink& link) {
    for (std::string_view text : TestTicket) {
        std::memcpy(buffer.bytes, text.data(), text.size());
        buffer.bytes[text.size()] = 0;
        link.WriteText(buffer);
    }
}

namespace {

// The path as the user would look for it: relative names from the working directory.
std::string FullPath(const char* path) {
    if (path[0] == '/') {
        return path;
    }
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) {
        return path;
    }
    return std::string(here) + "/" + path;
}

const char* KindOfNonFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a file";
}

void ReportUnusableFile(const char* path, const std::string& why) {
    std::fputs("\nUnable to find hp_id.prn", stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", kHpTestFileName, FullPath(path).c_str(), why.c_str());
    WriteLog(std::string(kHpTestFileName) + ": " + FullPath(path) + ": " + why);
}

// Opens a regular file for reading, or reports why not and returns -1. The type is checked
// before opening, as opening a FIFO waits for a writer and opening a device may act on it;
// O_NONBLOCK covers a file swapped for one between the check and the open.
int OpenRegularFile(const char* path, struct stat& info) {
    if (::stat(path, &info) != 0) {
        ReportUnusableFile(path, std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ReportUnusableFile(path, std::string("is ") + KindOfNonFile(info.st_mode) +
                                     ", not a regular file; only a regular file is sent");
        return -1;
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ReportUnusableFile(path, std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ReportUnusableFile(path, "is not a regular file; only a regular file is sent");
        return -1;
    }
    return fd;
}

// Reads up to n bytes; fewer only at the end of the file or on a read error.
std::size_t ReadChunk(int fd, std::uint8_t* into, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, into + got, n - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    return got;
}

} // namespace

void SendHpTestFile(IoBuffer& buffer, PrinterLink& link, const char* path) {
    ClearIoBuffer(buffer);
    struct stat info {};
    const int fd = OpenRegularFile(path, info);
    if (fd < 0) {
        return;
    }
    const auto total = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t remaining = total;
    std::uint64_t sent = 0;
    while (remaining > 0) {
        const std::size_t n = remaining < kHpChunkSize ? remaining : kHpChunkSize;
        const std::size_t got = ReadChunk(fd, buffer.bytes, n);
        if (got == 0) {
            break;
        }
        const PieceOutcome outcome = link.WriteBytes(buffer, got);
        sent += outcome.taken < got ? outcome.taken : got;
        if (outcome.taken < got) {
            std::printf("\n%s\n", PartialSendLine(kHpTestFileName, sent, total).c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", outcome.reason.c_str());
            WriteLog(outcome.reason);
            break;
        }
        if (got < n) {
            break;
        }
        remaining -= n;
    }
    ::close(fd);
}

} // namespace zarvo
