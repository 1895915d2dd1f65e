// zarvo's commands on the virtual USB printers through the real libzarvo.so, in this process,
// which runs under "zarvo-virtual-printer usb" (see CMakeLists.txt): two printers, ZV00123401
// and XX00123401, whose serial numbers make the same number, and the control line of the bus
// to change their paper and unplug them.
#include "command_setup.h"
#include "usb_test_support.h"
#include "zarvo_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zarvo::cli {
namespace {

using testing::RunZarvoWith;
using testing::ZarvoRun;
using zarvo::test::VirtualBus;

ZarvoRun Zarvo(std::vector<std::string> args) {
    SystemDevices devices; // a library session of its own, as a run of the program has
    return RunZarvoWith(devices, std::move(args));
}

TEST(ZarvoUsb, StatusFollowsThePaperOfThePrinterNamedBySerialString) {
    const struct {
        const char* paper;
        std::string line;
        int exit;
    } cases[] = {
        {"out", "usb:XX00123401: out-of-paper (Printer Out of Paper)\n", 2},
        {"jam", "usb:XX00123401: jammed (Printer Paper Jammed)\n", 2},
        {"ready", "usb:XX00123401: ready (Printer Ready)\n", 0},
    };
    for (const auto& c : cases) {
        VirtualBus::Paper(1, c.paper);
        const ZarvoRun run = Zarvo({"status", "usb:XX00123401"});
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.status, c.exit) << run.err;
        // The first printer, whose number is the same, is not the one asked.
        EXPECT_EQ(Zarvo({"status", "usb:ZV00123401"}).status, 0);
    }
    EXPECT_EQ(Zarvo({"status", "usb"}).out, "usb: ready (Printer Ready)\n");
}

TEST(ZarvoUsb, JsonNamesThePrinterAndItsStatusValue) {
    VirtualBus::Paper(0, "out");
    const ZarvoRun run = Zarvo({"status", "--json", "usb:ZV00123401"});
    VirtualBus::Paper(0, "ready");
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["kind"], "usb");
    EXPECT_EQ(json["state"], "out-of-paper");
    EXPECT_EQ(json["code"], 32);
    EXPECT_NE(std::string(json["device"]).find("ZV00123401"), std::string::npos) << json;
}

TEST(ZarvoUsb, ASerialStringNoPrinterHasIsUnreachable) {
    const ZarvoRun run = Zarvo({"status", "usb:ZZ99"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "usb:ZZ99: unreachable (No such device)\n");
    EXPECT_EQ(run.err, "USB: no Zarvo printer has the serial number ZZ99; see zarvo list\n");
}

TEST(ZarvoUsb, SendTakesAMebibyteInLargeTransfersAndReadShowsTheReply) {
    std::string file(1 << 20, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<char>((i * 31) ^ (i >> 11));
    }
    const std::string path = ::testing::TempDir() + "zarvo-usb-send.prn";
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    const std::size_t before = VirtualBus::Received(0).size();
    const ZarvoRun run = Zarvo({"send", "usb:ZV00123401", "--file", path});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> got = VirtualBus::Received(0);
    ASSERT_EQ(got.size(), before + file.size());
    EXPECT_TRUE(std::equal(
        file.begin(), file.end(), got.begin() + static_cast<long>(before),
        [](char sent, std::uint8_t came) { return static_cast<std::uint8_t>(sent) == came; }));
    std::remove(path.c_str());

    EXPECT_EQ(Zarvo({"send", "usb", "--text", "<S1>"}).status, 0);
    const ZarvoRun reply = Zarvo({"read", "usb", "--timeout", "500"});
    EXPECT_EQ(reply.status, 0) << reply.err;
    EXPECT_TRUE(reply.out.ends_with("Byte #1\t17 \tX-On\n")) << reply.out;
}

TEST(ZarvoUsb, ListNamesEachPrinterAsPrinterTakesIt) {
    const ZarvoRun run = Zarvo({"list", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto all = nlohmann::json::parse(run.out);
    std::vector<std::string> printers;
    for (const auto& each : all) {
        if (each["kind"] == "usb") {
            printers.push_back(each["printer"]);
            EXPECT_TRUE(std::string(each["device"]).starts_with("/dev/bus/usb/")) << each;
            EXPECT_EQ(each["product"], "Virtual ticket printer");
            EXPECT_TRUE(each["access"].is_boolean());
        }
    }
    EXPECT_EQ(printers, (std::vector<std::string>{"usb:ZV00123401", "usb:XX00123401"}));
    const ZarvoRun lines = Zarvo({"list"});
    EXPECT_TRUE(lines.out.starts_with("usb:ZV00123401  usb  /dev/bus/usb/")) << lines.out;
}

StatusReport AskWith(Devices& devices, const char* printer) {
    std::string problem;
    const std::optional<PrinterName> name = ParsePrinterName(printer, problem);
    std::FILE* quiet = std::tmpfile();
    StatusReport report = AskStatus(devices, *name, {}, std::chrono::milliseconds(0), quiet);
    std::fclose(quiet);
    return report;
}

// A watch's session: one enumeration and each row's serial-number string serve its rounds.
// Each printer is still asked on its own row (the two serial numbers make one number), the
// paper of the moment is what is told, and a printer gone from a kept row is unreachable
// without taking the other with it. Unplugs printer 1 for good.
TEST(ZarvoUsb, AKeptScanAsksEachPrinterOnItsOwnRowUntilOneIsGone) {
    SystemDevices devices;
    devices.KeepUsbScans();
    const struct {
        const char* paper;
        PrinterState second;
    } cases[] = {
        {"out", PrinterState::OutOfPaper},
        {"jam", PrinterState::Jammed},
        {"ready", PrinterState::Ready},
    };
    for (const auto& c : cases) {
        VirtualBus::Paper(1, c.paper);
        EXPECT_EQ(AskWith(devices, "usb:XX00123401").reading.state, c.second) << c.paper;
        EXPECT_EQ(AskWith(devices, "usb:ZV00123401").reading.state, PrinterState::Ready) << c.paper;
    }
    VirtualBus::Unplug(1);
    EXPECT_EQ(AskWith(devices, "usb:XX00123401").reading.state, PrinterState::Unreachable);
    EXPECT_EQ(AskWith(devices, "usb:ZV00123401").reading.state, PrinterState::Ready);
    EXPECT_EQ(AskWith(devices, "usb:XX00123401").reading.state, PrinterState::Unreachable);
}

TEST(ZarvoUsb, AnUnpluggedPrinterIsUnreachableWithTheLibrarysReason) {
    VirtualBus::Unplug(1);
    const ZarvoRun run = Zarvo({"status", "usb:XX00123401"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "usb:XX00123401: unreachable (No such device)\n");
}

} // namespace
} // namespace zarvo::cli
