// printer_model.h - what the virtual Zarvo printer does with the bytes it receives.
//
// One model serves every face of the virtual printer (the serial face on a pseudo-terminal,
// the USB face under umockdev). A face hands it each block of bytes that arrived and sends
// back whatever Receive returns.
//
// Built-in answers, by complete ZTS tag:
//   "<S1>"             the status request, answered by the paper state: X-On (17) ready,
//                      16 "Out of Tickets" without paper, 24 "Ticket Jam" jammed
//   "<p>"              Ticket ACK (6): the ticket was printed and fed
//   "<brBAUD,P,BITS>"  no answer; the new line settings are offered through TakeLineChange
// Rules added with SetReply replace the built-in answer of their tag (an empty reply silences
// it) or give an answer to any other tag.
#pragma once

#include "zarvo/line/line_settings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::vp {

enum class PaperState { Ready, OutOfPaper, Jammed };

class PrinterModel {
public:
    // Records the bytes and returns the printer's answer to every tag they complete.
    std::vector<std::uint8_t> Receive(std::span<const std::uint8_t> bytes);

    // Receive as a serial printer does: it hears the host only when the host's baud, parity
    // and data bits equal those of lineSettings (at any other setting it takes in noise,
    // answers nothing and follows no "<br...>"; the count of stop bits does not matter to a
    // receiver); a "<br...>" it hears becomes lineSettings once its answer is out.
    // `host` is nullopt when the host's settings are not known to be any the printer runs.
    std::vector<std::uint8_t> ReceiveAt(std::span<const std::uint8_t> bytes,
                                        const std::optional<LineSettings>& host);

    // Every byte received so far, in order.
    const std::vector<std::uint8_t>& Received() const { return received_; }

    // The answer to a complete tag such as "<S1>"; replaces a built-in answer.
    void SetReply(const std::string& tag, std::vector<std::uint8_t> reply);

    // The settings of the last complete "<br...>" command not yet taken.
    std::optional<LineSettings> TakeLineChange();

    // The answer to "<S1>" at the paper state in force.
    std::uint8_t StatusReply() const;

    // The USB printer-class port status byte: 0x18 ready, 0x20 paper empty, 0x10 jammed.
    std::uint8_t StatusByte() const;

    // The line settings the printer runs at; the serial face is heard only at these.
    LineSettings lineSettings;
    PaperState paper = PaperState::Ready;

private:
    void CompleteTag(std::vector<std::uint8_t>& answer);

    std::vector<std::uint8_t> received_;
    std::string tag_; // the tag being received, from its '<'; empty outside a tag
    std::map<std::string, std::vector<std::uint8_t>> replies_;
    std::optional<LineSettings> lineChange_;
};

} // namespace zarvo::vp
