#include "zarvo/vp/printer_model.h"

namespace zarvo::vp {
namespace {

constexpr std::size_t kLongestTag = 64;
constexpr std::uint8_t kXOn = 17;
constexpr std::uint8_t kTicketAck = 6;
constexpr std::uint8_t kOutOfTickets = 16;
constexpr std::uint8_t kTicketJam = 24;

} // namespace

std::vector<std::uint8_t> PrinterModel::Receive(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> answer;
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    for (std::uint8_t byte : bytes) {
        if (byte == '<') {
            // A '<' inside a tag starts afresh: "<S<S1>" is answered as "<S1>".
            tag_.assign(1, '<');
        } else if (!tag_.empty()) {
            tag_.push_back(static_cast<char>(byte));
            if (byte == '>') {
                CompleteTag(answer);
                tag_.clear();
            } else if (tag_.size() > kLongestTag) {
                // Bounds tag_ when no '>' comes; the bytes after it are skipped until the next
                // '<'.
                tag_.clear(); // not a tag after all
            }
        }
    }
    return answer;
}

std::vector<std::uint8_t> PrinterModel::ReceiveAt(std::span<const std::uint8_t> bytes,
                                                  const std::optional<LineSettings>& host) {
    const bool heard = host && host->baud == lineSettings.baud &&
                       host->parity == lineSettings.parity &&
                       host->dataBits == lineSettings.dataBits;
    // Runs even when the host is not heard, so the bytes are still recorded; taking the change
    // here too keeps an unheard one from being applied by a later call.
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
        answer.push_back(StatusReply());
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

std::uint8_t PrinterModel::StatusReply() const {
    switch (paper) {
    case PaperState::OutOfPaper:
        return kOutOfTickets;
    case PaperState::Jammed:
        return kTicketJam;
    case PaperState::Ready:
        break;
    }
    return kXOn;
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
