// Sending a file in 128-byte pieces, and copies of it.
#include "zarvo/gui/file_pieces.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvo::gui;

namespace {
// Exercises SendFilePieces with real files and a callback standing in for the printer, and
// SendFileCopies with a callback standing in for the sending of one copy. In both, the callback's
// return value steers the run: true goes on, false ends it. The tests check piece sizes, content,
// byte counts and how often the callback ran, including for paths that must not be sent at all.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 256); // every byte value, 0 and 255 too
    return bytes;
}

// The file lives only as long as the caller's QTemporaryDir, so that object must outlive the send.
// The QFile closes on return, which writes out anything still buffered.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("file.bin");
    QFile file(path);
    // A short write counts as a failure too; qFatal ends the program, since no result would mean
    // anything without the file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}
} // namespace

class FilePiecesTest : public QObject {
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void missingFileSendsNothing();
    void directoryIsAReadFailure();
    void deviceThatNeverEndsIsNotSent();
    void copiesSendTheFileThatManyTimes_data();
    void copiesSendTheFileThatManyTimes();
    void aPieceNotTakenStopsTheFile_data();
    void aPieceNotTakenStopsTheFile();
    void copiesEndAtACopyThatStopped();
};

void FilePiecesTest::pieces_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("pieceSizes");
    QTest::newRow("300 bytes") << 300 << QList<int>{128, 128, 44};
    QTest::newRow("128 bytes, one piece") << 128 << QList<int>{128};
    QTest::newRow("129 bytes") << 129 << QList<int>{128, 1};
    QTest::newRow("1 byte") << 1 << QList<int>{1};
    QTest::newRow("empty") << 0 << QList<int>{};
    // 800 * 128 = 102400.
    QList<int> big(800, 128); // 100 KiB: far beyond a 16-bit byte counter
    QTest::newRow("100 KiB") << 102400 << big;
    // 256 * 128 + 7 = 32775, just past 32767, the largest signed 16-bit value.
    QList<int> odd(256, 128);
    odd << 7;
    QTest::newRow("32,775 bytes") << 32775 << odd;
}

void FilePiecesTest::pieces() {
    QFETCH(int, size);
    QFETCH(QList<int>, pieceSizes);
    QTemporaryDir dir;
    const QByteArray content = Pattern(size);
    const QString path = WriteFile(dir, content);

    QList<int> sizes;
    QByteArray received;
    // Returning true reports the piece as taken, so the send runs to the end of the file.
    const FileSendResult result = SendFilePieces(path, [&](const QByteArray& piece) {
        sizes << piece.size();
        received += piece;
        return true;
    });
    QVERIFY(result.ok());
    QCOMPARE(result.bytesSent, qint64(size));
    QCOMPARE(sizes, pieceSizes);
    QCOMPARE(received, content);
}

void FilePiecesTest::missingFileSendsNothing() {
    QTemporaryDir dir;
    int sends = 0;
    const FileSendResult result =
        SendFilePieces(dir.filePath("absent.txt"), [&](const QByteArray&) {
            ++sends;
            return true;
        });
    QCOMPARE(result.outcome, FileSendResult::Outcome::OpenFailed);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(sends, 0);
}

// Only failure and the absence of any send are required here; which outcome is reported is left
// open.
void FilePiecesTest::directoryIsAReadFailure() {
    QTemporaryDir dir;
    int sends = 0;
    const FileSendResult result = SendFilePieces(dir.path(), [&](const QByteArray&) {
        ++sends;
        return true;
    });
    QVERIFY(!result.ok());
    QCOMPARE(sends, 0);
}

// The refusal has to come before any reading: the device never reports an end, and this callback
// never stops the send.
void FilePiecesTest::deviceThatNeverEndsIsNotSent() {
    int sends = 0;
    const FileSendResult result = SendFilePieces("/dev/zero", [&](const QByteArray&) {
        ++sends;
        return true;
    });
    QCOMPARE(result.outcome, FileSendResult::Outcome::OpenFailed);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(sends, 0);
}

void FilePiecesTest::copiesSendTheFileThatManyTimes_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("sends");
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 0;
    // A negative count behaves as zero and must not run the callback.
    QTest::newRow("-5") << -5 << 0;
}

void FilePiecesTest::copiesSendTheFileThatManyTimes() {
    QFETCH(int, copies);
    QFETCH(int, sends);
    QStringList paths;
    // The callback only notes the path it is handed, so no such file has to be created.
    SendFileCopies("/some/file", copies, [&](const QString& path) {
        paths << path;
        return true;
    });
    QCOMPARE(paths.size(), sends);
    for (const QString& p : paths)
        QCOMPARE(p, QString("/some/file"));
}

// The 300-byte file splits into 128, 128 and 44. Refusing piece 3 therefore leaves 256 bytes sent,
// with the refused piece counted as offered but not as sent.
void FilePiecesTest::aPieceNotTakenStopsTheFile_data() {
    QTest::addColumn<int>("refused"); // the 1-based piece the printer does not take
    QTest::addColumn<int>("offered");
    QTest::addColumn<qint64>("sent");
    QTest::newRow("first piece") << 1 << 1 << qint64(0);
    QTest::newRow("middle piece") << 2 << 2 << qint64(128);
    QTest::newRow("last, short piece") << 3 << 3 << qint64(256);
}

void FilePiecesTest::aPieceNotTakenStopsTheFile() {
    QFETCH(int, refused);
    QFETCH(int, offered);
    QFETCH(qint64, sent);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, Pattern(300));
    // Raised before the comparison with the refused number, so it counts from 1 and includes the
    // refused piece.
    int pieces = 0;
    const FileSendResult result =
        SendFilePieces(path, [&](const QByteArray&) { return ++pieces != refused; });
    QCOMPARE(result.outcome, FileSendResult::Outcome::Stopped);
    QCOMPARE(pieces, offered); // nothing after the gap is offered
    QCOMPARE(result.bytesSent, sent);
    // The size stays that of the whole file after a stop, so a caller can tell how much is left:
    // 300 - 128 = 172 bytes in the middle row.
    QCOMPARE(result.fileSize, qint64(300));
}

void FilePiecesTest::copiesEndAtACopyThatStopped() {
    int copies = 0;
    // The first call gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so three of the
    // five copies are never started.
    SendFileCopies("/some/file", 5, [&](const QString&) { return ++copies < 2; });
    QCOMPARE(copies, 2);
}

QTEST_MAIN(FilePiecesTest)
#include "tst_file_pieces.moc"
