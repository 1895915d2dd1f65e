// The transcript of the tap face: its lines written and read back in both forms, its times,
// and the bursts the bytes are split into.
#include "zarvo/vp/burst_splitter.h"
#include "zarvo/vp/transcript_entry.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace zarvo::vp {
namespace {

using Kind = TranscriptEntry::Kind;
using namespace std::chrono_literals;

// Runs with the time zone named (POSIX TZ form), and gives the old one back.
class TimeZone {
public:
    // tzset makes the C library take up the changed TZ at once; not every local time function is
    // bound to look at the variable again by itself.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        old_.empty() ? ::unsetenv("TZ") : ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }

private:
    std::string old_;
};

// A text that does not parse fails the calling test but does not stop it.
TranscriptTime At(std::string_view text) {
    TranscriptTime time;
    EXPECT_EQ(ParseTime(text, time), "") << text;
    return time;
}

TranscriptEntry Bytes(Kind kind, std::vector<std::uint8_t> bytes) {
    TranscriptEntry entry;
    entry.kind = kind;
    // All bursts built here share one instant, 17 microseconds past the second, so the written
    // fraction must be padded to 000017.
    entry.time = At("2026-12-21T21:43:05.000017Z");
    entry.bytes = std::move(bytes);
    return entry;
}

TEST(TranscriptTimeTest, LocalTimeToTheMicrosecondWithItsOffsetReadsBackToTheSameInstant) {
    const TranscriptTime instant = At("2026-12-21T21:43:05.123456Z");
    // A POSIX zone counts hours west of UTC, so its sign is the reverse of the one shown: CET-1 is
    // +01:00 and turns 21:43 into 22:43, while NST3:30 is -03:30 and turns it into 18:13.
    const struct {
        const char* zone;
        const char* shown;
    } cases[] = {
        {"UTC0", "2026-12-21T21:43:05.123456+00:00"},
        {"CET-1", "2026-12-21T22:43:05.123456+01:00"},
        {"NST3:30", "2026-12-21T18:13:05.123456-03:30"},
    };
    for (const auto& c : cases) {
        const TimeZone zone(c.zone);
        EXPECT_EQ(FormatTime(instant), c.shown) << c.zone;
        // The text carries its own offset, so reading it back must not apply the local zone a
        // second time.
        EXPECT_EQ(At(c.shown), instant) << c.shown;
    }
    // The two instants lie on either side of a full second, so a fraction that was lost or rounded
    // would show in the difference.
    EXPECT_EQ(At("2026-12-21T21:43:05.000000Z") - At("2026-12-21T21:43:04.999999Z"), 1us);
}

TEST(TranscriptTimeTest, ATextThatIsNoSuchTimeIsRefused) {
    // The first six texts break the form itself: no T, no fraction, three digits instead of six,
    // no zone, no colon in the offset, a wrong sign. The next ones hold blanks and signs that a
    // lenient number reader would accept, such as " 1" for an hour. The last is one microsecond
    // before 1970.
    for (const char* text : {"2026-12-21 21:43:05.123456Z", "2026-12-21T21:43:05Z",
                             "2026-12-21T21:43:05.123+01:00", "2026-12-21T21:43:05.123456",
                             "2026-12-21T21:43:05.123456+0100", "2026-12-21T21:43:05.123456*01:00",
                             // Each field its digits, nothing else; a year from 1970.
                             "2026-12-21T 1:43:05.123456Z", "+026-12-21T21:43:05.123456Z",
                             "2026-12-21T21:43:05.-12345Z", "2026-12-21T21:43:05.123456+ 1:00",
                             "2026-12-21T21:43:05.123456+01:-1", "0026-12-21T21:43:05.123456Z",
                             "1969-12-31T23:59:59.999999Z"}) {
        TranscriptTime time;
        EXPECT_NE(ParseTime(text, time), "") << text;
    }
}

// The system clock's nanoseconds end in 2262; a transcript's microseconds go on.
TEST(TranscriptTimeTest, TimesUpToTheYear9999ReadBackToTheSameInstant) {
    // FormatTime writes local time, so the zone is fixed for the texts to come back letter for
    // letter.
    const TimeZone zone("UTC0");
    // Signed 64-bit nanoseconds since 1970 run out on 2262-04-11 at 23:47:16, some thirteen
    // minutes before the second text, so a detour through them would overflow there.
    for (const char* text : {"1970-01-01T00:00:00.000000+00:00", "2262-04-12T00:00:00.000001+00:00",
                             "9999-12-31T23:59:59.999999+00:00"}) {
        EXPECT_EQ(FormatTime(At(text)), text);
    }
}

TEST(TranscriptEntryTest, EachKindIsWrittenInTheDocumentedForm) {
    const TimeZone zone("UTC0");
    TranscriptEntry line;
    line.kind = Kind::Line;
    line.time = At("2026-12-21T21:43:05.000017Z");
    line.line = {19200, Parity::Odd, 7, 2};
    line.flow = "rts/cts";
    // The copies keep the line settings and the flow of the first entry. Their expected texts show
    // neither, so only the fields that belong to the kind may be written.
    TranscriptEntry status = line;
    status.kind = Kind::Status;
    // Written in decimal: 0x20 becomes 32 and has a state name, while 0x19 below becomes 25 and
    // has none, so its number stands alone.
    status.status = 0x20;
    TranscriptEntry odd = status;
    odd.status = 0x19;
    TranscriptEntry serial = line;
    serial.kind = Kind::SerialNumber;
    // A quote and a control character, to force escaping. The JSON form holds the already escaped
    // text and escapes it again, so one backslash of the plain form appears there as two.
    serial.serialNumber = "ZV\"0\x01";
    const struct {
        TranscriptEntry entry;
        const char* text;
        // Null where only the plain form is checked.
        const char* json;
    } cases[] = {
        {Bytes(Kind::ToPrinter, {'<', 'S', '1', '>'}),
         "2026-12-21T21:43:05.000017+00:00 > 4 3c53313e \"<S1>\"",
         R"({"time":"2026-12-21T21:43:05.000017+00:00","dir":">","count":4,"hex":"3c53313e","text":"<S1>"})"},
        {Bytes(Kind::FromPrinter, {0x11, 'A', 0x11, 0x06, '"', '\\', 0x9C}),
         "2026-12-21T21:43:05.000017+00:00 < 7 11411106225c9c "
         R"("\x11A\x11\x06\"\\\x9c" 17 X-On, 6 Ticket ACK)",
         nullptr},
        {line, "2026-12-21T21:43:05.000017+00:00 = line 19200,O,7,2 flow rts/cts",
         R"({"time":"2026-12-21T21:43:05.000017+00:00","event":"line","line":"19200,O,7,2","flow":"rts/cts"})"},
        {status, "2026-12-21T21:43:05.000017+00:00 = status 32 out-of-paper",
         R"({"time":"2026-12-21T21:43:05.000017+00:00","event":"status","status":32,"state":"out-of-paper"})"},
        {odd, "2026-12-21T21:43:05.000017+00:00 = status 25", nullptr},
        {serial, "2026-12-21T21:43:05.000017+00:00 = serial-number \"ZV\\\"0\\x01\"",
         R"({"time":"2026-12-21T21:43:05.000017+00:00","event":"serial-number","serial":"ZV\\\"0\\x01"})"},
    };
    // In the burst from the printer 0x11 comes twice, yet "17 X-On" is listed once, in the order
    // of first appearance. The byte 'A' has no meaning to list, and the burst to the printer gets
    // no list at all.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatEntry(c.entry, false), c.text);
        if (c.json != nullptr) {
            EXPECT_EQ(FormatEntry(c.entry, true), c.json);
        }
    }
    // Two bytes 0x18, decimal 24, must likewise give a single meaning in the array. Only that part
    // of the object is looked for.
    const std::string json = FormatEntry(Bytes(Kind::FromPrinter, {0x18, 0x18}), true);
    EXPECT_NE(json.find(R"("meanings":["24 Ticket Jam"])"), std::string::npos) << json;
}

