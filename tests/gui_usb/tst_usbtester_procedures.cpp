// The procedure list of usbtester's main window over USB: what each pick writes to the log
// and sends through Write_USB, with and without a printer open, the test files from the
// program folder, the file dialog, and files that cannot be read.
#include "box_watcher.h"
#include "frm_zarvo.h"
#include "list_pick.h"
#include "scripted_double.h"
#include "zarvo/qt/beep.h"
#include "zarvo_api_library.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace zarvo::usbtester;
using zarvo::usbtester::test::BoxWatcher;
using zarvo::usbtester::test::ScriptedDouble;

namespace {

// The values are the row numbers of the procedure list: a pick passes one to PickInList and
// currentIndex() is compared with it, so the order here must follow the order of the items. The
// data rows wrap them in int() because QTest checks each value's type against the int column.
enum Position { ZtsTicket, HpTicket, SendStringItem, SendAscii, SendFileItem, ZtsFeed, HpFeed };

// Each byte is seed + i * 5, cut to eight bits. As 5 is odd, the values repeat only after 256
// bytes, so neighbouring 128-byte pieces differ and a swapped or repeated piece shows: with seed
// 'a' (97), byte 0 is 97 and byte 128 is 737 - 512 = 225.
QByteArray Pattern(int size, char seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i * 5);
    }
    return bytes;
}

// True only when the file opened and took every byte. The QFile closes on return, which flushes
// it, so the content is on disk before the caller goes on.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The sizes force a short last piece: 300 bytes go out as 128 + 128 + 44, and the 129 below as 128
// + 1.
const QByteArray kZtsFile = Pattern(300, 'a');
const QByteArray kHpFile = Pattern(129, 'b');

// Answers the next file dialog with a path, or cancels it when the path is empty. Gives the
// folder the dialog opened in ("none" when no file dialog came).
std::shared_ptr<QString> AnswerFileDialog(const QString& path) {
    // Shared with the timer's handler, which writes to it long after this function has returned;
    // for the same reason the handler captures by value.
    auto folder = std::make_shared<QString>(QStringLiteral("none"));
    // Looked for until it shows: the pick itself runs the event loop before the dialog opens.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, path, folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Any other modal window, or none, leaves the timer running for the next look 10 ms later.
        if (dialog == nullptr || dialog->objectName() != u"CommonDialog1") {
            return;
        }
        // Stopped before the dialog is answered so that no later tick answers a second one. The
        // timer is the sender of the running signal, so it is deleted from the event loop and not
        // here.
        timer->stop();
        timer->deleteLater();
        *folder = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The folder is noted before this call, because selecting an absolute path can move the
        // dialog to that path's folder.
        dialog->selectFile(path);
        // QFileDialog declares accept() protected while QDialog has it public; the call is
        // virtual, so QFileDialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
    timer->start();
    return folder;
}

} // namespace

