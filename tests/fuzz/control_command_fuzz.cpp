// The control FIFO of the serial and gadget faces and its commands ("paper out",
// "line 19200,O,7", "send 0641"): the lines come out whole and in order however the writes
// cut them, and each line is either a command of its first word or refused with a reason,
// the command given left as it was.
//
// Input: the bytes written to the FIFO, in two writes cut at the first byte's share of them.
#include "fuzz_check.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/control_command.h"
#include "zarvo/vp/control_fifo.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;

namespace {

// The FIFO, in a folder of the harness's own that goes at the end of the run (the FIFO goes
// with each ControlFifo).
char gFolder[] = "/tmp/zarvo-fuzz-control-XXXXXX";

const std::string& FifoPath() {
    static const std::string path = [] {
        Check(::mkdtemp(gFolder) != nullptr, "a folder of the harness's own");
        std::atexit([] { ::rmdir(gFolder); });
        return std::string(gFolder) + "/control";
    }();
    return path;
}

void CheckCommand(std::string_view line) {
    vp::ControlCommand command;
    command.kind = vp::ControlCommand::Kind::Send;
    command.bytes = {0xEE};
    const std::string problem = vp::ParseControlCommand(line, command);
    const std::string_view word = line.substr(0, line.find(' '));
    if (!problem.empty()) {
        Check(command.kind == vp::ControlCommand::Kind::Send && command.bytes.size() == 1 &&
                  command.bytes[0] == 0xEE,
              "a refused line leaves the command as it was");
        return;
    }
    using Kind = vp::ControlCommand::Kind;
    switch (command.kind) {
    case Kind::Paper:
        Check(word == "paper", "a paper command is its word's");
        break;
    case Kind::Hold:
        Check(word == "hold", "a hold command is its word's");
        break;
    case Kind::Line:
        Check(word == "line", "a line command is its word's");
        Check(command.line.dataBits == 7 || command.line.dataBits == 8, "7 or 8 data bits");
        break;
    case Kind::Send:
        Check(word == "send", "a send command is its word's");
        Check(!command.bytes.empty(), "send sends at least one byte");
        Check(vp::ParseHexBytes(line.substr(5)) == command.bytes, "send sends its hex bytes");
        break;
    case Kind::Unplug:
        Check(word == "unplug" && line.size() <= 7, "unplug takes no value");
        break;
    case Kind::Plug:
        Check(word == "plug" && line.size() <= 5, "plug takes no value");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input = zarvo::fuzz::Text(data + 1, size - 1);
    const std::size_t cut = input.size() * data[0] / 256;

    vp::ControlFifo fifo;
    Check(fifo.Open(FifoPath()).empty(), "the FIFO opens");
    std::vector<std::string> lines;
    for (const std::string_view part : {input.substr(0, cut), input.substr(cut)}) {
        Check(::write(fifo.Fd(), part.data(), part.size()) == static_cast<ssize_t>(part.size()),
              "the FIFO takes the input");
        for (std::string& line : fifo.TakeLines()) {
            lines.push_back(std::move(line));
        }
    }

    // The complete lines of the input, blank ones left out.
    std::vector<std::string_view> expected;
    std::string_view rest = input;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
        if (end > 0) {
            expected.push_back(rest.substr(0, end));
        }
    }
    Check(lines.size() == expected.size(), "every complete line comes out once");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Check(lines[i] == expected[i], "the lines come out whole and in order");
        CheckCommand(lines[i]);
    }
    return 0;
}
