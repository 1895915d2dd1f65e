// The command line of every program: options from one table, --help made from it, --version,
// and the refusals with exit status 2.
#include "zarvo/common/command_line.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

// Runs the command-line parser inside the test process and compares the parsed result, the exit
// status and the exact text written. Parse turns a word list into an argv, points descriptors 1
// and 2 at temporary files around the call, puts them back, and lets Drain read what was caught.
// Two tests call their function directly and redirect one descriptor by the same steps. The
// descriptors belong to the whole process, so they are restored before an expectation runs;
// otherwise a failure message would land in the capture file.
constexpr OptionSpec kOptions[] = {
    {"port", "NAME=DEVICE", "use DEVICE for port NAME"},
    {"list-ports", nullptr, "list the ports"},
};

// The last two strings bring their own indentation and newline; the help prints them as they stand
// under "Environment:" and "Files:".
const ProgramDescription kProgram{"tool", "Does one thing.", kOptions,
                                  "  ZARVO_COM1  device of COM1\n", "  ports.conf  the map\n"};

// Runs ParseCommandLine on args with standard output and error caught.
struct Outcome {
    CommandLine parsed;
    std::string out;
    std::string err;
};

// Takes ownership of the file: it is closed here, which also deletes a tmpfile, so each capture
// can be drained once. The rewind is needed because the redirected descriptor shares its file
// offset with this stream, and the writes left it at the end.
std::string Drain(std::FILE* file) {
    std::string text;
    std::rewind(file);
    // The character stays an int until it is compared, so that a byte 0xFF is not mistaken for
    // EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return text;
}

// Callers pass the words after the program name. argv[0] is "tool" even for kRunner, whose
// messages still start with "tool run": that name comes from the description.
Outcome Parse(std::vector<std::string> args, const ProgramDescription& program = kProgram) {
    args.insert(args.begin(), "tool");
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so they are taken after the insert, which may
    // move the strings, and args must not change until the parser returns.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // The terminating null mirrors main's argv. It is not counted, because argc comes from
    // args.size().
    argv.push_back(nullptr);
    // Text already waiting in the stdio buffers must go out first, or it would end up in the
    // capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    // The two texts start empty and are filled once the descriptors are restored.
    Outcome outcome{ParseCommandLine(static_cast<int>(args.size()), argv.data(), program), {}, {}};
    // This flush has to come before the descriptors are put back: text still buffered would
    // otherwise reach the real output and be absent from the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    outcome.out = Drain(out);
    outcome.err = Drain(err);
    return outcome;
}

TEST(CommandLineTest, OptionsAreTakenInOrderInEveryForm) {
    // Covers a value as the next word, a value after "=", and names cut short: "--list" is taken
    // as list-ports and "--po" as port. In "--port=COM2=/dev/b" the first "=" ends the name, and
    // the second belongs to the value.
    const Outcome o = Parse({"--port", "COM1=/dev/a", "--list-ports", "--port=COM2=/dev/b",
                             "--list", "--po", "LPT1=/dev/c"});
    ASSERT_FALSE(o.parsed.exitStatus.has_value()) << o.err;
    EXPECT_EQ(o.parsed.Values("port"),
              (std::vector<std::string>{"COM1=/dev/a", "COM2=/dev/b", "LPT1=/dev/c"}));
    EXPECT_TRUE(o.parsed.Has("list-ports"));
    EXPECT_FALSE(o.parsed.Has("help"));
    EXPECT_EQ(o.out + o.err, "");

    // With no words argc is still 1, for the program name.
    const Outcome none = Parse({});
    EXPECT_FALSE(none.parsed.exitStatus.has_value());
    EXPECT_TRUE(none.parsed.options.empty());
}

TEST(CommandLineTest, RefusalsSayWhyAndEndWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    // "-zq" is reported by its first letter alone. In the last case two things are wrong, the
    // unknown "--bogus" and the "--port" without a value, and the one that stands first is
    // reported.
    for (const Case& c : {
             Case{{"--bogus"}, "unknown option '--bogus'"},
             Case{{"-x"}, "unknown option '-x'"},
             Case{{"-zq"}, "unknown option '-z'"},
             Case{{"--port"}, "option '--port' needs a value"},
             Case{{"--list-ports=yes"}, "option '--list-ports' takes no value"},
             Case{{"stray"}, "unexpected argument 'stray'"},
             Case{{"--list-ports", "--bogus", "--port"}, "unknown option '--bogus'"},
         }) {
        const Outcome o = Parse(c.args);
        // An empty exitStatus compares unequal to 2, so a command line that was accepted fails
        // here too.
        EXPECT_EQ(o.parsed.exitStatus, 2) << c.args[0];
        EXPECT_EQ(o.err,
                  std::string("tool: ") + c.why + "\nTry 'tool --help' for more information.\n");
        EXPECT_EQ(o.out, "");
    }
}

