// The line search on a scripted line: the order of the trials, where it ends, the fallback,
// trials the device cannot take, a device that does not exist and a line that gives up.
#include "zarvo/common/line_search.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// Records every call as a word; the printer answers X-On at printerAt.
class ScriptedLine final : public SearchLine {
public:
    // Empty means that no setting gets an answer, since an empty optional never equals a
    // LineSettings.
    std::optional<LineSettings> printerAt;
    std::vector<std::string> refuses;  // trial texts the device cannot take
    // Given to each send alike; anything but Done also keeps AwaitFirstByte from answering.
    TrialSend sendAnswer = TrialSend::Done;
    std::uint8_t answer = kXOn;
    std::vector<std::string> calls;
    // The settings of the latest Prepare, against which AwaitFirstByte compares printerAt.
    LineSettings current;

    // The call is recorded before the refusal is looked up, so a refused trial still shows in
    // calls.
    TrialSetup Prepare(const LineSettings& trial) override {
        current = trial;
        calls.push_back("prepare " + trial.Text());
        for (const std::string& refused : refuses) {
            if (refused == trial.Text()) {
                return TrialSetup::Refused;
            }
        }
        return TrialSetup::Taken;
    }
    TrialSend SendStatusRequest() override {
        calls.push_back("send");
        return sendAnswer;
    }
    // Returns at once without waiting; nullopt stands for a wait that passed with no byte.
    std::optional<std::uint8_t> AwaitFirstByte() override {
        calls.push_back("await");
        if (sendAnswer == TrialSend::Done && printerAt == current) {
            return answer;
        }
        return std::nullopt;
    }
    void ShowFallback(const LineSettings& fallback) override {
        calls.push_back("fallback " + fallback.Text());
    }

    // Counts whole entries: "send" works alone, but a prepare or fallback entry is matched only
    // with its settings, as in "fallback 9600,N,8".
    std::size_t Count(const std::string& word) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), word));
    }
};

TEST(LineSearchTest, TheTableTriesEachSpeedAtE7ThenO7ThenN8) {
    std::vector<std::string> rows;
    for (const LineSettings& trial : LineSearchTable()) {
        rows.push_back(trial.Text());
    }
    std::vector<std::string> expected;
    // Nine speeds with three formats each make 27 rows. 9600 and 115200 come first, the others
    // follow in rising order.
    for (const char* baud :
         {"9600", "115200", "1200", "2400", "4800", "19200", "28800", "38400", "57600"}) {
        for (const char* rest : {",E,7", ",O,7", ",N,8"}) {
            expected.push_back(baud + std::string(rest));
        }
    }
    EXPECT_EQ(rows, expected);
}

TEST(LineSearchTest, EndsAtTheFirstTrialAnsweredWithXOn) {
    // Trial numbers follow the table: 57600,N,8 is the third format of the ninth speed, 9 * 3 =
    // 27. The fallback adds one more, so 28 means that the whole search ran.
    const struct {
        std::optional<LineSettings> printerAt;
        int trials;
        std::optional<std::string> found;
    } cases[] = {
        {LineSettings{9600, Parity::Even, 7}, 1, "9600,E,7"},
        {LineSettings{9600, Parity::None, 8}, 3, "9600,N,8"}, // trial 3 before the fallback
        {LineSettings{57600, Parity::None, 8}, 27, "57600,N,8"},
        {std::nullopt, 28, std::nullopt},
        {LineSettings{9600, Parity::None, 7}, 28, std::nullopt}, // never tried
    };
    for (const auto& c : cases) {
        ScriptedLine line;
        line.printerAt = c.printerAt;
        const LineSearchResult result = SearchLineSettings(line);
        EXPECT_EQ(result.trials, c.trials);
        EXPECT_EQ(line.Count("send"), static_cast<std::size_t>(c.trials));
        EXPECT_EQ(result.answered ? std::optional(result.answered->Text()) : std::nullopt,
                  c.found);
        // The fallback is announced once when the table is exhausted, and not at all when a table
        // row was answered.
        EXPECT_EQ(line.Count("fallback 9600,N,8"), c.trials == 28 ? 1u : 0u);
    }
}

TEST(LineSearchTest, OnlyAFirstByteOfXOnCounts) {
    ScriptedLine line;
    line.printerAt = LineSettings{9600, Parity::Even, 7};
    // The printer matches the very first trial, so the byte's value is the one reason to reject
    // the answer.
    line.answer = 6; // Ticket ACK
    EXPECT_FALSE(SearchLineSettings(line).answered);
}

TEST(LineSearchTest, TheFallbackIsShownBeforeItIsTried) {
    ScriptedLine line;
    SearchLineSettings(line);
    // With no printer the search runs to its end, so the last four calls are those of the fallback
    // trial.
    const std::vector<std::string> last(line.calls.end() - 4, line.calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"fallback 9600,N,8", "prepare 9600,N,8", "send",
                                              "await"}));
}

TEST(LineSearchTest, ATrialTheDeviceCannotTakeIsNeitherSentNorAwaited) {
    ScriptedLine line;
    line.printerAt = LineSettings{9600, Parity::None, 8};
    line.refuses = {"9600,E,7", "9600,O,7"};
    const LineSearchResult result = SearchLineSettings(line);
    ASSERT_TRUE(result.answered);
    EXPECT_EQ(result.answered->Text(), "9600,N,8");
    // The refused rows leave a prepare and nothing else, and the search moves straight on to the
    // next row.
    EXPECT_EQ(line.calls, (std::vector<std::string>{"prepare 9600,E,7", "prepare 9600,O,7",
                                                    "prepare 9600,N,8", "send", "await"}));
}

TEST(LineSearchTest, AMissingDeviceIsAskedOnceAndEveryTrialKeepsItsWait) {
    ScriptedLine line;
    line.sendAnswer = TrialSend::DeviceMissing;
    const LineSearchResult result = SearchLineSettings(line);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.trials, 28);
    // After the first DeviceMissing no further request is sent, yet the other 27 trials are still
    // prepared and awaited, so the search keeps its usual pace.
    EXPECT_EQ(line.Count("send"), 1u);
    EXPECT_EQ(line.Count("await"), 28u);
}

TEST(LineSearchTest, ALineThatGivesUpEndsTheSearchAtOnce) {
    ScriptedLine line;
    line.sendAnswer = TrialSend::GiveUp;
    const LineSearchResult result = SearchLineSettings(line);
    EXPECT_FALSE(result.answered);
    // The trial that gave up is counted, but it is not awaited, and neither another row nor the
    // fallback follows.
    EXPECT_EQ(result.trials, 1);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"prepare 9600,E,7", "send"}));
}

} // namespace
} // namespace zarvo
