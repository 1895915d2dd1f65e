// The testers' command line and --log FILE: the log file beside the message log, and the
// programs themselves, run as processes, answering --help, --version and --list-ports
// without a display and writing their log's header when they start.
#include "pty_pair.h"
#include "sticky_folder.h"
#include "zarvo/gui/log_file.h"
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/message_log.h"
#include "zarvo/ports/port_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Tests the testers' log file at two levels: in-process calls to StartLogFile with a MessageLog,
// and the tester programs started as child processes whose exit status, output and log are read
// back. Texts uses this pattern to check and strip each line's time stamp, so the remaining text
// can be compared exactly. The in-process tests share the log file's process-wide state: a failed
// StartLogFile leaves a notice that the next MessageLog shows, or that TakeLogFileNotice fetches.
// The child processes depend on their environment, which each test adjusts before the start.
const QRegularExpression
    kStamped(QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)) (.*)$)"));

// A file that cannot be opened gives the same empty list as an empty file, so callers have to
// compare contents or counts to notice a log that was not written.
QStringList Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The final newline yields one empty piece, and only that one is dropped: "a\n\n" splits into
    // "a", "", "" and returns "a", "", so a real empty line at the end survives.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The texts of the lines, each checked for its time stamp.
QStringList Texts(const QString& path) {
    QStringList texts;
    for (const QString& line : Lines(path)) {
        const QRegularExpressionMatch match = kStamped.match(line);
        // One unstamped line replaces the whole result, so the caller's comparison fails and shows
        // the offending line.
        if (!match.hasMatch())
            return {QStringLiteral("no time stamp: ") + line};
        // Group 2 is the zone nested inside the stamp, so the text is group 3. The space after the
        // stamp is required even when the text is empty.
        texts << match.captured(3);
    }
    return texts;
}

struct Run {
    // Stays -1 unless the program exits by itself; not starting, running out of time and dying by
    // a signal all end up here.
    int status = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects both output streams. It blocks the caller, with up to 60
// seconds for the run itself.
Run RunProgram(const QString& program, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run run;
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        // Reaps the killed child before the QProcess is destroyed. The output collected so far is
        // dropped.
        process.waitForFinished();
        return run;
    }
    // The exit code means something only after a normal exit, so a crash is mapped to -1 and
    // cannot pass for status 0 or 2.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The environment of a machine without any display.
QProcessEnvironment Headless() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would let a program create windows
    // without a display, and the test would not notice.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

class TesterCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void logFileMirrorsEveryLineWithItsTime();
    void anUnwritableLogFileIsToldAndTheLogGoesOn();
    void aStrangersLinkAsTheLogFileIsRefusedAndItsTargetKept();
    void aSignalThatEndsATesterTakesItsLockFileAlong();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void theLogFileHeaderNamesProgramVersionAndPorts();
};

void TesterCommandLineTest::logFileMirrorsEveryLineWithItsTime() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tester.log"));
    {
        // An existing line shows that StartLogFile appends. With the header and the first message,
        // that makes the three lines counted below.
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("2026-01-01T00:00:00.000Z kept from an earlier run\n");
    }
    QVERIFY(zarvo::gui::StartLogFile(path, QStringLiteral("tool 1.0 started"), "tool"));
    zarvo::gui::LogView box;
    zarvo::gui::MessageLog log(&box);
    log.AddMessage(QStringLiteral("Sent HP Form Feed to Printer"));
    // Flushed at once: what the file holds now is what a killed tester leaves.
    QCOMPARE(Texts(path).size(), 3);
    // The line break inside this message splits it into two file lines, "" and the table heading,
    // each with its own stamp. The empty message after it adds one more stamped line.
    log.AddMessage(QStringLiteral("\r\nNumber\tValue\tMeaning"));
    log.AddMessage(QString());
    zarvo::gui::StopLogFile();
    log.AddMessage(QStringLiteral("after the file was closed"));
    QCOMPARE(Texts(path),
             QStringList({"kept from an earlier run", "tool 1.0 started",
                          "Sent HP Form Feed to Printer", "", "Number\tValue\tMeaning", ""}));
    // The window's log ends each message with "\r\n" and keeps the message that came after
    // StopLogFile; the file's header and earlier line do not appear in it.
    QCOMPARE(log.Text(), QStringLiteral("Sent HP Form Feed to Printer\r\n\r\nNumber\tValue\tMeaning"
                                        "\r\n\r\nafter the file was closed\r\n"));
}

