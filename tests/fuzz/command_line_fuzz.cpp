// The command lines of the kit's programs, from one option table: whatever the words, the
// options given are the table's (a flag without a value), the words after "--" are the
// program's to run as they are, a refusal ends the program with its status, a wrong --port
// is refused, and the printer model's options are read into settings a model can run at.
//
// Input: one byte choosing the program (one that runs another with the model's and the
// port options, or one that takes PRINTER... operands), then the words, each ended by a
// zero byte.
#include "fuzz_check.h"
#include "zarvo/common/command_line.h"
#include "zarvo/common/port_options.h"
#include "zarvo/ports/device_map.h"
#include "zarvo/vp/model_options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;

namespace {

constexpr zarvo::OptionSpec kFaceOptions[] = {
    vp::kReplyOption,   vp::kDelayOption,        vp::kGreetingOption,
    vp::kRecordOption,  vp::kLineOption,         vp::kPaperOption,
    zarvo::kPortOption, zarvo::kListPortsOption, {"quiet", nullptr, "say nothing"},
};
const zarvo::ProgramDescription kFace{
    "fuzzface", "a program that runs another", kFaceOptions, "", "", "", "[-- PROGRAM ARGS...]"};

constexpr zarvo::OptionSpec kCheckOptions[] = {{"json", nullptr, "as JSON"},
                                               {"timeout", "MS", "how long"}};
zarvo::ProgramDescription CheckProgram() {
    zarvo::ProgramDescription program{"fuzzcheck", "a program with operands", kCheckOptions, "",
                                      ""};
    program.operands = "PRINTER...";
    program.minOperands = 1;
    program.maxOperands = 3;
    program.refusalStatus = 3;
    return program;
}

const zarvo::OptionSpec* Find(const zarvo::ProgramDescription& program, const std::string& name) {
    for (const zarvo::OptionSpec& spec : program.options) {
        if (name == spec.name) {
            return &spec;
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const zarvo::ProgramDescription kCheck = CheckProgram();
    const zarvo::ProgramDescription& program = (data[0] & 1) != 0 ? kCheck : kFace;
    zarvo::fuzz::Words words(program.program, zarvo::fuzz::Text(data + 1, size - 1));
    // The parser permutes argv, never the words themselves: they stay as given.
    const std::vector<std::string>& original = words.words();

    const zarvo::CommandLine given = zarvo::ParseCommandLine(words.argc(), words.argv(), program);
    for (const zarvo::GivenOption& option : given.options) {
        const zarvo::OptionSpec* spec = Find(program, option.name);
        Check(spec != nullptr || option.name == "help" || option.name == "version",
              "every option given is one of the table's");
        Check(spec == nullptr || spec->valueName != nullptr || option.value.empty(),
              "a flag has no value");
    }
    if (given.exitStatus) {
        Check(*given.exitStatus == 0 || *given.exitStatus == program.refusalStatus,
              "the program ends with 0 (--help, --version) or its refusal status");
        return 0;
    }
    if (given.program) {
        const std::size_t count = given.program->size();
        Check(count + 2 <= original.size() && original[original.size() - count - 1] == "--",
              "a program to run only after --");
        Check(std::equal(given.program->begin(), given.program->end(),
                         original.end() - static_cast<std::ptrdiff_t>(count)),
              "the program's words are the last words, as they are");
    }
    if (program.operands != nullptr) {
        Check(given.operands.size() >= 1 && given.operands.size() <= 3,
              "as many operands as the program takes");
        return 0;
    }

    // The port options: every --port parses, or the command line is refused.
    bool portsRight = true;
    for (const std::string& value : given.Values("port")) {
        zarvo::ports::PortAssignment assignment;
        std::string problem;
        portsRight = portsRight && zarvo::ports::ParsePortOption(value, assignment, problem);
    }
    const std::optional<int> refusal = zarvo::RefuseWrongPorts(given, program);
    Check(refusal.has_value() != portsRight, "a wrong --port, and only that, is refused");
    Check(!refusal || *refusal == 2, "a wrong --port is a wrong command line");

    vp::ModelSettings settings;
    if (vp::ReadModelSettings(given, settings).empty()) {
        Check(settings.delayMs >= 0 && settings.delayMs <= 600000, "a delay within its bounds");
        Check(settings.line.dataBits == 7 || settings.line.dataBits == 8, "7 or 8 data bits");
        for (const auto& [tag, bytes] : settings.replies) {
            Check(!tag.empty(), "a reply answers a tag");
        }
        vp::PrinterModel model;
        settings.ApplyTo(model);
        Check(model.lineSettings == settings.line, "the model runs at the line given");
    }
    return 0;
}