TEST(TranscriptEntryTest, BothFormsReadBackToTheEntryWritten) {
    TranscriptEntry line;
    line.kind = Kind::Line;
    line.time = At("2026-12-21T21:43:05.500000Z");
    // The status and serial entries below copy these settings, but their written forms leave them
    // out. The comparison of the line field can therefore hold only if a new entry starts with the
    // same values; other settings here would make those two entries fail.
    line.line = {9600, Parity::None, 8, 1};
    TranscriptEntry status = line;
    status.kind = Kind::Status;
    status.status = 0x18;
    TranscriptEntry serial = line;
    serial.kind = Kind::SerialNumber;
    // A blank, a backslash and a byte outside printable ASCII: the blank must not end the field,
    // and the other two must survive escaping and its reversal.
    serial.serialNumber = "ZV 001\\\x7f";
    std::vector<std::uint8_t> every(256);
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; ++i) {
        every[i] = static_cast<std::uint8_t>(i);
    }
    for (const TranscriptEntry& entry :
         {Bytes(Kind::ToPrinter, every), Bytes(Kind::FromPrinter, {0x11}), line, status, serial}) {
        for (bool json : {false, true}) {
            TranscriptEntry read;
            const std::string written = FormatEntry(entry, json);
            ASSERT_EQ(ParseEntry(written, read), "") << written;
            EXPECT_EQ(read.kind, entry.kind) << written;
            EXPECT_EQ(read.time, entry.time) << written;
            // Fields the kind does not use are compared too, so reading must leave them as a new
            // entry has them.
            EXPECT_EQ(read.bytes, entry.bytes) << written;
            EXPECT_EQ(read.line, entry.line) << written;
            EXPECT_EQ(read.flow, entry.flow) << written;
            EXPECT_EQ(read.status, entry.status) << written;
            EXPECT_EQ(read.serialNumber, entry.serialNumber) << written;
        }
    }
}

