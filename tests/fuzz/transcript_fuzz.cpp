// A tap's transcript as others may write it, read back by --replay: every line that parses
// is written again (in its own form, text or JSON) as a line that parses to the same entry,
// and a transcript that loads is replayed to its end by a program that sends exactly the
// record's bytes, and parted from by one byte more.
//
// Input: the transcript.
#include "fuzz_check.h"
#include "zarvo/vp/replay_script.h"
#include "zarvo/vp/transcript_entry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;
using Kind = vp::TranscriptEntry::Kind;

namespace {

char gFolder[] = "/tmp/zarvo-fuzz-transcript-XXXXXX";

const std::string& TranscriptPath() {
    static const std::string path = [] {
        Check(::mkdtemp(gFolder) != nullptr, "a folder of the harness's own");
        std::atexit([] {
            ::unlink((std::string(gFolder) + "/transcript").c_str());
            ::rmdir(gFolder);
        });
        return std::string(gFolder) + "/transcript";
    }();
    return path;
}

bool Same(const vp::TranscriptEntry& a, const vp::TranscriptEntry& b) {
    if (a.kind != b.kind || a.time != b.time) {
        return false;
    }
    switch (a.kind) {
    case Kind::ToPrinter:
    case Kind::FromPrinter:
        return a.bytes == b.bytes;
    case Kind::Line:
        return a.line == b.line && a.flow == b.flow;
    case Kind::Status:
        return a.status == b.status;
    case Kind::SerialNumber:
        return a.serialNumber == b.serialNumber;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zarvo::fuzz::Text(data, size);
    std::vector<std::uint8_t> sent; // what the program sent, by the record
    for (const std::string_view line : zarvo::fuzz::Lines(text)) {
        vp::TranscriptEntry entry;
        if (!vp::ParseEntry(line, entry).empty()) {
            continue;
        }
        const bool json = line.starts_with('{');
        const std::string written = vp::FormatEntry(entry, json);
        Check(written.find('\n') == std::string::npos, "an entry is written as one line");
        vp::TranscriptEntry back;
        Check(vp::ParseEntry(written, back).empty(), "a written entry parses");
        Check(Same(entry, back), "a written entry parses to the entry it was written from");
        if (entry.kind == Kind::ToPrinter && !line.starts_with('#')) {
            sent.insert(sent.end(), entry.bytes.begin(), entry.bytes.end());
        }
    }

    if (std::FILE* file = std::fopen(TranscriptPath().c_str(), "we")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    vp::ReplayScript replay;
    if (!replay.Load(TranscriptPath()).empty()) {
        return 0;
    }
    const auto now = vp::ReplayScript::Steady::now();
    replay.Start();
    replay.Receive(sent, now);
    Check(replay.TakeParting().empty(), "the record's own bytes never part from it");
    const std::uint8_t more = 0;
    replay.Receive({&more, 1}, now);
    Check(!replay.TakeParting().empty(), "a byte beyond the record parts from it");
    return 0;
}
