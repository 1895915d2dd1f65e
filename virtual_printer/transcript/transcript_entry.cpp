/*
 * Writes transcript entries as text or JSON lines and reads both forms back. ParseEntry takes a
 * line that starts with '{' as JSON and splits any other at its blanks; both ways then share
 * ParseTime, BytesOf, LineOf and Unescaped, so the same checks hold for either form. The writers
 * likewise share FormatTime, EscapedText and Meanings. The parsers fill the entry as they go, the
 * time first, so its contents count only when the returned text is empty.
 */
#include "zarvo/vp/transcript_entry.h"

#include "zarvo/common/reply_meanings.h"
#include "zarvo/vp/byte_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>

namespace zarvo::vp {
namespace {

using Kind = TranscriptEntry::Kind;
using Json = nlohmann::ordered_json;

// "17 X-On", once for each value that has a meaning, in the order they first came.
std::vector<std::string> Meanings(std::span<const std::uint8_t> bytes) {
    // Indexed by the byte itself, so 256 flags cover every value without a range check.
    bool seen[256] = {};
    std::vector<std::string> meanings;
    for (std::uint8_t byte : bytes) {
        const std::string_view meaning = ReplyMeaning(byte);
        if (!meaning.empty() && !seen[byte]) {
            seen[byte] = true;
            meanings.push_back(std::to_string(byte) + " " + std::string(meaning));
        }
    }
    return meanings;
}

// The bytes of an escaped text ("ZV\x01" -> 'Z' 'V' 1); nullopt for a broken escape.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(text[i]);
        } else if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            // Taking both characters here keeps an escaped backslash from starting another escape:
            // \\x41 is a backslash followed by the plain characters x41.
            bytes.push_back(text[++i]);
        } else if (i + 3 < text.size() && text[i + 1] == 'x') {
            const auto value = ParseHexBytes(text.substr(i + 2, 2));
            if (!value || value->size() != 1) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<char>((*value)[0]));
            // The escape fills four characters, i to i + 3; the loop's own step then moves past
            // the last of them.
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// Splits at each single blank, so two blanks in a row give an empty word between them, while one
// blank at the end adds none. The words are views into the line and are valid only as long as its
// text.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const auto end = line.find(' ');
        words.push_back(line.substr(0, end));
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    }
    return words;
}

std::string FormatJson(const TranscriptEntry& entry) {
    // An ordered object: the keys appear in the line in the order they are set below.
    Json object = {{"time", FormatTime(entry.time)}};
    switch (entry.kind) {
    case Kind::ToPrinter:
    case Kind::FromPrinter:
        object["dir"] = entry.kind == Kind::ToPrinter ? ">" : "<";
        object["count"] = entry.bytes.size();
        object["hex"] = HexText(entry.bytes);
        object["text"] = EscapedText(entry.bytes);
        if (entry.kind == Kind::FromPrinter) {
            object["meanings"] = Meanings(entry.bytes);
        }
        break;
    case Kind::Line:
        object["event"] = "line";
        object["line"] = entry.line.Text();
        object["flow"] = entry.flow;
        break;
    case Kind::Status:
        object["event"] = "status";
        object["status"] = entry.status;
        object["state"] = StatusWord(entry.status);
        break;
    case Kind::SerialNumber:
        object["event"] = "serial-number";
        // Escaping leaves printable ASCII whatever bytes the host read, which dump() needs, as it
        // throws on text that is not UTF-8. JSON escapes the backslash once more: byte 1 stands as
        // \\x01 in the line, and reading undoes both layers.
        object["serial"] =
            EscapedText(std::span(reinterpret_cast<const std::uint8_t*>(entry.serialNumber.data()),
                                  entry.serialNumber.size()));
        break;
    }
    return object.dump();
}

// The count is a check on the hexadecimal bytes: a count of 3 with two bytes is refused. The
// lowest count is 1, so a parsed burst is never empty; ReplayScript relies on this for a request
// to have a first byte.
std::string BytesOf(std::string_view count, std::string_view hex, TranscriptEntry& entry) {
    auto bytes = ParseHexBytes(hex);
    const auto expected = ParseDecimal(count, 1, 1 << 30);
    if (!bytes || !expected || bytes->size() != static_cast<std::size_t>(*expected)) {
        return "the count and the hexadecimal bytes do not agree";
    }
    entry.bytes = std::move(*bytes);
    return {};
}

std::string LineOf(std::string_view settings, std::string_view flow, TranscriptEntry& entry) {
    const auto line = LineSettings::Parse(settings);
    if (!line) {
        return "no line settings: " + std::string(settings);
    }
    // The flow control is one word: an empty one or one with blanks would be written as a
    // line that reads back otherwise.
    if (flow.empty() || flow.find(' ') != std::string_view::npos) {
        return "no flow control: \"" + std::string(flow) + "\"";
    }
    // Set only after both values have passed, so a refused line leaves the entry's settings and
    // flow as they were.
    entry.line = *line;
    entry.flow = std::string(flow);
    return {};
}

