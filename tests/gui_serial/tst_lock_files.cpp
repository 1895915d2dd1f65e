// One rule for lock files, in both families of the kit: the console tools' port and the
// testers' serial line (QSerialPort) judge each content alike, on a real pseudo-terminal.
#include "gone_pid.h"
#include "pty_pair.h"
#include "zarvo/ports/port.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/qt/serial_line.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zarvo::testing::GonePid;

// The link gives the name of the binary that is running, so the live row describes this very
// process by both its id and its name.
QByteArray OwnExecutableName() {
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName().toLocal8Bit();
}

enum class Family { Console, Tester };

// The port or line lives only inside this call, so the answer is just whether the open succeeded,
// and no object is kept for the next one.
bool OpensIn(Family family, const std::string& device) {
    if (family == Family::Console) {
        auto port = zarvo::ports::CreateSystemPort();
        return static_cast<bool>(port->OpenDevice(device, zarvo::ports::PortAccess::ReadWrite));
    }
    auto line = zarvo::qt::CreateSystemSerialLine();
    return line->Open(QString::fromStdString(device));
}

} // namespace

class LockFilesTest : public QObject {
    Q_OBJECT
private slots:
    void eachContentIsJudgedAlikeByBothFamilies_data();
    void eachContentIsJudgedAlikeByBothFamilies();
    void aStaleLockAnotherUserCannotRemoveDoesNotBlockAFreeDevice();
    void aPipeOrLinkInTheLocksPlaceHoldsNeitherFamily();
};

// The stale column is also the expected result of the open. 4294967297 is 2^32 + 1: cut to 32 bits
// it would read as process 1, which is alive, so it must be rejected by range. An empty file
// counts as stale only with age, since its owner may have created it and not yet written its id.
void LockFilesTest::eachContentIsJudgedAlikeByBothFamilies_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("stale");
    const QByteArray gone = QByteArray::number(GonePid());
    const QByteArray own = QByteArray::number(::getpid());
    const QByteArray name = OwnExecutableName();
    for (const Family family : {Family::Console, Family::Tester}) {
        const char* f = family == Family::Console ? "console: " : "tester: ";
        // A lambda with a deduced return type would return the row by value, and QTestData cannot
        // be copied, so it hands out the address and each row streams into *row(...).
        auto row = [&](const char* what) {
            return &QTest::newRow((QByteArray(f) + what).constData());
        };
        *row("dead process") << gone + "\nsercon\nhost\n" << 0 << true;
        *row("process id out of range")
            << QByteArray("99999999999999999999\nsercon\nhost\n") << 0 << true;
        *row("process id beyond pid_t") << QByteArray("4294967297\n") << 0 << true;
        *row("negative process id") << QByteArray("-1\n") << 0 << true;
        *row("garbage") << QByteArray("not a lock\n") << 0 << true;
        *row("empty for 10 s") << QByteArray() << 10 << true;
        *row("empty, just written") << QByteArray() << 0 << false;
        *row("live process of this program") << own + "\n" + name + "\nhost\n" << 0 << false;
    }
}

void LockFilesTest::eachContentIsJudgedAlikeByBothFamilies() {
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, stale);
    // The family is read back from the row's tag, so the prefixes given in the data function must
    // keep starting with "console" for one family only.
    const Family family =
        QString(QTest::currentDataTag()).startsWith("console") ? Family::Console : Family::Tester;
    zarvo::ports::testing::PtyPair pty;
    const std::string lockPath = zarvo::ports::PortLock::LockFilePath(pty.path);
    if (lockPath.empty())
        QSKIP("no writable lock directory on this machine");
    {
        // The inner block closes the file before its time is set back; a write flushed later would
        // make it new again.
        QFile lock(QString::fromStdString(lockPath));
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(content);
    }
    if (ageSeconds > 0) {
        std::filesystem::last_write_time(lockPath, std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::seconds(ageSeconds));
    }
    QCOMPARE(OpensIn(family, pty.path), stale);
    // A lock judged live is left in place by the open, so the test takes it out of the shared
    // directory itself.
    std::filesystem::remove(lockPath);
}

