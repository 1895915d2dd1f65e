/*
 * Measures the CPU this process spends asking USB printers for their port status through plain
 * libusb. AskBareEverySecond scans the bus once, keeps the matching devices with their printer
 * interface numbers, then runs AskBare on each in every round. The device list holds the
 * references behind those pointers, so it is freed only after the last round.
 */
#include "bare_usb_anchor.h"

#include "bench_figures.h"
#include "zarvo/protocol.h"

#include <cstdint>
#include <libusb.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zarvo::bench {

namespace {

// The printer-class interface of a device, -1 when it has none.
int PrinterInterface(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) {
        return -1;
    }
    int found = -1;
    for (int i = 0; i < config->bNumInterfaces && found < 0; ++i) {
        // Only the first alternate setting is examined. The number returned comes from the
        // descriptor, since the index i need not equal it.
        const libusb_interface_descriptor& setting = config->interface[i].altsetting[0];
        if (setting.bInterfaceClass == LIBUSB_CLASS_PRINTER) {
            found = setting.bInterfaceNumber;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// One question as the watch asks it: open, claim, GET_PORT_STATUS, let go.
void AskBare(libusb_device* device, int interfaceNumber) {
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0) {
        return;
    }
    // True only if a kernel driver was active and this call detached it, so an interface that had
    // none gets none attached below.
    const bool detached = libusb_kernel_driver_active(handle, interfaceNumber) == 1 &&
                          libusb_detach_kernel_driver(handle, interfaceNumber) == 0;
    if (libusb_claim_interface(handle, interfaceNumber) == 0) {
        unsigned char status = 0;
        libusb_control_transfer(handle, 0xA1, 1, 0,
                                static_cast<std::uint16_t>(interfaceNumber << 8), &status, 1, 2000);
        libusb_release_interface(handle, interfaceNumber);
    }
    // Comes after the release, because a driver cannot be attached while the interface is still
    // claimed.
    if (detached) {
        libusb_attach_kernel_driver(handle, interfaceNumber);
    }
    libusb_close(handle);
}

} // namespace

AnchorFigures AskBareEverySecond(int rounds, std::size_t most, std::chrono::milliseconds interval) {
    AnchorFigures figures;
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) {
        return figures;
    }
    figures.started = true;
    libusb_device** list = nullptr;
    // A negative count is an error: the loop is skipped and no list is freed.
    const ssize_t count = libusb_get_device_list(context, &list);
    std::vector<std::pair<libusb_device*, int>> printers;
    for (ssize_t i = 0; i < count && printers.size() < most; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == 0 &&
            descriptor.idVendor == ZARVO_VENDOR_ID) {
            if (const int interfaceNumber = PrinterInterface(list[i]); interfaceNumber >= 0) {
                printers.emplace_back(list[i], interfaceNumber);
            }
        }
    }
    figures.printers = printers.size();
    // Read after the scan, so that finding the printers is not counted.
    const double cpuBefore = ProcessCpuMs(::getpid());
    const auto from = Clock::now();
    auto round = from;
    for (int i = 0; i < rounds; ++i) {
        for (const auto& [device, interfaceNumber] : printers) {
            AskBare(device, interfaceNumber);
        }
        // Deadlines advance from the start time, so asking time does not add up: at 1000 ms, a
        // round that took 300 ms sleeps about 700.
        round += interval;
        std::this_thread::sleep_until(round);
    }
    const double cpu = ProcessCpuMs(::getpid()) - cpuBefore;
    figures.seconds = MsBetween(from, Clock::now()) / 1000;
    // For example, 12 ms of CPU over 5 s gives 2.4.
    figures.cpuMsPerSecond = cpu / figures.seconds;
    if (count >= 0) {
        libusb_free_device_list(list, 1);
    }
    libusb_exit(context);
    return figures;
}

} // namespace zarvo::bench
