// The content of a lock file in the world-writable lock directory, which anyone may write:
// only a first line that names a process holds a port, and a lock of this very process is
// held exactly when its recorded program is this one (or none is recorded).
//
// Input: the content. It is judged as it is, young and old, and again under this process's
// id with the input's first line as the recorded program.
#include "fuzz_check.h"
#include "lock_judgement.h"

#include <charconv>
#include <limits>
#include <string>
#include <unistd.h>

using zarvo::fuzz::Check;
namespace ports = zarvo::ports;

namespace {

// Whether the first line is a process id, as a lock that holds must give one. Whether that
// process lives is not asked again here: other processes come and go between two looks.
bool NamesProcess(std::string_view content) {
    std::string_view first = content.substr(0, content.find('\n'));
    while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) {
        first.remove_prefix(1);
    }
    long long pid = 0;
    const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), pid);
    return error == std::errc{} && end == first.data() + first.size() && pid > 0 &&
           pid <= std::numeric_limits<pid_t>::max();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content = zarvo::fuzz::Text(data, size);
    for (const bool young : {false, true}) {
        const ports::LockJudgement judgement = ports::JudgeLockContent(content, young);
        if (judgement.state == ports::LockState::Stale) {
            Check(!judgement.why.empty(), "a stale lock says why");
        } else if (content.empty()) {
            Check(young, "an empty lock file holds only while it is young");
        } else {
            Check(NamesProcess(content), "a lock that holds names a process");
        }
    }

    static const std::string self = std::to_string(::getpid());
    static const std::string program = ports::ExecutableName(::getpid());
    const std::string_view recorded = content.substr(0, content.find('\n'));
    const std::string own = self + "\n" + std::string(recorded) + "\nhost\n";
    const ports::LockJudgement judgement = ports::JudgeLockContent(own, false);
    const std::string_view base = recorded.substr(recorded.rfind('/') + 1);
    const bool same = recorded.empty() || base == program;
    Check((judgement.state == ports::LockState::Held) == same,
          "this process's lock holds when it records this program or none");
    return 0;
}
