#include "usb_gadget.h"

#include "gadget_claims.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <usbg/usbg.h>

namespace zarvo::vp {
namespace {

constexpr char kConfigfs[] = "/sys/kernel/config";
constexpr char kConfigLabel[] = "c";
constexpr int kConfigId = 1;

std::string Reason(int usbgError) {
    return usbg_strerror(static_cast<usbg_error>(usbgError));
}

// Opens without O_CREAT, since the kernel provides the attribute files. The text has to go in one
// write, because configfs takes a write as a complete value; a short one counts as failure.
bool WriteFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Why the printer function could not be made. A loaded usb_f_printer refuses with ENODEV too
// once its minor numbers are taken: it makes four printers at a time, across all gadgets.
std::string PrinterFunctionFailure(int errorNumber) {
    struct stat module {};
    if (errorNumber == ENODEV && ::stat("/sys/module/usb_f_printer", &module) == 0) {
        return "cannot create the printer function: the kernel's printer function "
               "(usb_f_printer) makes at most 4 printers at a time, and gadgets hold them all";
    }
    return "cannot create the printer function: " + std::string(std::strerror(errorNumber)) +
           "; load it with \"modprobe usb_f_printer\"";
}

} // namespace

GadgetConfigfs::~GadgetConfigfs() {
    if (state_ != nullptr) {
        usbg_cleanup(state_);
    }
}

std::string GadgetConfigfs::Open() {
    const std::string gadgetRoot = std::string(kConfigfs) + "/usb_gadget";
    if (::access(gadgetRoot.c_str(), F_OK) != 0) {
        return "no USB gadget support at " + gadgetRoot +
               ": load it with \"modprobe libcomposite\" (and mount configfs at " + kConfigfs + ")";
    }
    if (int failure = usbg_init(kConfigfs, &state_); failure != USBG_SUCCESS) {
        state_ = nullptr;
        std::string why = "cannot read " + gadgetRoot + ": " + Reason(failure);
        if (failure == USBG_ERROR_NOT_SUPPORTED) {
            // libusbgx reads every gadget there is, and gives up at a function it does not
            // know, such as the printer function of another face.
            why += " (a gadget there has a function this libusbgx does not know: " +
                   GadgetsInTheWay() + ")";
        }
        return why;
    }
    return {};
}

std::vector<std::string> GadgetConfigfs::UdcNames() const {
    std::vector<std::string> names;
    for (usbg_udc* udc = usbg_get_first_udc(state_); udc != nullptr; udc = usbg_get_next_udc(udc)) {
        names.emplace_back(usbg_get_udc_name(udc));
    }
    return names;
}

UsbGadget::~UsbGadget() {
    Remove();
}

std::string UsbGadget::Create(GadgetConfigfs& configfs, const GadgetSpec& spec) {
    const std::string gadgetRoot = std::string(kConfigfs) + "/usb_gadget";
    usbg_state* const state = configfs.State();
    udc_ = spec.udc.empty() ? usbg_get_first_udc(state) : usbg_get_udc(state, spec.udc.c_str());
    if (udc_ == nullptr) {
        return spec.udc.empty()
                   ? "this machine has no USB device controller (/sys/class/udc is empty): a "
                     "board's own controller needs its driver; on a PC \"modprobe dummy_hcd\" "
                     "plays one"
                   : "no USB device controller named " + spec.udc + " (see /sys/class/udc)";
    }
    udcName_ = usbg_get_udc_name(udc_);
    stateFd_ = ::open(("/sys/class/udc/" + udcName_ + "/state").c_str(), O_RDONLY | O_CLOEXEC);
    if (usbg_get_gadget(state, spec.name.c_str()) != nullptr) {
        return "a gadget named " + spec.name + " exists already in " + gadgetRoot;
    }

    const usbg_gadget_attrs attributes = {
        .bcdUSB = 0x0200,
        .bDeviceClass = 0, // each interface tells its class
        .bDeviceSubClass = 0,
        .bDeviceProtocol = 0,
        .bMaxPacketSize0 = 64,
        .idVendor = spec.identity.vendorId,
        .idProduct = spec.identity.productId,
        .bcdDevice = 0x0100,
    };
    usbg_gadget_strs strings = {
        .manufacturer = const_cast<char*>(spec.identity.manufacturer.c_str()),
        .product = const_cast<char*>(spec.identity.product.c_str()),
        .serial = const_cast<char*>(spec.identity.serial.c_str()),
    };
    if (int failure = usbg_create_gadget(state, spec.name.c_str(), &attributes, &strings, &gadget_);
        failure != USBG_SUCCESS) {
        return "cannot create the gadget " + spec.name + ": " + Reason(failure);
    }
    usbg_config_strs configStrings = {.configuration = const_cast<char*>("Zarvo printer")};
    usbg_config* config = nullptr;
    if (int failure =
            usbg_create_config(gadget_, kConfigId, kConfigLabel, nullptr, &configStrings, &config);
        failure != USBG_SUCCESS) {
        return "cannot create the gadget's configuration: " + Reason(failure);
    }

    if (spec.serial) {
        ffsInstance_ = spec.name; // also the device name functionfs is mounted with
        usbg_function* function = nullptr;
        int failure =
            usbg_create_function(gadget_, USBG_F_FFS, ffsInstance_.c_str(), nullptr, &function);
        if (failure == USBG_SUCCESS) {
            failure = usbg_add_config_function(config, "serial", function);
        }
        if (failure != USBG_SUCCESS) {
            ffsInstance_.clear();
            return "cannot create the serial function (FunctionFS): " + Reason(failure) +
                   "; load it with \"modprobe usb_f_fs\"";
        }
    }
    if (spec.printer) {
        const std::string gadgetDir = gadgetRoot + "/" + spec.name;
        const std::string functionDir = gadgetDir + "/functions/printer." + spec.name;
        if (::mkdir(functionDir.c_str(), 0755) != 0) {
            return PrinterFunctionFailure(errno);
        }
        printerFunctionDir_ = functionDir;
        WriteFile(functionDir + "/pnp_string", DeviceIdText(spec.identity));
        const std::string link = gadgetDir + "/configs/" + kConfigLabel + "." +
                                 std::to_string(kConfigId) + "/printer." + spec.name;
        if (::symlink(functionDir.c_str(), link.c_str()) != 0) {
            return "cannot add the printer function to the configuration: " +
                   std::string(std::strerror(errno));
        }
        printerLink_ = link;
    }
    return {};
}

std::string UsbGadget::Plug() {
    if (plugged_) {
        return {};
    }
    if (int failure = usbg_enable_gadget(gadget_, udc_); failure != USBG_SUCCESS) {
        return "cannot bind the gadget to the device controller " + udcName_ + ": " +
               Reason(failure) +
               (failure == USBG_ERROR_BUSY ? " (another gadget holds it: give --udc)" : "");
    }
    plugged_ = true;
    return {};
}

// Only releases the controller; the gadget stays in configfs, so Plug can bind it again.
void UsbGadget::Unplug() {
    if (plugged_) {
        usbg_disable_gadget(gadget_);
        plugged_ = false;
    }
}

// Tells whether the host has configured the device. Reading at most 31 of the 32 zeroed bytes
// keeps the text terminated, and comparing just the 10 letters of "configured" ignores the newline
// after them. Other states, such as "addressed" or "suspended", give false.
bool UsbGadget::Configured() const {
    char state[32] = {};
    // A sysfs attribute is read again from its start; reading it also re-arms poll().
    const ssize_t got = ::pread(stateFd_, state, sizeof state - 1, 0);
    return got > 0 && std::strncmp(state, "configured", 10) == 0;
}

void UsbGadget::Remove() {
    if (gadget_ != nullptr) {
        Unplug();
        // What libusbgx does not know it cannot remove: the printer function goes first.
        if (!printerLink_.empty()) {
            ::unlink(printerLink_.c_str());
        }
        if (!printerFunctionDir_.empty()) {
            ::rmdir(printerFunctionDir_.c_str());
        }
        usbg_rm_gadget(gadget_, USBG_RM_RECURSE);
        gadget_ = nullptr;
    }
    if (stateFd_ >= 0) {
        ::close(stateFd_);
        stateFd_ = -1;
    }
}

} // namespace zarvo::vp
