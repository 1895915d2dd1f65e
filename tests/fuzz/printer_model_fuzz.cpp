// The printer model's tag parser, fed what a host sends ("<S1>", "<p>", "<br9600,N,8>", and
// anything else): its answer does not depend on how the bytes are cut into writes, it keeps
// every byte, and without reply rules it answers only with the printer's four status bytes.
//
// Input: one byte of setup (the paper state, the size of the writes, a reply rule or none),
// then the bytes the host sends.
#include "fuzz_check.h"
#include "zarvo/vp/printer_model.h"

#include <algorithm>
#include <vector>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;

namespace {

vp::PrinterModel MakeModel(std::uint8_t setup) {
    vp::PrinterModel model;
    model.paper = static_cast<vp::PaperState>(setup % 3);
    if ((setup & 0x80) != 0) {
        model.SetReply("<S1>", {}); // silenced
        model.SetReply("<x>", {'o', 'k'});
    }
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t setup = data[0];
    const std::span<const std::uint8_t> sent(data + 1, size - 1);
    const std::size_t piece = 1 + ((setup >> 2) & 0x1F);

    vp::PrinterModel whole = MakeModel(setup);
    const std::vector<std::uint8_t> answer = whole.Receive(sent);

    vp::PrinterModel cut = MakeModel(setup);
    std::vector<std::uint8_t> cutAnswer;
    for (std::size_t at = 0; at < sent.size(); at += piece) {
        const auto part = cut.Receive(sent.subspan(at, std::min(piece, sent.size() - at)));
        cutAnswer.insert(cutAnswer.end(), part.begin(), part.end());
    }
    Check(cutAnswer == answer, "the answer does not depend on how the bytes are cut");
    Check(std::equal(whole.Received().begin(), whole.Received().end(), sent.begin(), sent.end()),
          "the model keeps every byte received, in order");
    Check(whole.TakeLineChange() == cut.TakeLineChange(), "the same line change either way");
    Check(!whole.TakeLineChange(), "a line change is taken once");

    if ((setup & 0x80) == 0) {
        const std::size_t tags =
            static_cast<std::size_t>(std::count(sent.begin(), sent.end(), '>'));
        Check(answer.size() <= tags, "at most one answer byte for each tag");
        for (const std::uint8_t byte : answer) {
            Check(byte == 6 || byte == 16 || byte == 17 || byte == 24,
                  "built-in answers are ACK, X-On, out of tickets or jam");
        }
    }

    // A serial printer hears only a host at its own settings; once it follows a "<br...>",
    // it runs at settings a line can have.
    vp::PrinterModel serial = MakeModel(setup);
    const auto heard = serial.ReceiveAt(sent, serial.lineSettings);
    Check(heard == answer, "a host at the printer's settings gets the model's answer");
    Check(serial.lineSettings.dataBits == 7 || serial.lineSettings.dataBits == 8,
          "the printer runs at 7 or 8 data bits");
    vp::PrinterModel deaf = MakeModel(setup);
    Check(deaf.ReceiveAt(sent, std::nullopt).empty(), "a host at unknown settings gets nothing");
    Check(deaf.lineSettings == zarvo::LineSettings{}, "a printer that hears nothing stays put");
    return 0;
}
