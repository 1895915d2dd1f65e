// Where usbcon looks for libzarvo.so: LD_LIBRARY_PATH, then its own run path
// ($ORIGIN/../lib), never the current directory; and what it says when the library is missing
// or unusable.
#include "usbcon_runner.h"
#include "usbcon_texts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace usbcon_test {
namespace {

namespace fs = std::filesystem;

// A copy of usbcon in <scratch>/bin, so that its run path names <scratch>/lib.
class LibraryLookup : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch_.path() / "bin");
        fs::create_directories(work());
        fs::copy_file(UsbconProgram(), program());
    }

    fs::path program() const { return scratch_.path() / "bin" / "usbcon"; }
    fs::path work() const { return scratch_.path() / "work"; }
    fs::path lib() const { return scratch_.path() / "lib"; }

    static void CopyDouble(const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(DoubleFolder() / "libzarvo.so", folder / "libzarvo.so");
    }

    static void PlaceUnusableLibrary(const fs::path& folder) {
        fs::create_directories(folder);
        std::ofstream(folder / "libzarvo.so") << "this is not a shared object\n";
    }

    RunResult Run(const std::string& libraryPath) {
        RunOptions options = Session("ordinal_9 0", "\n");
        options.program = program();
        options.libraryPath = libraryPath;
        return RunUsbcon(options, work());
    }

    ScratchFolder scratch_;
};

const std::string kLoadedAndFoundNothing = kNoPrinterAtScan + kExitPrompt;

TEST_F(LibraryLookup, MissingLibraryIsNotTakenFromTheCurrentDirectory) {
    CopyDouble(work());
    const RunResult run = Run("");
    EXPECT_EQ(run.output, "Unable to Open Library.... Error = 2\n" + kExitPrompt);
    EXPECT_TRUE(run.calls.empty());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // The loader's own reason is kept for the user, away from the menu's output.
    EXPECT_NE(run.errors.find("libzarvo.so"), std::string::npos);
}

TEST_F(LibraryLookup, UnusableLibraryReportsExecFormatError) {
    PlaceUnusableLibrary(lib());
    const RunResult run = Run("");
    EXPECT_EQ(run.output, "Unable to Open Library.... Error = 8\n" + kExitPrompt);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // The file found (as the run path spells it), and the loader's own words about it, on one
    // line.
    const std::string file = (scratch_.path() / "bin" / ".." / "lib" / "libzarvo.so").string();
    EXPECT_EQ(run.errors.rfind("usbcon: libzarvo.so: " + file +
                                   " is not a usable library; the loader says: " + file + ": ",
                               0),
              0u)
        << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

// A missing library names every folder looked in, in the loader's order: LD_LIBRARY_PATH,
// then the program's run path, then the system's folders.
TEST_F(LibraryLookup, MissingLibraryNamesTheFoldersSearchedInOrder) {
    const fs::path listed = scratch_.path() / "listed";
    fs::create_directories(listed);
    fs::create_directories(lib());
    const RunResult run = Run(listed.string());
    EXPECT_EQ(run.output, "Unable to Open Library.... Error = 2\n" + kExitPrompt);
    // The run path holds the program's private library folder, then the build tree's lib.
    const std::string runPath = (scratch_.path() / "bin" / ".." / "lib").string();
    const std::string start = "usbcon: libzarvo.so: not found in " + listed.string() + ", " +
                              runPath + "/";
    EXPECT_EQ(run.errors.rfind(start, 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("/zarvo-kit, " + runPath + ", ", start.size()), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(" or the system's library cache; the loader says: libzarvo.so: "),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find(work().string() + ","), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

TEST_F(LibraryLookup, FoundThroughTheProgramsRunPath) {
    CopyDouble(lib());
    const RunResult run = Run("");
    EXPECT_EQ(run.output, kLoadedAndFoundNothing);
    EXPECT_EQ(run.calls, Join({kBindAndScan, {"unload"}}));
}

TEST_F(LibraryLookup, LibraryPathComesBeforeTheRunPath) {
    PlaceUnusableLibrary(lib());
    const RunResult run = Run(DoubleFolder().string());
    EXPECT_EQ(run.output, kLoadedAndFoundNothing);
    EXPECT_EQ(run.calls, Join({kBindAndScan, {"unload"}}));
}

// proc_address is not called, and nothing of the library is used, when an entry is missing.
TEST_F(LibraryLookup, LibraryWithoutItsEnumerationEntry) {
    const RunResult run = Run(IncompleteDoubleFolder().string());
    EXPECT_EQ(run.output, "Unable to Initialize/Register DLL routines....\n" + kExitPrompt);
    EXPECT_EQ(run.calls, std::vector<std::string>{"unload"});
    EXPECT_EQ(run.errors,
              "usbcon: libzarvo.so has no entry ordinal_9; it is not the kit's USB library\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

} // namespace
} // namespace usbcon_test
