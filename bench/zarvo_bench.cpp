// zarvo_bench - zarvo's figures beside their peers, in the same run, on virtual printers:
//   status COM1 on a pseudo-terminal printer  vs  sercon's write-and-read pass of "<S1>"
//                                               from piped answers (goal: within 1.2 x)
//   send usb --file of 1 MiB                  vs  the same MiB to the same printer in one
//                                               Write_Data of libzarvo.so (goal: 1.5 x)
// The USB figure needs the virtual bus: run it as
//   build/bin/zarvo-virtual-printer usb -- build/bin/zarvo_bench
// and without it only the serial figure is printed. Prints figures only.
#include "tool_process.h"
#include "zarvo/common/usb_library.h"
#include "zarvo/vp/serial_printer_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Run> std::vector<double> Times(int runs, Run run) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void Print(const char* what, const std::vector<double>& kit, const std::vector<double>& peer) {
    const double kitMedian = kit[kit.size() / 2], peerMedian = peer[peer.size() / 2];
    std::printf("%-40s zarvo min/median/max %7.1f %7.1f %7.1f ms\n", what, kit.front(), kitMedian,
                kit.back());
    std::printf("%-40s peer  min/median/max %7.1f %7.1f %7.1f ms   ratio %.2f\n", "", peer.front(),
                peerMedian, peer.back(), kitMedian / peerMedian);
}

void SerialStatus(int runs) {
    zarvo::vp::SerialPrinterThread printer;
    printer.Start();
    const std::vector<std::string> env = {"ZARVO_COM1=" + printer.DevicePath()};
    const auto kit = Times(runs, [&] {
        zarvo::testing::RunTool({ZARVO_PATH, "status", "COM1"}, env, "");
    });
    // Write "<S1>" to COM1:, then read COM1:, then exit: the menus' pass for the same answer.
    const auto peer = Times(
        runs, [&] { zarvo::testing::RunTool({SERCON_PATH}, env, "2\n1\n1\n<S1>\n1\n1\n99\n"); });
    Print("status COM1 vs sercon write and read", kit, peer);
    printer.Stop();
}

void UsbSend(int runs) {
    std::string file(1 << 20, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<char>(i * 13);
    }
    const std::string path = "/tmp/zarvo-bench-" + std::to_string(::getpid()) + ".prn";
    std::ofstream(path, std::ios::binary) << file;
    const auto kit = Times(runs, [&] {
        zarvo::testing::RunTool({ZARVO_PATH, "send", "usb", "--file", path}, {}, "");
    });
    zarvo::UsbLibrary library;
    int errorNumber = 0;
    std::int32_t ready = 0;
    if (!library.Load(errorNumber, "zarvo_bench") || !library.ResolveEntries() ||
        library.proc_address(library.moduleHandle) != 0 || !library.ResolveOperations() ||
        library.Get_Handle(&ready) == 0) {
        std::printf("send usb: libzarvo.so cannot be used\n");
        return;
    }
    PrinterEntry table[ZARVO_PRINTER_TABLE_ROWS] = {};
    library.ordinal_9(table);
    const auto peer = Times(runs, [&] {
        const std::int32_t handle = library.Locate_Device(0, 0);
        library.Write_Data(handle, reinterpret_cast<const std::uint8_t*>(file.data()),
                           static_cast<std::int32_t>(file.size()), ZARVO_MODE_WRITE);
        library.Close_Port(handle);
    });
    Print("send usb --file 1 MiB vs one Write_Data", kit, peer);
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    SerialStatus(runs);
    if (std::getenv("ZARVO_VIRTUAL_USB_CONTROL") != nullptr) {
        UsbSend(std::max(3, runs / 4));
    }
    return 0;
}
