// A scripted stand-in for libzarvo.so, built as a real shared library of that name.
//
// Every call is appended to the file named by ZARVO_DOUBLE_LOG, one line each, with its
// arguments (buffers as hexadecimal bytes). The answers come from the file named by
// ZARVO_DOUBLE_SCRIPT, read at the first call. A script line is
//
//     <operation> <result> [data...]
//
// and each operation answers its lines in order, the last one again and again once the
// others are used up. Data by operation:
//     Get_Handle 0 errno=13            errno set before returning (any operation)
//     ordinal_9 3 1001:0x0101 1002:2   serialNumber:productId of rows 0, 1, ...
//     Read_Data 3 06 41 9c             bytes placed in the buffer (at most the size asked);
//     USB_Control 22 16 03 41 00       "41*256" stands for 256 bytes 0x41
//     unbound USB_Status               proc_address leaves that variable null
// Without a line an operation answers: proc_address 0, Get_Handle 1, ordinal_9 0,
// Locate_Device 0, Close_Port 0, USB_Status 24, Read_Data 0, Write_Data its length,
// Timeout_Port 0, USB_Control -1. '#' starts a comment.
#include "zarvo/zarvo.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

int32_t (*Get_Handle)(int32_t* var) = nullptr;
int32_t (*Locate_Device)(int32_t flag, int32_t row) = nullptr;
int32_t (*Close_Port)(int32_t handle) = nullptr;
int32_t (*USB_Status)(int32_t handle) = nullptr;
int32_t (*Read_Data)(int32_t handle, uint8_t* buffer, int32_t size, int32_t mode) = nullptr;
int32_t (*Write_Data)(int32_t handle, const uint8_t* buffer, int32_t length,
                      int32_t mode) = nullptr;
int32_t (*Timeout_Port)(const char* which, int32_t ms) = nullptr;
int32_t (*USB_Control)(int32_t handle, uint8_t* buffer, int32_t size,
                       const uint8_t* setup) = nullptr;

namespace {

struct Answer {
    int32_t result = 0;
    std::vector<std::string> data;
};

struct Script {
    bool loaded = false;
    std::map<std::string, std::vector<Answer>> answers;
    std::map<std::string, size_t> used;
    std::vector<std::string> unbound;
};

Script& TheScript() {
    static Script script;
    if (!script.loaded) {
        script.loaded = true;
        const char* path = std::getenv("ZARVO_DOUBLE_SCRIPT");
        std::ifstream file(path ? path : "");
        std::string line;
        while (std::getline(file, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string operation;
            if (!(words >> operation)) {
                continue;
            }
            if (operation == "unbound") {
                std::string name;
                words >> name;
                script.unbound.push_back(name);
                continue;
            }
            Answer answer;
            std::string result;
            words >> result;
            answer.result = static_cast<int32_t>(std::strtol(result.c_str(), nullptr, 0));
            for (std::string word; words >> word;) {
                answer.data.push_back(word);
            }
            script.answers[operation].push_back(answer);
        }
    }
    return script;
}

// The next answer of an operation, or the fallback when the script has none for it.
Answer Next(const char* operation, int32_t fallback) {
    Script& script = TheScript();
    auto found = script.answers.find(operation);
    if (found == script.answers.end() || found->second.empty()) {
        return Answer{fallback, {}};
    }
    size_t& used = script.used[operation];
    Answer answer = found->second[used < found->second.size() ? used : used - 1];
    if (used < found->second.size()) {
        ++used;
    }
    // The error number the library leaves with its result; not data of the answer.
    for (auto word = answer.data.begin(); word != answer.data.end();) {
        if (word->rfind("errno=", 0) == 0) {
            errno = std::atoi(word->c_str() + 6);
            word = answer.data.erase(word);
        } else {
            ++word;
        }
    }
    return answer;
}

void Log(const std::string& line) {
    const char* path = std::getenv("ZARVO_DOUBLE_LOG");
    if (path == nullptr) {
        return;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return;
    }
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

std::string Hex(const uint8_t* bytes, int32_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

// Bytes given as "41" or "41*256".
std::vector<uint8_t> Bytes(const std::vector<std::string>& data) {
    std::vector<uint8_t> bytes;
    for (const std::string& word : data) {
        const size_t star = word.find('*');
        const auto value = static_cast<uint8_t>(std::strtoul(word.c_str(), nullptr, 16));
        const unsigned long repeat =
            star == std::string::npos ? 1 : std::strtoul(word.c_str() + star + 1, nullptr, 10);
        bytes.insert(bytes.end(), repeat, value);
    }
    return bytes;
}

int32_t PlaceBytes(const char* operation, uint8_t* buffer, int32_t size, int32_t fallback) {
    const Answer answer = Next(operation, fallback);
    const std::vector<uint8_t> bytes = Bytes(answer.data);
    for (size_t i = 0; i < bytes.size() && i < static_cast<size_t>(size); ++i) {
        buffer[i] = bytes[i];
    }
    return answer.result;
}

int32_t DoGetHandle(int32_t* var) {
    Log(std::string("Get_Handle ") + (var ? "var" : "null"));
    const Answer answer = Next("Get_Handle", 1);
    if (var != nullptr) {
        *var = 0x5a;
    }
    return answer.result;
}

int32_t DoLocateDevice(int32_t flag, int32_t row) {
    Log("Locate_Device " + std::to_string(flag) + " " + std::to_string(row));
    return Next("Locate_Device", 0).result;
}

int32_t DoClosePort(int32_t handle) {
    Log("Close_Port " + std::to_string(handle));
    return Next("Close_Port", 0).result;
}

int32_t DoUsbStatus(int32_t handle) {
    Log("USB_Status " + std::to_string(handle));
    return Next("USB_Status", 24).result;
}

int32_t DoReadData(int32_t handle, uint8_t* buffer, int32_t size, int32_t mode) {
    Log("Read_Data " + std::to_string(handle) + " " + std::to_string(size) + " " +
        std::to_string(mode));
    return PlaceBytes("Read_Data", buffer, size, 0);
}

int32_t DoWriteData(int32_t handle, const uint8_t* buffer, int32_t length, int32_t mode) {
    Log("Write_Data " + std::to_string(handle) + " " + std::to_string(length) + " " +
        std::to_string(mode) + " " + Hex(buffer, length));
    return Next("Write_Data", length).result;
}

int32_t DoTimeoutPort(const char* which, int32_t ms) {
    Log(std::string("Timeout_Port ") + (which ? which : "(null)") + " " + std::to_string(ms));
    return Next("Timeout_Port", 0).result;
}

int32_t DoUsbControl(int32_t handle, uint8_t* buffer, int32_t size, const uint8_t* setup) {
    Log("USB_Control " + std::to_string(handle) + " " + std::to_string(size) + " " + Hex(setup, 8));
    return PlaceBytes("USB_Control", buffer, size, -1);
}

// Whether module is the loader's handle of this very library.
bool IsOwnModule(void* module) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&IsOwnModule), &info) == 0) {
        return false;
    }
    void* own = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (own == nullptr) {
        return false;
    }
    dlclose(own);
    return own == module;
}