void TesterCommandLineTest::anUnwritableLogFileIsToldAndTheLogGoesOn() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/tester.log"));
    // Standard error is swapped at descriptor level, which catches the text however it is written.
    // Flushing first sends anything already buffered to the real stream.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* caught = std::tmpfile();
    ::dup2(::fileno(caught), STDERR_FILENO);
    const bool started = zarvo::gui::StartLogFile(path, QStringLiteral("header"), "tool");
    // Flushed before the descriptor is restored, or buffered text would escape to the real
    // standard error.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file offset with this stream, so the writes left it at
    // the end of the text.
    std::rewind(caught);
    char text[512] = {};
    // Reading one byte less than the buffer holds keeps the text terminated.
    const std::size_t got = std::fread(text, 1, sizeof text - 1, caught);
    std::fclose(caught);
    // The checks wait until standard error is restored, because a failing QVERIFY returns from the
    // function at once.
    QVERIFY(got > 0);
    QVERIFY(!started);
    const QString said = QStringLiteral("cannot write the log file %1: ").arg(path);
    QVERIFY2(QString::fromLocal8Bit(text).startsWith(QStringLiteral("tool: ") + said), text);

    zarvo::gui::LogView box;
    zarvo::gui::MessageLog log(&box);
    log.AddMessage(QStringLiteral("next"));
    // The window's log gets the same reason without the "tool: " prefix, ahead of the first
    // message.
    QVERIFY2(log.Text().startsWith(said), qPrintable(log.Text()));
    QVERIFY(log.Text().endsWith(QStringLiteral("; running without it\r\nnext\r\n")));
    zarvo::gui::LogView second;
    QCOMPARE(zarvo::gui::MessageLog(&second).Text(), QString()); // told once
}

// A tester may run as root: a link another user put in a sticky folder must not turn the log
// into an append to the file it names.
void TesterCommandLineTest::aStrangersLinkAsTheLogFileIsRefusedAndItsTargetKept() {
    using zarvo::files_test::StickyFolder;
    if (!StickyFolder::MayGiveAway())
        QSKIP("only root can put another user's link in place");
    StickyFolder folder;
    const std::filesystem::path victim = folder.Private() / "victim";
    {
        QFile target(QString::fromStdString(victim));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("precious");
    }
    const std::filesystem::path link = folder.Shared() / "tester.log";
    QVERIFY(StickyFolder::PlantLink(victim, link));
    const QString path = QString::fromStdString(link);
    QVERIFY(!zarvo::gui::StartLogFile(path, QStringLiteral("header"), "tool"));
    // No MessageLog was created here, so the notice is still waiting to be fetched.
    QCOMPARE(zarvo::gui::TakeLogFileNotice(),
             QStringLiteral("cannot write the log file %1: a symbolic link that user 65534 put "
                            "in the sticky folder %2: not followed; running without it")
                 .arg(path, QString::fromStdString(folder.Shared())));
    // An appended header would make the content differ from the eight bytes written above.
    QFile target(QString::fromStdString(victim));
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("precious"));
}

void TesterCommandLineTest::answersWithoutADisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("error"); // said on standard error when the status is 2
    for (const char* program : {SERTESTER2_PROGRAM, SERTESTER1_PROGRAM, USBTESTER_PROGRAM}) {
        // The bare file name is what the programs print, and it also keeps the row names distinct
        // across the three programs.
        const QString name = QFileInfo(QString::fromLatin1(program)).fileName();
        QTest::newRow(qPrintable(name + " --help"))
            << program << QStringList{"--help"} << 0 << "Usage: " + name + " [OPTION]...\n"
            << QString();
        QTest::newRow(qPrintable(name + " --version"))
            << program << QStringList{"--version"} << 0 << name + " (Zarvo printer kit) "
            << QString();
        QTest::newRow(qPrintable(name + " unknown option"))
            << program << QStringList{"--bogus"} << 2 << QString()
            << QStringLiteral("unknown option '--bogus'");
    }
    // A mistyped port would leave the default device in use: refused before any window.
    QTest::newRow("sertester2 --port without a name")
        << SERTESTER2_PROGRAM << QStringList{"--port", "/dev/ttyUSB0"} << 2 << QString()
        << QStringLiteral("sertester2: --port /dev/ttyUSB0: expected NAME=DEVICE, e.g. "
                          "COM1=/dev/ttyUSB0\n");
    // With --list-ports also given, status 2 shows that a bad port is refused instead of the list
    // being printed.
    QTest::newRow("sertester1 --port of no port")
        << SERTESTER1_PROGRAM << QStringList{"--port", "COM9=/dev/ttyS8", "--list-ports"} << 2
        << QString()
        << QStringLiteral("sertester1: --port COM9=/dev/ttyS8: COM9 is no port (COM1..COM3, "
                          "LPT1..LPT4)\n");
    // The lower-case com3 must come out as COM3, and the list still starts at COM1. The line for
    // COM3 is checked in the test function.
    QTest::newRow("sertester2 --list-ports")
        << SERTESTER2_PROGRAM << QStringList{"--port", "com3=/dev/null", "--list-ports"} << 0
        << "Ports:\n  COM1:  " << QString();
}

