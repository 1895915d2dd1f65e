/*
 * Walks a SearchLine through a table built once from nine baud rates and three framings, with the
 * fallback taken as one extra step of the same loop.
 */
#include "zarvo/common/line_search.h"

namespace zarvo {

const std::array<LineSettings, 27>& LineSearchTable() {
    static const std::array<LineSettings, 27> table = [] {
        std::array<LineSettings, 27> rows{};
        const int bauds[] = {9600, 115200, 1200, 2400, 4800, 19200, 28800, 38400, 57600};
        std::size_t row = 0;
        for (int baud : bauds) {
            // The row is 3 * baud index + framing: 1200 baud without parity lands in row 3 * 2 + 2
            // = 8.
            rows[row++] = {baud, Parity::Even, 7};
            rows[row++] = {baud, Parity::Odd, 7};
            rows[row++] = {baud, Parity::None, 8};
        }
        return rows;
    }();
    return table;
}

LineSearchResult SearchLineSettings(SearchLine& line) {
    const auto& table = LineSearchTable();
    LineSearchResult result;
    bool deviceMissing = false;
    // The inclusive bound gives i = 27 its turn, where the fallback stands in for a read past the
    // table.
    for (std::size_t i = 0; i <= table.size(); ++i) {
        const LineSettings trial = i < table.size() ? table[i] : kLineSearchFallback;
        result.trials = static_cast<int>(i + 1);
        if (i == table.size()) {
            line.ShowFallback(trial);
        }
        if (line.Prepare(trial) == TrialSetup::Refused) {
            // The refused trial is already counted in result.trials.
            continue;
        }
        if (!deviceMissing) {
            switch (line.SendStatusRequest()) {
            case TrialSend::Done:
                break;
            case TrialSend::DeviceMissing:
                deviceMissing = true;
                break;
            case TrialSend::GiveUp:
                return result;
            }
        }
        // Silence gives an empty optional, which never equals kXOn, so it moves on just as a wrong
        // byte does.
        if (line.AwaitFirstByte() == kXOn) {
            result.answered = trial;
            return result;
        }
    }
    return result;
}

} // namespace zarvo