template <typename Function> void Bind(const char* name, Function& variable, Function value) {
    const std::vector<std::string>& unbound = TheScript().unbound;
    bool leave = false;
    for (const std::string& skipped : unbound) {
        leave = leave || skipped == name;
    }
    variable = leave ? nullptr : value;
}

struct UnloadLogger {
    ~UnloadLogger() { Log("unload"); }
} unloadLogger;

} // namespace

int32_t proc_address(void* module) {
    Log(std::string("proc_address ") + (IsOwnModule(module) ? "own-module" : "other-module"));
    const int32_t result = Next("proc_address", 0).result;
    if (result == 0) {
        Bind("Get_Handle", Get_Handle, &DoGetHandle);
        Bind("Locate_Device", Locate_Device, &DoLocateDevice);
        Bind("Close_Port", Close_Port, &DoClosePort);
        Bind("USB_Status", USB_Status, &DoUsbStatus);
        Bind("Read_Data", Read_Data, &DoReadData);
        Bind("Write_Data", Write_Data, &DoWriteData);
        Bind("Timeout_Port", Timeout_Port, &DoTimeoutPort);
        Bind("USB_Control", USB_Control, &DoUsbControl);
    }
    return result;
}

// Built once more without the enumeration entry, as a library that lacks one of its exports.
#ifndef ZARVO_DOUBLE_WITHOUT_ENUMERATION
int32_t ordinal_9(PrinterEntry* table) {
    Log("ordinal_9");
    const Answer answer = Next("ordinal_9", 0);
    int row = 0;
    for (const std::string& word : answer.data) {
        if (row >= ZARVO_PRINTER_TABLE_ROWS) {
            break;
        }
        const size_t colon = word.find(':');
        table[row].serialNumber = static_cast<int32_t>(std::strtol(word.c_str(), nullptr, 0));
        table[row].productId =
            colon == std::string::npos
                ? 0
                : static_cast<int32_t>(std::strtoll(word.c_str() + colon + 1, nullptr, 0));
        ++row;
    }
    return answer.result;
}
#endif
