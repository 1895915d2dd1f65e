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

// Answers a client has not read yet are kept up to this much; beyond it the face reads no
// more of its commands until it reads, so one slow client costs memory, never the loop.
constexpr std::size_t kMostUnread = 64 * 1024;

struct Connection {
    UsbBus* bus;
    int fd;
    std::string pending;     // the start of a line not yet ended
    std::string unsent;      // answers the client has not taken yet
    bool inputEnded = false; // the client sends no more; it goes once it has its answers
    guint reading = 0;       // the main context's sources of this connection; 0: none
    guint writing = 0;
};

gboolean OnCommandInput(gint fd, GIOCondition, gpointer data);
gboolean OnAnswerRoom(gint fd, GIOCondition, gpointer data);

void Drop(Connection* connection) {
    for (guint* source : {&connection->reading, &connection->writing}) {
        if (*source != 0) {
            g_source_remove(*source);
        }
    }
    close(connection->fd);
    delete connection;
}

// Sends what the socket takes now; false when the client is gone.
bool SendSome(Connection& connection) {
    while (!connection.unsent.empty()) {
        const ssize_t n = send(connection.fd, connection.unsent.data(), connection.unsent.size(),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        connection.unsent.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

// After the current source has given up its own id: watches for room while answers wait,
// and for commands while the client keeps up with its answers. False when the connection
// is over (and gone).
bool Rewatch(Connection* connection) {
    if (connection->unsent.empty() && connection->inputEnded) {
        Drop(connection);
        return false;
    }
    if (!connection->unsent.empty() && connection->writing == 0) {
        connection->writing = g_unix_fd_add(connection->fd, G_IO_OUT, OnAnswerRoom, connection);
    }
    if (connection->unsent.size() < kMostUnread && !connection->inputEnded &&
        connection->reading == 0) {
        connection->reading =
            g_unix_fd_add(connection->fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          OnCommandInput, connection);
    }
    return true;
}

gboolean OnCommandInput(gint fd, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return G_SOURCE_CONTINUE;
    }
    connection->reading = 0; // given up at the return, unless taken again below
    if (got < 0) {
        Drop(connection);
        return G_SOURCE_REMOVE;
    }
    connection->inputEnded = got == 0;
    connection->pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = connection->pending.find('\n')) != std::string::npos) {
        std::string line = connection->pending.substr(0, end);
        connection->pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        connection->unsent += RunControlCommand(*connection->bus, line) + "\n";
    }
    if (!SendSome(*connection)) {
        Drop(connection);
        return G_SOURCE_REMOVE;
    }
    const bool keepReading = connection->unsent.size() < kMostUnread && !connection->inputEnded;
    if (keepReading) {
        connection->reading = g_source_get_id(g_main_current_source());
    }
    return Rewatch(connection) && keepReading ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean OnAnswerRoom(gint, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->writing = 0;
    if (!SendSome(*connection)) {
        Drop(connection);
        return G_SOURCE_REMOVE;
    }
    const bool keepWriting = !connection->unsent.empty();
    if (keepWriting) {
        connection->writing = g_source_get_id(g_main_current_source());
    }
    return Rewatch(connection) && keepWriting ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean OnControlConnect(gint fd, GIOCondition, gpointer bus) {
    const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0) {
        Rewatch(new Connection{static_cast<UsbBus*>(bus), client, {}, {}});
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

std::string UsbControlSocket::Open() {
    const GText folder(g_dir_make_tmp("zarvo-usb-XXXXXX", nullptr));
    if (folder == nullptr) {
        return "cannot make a temporary folder";
    }
    folder_ = folder.get();
    path_ = folder_ + "/control";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || path_.size() >= sizeof address.sun_path) {
        return "cannot make the control socket";
    }
    std::strcpy(address.sun_path, path_.c_str());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0) {
        return "cannot listen on " + path_ + ": " + std::strerror(errno);
    }
    listening_ = g_unix_fd_add(listener_, G_IO_IN, OnControlConnect, &bus_);
    return {};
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