// Each test runs on a fresh window over the scripted library. init() builds the window without
// loading it, so a test can still remove a file or choose the number of printers; Start() then
// loads it and sets the baseline, Pick() runs a procedure, and Log() and NewWrites() give what
// that pick alone caused.
class TestUsbtesterProcedures : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<ZarvoApiLibrary> api_;
    std::unique_ptr<FrmZarvo> window_;
    // Index in lib_.Writes() of the first write that belongs to the test itself.
    int writesBefore_ = 0;

    // The program folder holds the two test files; the window starts with this many printers.
    void Start(int printers) {
        // The printers must be in the script before the form loads, and the log and the write
        // count are taken as the baseline only after it, or start-up would be counted as part of
        // the pick.
        lib_.AddPrinters(printers);
        window_->Form_Load();
        window_->log().ClearMessages();
        writesBefore_ = static_cast<int>(lib_.Writes().size());
    }
    void Pick(int position) {
        auto* list = window_->findChild<QComboBox*>("LstProcedure");
        zarvo::testing::PickInList(list, position);
    }
    QLineEdit* Box(const char* name) const {
        return window_->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QStringList Log() const {
        // Every log line ends in "\r\n", so the last two characters go before the split:
        // "A\r\nB\r\n" gives A and B and no empty third entry. An empty log needs its own answer
        // because splitting an empty string gives a list with one empty string.
        QString text = window_->log().Text();
        text.chop(2);
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }
    QList<QByteArray> NewWrites() const { return lib_.Writes().mid(writesBefore_); }

private slots:
    void initTestCase() { QVERIFY2(lib_.Loaded(), qPrintable(lib_.LoadError())); }
    void init() {
        // lib_ is one object for the whole run, so its script and records from the test before
        // must go first.
        lib_.Reset();
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(WriteFile(folder_->filePath("zts_test.txt"), kZtsFile));
        QVERIFY(WriteFile(folder_->filePath("hp_id.prn"), kHpFile));
        api_ = std::make_unique<ZarvoApiLibrary>();
        window_ = std::make_unique<FrmZarvo>(*api_, folder_->path());
    }
    void cleanup() {
        // The window was built on *api_, so it goes before the binding does.
        window_.reset();
        api_.reset();
    }

    void withPrinter_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QString>("commandAfter");
        QTest::addColumn<QString>("copiesAfter");
        using W = QList<QByteArray>;
        QTest::newRow("Send String")
            << int(SendStringItem) << "ABC"
            << "1" << QStringList{"Sent String to Printer - ABC"} << W{"ABC"} << "ABC"
            << "1";
        // An empty box still makes one write, of zero bytes.
        QTest::newRow("Send String, empty")
            << int(SendStringItem) << ""
            << "1" << QStringList{"Sent String to Printer - "} << W{QByteArray()} << ""
            << "1";
        // The euro sign has a code in Windows-1252, 0x80; the other two signs have none and become
        // "?", with one message for both. The expected literal is split after \x80 because the 5
        // would otherwise be read as part of the hex escape.
        QTest::newRow("Send String, no code for a character")
            << int(SendStringItem) << QStringLiteral("\u20ac5 \u2248 \u03a9") << "1"
            << QStringList{QStringLiteral("Sent String to Printer - \u20ac5 \u2248 \u03a9"),
                           "Characters with no code in the Windows-1252 code page were sent as "
                           "\"?\""}
            << W{"\x80"
                 "5 ? ?"}
            << QStringLiteral("\u20ac5 \u2248 \u03a9") << "1";
        QTest::newRow("Send Ascii 27")
            << int(SendAscii) << "27"
            << "1" << QStringList{"Sent ASCII 27 to Printer"} << W{"\x1b"} << "27"
            << "1";
        QTest::newRow("Send Ascii 200")
            << int(SendAscii) << "200"
            << "1" << QStringList{"Sent ASCII 200 to Printer"} << W{"\xc8"} << "200"
            << "1";
        // The default 7 is also put into the box, hence "7" in the column for the text afterwards.
        QTest::newRow("Send Ascii, empty box sends 7")
            << int(SendAscii) << ""
            << "1" << QStringList{"Sent ASCII 7 to Printer"} << W{"\x07"} << "7"
            << "1";
        // The "x" shows that the form feeds neither send nor change what is in the command box.
        QTest::newRow("ZTS Form Feed")
            << int(ZtsFeed) << "x"
            << "1" << QStringList{"Sent ZTS Form Feed command <p> to Printer"} << W{"<p>"} << "x"
            << "1";
        QTest::newRow("HP Form Feed")
            << int(HpFeed) << "x"
            << "1" << QStringList{"Sent HP Form Feed to Printer"} << W{"\x0c"} << "x"
            << "1";
        // Each copy starts again at the beginning of the file: the 44-byte end of the first copy
        // is a write of its own and is not filled up from the second.
        QTest::newRow("ZTS Test Ticket, two copies")
            << int(ZtsTicket) << ""
            << "2" << QStringList{"Sent 2 ZTS Test Tickets to Printer"}
            << (W{kZtsFile.left(128), kZtsFile.mid(128, 128), kZtsFile.mid(256)} +
                W{kZtsFile.left(128), kZtsFile.mid(128, 128), kZtsFile.mid(256)})
            << ""
            << "2";
        // 101 copies is refused in favour of 1, and the box is corrected to "1" as well.
        QTest::newRow("HP Test Ticket, copies out of range")
            << int(HpTicket) << ""
            << "101" << QStringList{"Sent 1 HP Test Tickets to Printer"}
            << W{kHpFile.left(128), kHpFile.mid(128)} << ""
            << "1";
    }
    void withPrinter() {
        QFETCH(int, position);
        QFETCH(QString, command);
        QFETCH(QString, copies);
        QFETCH(QStringList, lines);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QString, commandAfter);
        QFETCH(QString, copiesAfter);
        Start(1);
        Box("TxtCmd")->setText(command);
        Box("TxtCount")->setText(copies);
        Pick(position);
        QCOMPARE(Log(), lines);
        QCOMPARE(NewWrites(), writes);
        // Each write must name handle 101, the one printer opened at start-up; the argument in the
        // middle is left open here.
        for (const QString& call : lib_.CallsOf(QStringLiteral("Write_USB"))) {
            QVERIFY2(call.startsWith(u"Write_USB(101,") && call.endsWith(u",1)"), qPrintable(call));
        }
        QCOMPARE(Box("TxtCmd")->text(), commandAfter);
        QCOMPARE(Box("TxtCount")->text(), copiesAfter);
        // The list keeps showing the picked item.
        QCOMPARE(window_->findChild<QComboBox*>("LstProcedure")->currentIndex(), position);
    }

    // The second pick does not change the current row. QComboBox stays silent about an index
    // change then, so a procedure tied to that signal would send only one form feed.
    void sameItemAgainRunsAgain() {
        Start(1);
        Pick(HpFeed);
        Pick(HpFeed);
        QCOMPARE(NewWrites(), (QList<QByteArray>{"\x0c", "\x0c"}));
    }

    // Each send says "Unable to Locate ..." after the procedure's own line; "Send Ascii" writes
    // its line after the send, so there the "Unable to Locate" line comes first.
    void withoutPrinter_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("lines");
        const QString unable = kUnableToLocate;
        QTest::newRow("Send String")
            << int(SendStringItem) << "ABC" << QStringList{"Sent String to Printer - ABC", unable};
        QTest::newRow("Send Ascii")
            << int(SendAscii) << "65" << QStringList{unable, "Sent ASCII 65 to Printer"};
        QTest::newRow("ZTS Form Feed")
            << int(ZtsFeed) << ""
            << QStringList{"Sent ZTS Form Feed command <p> to Printer", unable};
        QTest::newRow("HP Form Feed")
            << int(HpFeed) << "" << QStringList{"Sent HP Form Feed to Printer", unable};
        // 300 bytes make three pieces, and each piece finds no printer and says so.
        QTest::newRow("ZTS Test Ticket, once per piece")
            << int(ZtsTicket) << ""
            << QStringList{"Sent 1 ZTS Test Tickets to Printer", unable, unable, unable};
    }
    void withoutPrinter() {
        QFETCH(int, position);
        QFETCH(QString, command);
        QFETCH(QStringList, lines);
        Start(0);
        Box("TxtCmd")->setText(command);
        Pick(position);
        QCOMPARE(Log(), lines);
        QCOMPARE(NewWrites(), QList<QByteArray>());
    }

    void sendFileThroughTheDialog() {
        Start(1);
        const QString path = folder_->filePath("ticket.prn");
        QVERIFY(WriteFile(path, Pattern(129, 'c')));
        // The log repeats the count as typed, while the number of copies is rounded: 2.5 sends
        // two, so the 129-byte file makes four writes.
        Box("TxtCount")->setText(QStringLiteral("2.5"));
        // Set up before the pick, because the pick does not return until the dialog is answered.
        const auto opened = AnswerFileDialog(path);
        Pick(SendFileItem);
        QCOMPARE(*opened, QDir(folder_->path()).absolutePath());
        QCOMPARE(Log(), QStringList{"Sending 2.5 copies of " + path + " to the printer."});
        const QByteArray file = Pattern(129, 'c');
        QCOMPARE(NewWrites(),
                 (QList<QByteArray>{file.left(128), file.mid(128), file.left(128), file.mid(128)}));
    }

    void sendFileCancelled() {
        Start(1);
        const auto opened = AnswerFileDialog(QString());
        Pick(SendFileItem);
        // This also proves that the dialog came up, since the text would still be "none"
        // otherwise.
        QCOMPARE(*opened, QDir(folder_->path()).absolutePath());
        QCOMPARE(Log(), QStringList{"Download File Canceled"});
        QCOMPARE(NewWrites(), QList<QByteArray>());
    }

    // The files cannot be read: one "Download File" box for each copy, nothing sent.
    void unreadableTestFile() {
        QVERIFY(QFile::remove(folder_->filePath("zts_test.txt")));
        Start(1);
        Box("TxtCount")->setText(QStringLiteral("2"));
        BoxWatcher watcher;
        Pick(ZtsTicket);
        // The "Sent" line is written even though no copy could be read.
        QCOMPARE(Log(), QStringList{"Sent 2 ZTS Test Tickets to Printer"});
        QCOMPARE(watcher.boxes.size(), 2);
        for (const auto& box : watcher.boxes) {
            QCOMPARE(box.text, QStringLiteral("Download File"));
            QCOMPARE(box.icon, QMessageBox::Information);
            QVERIFY(!box.title.isEmpty());
        }
        QCOMPARE(NewWrites(), QList<QByteArray>());
    }

    // While a procedure runs (here: its "Download File" box is up), every other handler of
    // the window only beeps: no library call, no line.
    void clickDuringAProcedureIsRefused() {
        QVERIFY(QFile::remove(folder_->filePath("zts_test.txt")));
        Start(1);
        int beeps = 0;
        zarvo::qt::SetBeepHandler([&] { ++beeps; });
        const int callsBefore = static_cast<int>(lib_.Calls().size());
        bool clicked = false;
        auto* timer = new QTimer;
        timer->setInterval(10);
        // Capturing the locals by reference works because the handler runs inside Pick(), while
        // this function is still on the stack.
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            // click() on a button object is not held back by the modal box as a mouse click would
            // be, so the handlers do run and have to refuse by themselves.
            for (const char* name : {"CmdRead", "CmdStatus", "CmdScan", "CmdTime"}) {
                window_->findChild<QPushButton*>(QString::fromLatin1(name))->click();
            }
            clicked = true;
            // Pressed last: closing the box lets the procedure go on, and the refusal could no
            // longer be seen.
            box->buttons().first()->click();
        });
        timer->start();
        Pick(ZtsTicket);
        // The handler refers to the local counter, so it is removed before the checks, which leave
        // the function when they fail.
        zarvo::qt::SetBeepHandler({});
        QVERIFY(clicked);
        QCOMPARE(beeps, 4);
        QCOMPARE(Log(), QStringList{"Sent 1 ZTS Test Tickets to Printer"});
        QCOMPARE(lib_.Calls().mid(callsBefore), QStringList());
    }

    void longTextGoesOutWhole() {
        Start(1);
        // Longer than the 32767 characters a QLineEdit holds by default, so the box needs a raised
        // limit; the check after setText shows that nothing was cut on the way in.
        const QString text(40000, QLatin1Char('z'));
        Box("TxtCmd")->setText(text);
        QCOMPARE(Box("TxtCmd")->text().size(), text.size());
        Pick(SendStringItem);
        QCOMPARE(NewWrites().join(), text.toLatin1());
    }

    // A name typed into the dialog that names no file is taken; the send then shows its box.
    void typedNameOfNoFileShowsTheDownloadFileBox() {
        Start(1);
        const QString absent = folder_->filePath("absent.prn");
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, absent] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
            nameBox->setText(absent);
            // Return in the name box takes the path of a typed name, which selectFile() in the
            // other tests does not.
            QTest::keyClick(nameBox, Qt::Key_Return);
            // Should the dialog refuse the name and stay open, this closes it after two seconds so
            // that the pick returns and the test fails instead of hanging. With the dialog as
            // context, the call lapses if the dialog is gone by then.
            QTimer::singleShot(2000, dialog, [dialog] { dialog->reject(); });
        });
        timer->start();
        BoxWatcher watcher;
        Pick(SendFileItem);
        QTRY_COMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes.first().text, QStringLiteral("Download File"));
        QCOMPARE(Log(), QStringList{"Sending 1 copies of " + absent + " to the printer."});
        QCOMPARE(NewWrites(), QList<QByteArray>());
    }
};

QTEST_MAIN(TestUsbtesterProcedures)
#include "tst_usbtester_procedures.moc"
