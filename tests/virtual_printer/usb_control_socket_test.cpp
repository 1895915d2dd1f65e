// The usb face's control socket, run under the face (zarvo-virtual-printer usb -- this test):
// a client that does not read its answers holds up neither the face nor another client.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int Connect() {
    const char* path = std::getenv("ZARVO_VIRTUAL_USB_CONTROL");
    if (path == nullptr) {
        ADD_FAILURE() << "not running under zarvo-virtual-printer usb";
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot reach the face at " << path << ": " << std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until `lines` line ends have come or nothing more comes within the wait.
std::string ReadLines(int fd, std::size_t lines, std::chrono::milliseconds wait) {
    std::string got;
    std::size_t ends = 0;
    char chunk[65536];
    pollfd ready{fd, POLLIN, 0};
    while (ends < lines && ::poll(&ready, 1, static_cast<int>(wait.count())) == 1) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        got.append(chunk, static_cast<std::size_t>(n));
        ends += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
    }
    return got;
}

TEST(ControlSocket, AClientThatDoesNotReadItsAnswersHoldsUpNoOtherClient) {
    const int idle = Connect();
    ASSERT_GE(idle, 0);
    // Commands until the face takes no more of them: its answers wait unread meanwhile.
    const std::string command = "driver 0\n";
    std::size_t sent = 0;
    pollfd room{idle, POLLOUT, 0};
    while (sent < 200000 && ::poll(&room, 1, 2000) == 1) {
        if (::send(idle, command.data(), command.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(command.size())) {
            break;
        }
        ++sent;
    }
    ASSERT_GT(sent, 1000u) << "the face took too few commands to fill a socket with answers";

    const int other = Connect();
    ASSERT_GE(other, 0);
    ASSERT_EQ(::send(other, command.data(), command.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(command.size()));
    const std::string answer = ReadLines(other, 1, std::chrono::seconds(10));
    EXPECT_TRUE(answer.starts_with("ok ") && answer.ends_with("\n")) << answer;
    ::close(other);

    // Nothing is lost: once it reads, the first client gets one answer for each command.
    ::shutdown(idle, SHUT_WR);
    const std::string answers = ReadLines(idle, sent, std::chrono::seconds(10));
    EXPECT_EQ(static_cast<std::size_t>(std::count(answers.begin(), answers.end(), '\n')), sent);
    EXPECT_EQ(answers.find("error"), std::string::npos);
    ::close(idle);
}

TEST(ControlSocket, AClientGoneBeforeItsAnswersLeavesTheFaceServing) {
    const int gone = Connect();
    ASSERT_GE(gone, 0);
    const std::string commands(64 * 1024, '\n'); // each empty line has an answer
    ASSERT_GT(::send(gone, commands.data(), commands.size(), MSG_NOSIGNAL), 0);
    ::close(gone);

    const int next = Connect();
    ASSERT_GE(next, 0);
    ASSERT_EQ(::send(next, "driver 0\n", 9, MSG_NOSIGNAL), 9);
    EXPECT_TRUE(ReadLines(next, 1, std::chrono::seconds(10)).starts_with("ok "));
    ::close(next);
}

} // namespace
