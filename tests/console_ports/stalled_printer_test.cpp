// A printer that stops taking bytes part-way through hp_id.prn (a pseudo-terminal whose other
// end is no longer read): the tool stops at the first piece not taken within its write bound,
// says how much of the file went out, and sends nothing after the gap.
#include "port_tool_fixture.h"
#include "pty_pair.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace zarvo::testing {
namespace {

// More than a pseudo-terminal buffers, so the printer stops taking long before the end.
constexpr std::size_t kFileSize = 1 << 20;

std::string FileContent() {
    std::string bytes(kFileSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 31) >> 3);
    }
    return bytes;
}

class StalledPrinterTest : public PortToolTest, public ::testing::WithParamInterface<Tool> {};

TEST_P(StalledPrinterTest, TheFileStopsAtTheGapAndTheToolSaysHowMuchWentOut) {
    const Tool tool = GetParam();
    ports::testing::PtyPair printer;
    const std::string content = FileContent();
    std::ofstream(workDir + "/hp_id.prn", std::ios::binary) << content;

    // Standard error goes to a file of the working directory, to be read afterwards.
    const ToolResult result = RunTool({"/bin/sh", "-c", "exec \"$0\" 2>errors", ToolPath(tool)},
                                      {"ZARVO_COM1=" + printer.path, "ZARVO_LPT1=" + printer.path},
                                      "2\n1\n4\n99\n", workDir);
    EXPECT_EQ(result.status, 0);

    const std::regex line("\nhp_id\\.prn: ([0-9]+) of 1048576 bytes sent; the printer took no "
                          "more, so the rest was not sent\\.\n");
    std::smatch found;
    const std::string& output = result.output;
    ASSERT_TRUE(std::regex_search(output, found, line)) << output.substr(0, 2000);
    EXPECT_EQ(found.prefix().str(), Banner(tool) + kFunctionMenu + PortMenu(tool) + kWriteMenu);
    EXPECT_EQ(found.suffix().str(), kFunctionMenu);
    const std::size_t sent = std::stoul(found[1].str());
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, kFileSize);

    // What the printer holds is exactly the start of the file, as much as the line says.
    const std::vector<std::uint8_t> received = printer.Take();
    EXPECT_EQ(received.size(), sent);
    EXPECT_TRUE(std::string(received.begin(), received.end()) == content.substr(0, sent));

    std::stringstream errors;
    errors << std::ifstream(workDir + "/errors").rdbuf();
    const std::string port = tool == Tool::Sercon ? "COM1" : "LPT1";
    EXPECT_TRUE(std::regex_match(errors.str(),
                                 std::regex(port + ": the printer took [0-9]+ of 128 bytes within "
                                                   "the write time-out of 1330 ms\n")))
        << errors.str();
}

INSTANTIATE_TEST_SUITE_P(Tools, StalledPrinterTest, ::testing::Values(Tool::Sercon, Tool::Parcon),
                         [](const auto& info) { return ToolName(info.param); });

// A FIFO named hp_id.prn has no end: the tool refuses it at once rather than waiting for a
// writer, and the menu goes on.
TEST_P(StalledPrinterTest, AFifoAsTheHpFileIsRefusedWithoutWaiting) {
    const Tool tool = GetParam();
    ports::testing::PtyPair printer;
    ASSERT_EQ(::mkfifo((workDir + "/hp_id.prn").c_str(), 0600), 0);
    const ToolResult result = RunTool({"/bin/sh", "-c", "exec \"$0\" 2>errors", ToolPath(tool)},
                                      {"ZARVO_COM1=" + printer.path, "ZARVO_LPT1=" + printer.path},
                                      "2\n1\n4\n99\n", workDir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, Banner(tool) + kFunctionMenu + PortMenu(tool) + kWriteMenu +
                                 "\nUnable to find hp_id.prn" + kFunctionMenu);
    std::stringstream errors;
    errors << std::ifstream(workDir + "/errors").rdbuf();
    EXPECT_EQ(errors.str(), "hp_id.prn: " + std::filesystem::canonical(workDir).string() +
                                "/hp_id.prn: is a FIFO, not a regular file; only a regular "
                                "file is sent\n");
    EXPECT_TRUE(printer.Take(200).empty());
}

} // namespace
} // namespace zarvo::testing
