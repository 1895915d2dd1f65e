// logged_texts.h - the lines of a --log file without their time stamps, for the tests of the
// log file itself and of every console tool that writes one.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace zarvo::testing {

// The texts of the file's lines, each checked for its time stamp: a line without one comes
// back as "no time stamp: " and the line.
inline std::vector<std::string> LoggedTexts(const std::filesystem::path& path) {
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d (.*)$)");
    std::ifstream file(path);
    std::vector<std::string> texts;
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        texts.push_back(std::regex_match(line, match, stamped) ? match[1].str()
                                                               : "no time stamp: " + line);
    }
    return texts;
}

} // namespace zarvo::testing
