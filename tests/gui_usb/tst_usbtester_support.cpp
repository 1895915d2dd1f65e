// usbtester's procedures over the real library binding and the scripted libzarvo_api.so:
// the printer list, opening and closing, status, reading and listing replies, sending texts
// and files, and the two uses of the numeric dialog.
#include "mod_support.h"
#include "scripted_double.h"
#include "zarvo/gui/file_pieces.h"
#include "zarvo_api_library.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using zarvo::usbtester::test::RecordingView;
using zarvo::usbtester::test::ScriptedDouble;

namespace {

// Fills a model name with spaces to 64 characters, as the printer list shows it: "Model 63 - ZTS"
// has 14 and gets 50 more.
QString Padded(const QString& model) {
    return model + QString(64 - model.size(), QLatin1Char(' '));
}

// The step 7 is odd, so the bytes repeat only after 256 and a piece out of place shows. Byte 219
// is zero (219 * 7 + 3 = 1536 = 6 * 256), so longer files also show that a zero byte does not end
// the data.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + 3);
    }
    return bytes;
}

} // namespace

// The procedures are driven without a window: support_ calls the scripted library through api_ and
// reports to view_, which records the lines and boxes. Most tests script the printers, call
// StartUp() and Forget(), run one procedure, and then compare the recorded lines with the library
// calls made since. Scripted printers get the handles 101, 102 and so on by row, and handle 0
// stands for no open printer.
class TestUsbtesterSupport : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    std::unique_ptr<ZarvoApiLibrary> api_;
    std::unique_ptr<RecordingView> view_;
    std::unique_ptr<ModSupport> support_;
    // Filled by the binding's failure handler and checked after every test, so a failure reported
    // by the binding fails a test whose own checks pass.
    QString failure_;

    // The start-up of the tool: device 1, the first scan, the first printer opened.
    void StartUp() {
        support_->InitUsb();
        support_->RefreshPrinterList();
        // The first argument reaches the library as -1 for true and 0 for false, and the second as
        // the row.
        support_->OpenPrinter(true, 0);
    }
    // Forgets what start-up wrote and called, keeping the script.
    void Forget() {
        // The view's lines can simply be cleared, but the library double keeps its full record, so
        // only the start index into it moves on.
        view_->lines.clear();
        callsBefore_ = static_cast<int>(lib_.Calls().size());
        writesBefore_ = static_cast<int>(lib_.Writes().size());
    }
    std::function<bool(const QString&)> SendFile() {
        return [this](const QString& path) { return support_->SendFile(path); };
    }
    QStringList NewCalls() const { return lib_.Calls().mid(callsBefore_); }
    QList<QByteArray> NewWrites() const { return lib_.Writes().mid(writesBefore_); }
    // Uses the same start index as NewWrites(), which relies on the double recording one size for
    // each write.
    QList<int> NewWriteSizes() const { return lib_.WriteSizes().mid(writesBefore_); }
    int callsBefore_ = 0;
    int writesBefore_ = 0;

