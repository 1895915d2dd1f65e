// zarvo_bench - zarvo's figures beside their peers, in the same run, on virtual printers:
//   status COM1 on a pseudo-terminal printer  vs  sercon's write-and-read pass of "<S1>"
//                                               from piped answers (goal: within 1.2 x)
//   status usb on the bus                     vs  lsusb -d VENDOR: listing the same bus
//                                               (goal: within 2 x with 200 printers)
//   send usb --file of 1 MiB                  vs  the same MiB to the same printer in one
//                                               Write_Data of libzarvo.so, and in one bare
//                                               libusb bulk transfer (goal: 1.5 x)
// The USB figures need the virtual bus: run them as
//   build/bin/zarvo-virtual-printer usb --printers 200 -- build/bin/zarvo_bench
// and without it only the serial figure is printed. Prints figures only.
#include "tool_process.h"
#include "zarvo/common/usb_library.h"
#include "zarvo/protocol.h"
#include "zarvo/vp/serial_printer_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <libusb.h>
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

// A program's path along PATH, as a shell finds it; the name itself when none has it.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return name;
}

void UsbStatus(int runs) {
    const auto kit = Times(runs, [&] {
        zarvo::testing::RunTool({ZARVO_PATH, "status", "usb"}, {}, "");
    });
    const std::string lsusb = OnPath("lsusb");
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "%04x:", ZARVO_VENDOR_ID);
    const auto peer = Times(runs, [&] { zarvo::testing::RunTool({lsusb, "-d", vendor}, {}, ""); });
    Print("status usb vs lsusb -d VENDOR:", kit, peer);
}

// The printer-class interface and bulk OUT endpoint of a Zarvo device, from its descriptors.
struct BulkOut {
    int interfaceNumber = -1;
    unsigned char endpoint = 0;
};

BulkOut FindBulkOut(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    BulkOut found;
    if (libusb_get_active_config_descriptor(device, &config) != 0) {
        return found;
    }
    for (int i = 0; i < config->bNumInterfaces && found.interfaceNumber < 0; ++i) {
        const libusb_interface_descriptor& setting = config->interface[i].altsetting[0];
        if (setting.bInterfaceClass != LIBUSB_CLASS_PRINTER) {
            continue;
        }
        for (int e = 0; e < setting.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
            if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK &&
                (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) == 0) {
                found = {setting.bInterfaceNumber, endpoint.bEndpointAddress};
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// The anchor: the first Zarvo device found, opened and claimed, one bulk transfer of the
// whole file, let go; with the time of the transfer alone beside it.
void BareLibusbSend(int runs, const std::string& file, const std::vector<double>& kit) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) {
        std::printf("send usb: libusb cannot be started\n");
        return;
    }
    std::vector<double> transfers;
    const auto whole = Times(runs, [&] {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        libusb_device_handle* handle = nullptr;
        BulkOut out;
        for (ssize_t i = 0; i < count && handle == nullptr; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) != 0 ||
                descriptor.idVendor != ZARVO_VENDOR_ID) {
                continue;
            }
            out = FindBulkOut(list[i]);
            if (out.interfaceNumber < 0 || libusb_open(list[i], &handle) != 0) {
                handle = nullptr;
            }
        }
        libusb_free_device_list(list, 1);
        if (handle == nullptr) {
            return;
        }
        const bool detached = libusb_kernel_driver_active(handle, out.interfaceNumber) == 1 &&
                              libusb_detach_kernel_driver(handle, out.interfaceNumber) == 0;
        if (libusb_claim_interface(handle, out.interfaceNumber) == 0) {
            int sent = 0;
            const auto start = Clock::now();
            libusb_bulk_transfer(handle, out.endpoint,
                                 reinterpret_cast<unsigned char*>(const_cast<char*>(file.data())),
                                 static_cast<int>(file.size()), &sent, 10000);
            transfers.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            libusb_release_interface(handle, out.interfaceNumber);
        }
        if (detached) {
            libusb_attach_kernel_driver(handle, out.interfaceNumber);
        }
        libusb_close(handle);
    });
    libusb_exit(context);
    if (transfers.empty()) {
        std::printf("send usb: no Zarvo device to send to through libusb\n");
        return;
    }
    std::sort(transfers.begin(), transfers.end());
    Print("send usb --file 1 MiB vs bare libusb", kit, whole);
    Print("  (the anchor's bulk transfer alone)", kit, transfers);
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
    library.Release();
    BareLibusbSend(runs, file, kit);
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    SerialStatus(runs);
    if (std::getenv("ZARVO_VIRTUAL_USB_CONTROL") != nullptr) {
        UsbStatus(std::max(5, runs / 2));
        UsbSend(std::max(3, runs / 4));
    }
    return 0;
}