TEST(CommandLineTest, HelpAndVersionWinOverEverythingElse) {
    // Help wins from behind an unknown option and from in front of a stray word; "x" is merely the
    // value of --port.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--bogus", "--help"}, {"--port", "x", "--help", "stray"}}) {
        const Outcome o = Parse(args);
        EXPECT_EQ(o.parsed.exitStatus, 0);
        // Compares with HelpText rather than a literal; the wording and layout are pinned by
        // HelpIsMadeFromTheTable.
        EXPECT_EQ(o.out, HelpText(kProgram));
        EXPECT_EQ(o.err, "");
    }
    const Outcome version = Parse({"--version", "--bogus"});
    EXPECT_EQ(version.parsed.exitStatus, 0);
    EXPECT_EQ(version.out, std::string("tool (Zarvo printer kit) ") + KitVersion() + "\n");
    // The comparison above would also hold for an empty version, hence this separate check.
    EXPECT_FALSE(std::string(KitVersion()).empty());
}

TEST(CommandLineTest, HelpIsMadeFromTheTable) {
    // Descriptions line up two columns after the longest option: "--port NAME=DEVICE" has 18
    // characters, so "--list-ports" with 12 gets 8 spaces. The --help and --version rows are not
    // in kOptions; they follow its rows.
    EXPECT_EQ(HelpText(kProgram), "Usage: tool [OPTION]...\n"
                                  "Does one thing.\n"
                                  "\n"
                                  "Options:\n"
                                  "  --port NAME=DEVICE  use DEVICE for port NAME\n"
                                  "  --list-ports        list the ports\n"
                                  "  --help              show this help and exit\n"
                                  "  --version           show the version and exit\n"
                                  "\n"
                                  "Environment:\n"
                                  "  ZARVO_COM1  device of COM1\n"
                                  "\n"
                                  "Files:\n"
                                  "  ports.conf  the map\n"
                                  "\n"
                                  "See the manual page tool(1).\n");
}

// A subcommand that runs a program: "tool run [OPTION]... [-- PROGRAM ARGS...]".
const ProgramDescription kRunner{"tool run",
                                 "Runs a program.",
                                 kOptions,
                                 "",
                                 "",
                                 "Notes, one a line.\n",
                                 "[-- PROGRAM ARGS...]"};

TEST(CommandLineTest, ARunnerHandsBackTheWordsAfterTheDoubleDashUntouched) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> port;
        // Keeps two cases apart: nullopt when no "--" was given, an empty list when "--" was the
        // last word.
        std::optional<std::vector<std::string>> program;
    };
    // The first free "--" ends the options, so a later "--" or "--help" goes to the program. In
    // the last case the first "--" is consumed as the value of --port and the second one
    // separates.
    for (const Case& c : {
             Case{{"--port", "a", "--", "prog", "--help", "-x", "--"},
                  {"a"},
                  std::vector<std::string>{"prog", "--help", "-x", "--"}},
             Case{{"--port", "a"}, {"a"}, std::nullopt},
             Case{{"--", "--port", "b"}, {}, std::vector<std::string>{"--port", "b"}},
             Case{{"--list-ports", "--"}, {}, std::vector<std::string>{}},
             Case{{"--port", "--", "--", "prog"}, {"--"}, std::vector<std::string>{"prog"}},
         }) {
        const Outcome o = Parse(c.args, kRunner);
        ASSERT_FALSE(o.parsed.exitStatus.has_value()) << c.args[0] << ": " << o.err;
        EXPECT_EQ(o.parsed.Values("port"), c.port) << c.args[0];
        EXPECT_EQ(o.parsed.program, c.program) << c.args[0];
        EXPECT_EQ(o.out + o.err, "");
    }
}

TEST(CommandLineTest, ARunnerRefusesAProgramNotAfterADoubleDash) {
    // In the third list "--" is the value of --port, so "prog" has no separator in front of it.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"prog"}, {"--port", "a", "prog", "--", "x"}, {"--port", "--", "prog"}}) {
        const Outcome o = Parse(args, kRunner);
        EXPECT_EQ(o.parsed.exitStatus, 2) << args[0];
        EXPECT_EQ(o.err, "tool run: unexpected argument 'prog' (a program to run comes after "
                         "--)\nTry 'tool run --help' for more information.\n");
    }
    // A program that runs none takes nothing after "--" either.
    EXPECT_EQ(Parse({"--", "prog"}).parsed.exitStatus, 2);
    // A lone "--" is accepted here, but program stays nullopt, unlike the empty list a runner
    // gets.
    const Outcome bare = Parse({"--"});
    EXPECT_FALSE(bare.parsed.exitStatus.has_value());
    EXPECT_FALSE(bare.parsed.program.has_value());
}

