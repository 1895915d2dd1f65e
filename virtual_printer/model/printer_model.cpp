#include "zarvo/vp/printer_model.h"

#include <charconv>

namespace zarvo::vp {
namespace {

constexpr std::size_t kLongestTag = 64;
constexpr std::uint8_t kXOn = 17;
constexpr std::uint8_t kTicketAck = 6;

std::optional<int> ParseNumber(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string LineSettings::Text() const {
    return std::to_string(baud) + "," + parity + "," + std::to_string(dataBits);
}

std::optional<LineSettings> LineSettings::Parse(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto comma = text.find(',');
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    if (fields.size() < 3 || fields.size() > 4 || (fields.size() == 4 && fields[3] != "1")) {
        return std::nullopt;
    }
    const auto baud = ParseNumber(fields[0]);
    const auto bits = ParseNumber(fields[2]);
    const bool parityOk = fields[1].size() == 1 &&
                          std::string_view("NEO").find(fields[1][0]) != std::string_view::npos;
    if (!baud || *baud <= 0 || !bits || (*bits != 7 && *bits != 8) || !parityOk) {
        return std::nullopt;
    }
    return LineSettings{*baud, fields[1][0], *bits};
}

std::vector<std::uint8_t> PrinterModel::Receive(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> answer;
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    for (std::uint8_t byte : bytes) {
        if (byte == '<') {
            tag_.assign(1, '<');
        } else if (!tag_.empty()) {
            tag_.push_back(static_cast<char>(byte));
            if (byte == '>') {
                CompleteTag(answer);
                tag_.clear();
            } else if (tag_.size() > kLongestTag) {
                tag_.clear(); // not a tag after all
            }
        }
    }
    return answer;
}

std::vector<std::uint8_t> PrinterModel::ReceiveAt(std::span<const std::uint8_t> bytes,
                                                  const std::optional<LineSettings>& host) {
    const bool heard = host && *host == lineSettings;
    std::vector<std::uint8_t> answer = Receive(bytes);
    const std::optional<LineSettings> change = TakeLineChange();
    if (!heard) {
        return {};
    }
    if (change) {
        lineSettings = *change;
    }
    return answer;
}

void PrinterModel::CompleteTag(std::vector<std::uint8_t>& answer) {
    if (auto rule = replies_.find(tag_); rule != replies_.end()) {
        answer.insert(answer.end(), rule->second.begin(), rule->second.end());
    } else if (tag_ == "<S1>") {
        answer.push_back(kXOn);
    } else if (tag_ == "<p>") {
        answer.push_back(kTicketAck);
    }
    if (tag_.starts_with("<br")) {
        const std::string_view body(tag_.data() + 3, tag_.size() - 4);
        if (auto settings = LineSettings::Parse(body)) {
            lineChange_ = settings;
        }
    }
}

void PrinterModel::SetReply(const std::string& tag, std::vector<std::uint8_t> reply) {
    replies_[tag] = std::move(reply);
}

std::optional<LineSettings> PrinterModel::TakeLineChange() {
    auto change = lineChange_;
    lineChange_.reset();
    return change;
}

std::uint8_t PrinterModel::StatusByte() const {
    switch (paper) {
    case PaperState::OutOfPaper:
        return 0x20;
    case PaperState::Jammed:
        return 0x10;
    case PaperState::Ready:
        break;
    }
    return 0x18;
}

} // namespace zarvo::vp