// A key's string, or `absent` when the object has none there (or another type of value).
std::string StringAt(const Json& object, const char* key, const char* absent = "") {
    // The type is tested before get(), which would throw on a number or another type.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : absent;
}

// A key's whole number as its decimal text, or "" when it has none.
std::string NumberAt(const Json& object, const char* key) {
    // Both 24.0 and the string "24" count as absent; a whole 24 becomes the text 24, so it goes
    // through the same ParseDecimal check as a word of the text form.
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->dump() : "";
}

std::string ParseJson(std::string_view line, TranscriptEntry& entry) {
    // With exceptions off, broken JSON gives a discarded value, which is no object and so fails
    // the next test.
    const Json object = Json::parse(line, nullptr, false);
    // The order matters: operator[] on a const object must not be asked for a missing key, so
    // contains() comes first.
    if (!object.is_object() || !object.contains("time") || !object["time"].is_string()) {
        return "no JSON object with a time";
    }
    if (std::string why = ParseTime(object["time"].get<std::string>(), entry.time); !why.empty()) {
        return why;
    }
    const std::string dir = StringAt(object, "dir"), event = StringAt(object, "event");
    // A direction decides before any event: an object with both is read as a burst.
    if (dir == ">" || dir == "<") {
        entry.kind = dir == ">" ? Kind::ToPrinter : Kind::FromPrinter;
        return BytesOf(NumberAt(object, "count"), StringAt(object, "hex"), entry);
    }
    if (event == "line") {
        entry.kind = Kind::Line;
        return LineOf(StringAt(object, "line"), StringAt(object, "flow", "none"), entry);
    }
    // A status outside 0 to 255 does not return here; it ends at the general message below, as
    // does a serial number with a broken escape.
    if (const auto status = ParseDecimal(NumberAt(object, "status"), 0, 255);
        event == "status" && status) {
        entry.kind = Kind::Status;
        entry.status = *status;
        return {};
    }
    if (event == "serial-number" && object.contains("serial") && object["serial"].is_string()) {
        const auto serial = Unescaped(object["serial"].get<std::string>());
        if (serial) {
            entry.kind = Kind::SerialNumber;
            entry.serialNumber = *serial;
            return {};
        }
    }
    return "no burst and no event this transcript knows";
}

} // namespace

std::string EscapedText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (byte == '"' || byte == '\\') {
            text.push_back('\\');
            text.push_back(static_cast<char>(byte));
        } else if (byte >= 0x20 && byte < 0x7F) {
            text.push_back(static_cast<char>(byte));
        } else {
            // Two digits even for small values, since Unescaped takes exactly two after the x: a
            // line feed becomes \x0a.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

// Compares the whole value, not single bits: 0x38 has no word although it contains the bits of
// 0x18 and 0x20.
std::string_view StatusWord(int status) {
    switch (status) {
    case 0x18:
        return "ready";
    case 0x20:
        return "out-of-paper";
    case 0x10:
        return "jammed";
    default:
        return "";
    }
}

std::string FormatTime(TranscriptTime time) {
    // floor, not a cast that rounds toward zero, keeps the microseconds from being negative before
    // 1970: -0.25 s becomes second -1 and 750000 microseconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto micros = (time - seconds).count();
    // Not through to_time_t: the system clock counts nanoseconds, which end in 2262.
    const std::time_t whole = static_cast<std::time_t>(seconds.time_since_epoch().count());
    std::tm local{};
    ::localtime_r(&whole, &local);
    char stamp[64];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60; // minutes east of UTC
    // The sign is written apart from the hours, or an offset of -30 minutes would lose it, its
    // hours being 0. An offset of -210 minutes gives -03:30.
    std::snprintf(stamp + length, sizeof stamp - length, ".%06ld%c%02ld:%02ld",
                  static_cast<long>(micros), offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return stamp;
}

std::string ParseTime(std::string_view text, TranscriptTime& time) {
    std::tm fields{};
    int micros = 0, offsetHours = 0, offsetMinutes = 0, used = 0;
    char sign = 0;
    const std::string copy(text);
    // Digits where the form has them, and nothing else: sscanf alone would take blanks and
    // signs in a field, and a year before 1970 or of fewer digits is written back otherwise.
    constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddddd";
    // The length is tested first, as std::equal reads as many characters of the copy as the form
    // has. Comparing the year as text works because the form demands four digits.
    const bool formed =
        copy.size() >= kForm.size() && copy.compare(0, 4, "1970") >= 0 &&
        std::equal(kForm.begin(), kForm.end(), copy.begin(), [](char form, char given) {
            return form == 'd' ? given >= '0' && given <= '9' : given == form;
        });
    // %n is not counted among the 7 fields; it reports how many characters were read, which must
    // be the whole form.
    if (!formed ||
        std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%6d%n", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &micros,
                    &used) != 7 ||
        used != static_cast<int>(kForm.size())) {
        return "no time of the form 2026-12-21T21:43:05.123456+01:00: " + copy;
    }
    const std::string zone = copy.substr(kForm.size());
    const auto digit = [&](std::size_t at) { return zone[at] >= '0' && zone[at] <= '9'; };
    // The size test guards the indexing in digit(). The digits are tested apart from sscanf, which
    // would also take a blank or a sign in a field.
    if (zone != "Z" &&
        (zone.size() != 6 || !digit(1) || !digit(2) || zone[3] != ':' || !digit(4) || !digit(5) ||
         std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &offsetHours, &offsetMinutes) != 3 ||
         (sign != '+' && sign != '-'))) {
        return "no offset from UTC (+HH:MM or Z) in the time " + copy;
    }
    // std::tm counts years from 1900 and months from 0.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // For Z the sign and both numbers are still 0, so the offset is 0.
    const long offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600L + offsetMinutes * 60L);
    // timegm reads the fields as UTC whatever the local zone is, and the offset is then taken off:
    // 21:43:05+01:00 is 20:43:05 UTC. Only the instant is kept; FormatTime writes it with the
    // local offset.
    const std::time_t utc = ::timegm(&fields) - offset;
    // In microseconds from the start: the system clock's nanoseconds would overflow after 2262.
    time = TranscriptTime(std::chrono::seconds(utc)) + std::chrono::microseconds(micros);
    return {};
}

