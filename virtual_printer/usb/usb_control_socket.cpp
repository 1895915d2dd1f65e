/*
 * Turns lines read from a Unix socket into calls of RunControlCommand and writes each answer back.
 * Open registers the listening socket with GLib's main context, OnControlConnect gives each
 * accepted connection its own watch, and OnCommandInput reads from it until it ends. These
 * callbacks share the bus by plain pointer, so it must outlive the watches.
 */
#include "usb_control_socket.h"

#include "glib_handles.h"
#include "usb_control_commands.h"

#include <cerrno>
#include <cstring>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

// Belongs to its connection's watch: OnCommandInput deletes it as it closes the descriptor and
// removes the watch.
struct Connection {
    UsbBus* bus;
    int fd;
    std::string pending; // the start of a line not yet ended
};

void WriteAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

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
    // One read may hold several lines or part of one: "hold 0 on\nunpl" runs the first command and
    // keeps "unpl" for the next read.
    while ((end = connection->pending.find('\n')) != std::string::npos) {
        std::string line = connection->pending.substr(0, end);
        connection->pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        WriteAll(fd, RunControlCommand(*connection->bus, line) + "\n");
    }
    return G_SOURCE_CONTINUE;
}

gboolean OnControlConnect(gint fd, GIOCondition, gpointer bus) {
    const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
        g_unix_fd_add(connection, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      OnCommandInput, new Connection{static_cast<UsbBus*>(bus), connection, {}});
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

// On failure, what was already made stays in the members for the destructor to remove.
bool UsbControlSocket::Open(std::string* error) {
    const GText folder(g_dir_make_tmp("zarvo-usb-XXXXXX", nullptr));
    if (folder == nullptr) {
        *error = "cannot make a temporary folder";
        return false;
    }
    folder_ = folder.get();
    path_ = folder_ + "/control";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A path as long as sun_path is refused too, since strcpy below also writes the ending zero.
    if (listener_ < 0 || path_.size() >= sizeof address.sun_path) {
        *error = "cannot make the control socket";
        return false;
    }
    std::strcpy(address.sun_path, path_.c_str());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0) {
        *error = "cannot listen on " + path_ + ": " + std::strerror(errno);
        return false;
    }
    listening_ = g_unix_fd_add(listener_, G_IO_IN, OnControlConnect, &bus_);
    return true;
}

UsbControlSocket::~UsbControlSocket() {
    // The watch goes before its descriptor, so the main loop never polls a closed one.
    if (listening_ != 0) {
        g_source_remove(listening_);
    }
    if (listener_ >= 0) {
        close(listener_);
    }
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
    // rmdir takes only an empty folder, so the socket is unlinked first.
    if (!folder_.empty()) {
        rmdir(folder_.c_str());
    }
}

} // namespace zarvo::vp
