// The kit's two printer jobs, read as a printer reads them: every ZTS tag of the test ticket
// is known and well formed, every PCL escape of the HP file is complete, and each job ends
// the way a printer needs (the ticket with the form feed "<p>", the HP page with a form feed
// and a reset). An editor or a checkout that changes a line end or drops an ESC byte breaks
// one of these.
#include "zarvo/vp/printer_model.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::string ReadDataFile(const std::string& name) {
    std::ifstream in(std::string(ZARVO_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- zts_test.txt ----------------------------------------------------------------------

struct Tag {
    std::string name;
    std::vector<int> numbers;
};

// The tags the ticket uses, with how many numbers each takes.
const std::map<std::string, std::size_t> kTicketTags = {
    {"RC", 2}, {"F", 1},  {"HW", 2}, {"X", 1},  {"NXL", 1}, {"OL", 1}, {"SP", 2},
    {"LO", 1}, {"RL", 0}, {"RR", 0}, {"RU", 0}, {"NR", 0},  {"p", 0},
};

// Splits "<RC30,40>" into its name and numbers; fails the test on anything else.
Tag ParseTag(const std::string& body) {
    Tag tag;
    std::size_t i = 0;
    while (i < body.size() && std::isalpha(static_cast<unsigned char>(body[i]))) {
        tag.name += body[i++];
    }
    while (i < body.size()) {
        std::size_t end = i;
        while (end < body.size() && std::isdigit(static_cast<unsigned char>(body[end]))) {
            ++end;
        }
        EXPECT_GT(end, i) << "<" << body << "> has a field that is not a number";
        if (end == i) {
            break;
        }
        tag.numbers.push_back(std::stoi(body.substr(i, end - i)));
        i = end;
        if (i < body.size()) {
            EXPECT_EQ(body[i], ',')
                << "<" << body << "> separates numbers with '" << body[i] << "'";
            ++i;
        }
    }
    return tag;
}

struct Ticket {
    std::vector<Tag> tags;
    std::vector<std::string> texts; // what the tags print, in order
};

Ticket ParseTicket(const std::string& ticket) {
    Ticket parsed;
    std::string text;
    for (std::size_t i = 0; i < ticket.size(); ++i) {
        const char c = ticket[i];
        if (c == '<') {
            const auto close = ticket.find('>', i);
            const auto next_open = ticket.find('<', i + 1);
            const auto line_end = ticket.find('\n', i);
            EXPECT_NE(close, std::string::npos) << "tag at byte " << i << " is never closed";
            if (close == std::string::npos) {
                break;
            }
            EXPECT_LT(close, next_open) << "tag at byte " << i << " holds a '<'";
            EXPECT_LT(close, line_end) << "tag at byte " << i << " runs over a line end";
            if (!text.empty()) {
                parsed.texts.push_back(text);
                text.clear();
            }
            parsed.tags.push_back(ParseTag(ticket.substr(i + 1, close - i - 1)));
            i = close;
        } else if (c == '>') {
            ADD_FAILURE() << "a '>' outside a tag at byte " << i;
        } else if (c == '\n') {
            if (!text.empty()) {
                parsed.texts.push_back(text);
                text.clear();
            }
        } else {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7e)
                << "byte " << i << " is " << int(c) << ": only printable ASCII and LF belong here";
            text += c;
        }
    }
    EXPECT_TRUE(text.empty()) << "text after the last tag: " << text;
    return parsed;
}

TEST(TestTicketFile, EveryTagIsKnownAndHasItsNumbers) {
    const Ticket ticket = ParseTicket(ReadDataFile("zts_test.txt"));
    ASSERT_FALSE(ticket.tags.empty());
    for (const Tag& tag : ticket.tags) {
        const auto known = kTicketTags.find(tag.name);
        ASSERT_NE(known, kTicketTags.end()) << "unknown tag <" << tag.name << ">";
        EXPECT_EQ(tag.numbers.size(), known->second) << "<" << tag.name << "> numbers";
    }
}

TEST(TestTicketFile, EndsWithTheOnlyFormFeed) {
    const std::string ticket = ReadDataFile("zts_test.txt");
    ASSERT_GE(ticket.size(), 3u);
    EXPECT_EQ(ticket.substr(ticket.size() - 3), "<p>") << "nothing may follow the form feed";
    EXPECT_EQ(ticket.find("<p>"), ticket.size() - 3) << "one ticket, one form feed";
}

TEST(TestTicketFile, ExercisesFontsRotationsBarCodesAndABox) {
    const Ticket ticket = ParseTicket(ReadDataFile("zts_test.txt"));
    std::set<int> fonts;
    std::set<std::string> names;
    for (const Tag& tag : ticket.tags) {
        names.insert(tag.name);
        if (tag.name == "F") {
            fonts.insert(tag.numbers.at(0));
        }
    }
    EXPECT_GE(fonts.size(), 3u) << "several fonts";
    for (const char* needed : {"RL", "RR", "RU", "NR", "HW", "X", "NXL", "OL", "SP", "LO"}) {
        EXPECT_TRUE(names.count(needed)) << "no <" << needed << "> on the ticket";
    }
    // Bar code data carries its delimiters: * for Code 39, ^ for Code 128.
    const auto has_text = [&](char delimiter) {
        for (const std::string& text : ticket.texts) {
            if (text.size() > 2 && text.front() == delimiter && text.back() == delimiter) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has_text('*')) << "Code 39 data in *...*";
    EXPECT_TRUE(has_text('^')) << "Code 128 data in ^...^";
}

TEST(TestTicketFile, PrinterAnswersTheWholeTicketWithOneTicketAck) {
    const std::string ticket = ReadDataFile("zts_test.txt");
    zarvo::vp::PrinterModel printer;
    const std::vector<std::uint8_t> bytes(ticket.begin(), ticket.end());
    EXPECT_EQ(printer.Receive(bytes), std::vector<std::uint8_t>{6});
}

// ---- hp_id.prn -------------------------------------------------------------------------

constexpr char kEsc = 0x1b;
constexpr char kFormFeed = 0x0c;

// Walks the job and collects its escapes (what follows each ESC), failing the test on a byte
// that is neither text nor part of a complete escape.
void CollectPclEscapes(const std::string& job, std::vector<std::string>& escapes) {
    std::size_t i = 0;
    while (i < job.size()) {
        const char c = job[i];
        if (c != kEsc) {
            const bool text = (c >= 0x20 && c <= 0x7e) || c == '\r' || c == '\n' || c == kFormFeed;
            EXPECT_TRUE(text) << "stray control byte " << int(c) << " at " << i;
            ++i;
            continue;
        }
        const std::size_t start = i++;
        ASSERT_LT(i, job.size()) << "ESC at the very end";
        const char kind = job[i++];
        if (kind >= 0x30 && kind <= 0x7e) { // two-character escape such as ESC E
            escapes.push_back(job.substr(start + 1, 1));
            continue;
        }
        // ESC, a parameterized character, a group character (none for a symbol set such as
        // ESC ( 0U), then value fields: a signed number and a parameter letter, lower case
        // when another field follows, upper case on the last one.
        ASSERT_TRUE(kind >= 0x21 && kind <= 0x2f) << "bad escape at " << start;
        ASSERT_LT(i, job.size());
        if (job[i] >= 0x60 && job[i] <= 0x7e) {
            ++i;
        }
        bool done = false;
        while (!done) {
            const std::size_t field = i;
            if (i < job.size() && (job[i] == '+' || job[i] == '-')) {
                ++i;
            }
            while (i < job.size() &&
                   (std::isdigit(static_cast<unsigned char>(job[i])) || job[i] == '.')) {
                ++i;
            }
            ASSERT_LT(i, job.size()) << "escape at " << start << " is cut off";
            const char parameter = job[i++];
            if (parameter >= 0x40 && parameter <= 0x5e) {
                done = true;
            } else {
                ASSERT_TRUE(parameter >= 0x60 && parameter <= 0x7e)
                    << "escape at " << start << " has a bad field at " << field;
            }
        }
        escapes.push_back(job.substr(start + 1, i - start - 1));
    }
}

TEST(HpTestFile, EveryEscapeIsComplete) {
    std::vector<std::string> escapes;
    ASSERT_NO_FATAL_FAILURE(CollectPclEscapes(ReadDataFile("hp_id.prn"), escapes));
    ASSERT_FALSE(escapes.empty());
    EXPECT_EQ(escapes.front(), "E") << "the job starts with a reset";
    EXPECT_EQ(escapes.back(), "E") << "the job ends with a reset";
}

// A dropped ESC turns its escape into printed text such as "&l6D".
TEST(HpTestFile, NoEscapeLostItsEsc) {
    const std::string job = ReadDataFile("hp_id.prn");
    const std::regex bareEscape(R"([&(*][a-z][-+]?[0-9.]+[a-z0-9.]*[@-^])");
    for (auto it = std::sregex_iterator(job.begin(), job.end(), bareEscape);
         it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position());
        EXPECT_TRUE(at > 0 && job[at - 1] == kEsc)
            << "\"" << it->str() << "\" at " << at << " is an escape without its ESC";
    }
}

TEST(HpTestFile, EjectsOnePageAndResets) {
    const std::string job = ReadDataFile("hp_id.prn");
    ASSERT_GE(job.size(), 3u);
    EXPECT_EQ(job.substr(job.size() - 3), (std::string{kFormFeed, kEsc, 'E'}));
    EXPECT_EQ(job.find(kFormFeed), job.size() - 3) << "one page, one form feed";
}

TEST(HpTestFile, LinesEndInCarriageReturnAndLineFeed) {
    const std::string job = ReadDataFile("hp_id.prn");
    for (std::size_t i = 0; i < job.size(); ++i) {
        if (job[i] == '\n') {
            EXPECT_TRUE(i > 0 && job[i - 1] == '\r') << "bare LF at " << i;
        }
        if (job[i] == '\r') {
            EXPECT_TRUE(i + 1 < job.size() && job[i + 1] == '\n') << "bare CR at " << i;
        }
    }
}

} // namespace
