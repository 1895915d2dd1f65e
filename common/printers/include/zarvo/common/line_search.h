// line_search.h - the search for a serial printer's line settings: the serial testers'
// start-up search, and zarvo find-line.
//
//   LineSearchTable()          the 27 trials, in order; the fallback 9600,N,8 is the 28th
//   SearchLineSettings(line)   runs the trials on the line until the printer answers
//
// At each trial, in order: Prepare (the trial's settings, in one go), SendStatusRequest
// ("<S1>"), AwaitFirstByte (the line's read wait, then the first byte that came). The first
// trial whose first reply byte is X-On (17) ends the search; anything after that byte is
// ignored. Before the 28th trial the line hears ShowFallback, answered or not. The line
// keeps the settings of the trial the search ended at.
//
// What the line answers changes the course:
//   Prepare -> Refused          the device cannot take the settings (a pseudo-terminal runs
//                               8 data bits without parity): the trial counts as not
//                               answered; nothing is sent and nothing awaited
//   SendStatusRequest ->
//     Done                      the line did what it does (sent, or could not this time)
//     DeviceMissing             the device does not exist: no later trial tries to send,
//                               but every trial keeps its wait, so the search takes the
//                               time it always takes
//     GiveUp                    the line cannot be used at all: the search ends, unanswered
// The search itself prints nothing; the line says what it has to say.
#pragma once

#include "zarvo/line/line_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarvo {

inline constexpr LineSettings kLineSearchFallback{9600, Parity::None, 8, 1};
inline constexpr std::string_view kStatusRequest = "<S1>";
inline constexpr std::uint8_t kXOn = 17;

enum class TrialSetup { Taken, Refused };
enum class TrialSend { Done, DeviceMissing, GiveUp };

// What the search needs of a serial line.
class SearchLine {
public:
    virtual ~SearchLine() = default;
    virtual TrialSetup Prepare(const LineSettings& trial) = 0;
    virtual TrialSend SendStatusRequest() = 0;
    // Waits the line's read wait; the first byte that came, if any.
    virtual std::optional<std::uint8_t> AwaitFirstByte() = 0;
    virtual void ShowFallback(const LineSettings& /*fallback*/) {}
};

struct LineSearchResult {
    std::optional<LineSettings> answered; // the trial the printer answered at
    int trials = 0;                       // trials run, the answered one included
};

const std::array<LineSettings, 27>& LineSearchTable();

LineSearchResult SearchLineSettings(SearchLine& line);

} // namespace zarvo
