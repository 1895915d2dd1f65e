// session_case.h - one run of usbcon as a case of a table: the double's script, what is
// typed, and the exact output and library calls expected.
#pragma once

#include "usbcon_runner.h"
#include "usbcon_texts.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace usbcon_test {

struct SessionCase {
    std::string name;
    std::string script;
    std::string input;
    std::string output;
    std::vector<std::string> calls;
    std::map<std::string, std::string> files = {};
};

inline std::ostream& operator<<(std::ostream& out, const SessionCase& c) {
    return out << c.name;
}

inline std::string CaseName(const testing::TestParamInfo<SessionCase>& info) {
    return info.param.name;
}

inline void ExpectSession(const SessionCase& c) {
    RunOptions options = Session(c.script, c.input);
    options.files = c.files;
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << "output so far:\n" << run.output;
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

} // namespace usbcon_test
