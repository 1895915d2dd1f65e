#include "usb_face.h"

#include "usb_descriptors.h"
#include "usb_face_options.h"
#include "usbdevfs_device.h"
#include "virtual_usb_printer.h"
#include "zarvo/vp/byte_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib-unix.h>
#include <glib.h>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zarvo::vp {
namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kControlVariable[] = "ZARVO_VIRTUAL_USB_CONTROL";

struct AttachedPrinter {
    std::unique_ptr<VirtualUsbPrinter> printer;
    std::unique_ptr<UsbdevfsDevice> device;
    std::string syspath;
};

struct Face {
    UMockdevTestbed* testbed = nullptr;
    std::mutex lock; // the printers' state, shared with umockdev's worker thread
    std::vector<AttachedPrinter> printers;
    GMainLoop* loop = nullptr;
    int exitStatus = 1;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

// Printers per emulated bus: a bus has device addresses 1..127, the root hub takes one.
constexpr int kPrintersPerBus = 120;

using Fields = std::vector<std::pair<std::string, std::string>>;

// The name, value, name, value, ... list umockdev takes, ending in null.
std::vector<gchar*> Terminated(const Fields& fields) {
    std::vector<gchar*> out;
    for (const auto& [name, value] : fields) {
        out.push_back(const_cast<gchar*>(name.c_str()));
        out.push_back(const_cast<gchar*>(value.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

// Puts printer `index` on bus 1 + index / 120 as device 2 + index % 120, the way the kernel
// shows it in sysfs and /dev/bus/usb, and serves its node.
bool AttachPrinter(Face& face, const UsbIdentity& identity, int index, PaperState paper,
                   std::string* error) {
    const int bus = 1 + index / kPrintersPerBus;
    const int devnum = 2 + index % kPrintersPerBus;
    char vendor[8], product[8], busText[8], devnumText[8];
    std::snprintf(vendor, sizeof vendor, "%04x", identity.vendorId);
    std::snprintf(product, sizeof product, "%04x", identity.productId);
    std::snprintf(busText, sizeof busText, "%03d", bus % 1000);
    std::snprintf(devnumText, sizeof devnumText, "%03d", devnum % 1000);
    const std::string name = std::to_string(bus) + "-" + std::to_string(devnum - 1);
    const std::string devnode = std::string("/dev/bus/usb/") + busText + "/" + devnumText;
    // Attribute files end in a line end, as in sysfs; udev properties do not.
    const Fields attributes = {
        {"busnum", std::to_string(bus) + "\n"},
        {"devnum", std::to_string(devnum) + "\n"},
        {"speed", "480\n"},
        {"idVendor", std::string(vendor) + "\n"},
        {"idProduct", std::string(product) + "\n"},
        {"bcdDevice", "0100\n"},
        {"bConfigurationValue", "1\n"},
        {"bNumConfigurations", "1\n"},
        {"bDeviceClass", "00\n"},
        {"manufacturer", identity.manufacturer + "\n"},
        {"product", identity.product + "\n"},
        {"serial", identity.serial + "\n"},
    };
    const Fields properties = {
        {"DEVNAME", devnode},
        {"DEVTYPE", "usb_device"},
        {"BUSNUM", busText},
        {"DEVNUM", devnumText},
        {"PRODUCT", std::string(vendor) + "/" + product + "/100"},
        {"MAJOR", "189"},
        {"MINOR", std::to_string((bus - 1) * 128 + devnum - 1)},
    };
    auto attributeList = Terminated(attributes);
    auto propertyList = Terminated(properties);
    gchar* syspath = umockdev_testbed_add_devicev(face.testbed, "usb", name.c_str(), nullptr,
                                                  attributeList.data(), propertyList.data());
    if (syspath == nullptr) {
        *error = "cannot add the USB device " + name;
        return false;
    }
    std::vector<std::uint8_t> descriptors = DeviceDescriptor(identity);
    const std::vector<std::uint8_t> config = ConfigurationDescriptor(identity);
    descriptors.insert(descriptors.end(), config.begin(), config.end());
    umockdev_testbed_set_attribute_binary(face.testbed, syspath, "descriptors", descriptors.data(),
                                          static_cast<gint>(descriptors.size()));

    // The printer interface as the kernel lists it under its device, bound to its driver
    // (see UsbdevfsDevice). Plain files: udev's device list holds devices, not interfaces.
    gchar* testbedRoot = umockdev_testbed_get_root_dir(face.testbed);
    const std::string sysRoot = testbedRoot;
    g_free(testbedRoot);
    const std::string interfaceName = name + ":1.0";
    const std::string interfaceDir = sysRoot + syspath + "/" + interfaceName;
    const Fields interfaceFiles = {
        {"bInterfaceNumber", "00\n"},
        {"bAlternateSetting", " 0\n"},
        {"bNumEndpoints", "02\n"},
        {"bInterfaceClass", "07\n"},
        {"bInterfaceSubClass", "01\n"},
        {"bInterfaceProtocol", "02\n"},
        {"uevent", "DEVTYPE=usb_interface\nPRODUCT=" + std::string(vendor) + "/" + product +
                       "/100\nINTERFACE=7/1/2\n"},
    };
    g_mkdir_with_parents(interfaceDir.c_str(), 0755);
    for (const auto& [file, text] : interfaceFiles) {
        g_file_set_contents((interfaceDir + "/" + file).c_str(), text.c_str(),
                            static_cast<gssize>(text.size()), nullptr);
    }
    const std::string interfaceLink = sysRoot + "/sys/bus/usb/devices/" + interfaceName;
    if (symlink((std::string("../../../devices/") + name + "/" + interfaceName).c_str(),
                interfaceLink.c_str()) != 0 &&
        errno != EEXIST) {
        *error = "cannot link " + interfaceLink + ": " + std::strerror(errno);
        g_free(syspath);
        return false;
    }

    AttachedPrinter attached;
    attached.syspath = syspath;
    g_free(syspath);
    attached.printer = std::make_unique<VirtualUsbPrinter>(identity);
    attached.printer->Model().paper = paper;
    attached.device = std::make_unique<UsbdevfsDevice>(*attached.printer, face.lock);
    const std::string nodeFile = sysRoot + devnode;
    attached.device->ShowDriverAt(interfaceDir, sysRoot + "/sys/bus/usb/drivers");
    if (!attached.device->Attach(face.testbed, devnode, nodeFile, error)) {
        return false;
    }
    face.printers.push_back(std::move(attached));
    return true;
}

// One control command; the answer line without its line end.
std::string RunCommand(Face& face, const std::string& line) {
    gchar** words = g_strsplit_set(line.c_str(), " \t", -1);
    std::vector<std::string> args;
    for (gchar** word = words; *word != nullptr; ++word) {
        if (**word != '\0') {
            args.emplace_back(*word);
        }
    }
    g_strfreev(words);
    if (args.size() < 2) {
        return "error expected: COMMAND PRINTER [VALUE...]";
    }
    char* end = nullptr;
    const long index = std::strtol(args[1].c_str(), &end, 10);
    if (*end != '\0' || index < 0 || index >= static_cast<long>(face.printers.size())) {
        return "error no printer " + args[1];
    }
    AttachedPrinter& attached = face.printers[index];
    const std::string& command = args[0];
    if (command == "unplug" && args.size() == 2) {
        bool wasPlugged;
        {
            std::lock_guard guard(face.lock);
            wasPlugged = attached.device->Plugged();
            attached.device->Unplug();
        }
        // Outside the lock: the testbed may wait for its worker thread, which takes it.
        if (wasPlugged) {
            umockdev_testbed_uevent(face.testbed, attached.syspath.c_str(), "remove");
            umockdev_testbed_remove_device(face.testbed, attached.syspath.c_str());
        }
        return "ok";
    }
    std::lock_guard guard(face.lock);
    PrinterModel& model = attached.printer->Model();
    if (command == "paper" && args.size() == 3) {
        if (args[2] == "ready") {
            model.paper = PaperState::Ready;
        } else if (args[2] == "out") {
            model.paper = PaperState::OutOfPaper;
        } else if (args[2] == "jam") {
            model.paper = PaperState::Jammed;
        } else {
            return "error paper is ready, out or jam";
        }
        return "ok";
    }
    if (command == "hold" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
        attached.device->SetHolding(args[2] == "on");
        return "ok";
    }
    if (command == "driver" && args.size() == 2) {
        return std::string("ok ") + DriverName(attached.printer->Driver());
    }
    if (command == "received" && args.size() == 2) {
        return "ok " + std::to_string(model.Received().size()) + " " + Hex(model.Received());
    }
    if (command == "reply" && args.size() == 4) {
        auto bytes = ParseHexBytes(args[3]);
        if (!bytes) {
            return "error the reply is hexadecimal bytes";
        }
        model.SetReply(args[2], std::move(*bytes));
        return "ok";
    }
    return "error unknown command: " + line;
}

struct Connection {
    Face* face;
    int fd;
    std::string pending;
};

gboolean OnCommandInput(gint fd, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) {
        close(fd);
        delete connection;
        return G_SOURCE_REMOVE;
    }
    connection->pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = connection->pending.find('\n')) != std::string::npos) {
        std::string line = connection->pending.substr(0, end);
        connection->pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string answer = RunCommand(*connection->face, line) + "\n";
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = write(fd, answer.data() + sent, answer.size() - sent);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    return G_SOURCE_CONTINUE;
}

gboolean OnControlConnect(gint fd, GIOCondition, gpointer data) {
    const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
        g_unix_fd_add(connection, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      OnCommandInput, new Connection{static_cast<Face*>(data), connection, {}});
    }
    return G_SOURCE_CONTINUE;
}

int ListenForCommands(const std::string& path, std::string* error) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        *error = "cannot make the control socket";
        return -1;
    }
    std::strcpy(address.sun_path, path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

void OnProgramExit(GPid pid, gint status, gpointer data) {
    auto* face = static_cast<Face*>(data);
    face->exitStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                       : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                             : 1;
    g_spawn_close_pid(pid);
    g_main_loop_quit(face->loop);
}

// Ctrl-C reaches the program too (one process group); the face waits for it to end.
gboolean OnInterrupt(gpointer) {
    return G_SOURCE_CONTINUE;
}

// A request to end the face is passed on to the program, which is waited for.
gboolean OnTerminate(gpointer pid) {
    kill(static_cast<pid_t>(GPOINTER_TO_INT(pid)), SIGTERM);
    return G_SOURCE_CONTINUE;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zarvo-virtual-printer usb: %s\n", message.c_str());
    return 2;
}

} // namespace

int RunUsbFace(int argc, char** argv) {
    std::string error;
    const auto options = ParseUsbFaceOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "zarvo-virtual-printer usb: %s\n%s", error.c_str(), kUsbFaceUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsbFaceUsage, stdout);
        return 0;
    }

    // Without the preload the program would run on the real bus.
    const std::string preloadFile = std::string(ZARVO_UMOCKDEV_LIBDIR) + "/" + kPreload;
    if (access(preloadFile.c_str(), R_OK) != 0) {
        return Fail("cannot find " + preloadFile + " (install the Debian package umockdev)");
    }

    Face face;
    face.testbed = umockdev_testbed_new();
    for (std::size_t i = 0; i < options->printers.size(); ++i) {
        if (!AttachPrinter(face, options->printers[i], static_cast<int>(i), options->paper,
                           &error)) {
            g_object_unref(face.testbed);
            return Fail(error);
        }
    }

    gchar* controlDir = g_dir_make_tmp("zarvo-usb-XXXXXX", nullptr);
    if (controlDir == nullptr) {
        g_object_unref(face.testbed);
        return Fail("cannot make a temporary folder");
    }
    const std::string controlPath = std::string(controlDir) + "/control";
    const int listener = ListenForCommands(controlPath, &error);
    if (listener < 0) {
        rmdir(controlDir);
        g_free(controlDir);
        g_object_unref(face.testbed);
        return Fail(error);
    }

    gchar** environment = g_get_environ();
    gchar* root = umockdev_testbed_get_root_dir(face.testbed);
    const char* preloaded = g_environ_getenv(environment, "LD_PRELOAD");
    const std::string preload =
        preloaded && *preloaded ? std::string(kPreload) + ":" + preloaded : std::string(kPreload);
    environment = g_environ_setenv(environment, "LD_PRELOAD", preload.c_str(), TRUE);
    environment = g_environ_setenv(environment, "UMOCKDEV_DIR", root, TRUE);
    environment = g_environ_setenv(environment, kControlVariable, controlPath.c_str(), TRUE);
    g_free(root);

    std::vector<char*> programArgv;
    for (const std::string& word : options->program) {
        programArgv.push_back(const_cast<char*>(word.c_str()));
    }
    programArgv.push_back(nullptr);

    GPid pid = 0;
    GError* spawnError = nullptr;
    const gboolean spawned =
        g_spawn_async(nullptr, programArgv.data(), environment,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                               G_SPAWN_CHILD_INHERITS_STDIN),
                      nullptr, nullptr, &pid, &spawnError);
    g_strfreev(environment);
    int status = 0;
    if (!spawned) {
        status =
            Fail(std::string("cannot run ") + options->program[0] + ": " + spawnError->message);
        g_error_free(spawnError);
    } else {
        face.loop = g_main_loop_new(nullptr, FALSE);
        const guint listening = g_unix_fd_add(listener, G_IO_IN, OnControlConnect, &face);
        const guint interrupt = g_unix_signal_add(SIGINT, OnInterrupt, nullptr);
        const guint terminate = g_unix_signal_add(SIGTERM, OnTerminate, GINT_TO_POINTER(pid));
        g_child_watch_add(pid, OnProgramExit, &face);
        g_main_loop_run(face.loop);
        g_source_remove(listening);
        g_source_remove(interrupt);
        g_source_remove(terminate);
        g_main_loop_unref(face.loop);
        status = face.exitStatus;
    }
    close(listener);
    unlink(controlPath.c_str());
    rmdir(controlDir);
    g_free(controlDir);
    // The testbed goes first: its worker thread may still report a closed node to a device.
    g_object_unref(face.testbed);
    face.printers.clear();
    return status;
}

} // namespace zarvo::vp