std::string FormatEntry(const TranscriptEntry& entry, bool json) {
    if (json) {
        return FormatJson(entry);
    }
    std::string line = FormatTime(entry.time);
    switch (entry.kind) {
    case Kind::ToPrinter:
    case Kind::FromPrinter:
        line += entry.kind == Kind::ToPrinter ? " > " : " < ";
        line += std::to_string(entry.bytes.size()) + " " + HexText(entry.bytes) + " \"" +
                EscapedText(entry.bytes) + "\"";
        if (entry.kind == Kind::FromPrinter) {
            const std::vector<std::string> meanings = Meanings(entry.bytes);
            for (std::size_t i = 0; i < meanings.size(); ++i) {
                line += (i == 0 ? " " : ", ") + meanings[i];
            }
        }
        break;
    case Kind::Line:
        // ParseEntry finds the settings and the flow control by their place among the words, so a
        // blank in either would shift what follows.
        line += " = line " + entry.line.Text() + " flow " + entry.flow;
        break;
    case Kind::Status:
        line += " = status " + std::to_string(entry.status);
        // The word is for people: reading back takes the number alone, so a status without a word
        // loses nothing.
        if (const std::string_view word = StatusWord(entry.status); !word.empty()) {
            line += " " + std::string(word);
        }
        break;
    case Kind::SerialNumber:
        line +=
            " = serial-number \"" +
            EscapedText(std::span(reinterpret_cast<const std::uint8_t*>(entry.serialNumber.data()),
                                  entry.serialNumber.size())) +
            "\"";
        break;
    }
    return line;
}

std::string ParseEntry(std::string_view line, TranscriptEntry& entry) {
    if (line.starts_with('{')) {
        return ParseJson(line, entry);
    }
    const std::vector<std::string_view> words = Words(line);
    // Guarantees words[0] to words[2], which the rest uses without a further test.
    if (words.size() < 3) {
        return "too few fields";
    }
    if (std::string why = ParseTime(words[0], entry.time); !why.empty()) {
        return why;
    }
    // At least four words, not exactly four: blanks in the escaped text and the meanings after it
    // add more, and these are not read.
    if ((words[1] == ">" || words[1] == "<") && words.size() >= 4) {
        entry.kind = words[1] == ">" ? Kind::ToPrinter : Kind::FromPrinter;
        return BytesOf(words[2], words[3], entry);
    }
    if (words[1] != "=") {
        return "no direction (>, <) and no event (=)";
    }
    if (words[2] == "line" && words.size() >= 6 && words[4] == "flow") {
        entry.kind = Kind::Line;
        return LineOf(words[3], words[5], entry);
    }
    if (words[2] == "status" && words.size() >= 4) {
        const auto status = ParseDecimal(words[3], 0, 255);
        if (status) {
            entry.kind = Kind::Status;
            entry.status = *status;
            return {};
        }
    }
    // The serial number is cut from the line itself, as it may hold blanks that Words would split
    // at. It runs from the opening quote to the line's last character, so escaped quotes inside do
    // not end it early.
    const std::string_view serialPrefix = " = serial-number \"";
    if (const auto at = line.find(serialPrefix);
        words[2] == "serial-number" && at != std::string_view::npos && line.ends_with('"')) {
        const auto start = at + serialPrefix.size();
        if (auto serial = Unescaped(line.substr(start, line.size() - start - 1))) {
            entry.kind = Kind::SerialNumber;
            entry.serialNumber = std::move(*serial);
            return {};
        }
    }
    return "no event this transcript knows: " + std::string(words[2]);
}

} // namespace zarvo::vp
