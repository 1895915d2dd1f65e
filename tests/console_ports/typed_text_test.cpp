// Typed text as it reaches the printer: in a UTF-8 terminal in the kit's code page
// (Windows-1252), as the windows send it; in the C locale byte for byte.
#include "port_tool_fixture.h"

namespace zarvo::testing {
namespace {

// The typed bytes and the bytes the printer must get, both written as escapes, so the source
// file's own encoding plays no part.
struct TypedCase {
    const char* name;
    const char* locale; // LC_ALL of the tool
    std::string typed;
    std::string received;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of raw bytes.
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

class TypedTextTest : public PortToolTest,
                      public ::testing::WithParamInterface<std::tuple<Tool, TypedCase>> {};

TEST_P(TypedTextTest, ReachesThePrinterInTheLocalesBytes) {
    const auto& [tool, c] = GetParam();
    std::vector<std::string> env = Env();
    env.push_back(std::string("LC_ALL=") + c.locale);
    const ToolResult result =
        RunTool({ToolPath(tool)}, env, "2\n1\n1\n" + c.typed + "\n99\n", workDir);
    EXPECT_EQ(result.status, 0);
    // The size is counted after the conversion: the first case types 8 bytes of UTF-8 and the
    // printer gets 6.
    EXPECT_EQ(Received(c.received.size()), c.received);
}

// Each of the five cases runs with both tools, ten tests in all. Some literals are split because a
// hex escape takes every hex digit after it: "\xB3d" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Locales, TypedTextTest,
    ::testing::Combine(
        ::testing::Values(Tool::Sercon, Tool::Parcon),
        ::testing::Values(TypedCase{"Utf8LettersBecomeOneByteEach", "C.UTF-8",
                                    "caf\xC3\xA9 \xC3\xBC", "caf\xE9 \xFC"},
                          TypedCase{"Utf8EuroAndQuotesTakeTheirPlaceAt0x80", "C.UTF-8",
                                    "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", "\x80 \x93q\x94"},
                          TypedCase{"Utf8WithoutACodeIsAQuestionMark", "C.UTF-8",
                                    "\xC5\x82\xC3\xB3"
                                    "d\xC5\xBA",
                                    "?\xF3"
                                    "d?"},
                          TypedCase{"Utf8AsciiIsUnchanged", "C.UTF-8", "<RC1,2>plain",
                                    "<RC1,2>plain"},
                          TypedCase{"CLocalePassesTheBytes", "C", "caf\xC3\xA9", "caf\xC3\xA9"})),
    [](const auto& info) {
        // The tool's name keeps the names unique, since each case name occurs once per tool.
        return std::string(ToolName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

} // namespace
} // namespace zarvo::testing
