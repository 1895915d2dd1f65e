// Port names to devices: options, variables, the user's and the system's files, the defaults,
// in that order; and what is said of the lines that are skipped.
#include "zarvo/ports/device_map.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own and a set of sources that point into it, so that lookups
// through sources do not depend on the port maps of the machine.
class DeviceMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable outranks the files, so one left in the environment, or set by an earlier test
        // in this process, would decide the result. TearDown does not unset them; this loop does.
        for (std::string_view name : kPortNames) {
            ::unsetenv(("ZARVO_" + std::string(name)).c_str());
        }
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("zarvo-map-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // These are only paths. No file exists until a test writes it, and a missing file is
        // passed over without a complaint.
        sources.userFile = (folder / "user.conf").string();
        sources.configDirFiles = {(folder / "first.conf").string(),
                                  (folder / "second.conf").string()};
        sources.systemFile = (folder / "system.conf").string();
    }
    void TearDown() override {
        fs::remove_all(folder);
        // Options set through SetPortOptions outlive the test object, so they are cleared here for
        // the next test.
        SetPortOptions({});
    }

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // content is on disk before the next lookup reads it.
    static void Write(const std::string& path, const std::string& content) {
        std::ofstream(path) << content;
    }

    fs::path folder;
    DeviceMapSources sources;
};

TEST_F(DeviceMapTest, PortNamesMapToTheirDefaultDevices) {
    struct Case {
        const char* port;
        const char* device;
    };
    // No file is written here, so the defaults answer. Ports count from 1 and devices from 0, as
    // COM3 gives ttyS2 and LPT4 gives lp3; the colon and the letter case make no difference.
    for (const Case& c :
         {Case{"COM1:", "/dev/ttyS0"}, Case{"COM3:", "/dev/ttyS2"}, Case{"COM2", "/dev/ttyS1"},
          Case{"LPT1:", "/dev/lp0"}, Case{"LPT4:", "/dev/lp3"}, Case{"com1:", "/dev/ttyS0"},
          Case{"Lpt2", "/dev/lp1"}}) {
        const PortMapping mapping = MapPort(c.port, sources);
        EXPECT_EQ(mapping.device, c.device) << c.port;
        EXPECT_EQ(mapping.source, MappingSource::BuiltIn) << c.port;
        EXPECT_EQ(mapping.origin, "built-in default") << c.port;
    }
}

TEST_F(DeviceMapTest, NamesThatAreNoPortMapToNothing) {
    // A line for COM4 in the file must not make COM4 a port: the set of names is fixed, and a file
    // can only change the device behind one of them.
    Write(sources.userFile, "COM4=/dev/ttyS3\n");
    for (const char* name :
         {"", "COM", "COM0:", "COM4:", "COM10:", "LPT5", "com4:", "USB1:", "LPT:", "ttyS0"}) {
        EXPECT_EQ(MapPort(name, sources).device, "") << name;
        EXPECT_EQ(DevicePathForPort(name), "") << name;
    }
}