void TesterCommandLineTest::answersWithoutADisplay() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, start);
    QFETCH(QString, error);
    const Run run = RunProgram(program, args, Headless());
    QCOMPARE(run.status, status);
    QVERIFY2(run.out.startsWith(start), qPrintable(run.out + run.err));
    if (status == 2)
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // The status test is needed because the COM9 row also passes --list-ports but ends with 2 and
    // has no such line.
    if (status == 0 && args.contains(QStringLiteral("--list-ports")))
        QVERIFY2(run.out.contains(QStringLiteral("\n  COM3:  /dev/null  (--port)  can open\n")),
                 qPrintable(run.out));
}

void TesterCommandLineTest::theLogFileHeaderNamesProgramVersionAndPorts() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sertester2.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZARVO_WINDOW_PROBE));
    env.insert(QStringLiteral("ZARVO_PROBE_TITLE"),
               QStringLiteral("Zarvo Systems Serial Printer Port Tester V 2.0"));
    // Each port gets its device from a different source: COM1 from the option, COM2 from the
    // environment, COM3 from the built-in default. The header must name each source.
    env.insert(QStringLiteral("ZARVO_COM2"), QStringLiteral("/nonexistent/com2"));
    // Points the configuration folder at the temporary directory, so the user's own settings stay
    // out of the run.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    const QStringList args = {"--log", path, "--port", "COM1=/nonexistent/com1"};
    // Both runs use the same log file; a second start that truncated it would leave one header
    // instead of two.
    for (int run = 0; run < 2; ++run) {
        const Run started = RunProgram(QStringLiteral(SERTESTER2_PROGRAM), args, env);
        QCOMPARE(started.status, 0);
        QVERIFY2(started.err.contains(QStringLiteral("window-probe: main window")),
                 qPrintable(started.err));
        // Typing starts in the command box.
        QVERIFY2(started.err.contains(QStringLiteral(", keys in TxtCmd\n")),
                 qPrintable(started.err));
    }
    const QString header = QStringLiteral("sertester2 %1 started; ports COM1=/nonexistent/com1 "
                                          "(--port), COM2=/nonexistent/com2 (ZARVO_COM2), "
                                          "COM3=/dev/ttyS2 (built-in default)")
                               .arg(QStringLiteral(ZARVO_KIT_VERSION));
    const QStringList texts = Texts(path);
    QCOMPARE(texts.count(header), 2); // appended, one header for each start
    QCOMPARE(texts.first(), header);
    // After each header, the port's failure as the window's log has it, then the start-up
    // search's result, which the window's log does not show.
    const QString searched = QStringLiteral("no printer answered; 9600,N,8 in force");
    QCOMPARE(texts.count(searched), 2);
    QCOMPARE(texts.mid(0, 3), (QStringList{header,
                                           "COM1: cannot open /nonexistent/com1: No such file or "
                                           "directory; see --list-ports",
                                           searched}));
}

// SIGINT, SIGTERM and SIGHUP end a tester as before, and the lock file QSerialPort took for
// its port goes with it. The port is a link of the test's own, and so is its lock file.
void TesterCommandLineTest::aSignalThatEndsATesterTakesItsLockFileAlong() {
    zarvo::ports::testing::PtyPair pty;
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("port"));
    // The link's name lies in a fresh temporary folder, so the lock file path derived from it is
    // not shared with a real port.
    QCOMPARE(::symlink(pty.path.c_str(), QFile::encodeName(device).constData()), 0);
    const QString lockFile =
        QString::fromStdString(zarvo::ports::PortLock::LockFilePath(device.toStdString()));
    if (lockFile.isEmpty())
        QSKIP("no writable lock directory on this machine");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        pty.Take(0); // what an earlier tester left unread
        QProcess tester;
        tester.setProcessEnvironment(env);
        tester.start(QStringLiteral(SERTESTER2_PROGRAM),
                     {QStringLiteral("--port"), QStringLiteral("COM1=") + device});
        QVERIFY(tester.waitForStarted());
        // Its first bytes (the search of the printer's settings) come once the port is open.
        QVERIFY(!pty.Take(20000).empty());
        // The lock file must be seen to exist first; otherwise its absence after the signal would
        // prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile), 5000);
        ::kill(static_cast<pid_t>(tester.processId()), signal);
        QVERIFY(tester.waitForFinished(20000));
        // QProcess reports death by a signal as CrashExit, so a tester that caught the signal and
        // then exited with a code would fail here.
        QCOMPARE(tester.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
        QVERIFY2(!QFile::exists(lockFile), ::strsignal(signal));
    }
}

// The Q_OBJECT class is defined in a .cpp, so its generated meta-object code is included here,
// after the class.
QTEST_MAIN(TesterCommandLineTest)
#include "tst_tester_command_line.moc"