TEST(CommandLineTest, ARunnersHelpShowsTheProgramItsNotesAndItsProgramsManualPage) {
    // The notes stand between the options and the last line, which names tool(1) although the
    // program is called "tool run".
    EXPECT_EQ(HelpText(kRunner), "Usage: tool run [OPTION]... [-- PROGRAM ARGS...]\n"
                                 "Runs a program.\n"
                                 "\n"
                                 "Options:\n"
                                 "  --port NAME=DEVICE  use DEVICE for port NAME\n"
                                 "  --list-ports        list the ports\n"
                                 "  --help              show this help and exit\n"
                                 "  --version           show the version and exit\n"
                                 "\n"
                                 "Notes, one a line.\n"
                                 "\n"
                                 "See the manual page tool(1).\n");
}

TEST(CommandLineTest, AValueTheProgramRefusesReadsLikeEveryOtherRefusal) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* sink = std::tmpfile();
    ::dup2(::fileno(sink), STDERR_FILENO);
    // The status is returned to the caller and the process goes on, so the test can restore
    // standard error afterwards.
    const int status = RefuseCommandLine(kRunner, "--port takes NAME=DEVICE");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Drain(sink),
              "tool run: --port takes NAME=DEVICE\nTry 'tool run --help' for more information.\n");
}

TEST(CommandLineTest, TheEarlyAnswerSeesOnlyHelpAndVersionBeforeADoubleDash) {
    std::string tool = "tool", help = "--help", dashes = "--", platform = "-platform",
                offscreen = "offscreen";
    char* withHelp[] = {tool.data(), platform.data(), offscreen.data(), help.data(), nullptr};
    char* afterDashes[] = {tool.data(), dashes.data(), help.data(), nullptr};
    char* without[] = {tool.data(), platform.data(), offscreen.data(), nullptr};
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    std::FILE* sink = std::tmpfile();
    ::dup2(::fileno(sink), STDOUT_FILENO);
    // "-platform" is not in the option table, yet it is passed over here, where ParseCommandLine
    // refuses an unknown option. The counts 4 and 3 leave out the closing null.
    const auto answered = AnswerHelpOrVersion(4, withHelp, kProgram);
    const auto notAfterDashes = AnswerHelpOrVersion(3, afterDashes, kProgram);
    const auto notGiven = AnswerHelpOrVersion(3, without, kProgram);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The three calls share one sink, so a single help text proves that the other two printed
    // nothing.
    EXPECT_EQ(Drain(sink), HelpText(kProgram));
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(notAfterDashes.has_value());
    EXPECT_FALSE(notGiven.has_value());
}

// A program with words of its own finds them wherever they stand among its options, and a
// wrong count is refused with the program's own status.
TEST(CommandLineTest, OperandsAreCollectedAndTheirCountChecked) {
    // Works on a copy, so the other tests keep a program without operands.
    ProgramDescription program = kProgram;
    program.operands = "PRINTER";
    program.minOperands = 1;
    program.maxOperands = 1;
    program.refusalStatus = 3;

    // The first COM1 is an operand although options surround it; "COM1=/dev/a" belongs to the
    // --port before it.
    const Outcome between = Parse({"--list-ports", "COM1", "--port", "COM1=/dev/a"}, program);
    ASSERT_FALSE(between.parsed.exitStatus.has_value()) << between.err;
    EXPECT_EQ(between.parsed.operands, std::vector<std::string>{"COM1"});
    EXPECT_EQ(between.parsed.Values("port"), std::vector<std::string>{"COM1=/dev/a"});

    const struct {
        std::vector<std::string> args;
        std::string why;
    } refusals[] = {
        {{}, "missing PRINTER"},
        {{"COM1", "COM2"}, "unexpected argument 'COM2'"},
        {{"--bogus", "COM1"}, "unknown option '--bogus'"},
    };
    // Labelled by the reason, since the first case has no args[0] to show. The status is 3 for an
    // unknown option as well as for a wrong count.
    for (const auto& refusal : refusals) {
        const Outcome o = Parse(refusal.args, program);
        EXPECT_EQ(o.parsed.exitStatus, 3) << refusal.why;
        EXPECT_EQ(o.err, "tool: " + refusal.why + "\nTry 'tool --help' for more information.\n");
    }

    const Outcome help = Parse({"--help"}, program);
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: tool [OPTION]... PRINTER");

    // With -1 the upper limit of one is gone, so two operands pass. The "--" itself is dropped,
    // and the word after it is an operand despite its dashes.
    program.maxOperands = -1;
    const Outcome many = Parse({"COM1", "--", "--not-an-option"}, program);
    ASSERT_FALSE(many.parsed.exitStatus.has_value()) << many.err;
    EXPECT_EQ(many.parsed.operands, (std::vector<std::string>{"COM1", "--not-an-option"}));
}

} // namespace
} // namespace zarvo
