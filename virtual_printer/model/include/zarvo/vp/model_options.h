// model_options.h - the options that set up the printer model, the same in every face that
// offers them.
//
//   kReplyOption     --reply TAG=HEX (repeatable, in order)
//   kDelayOption     --delay MS
//   kGreetingOption  --greeting HEX
//   kRecordOption    --record FILE
//   kLineOption      --line B,P,BITS
//   kPaperOption     --paper STATE
//   ReadModelSettings(given, settings)
//       reads those of the options given (ParseCommandLine) into settings; returns what is
//       wrong with the first bad value ("bad --line 9600,X,8 (e.g. 19200,O,7)"), or an empty
//       text when all are good; options of other names are left to the face
//   settings.ApplyTo(model)
//       gives a model the replies, line settings and paper state
//   ParsePaperState(text)   "ready", "out", "jam"; nullopt for anything else (also for the
//                           faces' control commands)
//
// A face puts the ones it has in its option table; its own options struct derives from
// ModelSettings, so the face reads the settings as its own fields.
#pragma once

#include "zarvo/common/command_line.h"
#include "zarvo/vp/printer_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo::vp {

inline constexpr OptionSpec kReplyOption{
    "reply", "TAG=HEX", "answer the tag TAG with these hex bytes, none: silence (repeatable)"};
inline constexpr OptionSpec kDelayOption{"delay", "MS",
                                         "every answer goes out MS milliseconds late (0..600000)"};
inline constexpr OptionSpec kGreetingOption{"greeting", "HEX",
                                            "bytes the printer sends at once, unasked"};
inline constexpr OptionSpec kRecordOption{"record", "FILE",
                                          "write every byte received to FILE as it arrives"};
inline constexpr OptionSpec kLineOption{"line", "B,P,BITS",
                                        "the line settings the printer runs at (default 9600,N,8)"};
inline constexpr OptionSpec kPaperOption{"paper", "STATE", "ready, out or jam (default ready)"};

struct ModelSettings {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> replies; // in order given
    int delayMs = 0;
    std::vector<std::uint8_t> greeting;
    std::string recordPath; // empty: nothing recorded
    LineSettings line;
    PaperState paper = PaperState::Ready;

    void ApplyTo(PrinterModel& model) const;
};

std::string ReadModelSettings(const CommandLine& given, ModelSettings& settings);
std::optional<PaperState> ParsePaperState(std::string_view text);

} // namespace zarvo::vp