// Each source in turn is the highest one that names COM1.
TEST_F(DeviceMapTest, TheHighestSourceThatNamesThePortWins) {
    // The flags say which sources name COM1. Each row drops the highest source of the row before,
    // so the expected answer moves down one step at a time.
    struct Case {
        bool option, variable, user, firstShared, secondShared, system;
        const char* device;
        MappingSource source;
        std::string origin;
    };
    const std::string user = sources.userFile, system = sources.systemFile;
    const std::string first = sources.configDirFiles[0], second = sources.configDirFiles[1];
    const Case cases[] = {
        {true, true, true, true, true, true, "/dev/opt", MappingSource::Option, "--port"},
        {false, true, true, true, true, true, "/dev/var", MappingSource::Variable, "ZARVO_COM1"},
        {false, false, true, true, true, true, "/dev/user", MappingSource::UserFile, user + ":2"},
        {false, false, false, true, true, true, "/dev/first", MappingSource::ConfigDirFile,
         first + ":1"},
        {false, false, false, false, true, true, "/dev/second", MappingSource::ConfigDirFile,
         second + ":1"},
        {false, false, false, false, false, true, "/dev/system", MappingSource::SystemFile,
         system + ":1"},
        {false, false, false, false, false, false, "/dev/ttyS0", MappingSource::BuiltIn,
         "built-in default"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the options of the first row from winning in all the
        // later ones.
        DeviceMapSources here = sources;
        if (c.option) {
            // COM1 comes second, so the option has to be found by its name and not by its place in
            // the list.
            here.options = {{"COM2", "/dev/other"}, {"COM1", "/dev/opt"}};
        }
        if (c.variable) {
            ::setenv("ZARVO_COM1", "/dev/var", 1);
        } else {
            ::unsetenv("ZARVO_COM1");
        }
        // When the user's file is not to name COM1 it still names COM2, so a file that exists and
        // has valid lines must be passed over for a port it leaves out.
        Write(user, c.user ? "# mine\nCOM1=/dev/user\n" : "COM2=/dev/x\n");
        Write(first, c.firstShared ? "COM1=/dev/first\n" : "");
        Write(second, c.secondShared ? "COM1=/dev/second\n" : "");
        Write(system, c.system ? "COM1=/dev/system\n" : "");
        const PortMapping mapping = MapPort("COM1:", here);
        EXPECT_EQ(mapping.device, c.device);
        EXPECT_EQ(mapping.source, c.source) << c.device;
        EXPECT_EQ(mapping.origin, c.origin);
    }
}

TEST_F(DeviceMapTest, AnEmptyVariableCountsAsUnset) {
    ::setenv("ZARVO_COM3", "", 1);
    // Were the empty variable taken as a device, it would outrank this file and the result would
    // be an empty path.
    Write(sources.userFile, "COM3=/dev/ttyUSB0\n");
    EXPECT_EQ(MapPort("COM3:", sources).device, "/dev/ttyUSB0");
}

TEST_F(DeviceMapTest, FileLinesAllowBlanksCommentsAndALaterLineWins) {
    Write(sources.userFile, "\n"
                            "   # the adapter on the left\n"
                            "\tCOM1 = /dev/ttyUSB0   # left\n"
                            "LPT2=/dev/usb/lp0\r\n"
                            "COM2=/dev/serial/by-id/usb-Maker_Cable#2-if00\n"
                            "COM1=/dev/ttyUSB1\n");
    EXPECT_EQ(MapPort("COM1:", sources).device, "/dev/ttyUSB1");
    EXPECT_EQ(MapPort("COM1:", sources).origin, sources.userFile + ":6");
    EXPECT_EQ(MapPort("LPT2:", sources).device, "/dev/usb/lp0");
    EXPECT_EQ(MapPort("COM2:", sources).device, "/dev/serial/by-id/usb-Maker_Cable#2-if00");
    // Blank lines, comments and an entry replaced by a later one are not reported as problems.
    EXPECT_TRUE(CheckDeviceMap(sources).empty());
}

TEST_F(DeviceMapTest, SkippedLinesAreNamedByFileAndLineAndTheRestStillCounts) {
    Write(sources.userFile, "COM1 /dev/ttyUSB0\n"
                            "COM4=/dev/ttyS3\n"
                            "COM2=\n"
                            "COM2=/dev/ttyUSB2\n");
    Write(sources.systemFile, "# system\n=/dev/ttyS0\n");
    const std::string u = sources.userFile, s = sources.systemFile;
    // The order is part of the check: the user's file comes before the system's, and within a file
    // the lines follow their numbers.
    const std::vector<std::string> expected = {
        u + ":1: \"COM1 /dev/ttyUSB0\" ignored: expected NAME=DEVICE, e.g. COM1=/dev/ttyUSB0",
        u + ":2: \"COM4=/dev/ttyS3\" ignored: COM4 is no port (COM1..COM3, LPT1..LPT4)",
        u + ":3: \"COM2=\" ignored: no device for COM2",
        s + ":2: \"=/dev/ttyS0\" ignored: an empty name is no port (COM1..COM3, LPT1..LPT4)",
    };
    EXPECT_EQ(CheckDeviceMap(sources), expected);
    EXPECT_EQ(MapPort("COM2:", sources).device, "/dev/ttyUSB2");
    // The only line meant for COM1 had no equals sign and was skipped, so COM1 falls through to
    // its built-in device.
    EXPECT_EQ(MapPort("COM1:", sources).device, "/dev/ttyS0");
}

TEST_F(DeviceMapTest, ASkippedLineIsShownWithItsControlsEscaped) {
    // The file holds a real escape byte. The report must show it as the four characters \x1b, so
    // that printing the problem cannot change the terminal's colours.
    Write(sources.userFile, "COM9=\x1b[31m/dev/ttyS8\n");
    EXPECT_EQ(CheckDeviceMap(sources),
              std::vector<std::string>{sources.userFile +
                                       ":1: \"COM9=\\x1b[31m/dev/ttyS8\" ignored: COM9 is no "
                                       "port (COM1..COM3, LPT1..LPT4)"});
}

TEST_F(DeviceMapTest, MissingFilesAreNoProblemButAnUnreadableOneIs) {
    sources.userFile = (folder / "none" / "ports.conf").string();
    EXPECT_TRUE(CheckDeviceMap(sources).empty());
    // A directory at the path exists but is no readable file, so unlike a missing file it has to
    // be reported.
    fs::create_directories(folder / "dir.conf");
    sources.systemFile = (folder / "dir.conf").string();
    const std::vector<std::string> problems = CheckDeviceMap(sources);
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 tests for a prefix. The reason after it is left open and printed if
    // the check fails.
    EXPECT_EQ(problems[0].rfind(sources.systemFile + ": cannot read: ", 0), 0u) << problems[0];
}

// A named pipe as ports.conf held every start for ever, a link to /dev/zero was read without
// end: only a regular file of at most 64 KiB is a port map, and the next source counts.
TEST_F(DeviceMapTest, WhatIsNoPortMapIsNeitherWaitedOnNorReadWithoutEnd) {
    // The fallback entry: ttyS9 differs from the built-in ttyS0, so seeing it proves that the
    // search went on to the system's file.
    Write(sources.systemFile, "COM1=/dev/ttyS9\n");
    const std::string line = "COM1=/dev/ttyUSB0\n";
    const struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        std::string reason; // empty: read
    } cases[] = {
        {"a named pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); },
         "a named pipe, not a regular file"},
        {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         "a character device, not a regular file"},
        {"a file beyond 64 KiB",
         [&](const std::string& path) { Write(path, line + std::string(65536, '#')); },
         "larger than 65536 bytes"},
        {"a file of 64 KiB",
         [&](const std::string& path) {
             // The file comes to exactly the limit: 18 bytes of entry, the #, 65516 blanks and the
             // final newline make 65536. The case above has 18 + 65536 = 65554 bytes and is
             // refused.
             Write(path, line + "#" + std::string(65536 - line.size() - 2, ' ') + "\n");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before planted, since neither a pipe nor a link can be created at a
        // path that is taken. For a link this removes the link and not /dev/zero.
        fs::remove(sources.userFile);
        c.plant(sources.userFile);
        ::alarm(20); // a hang ends the test program instead of the run
        const std::vector<std::string> problems = CheckDeviceMap(sources);
        const PortMapping mapping = MapPort("COM1:", sources);
        ::alarm(0);
        if (c.reason.empty()) {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(mapping.device, "/dev/ttyUSB0");
        } else {
            // Comparing the whole list also shows that the file is refused with one message and
            // that none of its lines are reported.
            EXPECT_EQ(problems,
                      std::vector<std::string>{sources.userFile + ": cannot read: " + c.reason});
            EXPECT_EQ(mapping.device, "/dev/ttyS9") << "the next source counts";
        }
    }
}

// The last column is the device when the text parses and the full message when it does not. Names
// come out in capitals without the colon, and only the first equals sign divides, so COM1=/dev/a=b
// gives the device /dev/a=b.
TEST_F(DeviceMapTest, PortOptionsParseOrSayWhy) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* deviceOrProblem;
    };
    for (const Case& c : {
             Case{"COM1=/dev/ttyUSB0", true, "COM1", "/dev/ttyUSB0"},
             Case{"LPT3:=/dev/usb/lp1", true, "LPT3", "/dev/usb/lp1"},
             Case{"COM1=/dev/a=b", true, "COM1", "/dev/a=b"},
             Case{"com1:=/dev/ttyUSB0", true, "COM1", "/dev/ttyUSB0"},
             Case{"COM1", false, "",
                  "--port COM1: expected NAME=DEVICE, e.g. "
                  "COM1=/dev/ttyUSB0"},
             Case{"/dev/ttyUSB0", false, "",
                  "--port /dev/ttyUSB0: expected NAME=DEVICE, e.g. COM1=/dev/ttyUSB0"},
             Case{"COM7=/dev/ttyS6", false, "",
                  "--port COM7=/dev/ttyS6: COM7 is no port (COM1..COM3, LPT1..LPT4)"},
             Case{"LPT1=", false, "", "--port LPT1=: no device for LPT1"},
         }) {
        PortAssignment parsed;
        std::string problem;
        ASSERT_EQ(ParsePortOption(c.text, parsed, problem), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(parsed.name, c.name);
            EXPECT_EQ(parsed.device, c.deviceOrProblem);
        } else {
            EXPECT_EQ(problem, c.deviceOrProblem);
        }
    }
}

