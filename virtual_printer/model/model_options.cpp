/*
 * Fills a ModelSettings from the parsed command line and passes on the part that a PrinterModel
 * holds. ReadModelSettings hands the options to Take in the order given and stops at the first bad
 * value; what earlier options wrote stays in settings, so the caller must look at the returned
 * text first. ApplyTo leaves the delay, greeting and record path to the face.
 */
#include "zarvo/vp/model_options.h"

#include "zarvo/vp/byte_text.h"

#include <optional>
#include <string_view>

namespace zarvo::vp {
namespace {

// The help text of kDelayOption states this limit too, so the two must change together.
constexpr int kLongestDelayMs = 600000;

// One option into settings; what is wrong with its value, or an empty text.
std::string Take(const GivenOption& option, ModelSettings& settings) {
    const std::string_view name = option.name, value = option.value;
    if (name == kReplyOption.name) {
        // The last '=': a tag may hold one ("<RC3=1>").
        const auto equals = value.rfind('=');
        // npos must be caught before the substr: npos + 1 wraps to 0 and the whole value would be
        // read as hex. "<RC3=1>=06" splits at index 7 into the tag "<RC3=1>" and the byte 06;
        // "<p>=" gives a tag with no bytes, which silences it.
        const auto bytes = equals == std::string_view::npos || equals == 0
                               ? std::nullopt
                               : ParseHexBytes(value.substr(equals + 1));
        if (!bytes) {
            return "bad --reply " + option.value + " (TAG=HEX, e.g. \"<S1>=11\")";
        }
        // Replies add up, while for the other options a repeated one overwrites the earlier value.
        settings.replies.emplace_back(std::string(value.substr(0, equals)), *bytes);
    } else if (name == kDelayOption.name) {
        const auto ms = ParseDecimal(value, 0, kLongestDelayMs);
        if (!ms) {
            return "--delay takes milliseconds 0.." + std::to_string(kLongestDelayMs) + ", not " +
                   option.value;
        }
        settings.delayMs = *ms;
    } else if (name == kGreetingOption.name) {
        const auto bytes = ParseHexBytes(value);
        if (!bytes) {
            return "bad --greeting " + option.value + " (hex bytes, e.g. 4849)";
        }
        settings.greeting = *bytes;
    } else if (name == kRecordOption.name) {
        settings.recordPath = option.value;
    } else if (name == kLineOption.name) {
        const auto line = LineSettings::Parse(value);
        if (!line) {
            return "bad --line " + option.value + " (e.g. 19200,O,7)";
        }
        settings.line = *line;
    } else if (name == kPaperOption.name) {
        const auto paper = ParsePaperState(value);
        if (!paper) {
            return "--paper takes ready, out or jam, not " + option.value;
        }
        settings.paper = *paper;
    }
    return {}; // fine, or the face's own
}

} // namespace

std::optional<PaperState> ParsePaperState(std::string_view text) {
    if (text == "ready") {
        return PaperState::Ready;
    }
    if (text == "out") {
        return PaperState::OutOfPaper;
    }
    if (text == "jam") {
        return PaperState::Jammed;
    }
    return std::nullopt;
}

void ModelSettings::ApplyTo(PrinterModel& model) const {
    model.lineSettings = line;
    model.paper = paper;
    // Applied in the order given, so a tag given twice ends with its last reply, as SetReply
    // overwrites.
    for (const auto& [tag, bytes] : replies) {
        model.SetReply(tag, bytes);
    }
}

std::string ReadModelSettings(const CommandLine& given, ModelSettings& settings) {
    for (const GivenOption& option : given.options) {
        if (std::string why = Take(option, settings); !why.empty()) {
            return why;
        }
    }
    return {};
}

} // namespace zarvo::vp
