// zarvo_options.h - zarvo's subcommands, their option tables and the checks of their values.
//
//   kSubcommands                  every subcommand with its one-line summary, in --help order
//   DescriptionOf(name)           the option table and --help of "zarvo <name>"
//   ParseMilliseconds(...)        a whole number of milliseconds within bounds
//   ParseLineOption(text, ...)    --line B,P,BITS[,STOP] or auto
//
// A refused value names the option and what it takes; the subcommand refuses with its
// description's status (2, and 3 for status and doctor: the health-check "unknown").
#pragma once

#include "zarvo/common/command_line.h"
#include "zarvo/line/line_settings.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarvo::cli {

struct Subcommand {
    const char* name;
    const char* summary;
};

extern const std::span<const Subcommand> kSubcommands;

// nullptr for a name that is no subcommand.
const ProgramDescription* DescriptionOf(std::string_view subcommand);
// The description of zarvo itself (its --help lists the subcommands).
const ProgramDescription& ZarvoDescription();

std::optional<std::chrono::milliseconds> ParseMilliseconds(std::string_view option,
                                                           std::string_view text, long lowest,
                                                           long highest, std::string& problem);

// The line settings of --line; auto (the search of find-line first) leaves `automatic` set.
struct LineChoice {
    LineSettings settings{};
    bool automatic = false;
};
std::optional<LineChoice> ParseLineOption(const CommandLine& commandLine, std::string& problem);


} // namespace zarvo::cli
