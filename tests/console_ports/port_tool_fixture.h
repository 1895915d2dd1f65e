// What the port console tests share: the tools' texts, a virtual printer per port, and a
// way to run sercon or parcon against them.
#pragma once

#include "tool_process.h"
#include "write_menu_texts.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/vp/serial_printer_thread.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace zarvo::testing {

inline constexpr auto kShort = std::chrono::seconds(10);

enum class Tool { Sercon, Parcon };

inline const char* ToolPath(Tool tool) {
    return tool == Tool::Sercon ? SERCON_PATH : PARCON_PATH;
}
inline const char* ToolName(Tool tool) {
    return tool == Tool::Sercon ? "sercon" : "parcon";
}

// The tools' texts, to the byte.
inline const std::string kSerconBanner =
    "Sample program to read/write from/to serial port Zarvo printers\n" + std::string(62, '=') +
    "\n";
inline const std::string kParconBanner =
    "Sample program to read/write from/to parallel port Zarvo printers\n" + std::string(64, '=') +
    "\n";
inline const std::string kFunctionMenu = "\n\nChoose Read/Write Function\n"
                                         "==========================\n"
                                         " 1. Read from port\n"
                                         " 2. Write to port\n"
                                         "99. Exit\n"
                                         "\nChoose function: ";
inline const std::string kSerconPortMenu = "\n\nChoose Port\n"
                                           "==========================\n"
                                           " 1. COM1:\n"
                                           " 2. COM2:\n"
                                           " 3. COM3:\n"
                                           "99. Exit\n"
                                           "\nEnter Port choice: ";
inline const std::string kParconPortMenu = "\n\nChoose Port\n"
                                           "==========================\n"
                                           " 1. LPT1:\n"
                                           " 2. LPT2:\n"
                                           " 3. LPT3:\n"
                                           " 4. LPT4:\n"
                                           "99. Exit\n"
                                           "\nEnter Port choice: ";

inline const std::string& Banner(Tool tool) {
    return tool == Tool::Sercon ? kSerconBanner : kParconBanner;
}
inline const std::string& PortMenu(Tool tool) {
    return tool == Tool::Sercon ? kSerconPortMenu : kParconPortMenu;
}

// The listing of a read that returned these bytes.
inline std::string ReplyListing(const std::vector<std::uint8_t>& bytes) {
    std::string characters, hex;
    for (std::uint8_t byte : bytes) {
        characters.push_back(byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : ' ');
        char value[8];
        std::snprintf(value, sizeof value, "%x ", byte);
        hex += value;
    }
    return "\n\nThe buffer contains " + std::to_string(bytes.size()) +
           " Byte(s).\n\nCharacter Response   = " + characters +
           "\n\nHexadecimal Response = " + hex + " \n";
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string MissingDevice(const char* port) {
    return "/nonexistent/zarvo-" + std::string(port);
}

// COM1 and LPT1 are one virtual printer; COM2 and LPT2 another; the other ports name
// devices that do not exist.
class PortToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zarvo-ports-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        workDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(workDir); }

    // The printers start when first needed, so a test scripts them before they serve.
    void StartPrinters() {
        for (vp::SerialPrinterThread* each : {&printer, &second}) {
            if (!each->Started()) {
                each->Start();
            }
        }
    }

    std::vector<std::string> Env() {
        StartPrinters();
        return {"ZARVO_COM1=" + printer.DevicePath(),  "ZARVO_LPT1=" + printer.DevicePath(),
                "ZARVO_COM2=" + second.DevicePath(),   "ZARVO_LPT2=" + second.DevicePath(),
                "ZARVO_COM3=" + MissingDevice("com3"), "ZARVO_LPT3=" + MissingDevice("lpt3"),
                "ZARVO_LPT4=" + MissingDevice("lpt4")};
    }

    ToolResult Run(Tool tool, std::string_view input, const std::string& cwd = {}) {
        return RunTool({ToolPath(tool)}, Env(), input, cwd.empty() ? workDir : cwd);
    }

    std::unique_ptr<ToolProcess> Start(Tool tool) {
        return std::make_unique<ToolProcess>(std::vector<std::string>{ToolPath(tool)}, Env(),
                                             workDir);
    }

    // What the first printer received, once the tools are done with it: waits for the
    // bytes expected, and a little longer for any that should not come.
    std::string Received(std::size_t expected = 0) {
        StartPrinters();
        printer.WaitForReceived(expected, kShort);
        printer.WaitForReceived(expected + 1, std::chrono::milliseconds(50));
        printer.Stop();
        return Text(printer.Received());
    }

    std::string LockFileOf(vp::SerialPrinterThread& which) {
        StartPrinters();
        return ports::PortLock::LockFilePath(which.DevicePath());
    }

    // The process holding the lock file of a printer's port, 0 when none.
    long LockHolder(vp::SerialPrinterThread& which) {
        std::ifstream lock(LockFileOf(which));
        long pid = 0;
        return (lock >> pid) ? pid : 0;
    }

    vp::SerialPrinterThread printer;
    vp::SerialPrinterThread second;
    // The tools' working directory: no hp_id.prn unless a test puts one there.
    std::string workDir;
};

} // namespace zarvo::testing