TEST(TranscriptEntryTest, ALineThatIsNoEntrySaysWhy) {
    const std::string time = "2026-12-21T21:43:05.000017+00:00";
    // Near misses sit side by side here. "3c5" is half a byte short, and 256 is one more than a
    // byte holds. Two blanks after "flow" make an empty value, which is refused as a flow control,
    // while a line that ends right after "flow " is not taken as a line event at all.
    const std::pair<std::string, std::string> cases[] = {
        {time + " > 3 3c53313e \"<S1>\"", "the count and the hexadecimal bytes do not agree"},
        {time + " > 2 3c5 \"<\"", "the count and the hexadecimal bytes do not agree"},
        {time + " ? 4 3c53313e", "no direction (>, <) and no event (=)"},
        {time + " = line 9600,X,8 flow none", "no line settings: 9600,X,8"},
        {time + " = line 9600,N,8 flow  \"\\x11\" 17 X-On", "no flow control: \"\""},
        {time + " = line 9600,N,8 flow ", "no event this transcript knows: line"},
        {R"({"time":")" + time + R"(","event":"line","line":"9600,N,8","flow":"rts cts"})",
         "no flow control: \"rts cts\""},
        {time + " = status 256", "no event this transcript knows: status"},
        {time + " = power on", "no event this transcript knows: power"},
        {time + " >", "too few fields"},
        {"yesterday > 1 41 \"A\"",
         "no time of the form 2026-12-21T21:43:05.123456+01:00: yesterday"},
        {R"({"dir":">","count":1,"hex":"41"})", "no JSON object with a time"},
        {R"({"time":")" + time + R"(","dir":">","count":2,"hex":"41"})",
         "the count and the hexadecimal bytes do not agree"},
        {"{not json", "no JSON object with a time"},
        // A field of another type than the format's reads as one that is not there.
        {R"({"time":")" + time + R"(","dir":">","count":"1","hex":"41"})",
         "the count and the hexadecimal bytes do not agree"},
        {R"({"time":")" + time + R"(","dir":"<","count":1,"hex":65})",
         "the count and the hexadecimal bytes do not agree"},
        {R"({"time":")" + time + R"(","event":"line","line":9600,"flow":"none"})",
         "no line settings: "},
        {R"({"time":")" + time + R"(","event":"status","status":"24"})",
         "no burst and no event this transcript knows"},
        {R"({"time":")" + time + R"(","event":"serial-number","serial":["ZV"]})",
         "no burst and no event this transcript knows"},
        {R"({"time":")" + time + R"(","dir":[],"event":{}})",
         "no burst and no event this transcript knows"},
    };
    for (const auto& [line, why] : cases) {
        TranscriptEntry entry;
        // The exact wording matters beyond this test: the replay's Load gives such a reason to the
        // user after the path and the line number.
        EXPECT_EQ(ParseEntry(line, entry), why) << line;
    }
}