// In the sticky lock directory a user cannot remove root's stale lock file, nor can
// QSerialPort's own lock get past it; the device's flock decides instead, in both families.
void LockFilesTest::aStaleLockAnotherUserCannotRemoveDoesNotBlockAFreeDevice() {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0)
        QSKIP("needs root to leave a lock file another user cannot remove");
    zarvo::ports::testing::PtyPair pty;
    const std::string lockPath = zarvo::ports::PortLock::LockFilePath(pty.path);
    // The sticky bit is what keeps one user from deleting another's file in a directory all may
    // write to; without it the child could simply remove the lock.
    struct stat directory {};
    if (lockPath.empty() ||
        ::stat(lockPath.substr(0, lockPath.rfind('/')).c_str(), &directory) != 0 ||
        (directory.st_mode & S_ISVTX) == 0)
        QSKIP("the lock directory is not sticky");
    // The child runs as another user and must be able to open the device, or it would fail for
    // lack of access and not because of a lock.
    QCOMPARE(::chmod(pty.path.c_str(), 0666), 0);
    {
        QFile lock(QString::fromStdString(lockPath));
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(GonePid()) + "\nsertester2\n");
    }
    for (const Family family : {Family::Console, Family::Tester}) {
        for (const bool flockHeld : {false, true}) {
            const int holder = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            // A flock belongs to the open file description. The child inherits this one, but
            // OpensIn opens the device anew and so still meets the lock as a stranger would.
            if (flockHeld)
                QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
            // Giving up root cannot be undone, so it happens in a child and the parent can still
            // clean up.
            const pid_t child = ::fork();
            if (child == 0) {
                // The group goes first, because after setuid the process may no longer change it.
                // Exit codes: 2 for no drop, 1 for opened, 0 for refused; _exit keeps the child
                // out of the test program's own exit handling.
                const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
                ::_exit(!dropped ? 2 : OpensIn(family, pty.path) ? 1 : 0);
            }
            int status = -1;
            ::waitpid(child, &status, 0);
            ::close(holder);
            // A child ended by a signal has no exit code, so this is checked before the code is
            // read.
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), flockHeld ? 0 : 1);
        }
    }
    QVERIFY2(std::filesystem::exists(lockPath), "the other user's file stays");
    std::filesystem::remove(lockPath);
}

// Anyone may put a pipe or a link in the world-writable lock directory: neither family waits
// on it or takes it for a holder, and the port opens (the name is a link of the test's own,
// so that its lock file is too).
void LockFilesTest::aPipeOrLinkInTheLocksPlaceHoldsNeitherFamily() {
    zarvo::ports::testing::PtyPair pty;
    QTemporaryDir folder;
    const std::string device = folder.filePath(QStringLiteral("port")).toStdString();
    QCOMPARE(::symlink(pty.path.c_str(), device.c_str()), 0);
    const std::string lockPath = zarvo::ports::PortLock::LockFilePath(device);
    if (lockPath.empty())
        QSKIP("no writable lock directory on this machine");
    for (const Family family : {Family::Console, Family::Tester}) {
        for (const bool pipe : {true, false}) {
            // Opening a pipe to read normally waits until someone opens it to write, which is the
            // hang the alarm guards against. The link points to nothing, so following it finds no
            // file.
            QCOMPARE(pipe ? ::mkfifo(lockPath.c_str(), 0644)
                          : ::symlink("/nonexistent-zarvo", lockPath.c_str()),
                     0);
            ::alarm(20); // a hang ends the test program instead of the run
            QVERIFY2(OpensIn(family, device), pipe ? "pipe" : "dangling link");
            ::alarm(0);
            // This removes the link itself, not its target, and frees the name: mkfifo and symlink
            // both fail on one that exists.
            std::filesystem::remove(lockPath);
        }
    }
}

QTEST_MAIN(LockFilesTest)
#include "tst_lock_files.moc"
