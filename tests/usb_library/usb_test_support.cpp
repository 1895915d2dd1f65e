#include "usb_test_support.h"

#include "zarvo/common/library_loader.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

ConsoleLibrary LoadConsole() {
    ConsoleLibrary library;
    void* module = LoadLibraryByName("libzarvo.so");
    if (module == nullptr) {
        ADD_FAILURE() << dlerror();
        return library;
    }
    const std::string missing = BindZarvoFunctions(module, library);
    if (!missing.empty() || library.proc_address(module) != 0) {
        ADD_FAILURE() << "proc_address failed; missing: " << missing;
        return library;
    }
    if (const std::string unset = ReadZarvoOperations(module, library); !unset.empty()) {
        ADD_FAILURE() << "operations not set: " << unset;
        return library;
    }
    std::int32_t libraryHandle = 0;
    if (library.Get_Handle(&libraryHandle) == 0) {
        ADD_FAILURE() << "Get_Handle failed";
    }
    return library;
}

GuiLibrary LoadGui() {
    GuiLibrary library;
    void* module = LoadLibraryByName("libzarvo_api.so");
    if (module == nullptr) {
        ADD_FAILURE() << dlerror();
        return library;
    }
    if (const std::string missing = BindZarvoApi(module, library); !missing.empty()) {
        ADD_FAILURE() << "missing: " << missing;
    }
    return library;
}

} // namespace

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : bytes) {
        // The high half goes first, so 0x1b becomes "1b".
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

const ConsoleLibrary& ConsoleLibrary::Get() {
    // A failed load is kept as well: it is not tried again, and its failure is recorded only in
    // the test that made the first call.
    static const ConsoleLibrary library = LoadConsole();
    return library;
}

const GuiLibrary& GuiLibrary::Get() {
    static const GuiLibrary library = LoadGui();
    return library;
}

// Sends one line and reads one line back. "ok" yields an empty string, "ok 3 1b4000" yields "3
// 1b4000", and other answers are recorded as failures. An empty result can therefore mean success
// or failure.
std::string VirtualBus::Command(const std::string& line) {
    const char* path = std::getenv("ZARVO_VIRTUAL_USB_CONTROL");
    if (path == nullptr) {
        ADD_FAILURE() << "not running under zarvo-virtual-printer usb";
        return {};
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the byte held back keep the path terminated.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot reach the virtual printer at " << path;
        close(fd);
        return {};
    }
    const std::string request = line + "\n";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        ADD_FAILURE() << "cannot send " << line;
    }
    std::string answer;
    char chunk[65536];
    ssize_t got;
    // A stream may deliver the answer in pieces, so reading goes on until a newline, the end of
    // the stream or an error.
    while (answer.find('\n') == std::string::npos && (got = read(fd, chunk, sizeof chunk)) > 0) {
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    answer = answer.substr(0, answer.find('\n'));
    if (answer == "ok") {
        return {};
    }
    if (answer.rfind("ok ", 0) != 0) {
        ADD_FAILURE() << line << ": " << answer;
        return {};
    }
    return answer.substr(3);
}

std::vector<std::uint8_t> VirtualBus::Received(int printer) {
    const std::string answer = Command("received " + std::to_string(printer));
    // The answer is a byte count, a space and hex digits. Without a space, npos + 1 wraps to 0 and
    // the whole answer is taken; a lone "0" still yields no bytes.
    const std::string hex = answer.substr(answer.find(' ') + 1);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    // An empty answer from a failed command fails here too, because "0" differs from "".
    EXPECT_EQ(std::to_string(bytes.size()), answer.substr(0, answer.find(' ')));
    return bytes;
}

void VirtualBus::Reply(int printer, const std::string& tag,
                       const std::vector<std::uint8_t>& bytes) {
    Command("reply " + std::to_string(printer) + " " + tag + " " + Hex(bytes));
}

std::vector<PrinterEntry> ScanWithConsole() {
    std::vector<PrinterEntry> table(ZARVO_PRINTER_TABLE_ROWS, PrinterEntry{0, 0, 0});
    const int rows = ConsoleLibrary::Get().ordinal_9(table.data());
    EXPECT_GE(rows, 0);
    EXPECT_LE(rows, ZARVO_PRINTER_TABLE_ROWS);
    table.resize(static_cast<std::size_t>(std::max(rows, 0)));
    return table;
}

} // namespace zarvo::test