// Uses the sources the process finds for itself, not the fixture's, so it has to change the real
// environment.
TEST_F(DeviceMapTest, TheProcessReadsItsOptionsVariablesAndXdgConfigHome) {
    const std::string config = (folder / "config").string();
    fs::create_directories(config + "/zarvo-kit");
    Write(config + "/zarvo-kit/ports.conf", "COM2=/dev/from-user-file\n");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("ZARVO_LPT1", "/dev/usb/lp0", 1);
    // The file, the variable and the option each name a different port, so each lookup below can
    // be answered by one of them alone.
    SetPortOptions({{"COM3", "/dev/from-option"}});
    EXPECT_EQ(SystemDeviceMapSources().userFile, config + "/zarvo-kit/ports.conf");
    EXPECT_EQ(DevicePathForPort("COM2:"), "/dev/from-user-file");
    EXPECT_EQ(DevicePathForPort("LPT1:"), "/dev/usb/lp0");
    EXPECT_EQ(DevicePathForPort("COM3:"), "/dev/from-option");

    // HOME is copied into a string because the setenv call below may invalidate the pointer that
    // getenv returned.
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the path is built from .config under HOME
    // instead.
    EXPECT_EQ(SystemDeviceMapSources().userFile, "/home/someone/.config/zarvo-kit/ports.conf");
    EXPECT_EQ(SystemDeviceMapSources().systemFile, "/etc/zarvo-kit/ports.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(DeviceMapTest, TheSharedFilesFollowXdgConfigDirs) {
    struct Case {
        const char* dirs; // nullptr: unset
        std::vector<std::string> files;
    };
    for (const Case& c : {
             // An unset and an empty variable both give the default folder. In the last case the
             // empty entry between the two colons is dropped too, which leaves /a and /b in their
             // order.
             Case{nullptr, {"/etc/xdg/zarvo-kit/ports.conf"}},
             Case{"", {"/etc/xdg/zarvo-kit/ports.conf"}},
             Case{"/opt/kiosk:/etc/xdg",
                  {"/opt/kiosk/zarvo-kit/ports.conf", "/etc/xdg/zarvo-kit/ports.conf"}},
             // Relative folders are skipped, a folder named twice is read once, and /etc
             // is the system's file, read last in any case.
             Case{"relative:/a::/a:/etc:/b",
                  {"/a/zarvo-kit/ports.conf", "/b/zarvo-kit/ports.conf"}},
         }) {
        // setenv takes a string and not a null pointer, so the unset case needs its own call.
        if (c.dirs != nullptr) {
            ::setenv("XDG_CONFIG_DIRS", c.dirs, 1);
        } else {
            ::unsetenv("XDG_CONFIG_DIRS");
        }
        EXPECT_EQ(SystemDeviceMapSources().configDirFiles, c.files)
            << (c.dirs != nullptr ? c.dirs : "unset");
    }
    ::unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(DeviceMapTest, ASkippedLineOfASharedFileIsTold) {
    // Only the second shared file is written, so the check has to go past a missing first one to
    // find this line.
    Write(sources.configDirFiles[1], "COM9=/dev/ttyS8\n");
    const std::vector<std::string> expected = {
        sources.configDirFiles[1] +
        ":1: \"COM9=/dev/ttyS8\" ignored: COM9 is no port (COM1..COM3, LPT1..LPT4)"};
    EXPECT_EQ(CheckDeviceMap(sources), expected);
}

} // namespace
} // namespace zarvo::ports