// A later version may add fields at the end of a line (and keys to an object): a reader of
// this one takes the line as it knows it.
TEST(TranscriptEntryTest, FieldsALaterVersionAddsAreSkipped) {
    const std::string time = "2026-12-21T21:43:05.000017+00:00";
    const struct {
        std::string line;
        Kind kind;
        // Read from the hexadecimal field: the JSON burst below has no "text" key and is accepted
        // all the same.
        std::vector<std::uint8_t> bytes;
        // For a burst this is the value a new entry starts with, since only a line event names a
        // flow control.
        std::string flow;
    } cases[] = {
        {time + " > 2 4142 \"AB\" port=COM1", Kind::ToPrinter, {0x41, 0x42}, "none"},
        {time + " < 1 11 \"\\x11\" 17 X-On, 99 Something new", Kind::FromPrinter, {0x11}, "none"},
        {time + " = line 19200,N,8 flow rts/cts parity-lost", Kind::Line, {}, "rts/cts"},
        {R"({"time":")" + time + R"(","dir":">","count":1,"hex":"41","port":"COM1"})",
         Kind::ToPrinter,
         {0x41},
         "none"},
        {R"({"time":")" + time + R"(","event":"line","line":"19200,N,8","flow":"xon/xoff","x":1})",
         Kind::Line,
         {},
         "xon/xoff"},
    };
    for (const auto& c : cases) {
        TranscriptEntry entry;
        ASSERT_EQ(ParseEntry(c.line, entry), "") << c.line;
        EXPECT_EQ(entry.kind, c.kind) << c.line;
        EXPECT_EQ(entry.bytes, c.bytes) << c.line;
        EXPECT_EQ(entry.flow, c.flow) << c.line;
    }
}

class BurstSplitterTest : public ::testing::Test {
protected:
    // The steady time decides where bursts end, and the transcript time is what the entry shows.
    // Both are moved by the same amount here, the second counted from its epoch, so a byte at 99
    // ms must give the time TranscriptTime(99ms).
    std::optional<TranscriptEntry> Add(Kind kind, std::uint8_t byte, std::chrono::milliseconds at) {
        // This array is gone once the call returns, so the splitter has to keep a copy of the
        // bytes.
        const std::uint8_t bytes[] = {byte};
        return splitter.Add(kind, bytes, start + at, TranscriptTime(at));
    }

    BurstSplitter splitter;
    const BurstSplitter::Steady::time_point start = BurstSplitter::Steady::now();
};

TEST_F(BurstSplitterTest, AGapOf50MsOrMoreEndsABurstAndAShorterOneDoesNot) {
    EXPECT_FALSE(Add(Kind::ToPrinter, 'a', 0ms));
    EXPECT_FALSE(Add(Kind::ToPrinter, 'b', 49ms));
    // The deadline moves with each byte: it is 50 ms after the last one, 49 + 50 = 99, not 50 ms
    // after the first.
    EXPECT_EQ(splitter.Deadline(), start + 99ms);
    EXPECT_FALSE(splitter.TakeDue(start + 98ms));
    // This byte comes exactly 50 ms after 'b'. Add hands back the burst it ends and keeps 'c' as
    // the start of the next, whose deadline is then 99 + 50 = 149.
    const auto first = Add(Kind::ToPrinter, 'c', 99ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, (std::vector<std::uint8_t>{'a', 'b'}));
    EXPECT_EQ(first->time, TranscriptTime(0ms)) << "a burst's time is its first byte's";
    const auto second = splitter.TakeDue(start + 149ms);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, (std::vector<std::uint8_t>{'c'}));
    EXPECT_EQ(second->time, TranscriptTime(99ms));
    // With no open burst there is nothing to wait for, and Take has nothing to give.
    EXPECT_FALSE(splitter.Deadline());
    EXPECT_FALSE(splitter.Take());
}

TEST_F(BurstSplitterTest, TheOtherDirectionEndsABurstAtOnceSoTheBurstsStayInTimeOrder) {
    EXPECT_FALSE(Add(Kind::ToPrinter, '<', 0ms));
    // Only 1 ms has passed, so it is the change of direction that ends the burst. What comes back
    // is the request, not the byte just added.
    const auto request = Add(Kind::FromPrinter, 0x11, 1ms);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, Kind::ToPrinter);
    EXPECT_FALSE(Add(Kind::FromPrinter, 0x06, 2ms));
    // Take gives out the open burst without waiting for its deadline, as is needed when no more
    // bytes will come.
    const auto answer = splitter.Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Kind::FromPrinter);
    EXPECT_EQ(answer->bytes, (std::vector<std::uint8_t>{0x11, 0x06}));
}

} // namespace
} // namespace zarvo::vp