private slots:
    void initTestCase() { QVERIFY2(lib_.Loaded(), qPrintable(lib_.LoadError())); }

    void init() {
        lib_.Reset();
        failure_.clear();
        api_ = std::make_unique<ZarvoApiLibrary>();
        api_->SetFailureHandler(
            [this](const std::string& m) { failure_ = QString::fromStdString(m); });
        view_ = std::make_unique<RecordingView>();
        support_ = std::make_unique<ModSupport>(*api_, *view_);
        callsBefore_ = 0;
        writesBefore_ = 0;
    }
    void cleanup() { QCOMPARE(failure_, QString()); }

    void startUpListsPrinters_data() {
        QTest::addColumn<QList<int>>("serials");
        QTest::addColumn<QList<int>>("productIds");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("pickEnabled");
        // The first entry begins with a line break of its own, so the blank line above the heading
        // is not a separate entry and the heading counts as three.
        const QStringList heading = {"\r\nDevice\tSerial", "Number\tNumber\tName",
                                     "======\t======\t=================="};
        // With nothing found, the heading is left out as well.
        QTest::newRow("none") << QList<int>{} << QList<int>{}
                              << QStringList{"Found 0 Zarvo Systems USB printer(s)"} << false;
        QTest::newRow("one") << QList<int>{42} << QList<int>{0x0101}
                             << (QStringList{"Found 1 Zarvo Systems USB printer(s)"} + heading +
                                 QStringList{"1\t000042\t" + Padded("Model 63 - ZTS")})
                             << false;
        // Serials are filled with zeros to six digits after the sign, and longer ones are not cut.
        // The last product id has no name and shows as blanks. Picking is enabled here but not
        // with a single printer.
        QTest::newRow("three") << QList<int>{-42, 1234567, 0} << QList<int>{0x0001, 0x0102, 0x01f2}
                               << (QStringList{"Found 3 Zarvo Systems USB printer(s)"} + heading +
                                   QStringList{"1\t-000042\t" + Padded("Model 61 - ZTS/PCL4"),
                                               "2\t1234567\t" + Padded("Model 63 - PCL4"),
                                               "3\t000000\t" + Padded(" ")})
                               << true;
    }
    void startUpListsPrinters() {
        QFETCH(QList<int>, serials);
        QFETCH(QList<int>, productIds);
        QFETCH(QStringList, lines);
        QFETCH(bool, pickEnabled);
        for (int i = 0; i < serials.size(); ++i) {
            lib_.AddPrinter(serials[i], productIds[i]);
        }
        StartUp();
        QCOMPARE(view_->lines, lines);
        QCOMPARE(view_->pickEnabled, pickEnabled);
        QCOMPARE(view_->shown, 1);
        // Opening is tried even when the scan found nothing. The time-outs follow only when the
        // open gave a handle.
        const QStringList opened = {"USB_Find", "USB_LocateAndOpenDevice(-1,0)"};
        if (serials.isEmpty()) {
            QCOMPARE(lib_.Calls(), opened);
            QCOMPARE(support_->currentHandle(), 0);
        } else {
            QCOMPARE(lib_.Calls(),
                     opened + QStringList({"USB_Timeout(w,3000)", "USB_Timeout(r,500)"}));
            QCOMPARE(support_->currentHandle(), 101);
            QCOMPARE(support_->printerTable()[0].handle, 101);
        }
        // The device number counts from 1 and is 1 after start-up even when no printer was opened.
        QCOMPARE(support_->deviceNumber(), 1);
    }

    // The count from the library is a signed 16-bit number that the table cannot take unchecked:
    // -3 becomes 0 and 300 becomes 127. The line in the log gives the limited count, not the
    // reported one.
    void findCountIsHeldToTheTable_data() {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("listed");
        QTest::newRow("negative") << -3 << 0;
        QTest::newRow("beyond the table") << 300 << 127;
    }
    void findCountIsHeldToTheTable() {
        QFETCH(int, reported);
        QFETCH(int, listed);
        lib_.AddPrinters(2);
        lib_.SetFindCount(static_cast<std::int16_t>(reported));
        support_->RefreshPrinterList();
        QCOMPARE(int(support_->printerCount()), listed);
        QCOMPARE(view_->lines.first(),
                 QStringLiteral("Found %1 Zarvo Systems USB printer(s)").arg(listed));
    }

    void failedOpenLeavesNoPrinter() {
        lib_.AddPrinters(1);
        // Row 0 is found by the scan but answers the open with handle 0, which means failure.
        lib_.SetOpenHandle(0, 0);
        StartUp();
        QCOMPARE(lib_.Calls(), (QStringList{"USB_Find", "USB_LocateAndOpenDevice(-1,0)"}));
        // One line for the count, three for the heading and one for the printer.
        QCOMPARE(view_->lines.size(), 5); // the list, and no message for the failed open
        Forget();
        support_->SendString(QStringLiteral("ABC"));
        support_->ReadBuffer(0);
        QCOMPARE(view_->lines, QStringList(2, kUnableToLocate));
        // With handle 0 both procedures stop before they reach the library.
        QCOMPARE(NewCalls(), QStringList());
    }

    // Three printers make 0 to 2 the valid rows; 3 and -1 fall back to row 0. Picking the row
    // already open is no shortcut: it is closed and opened again.
    void openPrinterPosition_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("opened");
        QTest::newRow("last row") << 2 << 2;
        QTest::newRow("past the list") << 3 << 0;
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("same row again") << 0 << 0;
    }
    void openPrinterPosition() {
        QFETCH(int, position);
        QFETCH(int, opened);
        lib_.AddPrinters(3);
        StartUp();
        Forget();
        support_->OpenPrinter(false, static_cast<std::int16_t>(position));
        // The old handle is closed before the new one is opened, so two are never open at once.
        // For row 2 the new handle is 103 and the device number 3.
        QCOMPARE(NewCalls(),
                 (QStringList{"USB_Close(101)",
                              QStringLiteral("USB_LocateAndOpenDevice(0,%1)").arg(opened),
                              "USB_Timeout(w,3000)", "USB_Timeout(r,500)"}));
        QCOMPARE(int(support_->deviceNumber()), opened + 1);
        QCOMPARE(support_->currentHandle(), 101 + opened);
        // Only the open row may carry a handle; a value left in another row would be one that has
        // already been closed.
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(support_->printerTable()[row].handle, row == opened ? 101 + opened : 0);
        }
        QCOMPARE(lib_.OpenHandles(), 1);
        QCOMPARE(view_->lines, QStringList());
    }

    // Row 2 opens and sets device number 3. Opening row 1 then closes it and fails, which clears
    // the handle and the table entry but leaves the number at 3, so the device number alone does
    // not tell whether a printer is open.
    void failedOpenKeepsTheDeviceNumber() {
        lib_.AddPrinters(3);
        lib_.SetOpenHandle(1, 0);
        StartUp();
        support_->OpenPrinter(false, 2);
        support_->OpenPrinter(false, 1);
        QCOMPARE(support_->currentHandle(), 0);
        QCOMPARE(int(support_->deviceNumber()), 3);
        QCOMPARE(support_->printerTable()[2].handle, 0);
        QCOMPARE(lib_.OpenHandles(), 0);
    }

    // The scan closes the open printer and does not open one again; whoever asks for a rescan has
    // to call OpenPrinter() afterwards, as StartUp() does.
    void rescanClosesFirst() {
        lib_.AddPrinters(2);
        StartUp();
        Forget();
        support_->RefreshPrinterList();
        QCOMPARE(NewCalls(), (QStringList{"USB_Close(101)", "USB_Find"}));
        QCOMPARE(support_->currentHandle(), 0);
        QCOMPARE(support_->printerTable()[0].handle, 0);
        QCOMPARE(lib_.OpenHandles(), 0);
    }

    // The status is compared as a whole and not bit by bit: 24 is 16 + 8, yet it reads as ready
    // and not as the error of 16. Values without a text of their own are shown as numbers.
    void status_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("no answer") << -1 << "No Response from Printer";
        QTest::newRow("16") << 16 << "General Printer Error";
        QTest::newRow("24") << 24 << "Printer Ready";
        QTest::newRow("32") << 32 << "Printer Out of Paper";
        QTest::newRow("other") << 8 << "USB Status = 8";
    }
    void status() {
        QFETCH(int, status);
        QFETCH(QString, line);
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        lib_.QueueStatus(status);
        support_->ReportStatus();
        QCOMPARE(view_->lines, QStringList{line});
        QCOMPARE(NewCalls(), QStringList{"Status_USB(101)"});
    }
    // Unlike sending and reading, the status query has no "Unable to Locate" line: without a
    // printer it reports 0 and makes no library call.
    void statusWithoutPrinter() {
        StartUp();
        Forget();
        support_->ReportStatus();
        QCOMPARE(view_->lines, QStringList{"USB Status = 0"});
        QCOMPARE(NewCalls(), QStringList());
    }

    // Printable bytes are gathered into a run and listed as one line; any other byte ends the run
    // and gets a line with its position, counted from 1 over the whole reply. A reported count of
    // -1 makes the double give the reply's real length.
    void replyListing_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("reported");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("run then control")
            << QByteArray("\x4f\x4b\x0d") << -1
            << QStringList{"3 byte(s) read from printer buffer.", "2 Bytes returned as string = OK",
                           "Byte #3 is 0xD which is a Carriage Return"};
        QTest::newRow("control then run")
            << QByteArray("\x10\x4f\x4b") << -1
            << QStringList{"3 byte(s) read from printer buffer.",
                           "Byte #1 is 0x10 which is a Out of Tickets",
                           "2 Bytes returned as string = OK"};
        // A byte that has no name still gets its line, which then ends after "a ".
        QTest::newRow("byte without a name")
            << QByteArray("\xc8") << -1
            << QStringList{"1 byte(s) read from printer buffer.", "Byte #1 is 0xC8 which is a "};
        // The hex value has no leading zero: 0x9, not 0x09.
        QTest::newRow("tab by its name") << QByteArray("\x09") << -1
                                         << QStringList{"1 byte(s) read from printer buffer.",
                                                        "Byte #1 is 0x9 which is a Horizontal Tab"};
        // Built with a length because a "\0" literal would give an empty array.
        QTest::newRow("null byte")
            << QByteArray(1, '\0') << -1
            << QStringList{"1 byte(s) read from printer buffer.", "Byte #1 is 0x0 which is a Null"};
        // The printable range is 0x20 to 0x7E with both ends included, so the space and the tilde
        // form one run of two, while 0x1F and 0x7F stand alone.
        QTest::newRow("edges of the printable range")
            << QByteArray("\x1f\x20\x7e\x7f") << -1
            << QStringList{"4 byte(s) read from printer buffer.", "Byte #1 is 0x1F which is a ",
                           "2 Bytes returned as string =  ~", "Byte #4 is 0x7F which is a "};
        // The literal is split because C is a hex digit and would be taken into the \x18 escape.
        QTest::newRow("two runs") << QByteArray("AB\x18"
                                                "C")
                                  << -1
                                  << QStringList{"4 byte(s) read from printer buffer.",
                                                 "2 Bytes returned as string = AB",
                                                 "Byte #3 is 0x18 which is a Ticket Jam",
                                                 "1 Bytes returned as string = C"};
        QTest::newRow("nothing")
            << QByteArray() << 0
            << QStringList{"Nothing read from the print buffer, this time.  If you were expecting "
                           "data, try again."};
        // The library claims 40 bytes when 32 were asked for: only 32 are believed.
        QTest::newRow("more than asked for")
            << QByteArray(40, 'Z') << 40
            << QStringList{"32 byte(s) read from printer buffer.",
                           "32 Bytes returned as string = " + QString(32, QLatin1Char('Z'))};
    }
    void replyListing() {
        QFETCH(QByteArray, reply);
        QFETCH(int, reported);
        QFETCH(QStringList, lines);
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        lib_.QueueReply(reply, reported);
        support_->ReadBuffer(0);
        QCOMPARE(view_->lines, lines);
        QCOMPARE(NewCalls(), QStringList{"Read_USB(101,32,130)"});
    }

    // The first read takes the only queued reply. On the second the library sets nothing, so the
    // count has to be cleared before each call, or the two bytes of "OK" would be listed again.
    void readStartsFromAnEmptyCount() {
        lib_.AddPrinters(1);
        StartUp();
        lib_.QueueReply(QByteArray("OK"));
        support_->ReadBuffer(0);
        Forget();
        support_->ReadBuffer(0); // the library leaves the buffer alone this time
        QCOMPARE(NewCalls(), QStringList{"Read_USB(101,32,130)"});
        QCOMPARE(view_->lines.size(), 1);
        QVERIFY(view_->lines[0].startsWith(u"Nothing read from the print buffer"));
    }

    // A request from 1 to 32 is passed on as it is; anything outside that range asks for the full
    // 32.
    void requestedCount_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("asked");
        QTest::newRow("0 asks for 32") << 0 << 32;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("31") << 31 << 31;
        QTest::newRow("32") << 32 << 32;
        QTest::newRow("negative") << -5 << 32;
        QTest::newRow("large") << 1000 << 32;
    }
    void requestedCount() {
        QFETCH(int, requested);
        QFETCH(int, asked);
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        // 40 bytes are offered whatever was asked for, so the reported number shows that the reply
        // is cut to the request: asking for 31 must list 31.
        lib_.QueueReply(Pattern(40).replace('\0', 'x'), 40);
        support_->ReadBuffer(static_cast<std::int16_t>(requested));
        QCOMPARE(NewCalls(), QStringList{QStringLiteral("Read_USB(101,%1,130)").arg(asked)});
        QCOMPARE(view_->lines.first(),
                 QStringLiteral("%1 byte(s) read from printer buffer.").arg(asked));
    }

    void readWithoutPrinter() {
        StartUp();
        Forget();
        support_->ReadBuffer(0);
        QCOMPARE(view_->lines, QStringList{kUnableToLocate});
        QCOMPARE(NewCalls(), QStringList());
    }

    // Text goes out in writes of at most 1024 bytes: 2500 makes 1024 + 1024 + 452, and exactly
    // 1024 makes one write with no empty one after it.
    void sendString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("ABC") << "ABC" << QList<int>{3} << QByteArray("ABC") << QStringList();
        QTest::newRow("empty makes one empty write")
            << "" << QList<int>{0} << QByteArray() << QStringList();
        QTest::newRow("exactly the buffer")
            << QString(1024, 'a') << QList<int>{1024} << QByteArray(1024, 'a') << QStringList();
        QTest::newRow("longer than the buffer") << QString(2500, 'b') << QList<int>{1024, 1024, 452}
                                                << QByteArray(2500, 'b') << QStringList();
        const QString noCode = QStringLiteral(
            "Characters with no code in the Windows-1252 code page were sent as \"?\"");
        // Two letters have no code, but the message comes once for the whole text. The euro sign
        // has one, 0x80, so five characters give five bytes.
        QTest::newRow("no code, said once")
            << QStringLiteral("\u03b1=\u03b2 \u20ac") << QList<int>{5} << QByteArray("?=? \x80")
            << QStringList{noCode};
    }
    void sendString() {
        QFETCH(QString, text);
        QFETCH(QList<int>, sizes);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        support_->SendString(text);
        QCOMPARE(NewWriteSizes(), sizes);
        QCOMPARE(NewWrites().join(), bytes);
        for (const QString& call : NewCalls()) {
            QVERIFY2(call.startsWith(u"Write_USB(101,") && call.endsWith(u",1)"), qPrintable(call));
        }
        QCOMPARE(view_->lines, lines);
    }

    void sendWithoutPrinter() {
        StartUp();
        Forget();
        // The omega has no code either, but without a printer only the "Unable to Locate" line is
        // expected: nothing was sent, so nothing was sent as "?".
        support_->SendString(QStringLiteral("ABC\u03a9"));
        support_->SendBytes(QByteArray(1, '\x0c'));
        QCOMPARE(view_->lines, QStringList(2, kUnableToLocate));
        QCOMPARE(NewCalls(), QStringList());
    }

    void filePieces_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QList<int>>("pieces");
        // An empty file makes no write at all, while an empty string makes one empty write.
        QTest::newRow("empty") << 0 << 1 << QList<int>{};
        QTest::newRow("one byte") << 1 << 1 << QList<int>{1};
        QTest::newRow("128") << 128 << 1 << QList<int>{128};
        QTest::newRow("129") << 129 << 1 << QList<int>{128, 1};
        QTest::newRow("300") << 300 << 1 << QList<int>{128, 128, 44};
        QTest::newRow("300, two copies") << 300 << 2 << QList<int>{128, 128, 44, 128, 128, 44};
        QTest::newRow("no copies") << 300 << 0 << QList<int>{};
        // 312 * 128 = 39936, and 64 more make 40000, a size that a signed 16-bit count could not
        // hold.
        QList<int> large(312, 128);
        large.append(64);
        QTest::newRow("past 32767 bytes") << 40000 << 1 << large;
    }
    void filePieces() {
        QFETCH(int, size);
        QFETCH(int, copies);
        QFETCH(QList<int>, pieces);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("ticket.prn")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray content = Pattern(size);
        file.write(content);
        // Closing flushes the content to disk; SendFileCopies() opens the file by its name and
        // would otherwise find it short.
        file.close();
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        zarvo::gui::SendFileCopies(file.fileName(), copies, SendFile());
        QCOMPARE(NewWriteSizes(), pieces);
        QCOMPARE(NewWrites().join(), content.repeated(copies));
        QCOMPARE(view_->lines, QStringList());
        QCOMPARE(view_->downloadBoxes, QStringList());
    }

    // A piece the printer does not take whole ends the file there and the copies with it:
    // nothing after the gap goes out, and one line says how much did.
    void fileStopsAtAPieceNotTaken_data() {
        QTest::addColumn<QList<int>>("results"); // Write_USB's answers, in order
        QTest::addColumn<int>("writes");         // Write_USB calls made
        QTest::addColumn<int>("sent");
        QTest::newRow("first piece fails") << QList<int>{-1} << 1 << 0;
        QTest::newRow("second piece fails") << QList<int>{128, -1} << 2 << 128;
        // A piece taken in part counts as not sent: 100 of the second 128 bytes were accepted, but
        // the line still says 128 and not 228.
        QTest::newRow("second piece taken in part") << QList<int>{128, 100} << 2 << 128;
        QTest::newRow("last piece fails") << QList<int>{128, 128, -1} << 3 << 256;
    }
    void fileStopsAtAPieceNotTaken() {
        QFETCH(QList<int>, results);
        QFETCH(int, writes);
        QFETCH(int, sent);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ticket.prn"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Pattern(300));
        file.close();
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        for (const int result : results) {
            lib_.QueueWriteResult(result);
        }
        // Three copies are asked for, so going on to the next copy after the gap would show as
        // more writes and more lines.
        zarvo::gui::SendFileCopies(path, 3, SendFile());
        QCOMPARE(NewWriteSizes().size(), writes);
        QCOMPARE(view_->lines,
                 QStringList{path + ": " + QString::number(sent) +
                             " of 300 bytes sent; the printer took no more, so the rest was "
                             "not sent."});
        QCOMPARE(view_->downloadBoxes, QStringList());
    }

    void filePiecesWithoutPrinter() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("ticket.prn")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Pattern(300));
        file.close();
        StartUp();
        Forget();
        zarvo::gui::SendFileCopies(file.fileName(), 2, SendFile());
        // Having no printer does not end the file as a refused piece does: three pieces in each of
        // two copies give six lines.
        QCOMPARE(view_->lines, QStringList(6, kUnableToLocate));
        QCOMPARE(NewCalls(), QStringList());
    }

    // A folder exists under its name but cannot be read as a file, so testing for existence alone
    // would not catch it.
    void unreadableFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.prn";
        QTest::newRow("a folder") << "folder";
    }
    void unreadableFile() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        lib_.AddPrinters(1);
        StartUp();
        Forget();
        zarvo::gui::SendFileCopies(dir.filePath(name), 2, SendFile());
        // One box for each copy: an unreadable file does not end the copies.
        QCOMPARE(view_->downloadBoxes.size(), 2);
        QVERIFY(!view_->downloadBoxes[0].isEmpty());
        QCOMPARE(NewCalls(), QStringList());
    }

    void timeouts_data() {
        QTest::addColumn<QString>("writeText");
        QTest::addColumn<QString>("readText");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("both") << "1000"
                              << "250" << QStringList{"USB_Timeout(w,1000)", "USB_Timeout(r,250)"}
                              << QStringList();
        QTest::newRow("only the second box")
            << ""
            << "750" << QStringList{"USB_Timeout(r,750)"} << QStringList();
        QTest::newRow("only the first box")
            << "4000"
            << "" << QStringList{"USB_Timeout(w,4000)"} << QStringList();
        // A tie goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        QTest::newRow("rounded half to even")
            << "2.5"
            << "3.5" << QStringList{"USB_Timeout(w,2)", "USB_Timeout(r,4)"} << QStringList();
        QTest::newRow("negative stays") << "-1"
                                        << "" << QStringList{"USB_Timeout(w,-1)"} << QStringList();
        QTest::newRow("neither") << ""
                                 << "" << QStringList() << QStringList();
        // Both boxes are checked before either time-out is set, so the valid 500 is not applied
        // when the other box is wrong. The same holds for the 1000 in the next row.
        QTest::newRow("not a number")
            << "abc"
            << "500" << QStringList()
            << QStringList{"USB timeouts not set: Write Timeout \"abc\" is not a number"};
        QTest::newRow("out of range")
            << "1000"
            << "40000" << QStringList()
            << QStringList{"USB timeouts not set: Read Timeout 40000 is outside -32768..32767"};
        // Checking stops at the first wrong box, which is why only the write time-out is named.
        QTest::newRow("both wrong, one line")
            << "x"
            << "y" << QStringList()
            << QStringList{"USB timeouts not set: Write Timeout \"x\" is not a number"};
    }
    void timeouts() {
        QFETCH(QString, writeText);
        QFETCH(QString, readText);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        StartUp(); // no printer: time-outs are set all the same
        Forget();
        support_->ApplyTimeouts(writeText, readText);
        QCOMPARE(NewCalls(), calls);
        QCOMPARE(view_->lines, lines);
    }

    // The number typed counts from 1 and the position from 0. An expected row of -1 means that
    // nothing is opened.
    void printerChoice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("second") << "2" << 1 << QStringList();
        // Position 4 is past the two printers listed and falls back to row 0, as a position of -1
        // does for a typed 0.
        QTest::newRow("5 with two listed opens device 1") << "5" << 0 << QStringList();
        QTest::newRow("0 opens device 1") << "0" << 0 << QStringList();
        // One is subtracted before rounding: 1.5 gives 0.5 and then 0, and 2.5 gives 1.5 and then
        // 2, which is past the list and so opens row 0. Rounding first would open row 1 in both
        // cases.
        QTest::newRow("1.5 rounds to position 0") << "1.5" << 0 << QStringList();
        QTest::newRow("2.5 rounds to position 2, past the list") << "2.5" << 0 << QStringList();
        QTest::newRow("empty box")
            << "" << -1 << QStringList{"No printer opened: enter a Device Number first"};
        QTest::newRow("not a number")
            << "two" << -1
            << QStringList{"No printer opened: Device Number \"two\" is not a number"};
        // Too large for the 16-bit position, so it is refused with a line and does not fall back
        // to the first printer.
        QTest::newRow("far outside")
            << "40000" << -1
            << QStringList{"No printer opened: Device Number 40000 is far outside the list"};
    }
    void printerChoice() {
        QFETCH(QString, text);
        QFETCH(int, opened);
        QFETCH(QStringList, lines);
        lib_.AddPrinters(2);
        StartUp();
        Forget();
        support_->ApplyPrinterChoice(text);
        QCOMPARE(view_->lines, lines);
        // A refused entry must leave the open printer as it is: no close, and still handle 101.
        if (opened < 0) {
            QCOMPARE(NewCalls(), QStringList());
            QCOMPARE(support_->currentHandle(), 101);
        } else {
            QCOMPARE(NewCalls(),
                     (QStringList{"USB_Close(101)",
                                  QStringLiteral("USB_LocateAndOpenDevice(0,%1)").arg(opened),
                                  "USB_Timeout(w,3000)", "USB_Timeout(r,500)"}));
            QCOMPARE(int(support_->deviceNumber()), opened + 1);
        }
    }
};

// No window is needed because RecordingView stands in for it, so the test runs on a plain
// QCoreApplication.
QTEST_GUILESS_MAIN(TestUsbtesterSupport)
#include "tst_usbtester_support.moc"
