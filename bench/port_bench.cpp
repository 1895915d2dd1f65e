// Figures for the port layer and sercon on pseudo-terminals: how close a read ends to its
// events, the CPU a tool uses while it waits in a read, and the time to send 32 KiB. The read
// that ends on its total time-out is read_deadline_bench's, beside its anchor.
// Prints figures only; nothing here passes or fails.
#include "bench_figures.h"
#include "tool_process.h"
#include "zarvo/ports/port.h"
#include "zarvo/vp/serial_printer_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;
using zarvo::bench::Clock;
using zarvo::bench::CpuMs;
using zarvo::bench::MsBetween;
using zarvo::bench::PrintFigures;

// The read of a port opened on a virtual printer's pseudo-terminal.
struct PortOnPrinter {
    PortOnPrinter() {
        printer.Start();
        port->OpenDevice(printer.DevicePath(), zarvo::ports::PortAccess::ReadWrite);
        port->Configure(zarvo::LineSettings{});
    }
    // Declared before the port and so destroyed after it, which keeps the printer alive for as
    // long as the port opened on it.
    zarvo::vp::SerialPrinterThread printer;
    std::unique_ptr<zarvo::ports::Port> port = zarvo::ports::CreateSystemPort();
};

// Times the silence that ends a read. The reply is three bytes: one read takes the first and marks
// the time, the next takes the other two and ends once the line is quiet. If that second read
// returns 50.4 ms after the mark, the run counts as 0.4 ms late.
void SilenceAfterBytes() {
    PortOnPrinter link;
    link.printer.model.SetReply("<S1>", {6, 'A', 0x9C});
    std::vector<double> late;
    for (int run = 0; run < 20; ++run) {
        const std::uint8_t ask[] = {'<', 'S', '1', '>'};
        link.port->Write(ask, sizeof ask);
        std::uint8_t reply[128];
        std::size_t got = 0;
        Clock::time_point lastByte;
        // Bytes come in one block: the first read that returns them marks their arrival.
        while (got == 0) {
            got = link.port->Read(reply, 1);
            // Overwritten after each try, so the time kept is that of the read that got the byte,
            // not of an earlier empty one.
            lastByte = Clock::now();
        }
        link.port->Read(reply, sizeof reply); // the rest, then 50 ms of silence
        late.push_back(MsBetween(lastByte, Clock::now()) - 50.0);
    }
    PrintFigures("read end after 50 ms of silence, lateness", late);
}

// Times a read that ends because its buffer is full. The clock starts before the printer sends, so
// the figure includes the sending as well as the read.
void FullRead() {
    PortOnPrinter link;
    std::vector<double> late;
    for (int run = 0; run < 20; ++run) {
        const auto sent = Clock::now();
        link.printer.Send(std::vector<std::uint8_t>(200, 'x'));
        std::uint8_t reply[128];
        link.port->Read(reply, sizeof reply); // ends at the 128th byte
        late.push_back(MsBetween(sent, Clock::now()));
        // Left unread, these 72 bytes would open the next run's read, which would then need only
        // 56 new ones to fill its buffer.
        link.port->Read(reply, sizeof reply); // the other 72, then 50 ms of silence
    }
    PrintFigures("read end at 128 bytes, after the printer sent 200", late);
}

void CpuWhileWaiting() {
    zarvo::vp::SerialPrinterThread printer;
    printer.Start();
    zarvo::testing::ToolProcess tool({SERCON_PATH}, {"ZARVO_COM1=" + printer.DevicePath()});
    tool.Send("1\n");
    tool.WaitForOutput("Enter Port choice: ", std::chrono::seconds(10));
    // Read once the port prompt is out, so the tool's start-up is not counted; the next answer
    // sets off the silent read.
    const double before = CpuMs(tool.Pid());
    const auto start = Clock::now();
    tool.Send("1\n");
    tool.WaitForOutput("Nothing was read", std::chrono::seconds(10));
    const double used = CpuMs(tool.Pid()) - before;
    const double wall = MsBetween(start, Clock::now());
    std::printf("%-52s %7.2f ms CPU in %7.1f ms (%.3f %%)\n", "sercon waiting in a silent read",
                used, wall, 100.0 * used / wall);
    tool.Finish();
}

void Send32KiB() {
    constexpr std::size_t kSize = 32 * 1024;
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/zarvo-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    {
        // The inner block closes the file, so its content is flushed before the first tool starts.
        std::ofstream file(dir + "/hp_id.prn", std::ios::binary);
        for (std::size_t i = 0; i < kSize; ++i) {
            file.put(static_cast<char>(i % 251));
        }
    }
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        zarvo::vp::SerialPrinterThread printer;
        printer.Start();
        zarvo::testing::ToolProcess tool({SERCON_PATH}, {"ZARVO_COM1=" + printer.DevicePath()},
                                         dir);
        tool.Send("2\n1\n");
        tool.WaitForOutput("Print HP Test Ticket\n99. Exit\n\nChoose function: ",
                           std::chrono::seconds(10));
        const auto start = Clock::now();
        tool.Send("4\n");
        const bool all = printer.WaitForReceived(kSize, std::chrono::seconds(60));
        // A run that times out is kept in the figures too, at about 60 s.
        times.push_back(MsBetween(start, Clock::now()));
        if (!all) {
            std::printf("  run %d: only %zu bytes arrived\n", run, printer.Received().size());
        }
        tool.Finish();
    }
    PrintFigures("sercon sends a 32 KiB hp_id.prn through a pty", times);
    std::filesystem::remove_all(dir);
}

} // namespace

int main() {
    FullRead();
    SilenceAfterBytes();
    CpuWhileWaiting();
    Send32KiB();
    return 0;
}
