// The serial tester's main window, both builds, over a serial line double: every procedure
// of the list with its log lines and bytes, the file dialog, Read Buffer and its listing,
// Clear Screen, the port the build uses, what a port that cannot be used or is lost says, and
// that no second procedure starts inside a running one.
#include "frm_comm.h"
#include "modal_helper.h"
#include "tester_fixture.h"
#include "zarvo/gui/code_page.h"
#include "zarvo/gui/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>
#include <grp.h>
#include <unistd.h>

using namespace zarvo::testing;
using zarvo::sertester::TesterBuild;
// QTest::addColumn and QFETCH carry the build through QVariant, which needs the enum declared as a
// metatype, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zarvo::sertester::TesterBuild)

namespace {
const TesterBuild kCurrent = TesterBuild::Current;
const TesterBuild kOlder = TesterBuild::Older;

// Takes ints so that codes above 127 and zero can be written plainly: Bytes({9, 28, 0}) is three
// bytes long, while a QByteArray made from a C string would end before the zero.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// Standard error, taken into a file while the object lives.
class StandardErrorCapture {
public:
    // The order matters: flushing first sends text already buffered to the real standard error,
    // and the descriptor has to be duplicated before dup2 replaces it, or there would be nothing
    // to go back to.
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (!file_.open() || ::dup2(file_.handle(), STDERR_FILENO) < 0)
            qFatal("cannot capture standard error");
    }
    ~StandardErrorCapture() { Restore(); }
    // Asking for the text ends the capture, although the method is const: standard error is put
    // back first, and what is written to it afterwards is not in the result. A second call reads
    // the same file again.
    QString Text() const {
        const_cast<StandardErrorCapture*>(this)->Restore();
        // The file is opened a second time by name because the duplicated descriptor shares its
        // offset with file_, which stands at the end after the writes. The new QFile reads from
        // the start.
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(read.readAll()) : QString();
    }

private:
    void Restore() {
        // A negative saved_ means that the capture has already ended, so the destructor does
        // nothing after Text() has run.
        if (saved_ < 0)
            return;
        // Flushing before the descriptor goes back makes text still buffered land in the file and
        // not on the real standard error.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // Without this reset a second call would use and close a descriptor number that may by
        // then belong to something else.
        saved_ = -1;
    }
    // Members are destroyed after the destructor's body, so standard error is already back in
    // place when this file is closed and removed.
    QTemporaryFile file_;
    int saved_ = -1;
};

// What the file dialog offered, filled in when the test answers it.
struct SeenDialog {
    // Stays false when no dialog came or when the modal window was not a file dialog, so tests
    // check it before they trust the other fields.
    bool shown = false;
    // Starts as true so that a test expecting Qt's own dialog cannot pass on a record that was
    // never filled in.
    bool native = true;
    QStringList filters;
    QString selectedFilter;
    QString defaultSuffix;
    QStringList shownFilters; // as the dialog's file type list shows them
};

// Answers the next file dialog: chooses fileName (typed into it) or cancels when empty.
std::shared_ptr<SeenDialog> AnswerFileDialog(const QString& fileName) {
    // The test and the callback share ownership of the record, since the callback fires after this
    // function has returned.
    auto seen = std::make_shared<SeenDialog>();
    WhenModal([seen, fileName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Some other modal window is closed so that its event loop ends. The test then fails on
        // shown instead of hanging.
        if (!dialog) {
            modal->close();
            return;
        }
        seen->shown = true;
        seen->native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        // These are the filter strings as set, with the patterns used for matching. The file type
        // list below may show shorter texts, which is why both are recorded.
        seen->filters = dialog->nameFilters();
        seen->selectedFilter = dialog->selectedNameFilter();
        seen->defaultSuffix = dialog->defaultSuffix();
        // fileTypeCombo and fileNameEdit are the object names of child widgets inside Qt's own
        // file dialog. They can be found because that dialog, not the platform's, is in use.
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
            for (int i = 0; i < types->count(); ++i)
                seen->shownFilters << types->itemText(i);
        // What the dialog offered has been recorded by now, so a test that only wants to look at
        // it can pass an empty name and cancel.
        if (fileName.isEmpty()) {
            dialog->reject();
            return;
        }
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        nameBox->setText(fileName);
        // accept() is public in QDialog and virtual, so the cast changes access alone:
        // QFileDialog's override still runs, with its check of the name and its default suffix.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its accept()
    });
    return seen;
}
} // namespace

// Each test makes its own TesterFixture, so log, writes and beeps start fresh. Environment
// variables and the application name belong to the process and outlive a fixture. A function
// ending in _data supplies the rows for the test of the same name.
class SertesterProceduresTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startUpUsesTheBuildsPort_data();
    void startUpUsesTheBuildsPort();
    void procedures_data();
    void procedures();
    void pickWithTheMouseRunsTheItem();
    void sendFileCopies_data();
    void sendFileCopies();
    void sendFileDialog_data();
    void sendFileDialog();
    void fileDialogOffersTheFilters();
    void noProcedureSelected_data();
    void noProcedureSelected();
    void readBufferListing_data();
    void readBufferListing();
    void readAfterSendShowsOnlyNewBytes();
    void quietReadStoresAndWritesNothing();
    void clearScreen();
    void portThatCannotBeOpenedSaysWhy_data();
    void portThatCannotBeOpenedSaysWhy();
    void permissionDeniedNamesTheGroupToJoin();
    void lostPortClosesSaysWhyAndOpensAgain();
    void clickDuringAProcedureIsRefused_data();
    void clickDuringAProcedureIsRefused();
    void clickDuringTheStartUpSearchIsRefused();
    void fileDialogTakesATypedNameOfNoFile();
    void longTextGoesOutWhole();
    void textWithoutACodeSaysSo();
    void typingAndTheWheelOverTheListSendNothing();
};

// Qt Test calls this before each test function and each of its data rows. That puts back the
// application name, which noProcedureSelected changes, and gives the two ports different device
// paths.
void SertesterProceduresTest::init() {
    qputenv("ZARVO_COM1", "/dev/zarvo-test-com1");
    qputenv("ZARVO_COM2", "/dev/zarvo-test-com2");
    QCoreApplication::setApplicationName("sertester2");
}

// The two device paths differ, so a build that opened the other build's port would be seen in
// openedPath and not just in the port number.
void SertesterProceduresTest::startUpUsesTheBuildsPort_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<int>("commPort");
    QTest::addColumn<QString>("device");
    QTest::newRow("sertester2 on COM1") << kCurrent << 1 << "/dev/zarvo-test-com1";
    QTest::newRow("sertester1 on COM2") << kOlder << 2 << "/dev/zarvo-test-com2";
}

void SertesterProceduresTest::startUpUsesTheBuildsPort() {
    QFETCH(TesterBuild, build);
    QFETCH(int, commPort);
    QFETCH(QString, device);
    TesterFixture f(build);
    QCOMPARE(f.window->ComPort().CommPort(), commPort);
    QCOMPARE(f.state.openedPath, device);
    // Nothing in the test asks for the port, so the one open counted here was made while the
    // fixture was built. A second would mean that start-up opened it twice.
    QCOMPARE(f.state.opens, 1);
    // The listing's line end and column mark: CR LF and TAB.
    f.state.input = "A";
    // The handler is called directly, which works without showing the window. readBufferListing
    // goes through the button itself.
    f.window->CmdRead_Click();
    QCOMPARE(f.window->messageLog().Text(), QString("\r\nNumber\tValue\tMeaning\r\n"
                                                    "=======\t=====\t===============\r\n"
                                                    "Byte #1\t65 \tA\r\n"));
}

// The pieces column holds the size of each separate write and bytes holds all writes joined, so a
// wrong split and wrong content fail on different checks.
void SertesterProceduresTest::procedures_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("listShows");

    // 300 bytes split into 128, 128 and 44; 129 is one byte past a full piece and gives 128 and 1.
    // procedures() must write its files with the same Pattern arguments, or the bytes compared
    // would differ.
    const QByteArray zts = Pattern(300, 1);
    const QByteArray hp = Pattern(129, 2);
    // Each copy is split by itself. Two copies of 300 bytes give 128, 128, 44 twice; one run of
    // 600 bytes would give four pieces of 128 and one of 88.
    QTest::newRow("ZTS Test Ticket x2")
        << kCurrent << 0 << ""
        << "2"
        << "Sent 2 ZTS Test Tickets to Printer\r\n"
        << QList<int>{128, 128, 44, 128, 128, 44} << zts + zts << "ZTS Test Ticket";
    // 101 is above the highest count accepted, so one copy goes out and the log line says 1, not
    // the number typed.
    QTest::newRow("HP Test Ticket, copies 101") << kCurrent << 1 << ""
                                                << "101"
                                                << "Sent 1 HP Test Tickets to Printer\r\n"
                                                << QList<int>{128, 1} << hp << "HP Test Ticket";
    QTest::newRow("Send String ABC") << kCurrent << 2 << "ABC"
                                     << "1"
                                     << "Sent String to Printer - ABC\r\n"
                                     << QList<int>{3} << QByteArray("ABC") << "Send String";
    // An empty string still makes one write, of length zero. That is why pieces is {0} here, while
    // the row for 999 expects no write at all.
    QTest::newRow("Send String empty") << kCurrent << 2 << ""
                                       << "1"
                                       << "Sent String to Printer - \r\n"
                                       << QList<int>{0} << QByteArray() << "Send String";
    QTest::newRow("Send Ascii 27") << kCurrent << 3 << "27"
                                   << "1"
                                   << "Sent ASCII 27 to Printer\r\n"
                                   << QList<int>{1} << Bytes({27}) << "Send Ascii";
    // A value above 127 has to leave as one raw byte. Encoded as UTF-8 it would take two.
    QTest::newRow("Send Ascii 200") << kCurrent << 3 << "200"
                                    << "1"
                                    << "Sent ASCII 200 to Printer\r\n"
                                    << QList<int>{1} << Bytes({200}) << "Send Ascii";
    QTest::newRow("Send Ascii empty is Bell") << kCurrent << 3 << ""
                                              << "1"
                                              << "Sent ASCII 7 to Printer\r\n"
                                              << QList<int>{1} << Bytes({7}) << "Send Ascii";
    // Text that is not a number from 0 to 255 is quoted back in the log, and the port gets no
    // write, not even an empty one.
    QTest::newRow("Send Ascii 999 sends nothing")
        << kCurrent << 3 << "999"
        << "1"
        << "Nothing sent: \"999\" is not a number from 0 to 255\r\n"
        << QList<int>{} << QByteArray() << "Send Ascii";
    // Position 4 is missing from these rows because it opens the file dialog and would wait for an
    // answer. sendFileCopies and sendFileDialog cover it.
    QTest::newRow("ZTS Form Feed") << kCurrent << 5 << ""
                                   << "1"
                                   << "Sent ZTS Form Feed command <p> to Printer\r\n"
                                   << QList<int>{3} << QByteArray("<p>") << "ZTS Form Feed";
    QTest::newRow("HP Form Feed") << kCurrent << 6 << ""
                                  << "1"
                                  << "Sent HP Form Feed to Printer\r\n"
                                  << QList<int>{1} << Bytes({12}) << "HP Form Feed";

    // The older build takes no notice of the copies box here: with 2 typed, the 300 bytes go out
    // once, as three pieces, and the log stays empty. Its list goes back to "Choose Procedure"
    // instead of keeping the item.
    QTest::newRow("older ZTS Test Ticket: once, no line")
        << kOlder << 0 << ""
        << "2"
        << "" << QList<int>{128, 128, 44} << zts << "Choose Procedure";
    QTest::newRow("older HP Test Ticket") << kOlder << 1 << ""
                                          << "3"
                                          << "" << QList<int>{128, 1} << hp << "Choose Procedure";
    // The older line does not repeat the text that was sent, so the two builds need separate
    // expected logs even where the bytes are the same.
    QTest::newRow("older Send String") << kOlder << 2 << "ABC"
                                       << "1"
                                       << "Attempting to send String to Printer\r\n"
                                       << QList<int>{3} << QByteArray("ABC") << "Choose Procedure";
    QTest::newRow("older Send Ascii") << kOlder << 3 << "27"
                                      << "1"
                                      << "Sent ASCII to Printer\r\n"
                                      << QList<int>{1} << Bytes({27}) << "Choose Procedure";
    QTest::newRow("older ZTS Form Feed")
        << kOlder << 5 << ""
        << "1"
        << "Attempting to send ZTS Form Feed to Printer\r\n"
        << QList<int>{3} << QByteArray("<p>") << "Choose Procedure";
    QTest::newRow("older HP Form Feed") << kOlder << 6 << ""
                                        << "1"
                                        << "Attempting to send HP Form Feed to Printer\r\n"
                                        << QList<int>{1} << Bytes({12}) << "Choose Procedure";
}

// Runs one row from start to end: files and boxes are set first because the procedure takes its
// input when it is picked, then the item is picked with the mouse and log, writes, list and beeps
// are compared.
void SertesterProceduresTest::procedures() {
    QFETCH(TesterBuild, build);
    QFETCH(int, position);
    QFETCH(QString, cmd);
    QFETCH(QString, count);
    QFETCH(QString, log);
    QFETCH(QList<int>, pieces);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, listShows);
    TesterFixture f(build);
    WriteFile(f.File("zts_test.txt"), Pattern(300, 1));
    WriteFile(f.File("hp_id.prn"), Pattern(129, 2));
    f.window->show();
    // The pick uses mouse events on real widgets, so the window has to be on screen before it.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    Find<QLineEdit>(*f.window, "TxtCmd")->setText(cmd);
    Find<QLineEdit>(*f.window, "TxtCount")->setText(count);

    f.PickWithMouse(position);

    // These comparisons do not wait, so the procedure must have finished by the time PickWithMouse
    // returns.
    QCOMPARE(f.window->messageLog().Text(), log);
    QCOMPARE(PieceSizes(f.state.writes), pieces);
    QCOMPARE(f.state.AllWritten(), bytes);
    QCOMPARE(Find<QComboBox>(*f.window, "LstProcedure")->currentText(), listShows);
    // The older build beeps once after a procedure, the current one not at all.
    QCOMPARE(f.beeps, build == kOlder ? 1 : 0);
    QVERIFY(f.state.open);
}

void SertesterProceduresTest::pickWithTheMouseRunsTheItem() {
    TesterFixture f(kCurrent);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    Find<QLineEdit>(*f.window, "TxtCmd")->setText("Hello");
    f.PickWithMouse(2);
    QTRY_COMPARE(f.state.AllWritten(), QByteArray("Hello"));
    QCOMPARE(Find<QComboBox>(*f.window, "LstProcedure")->currentText(), QString("Send String"));
    // The second pick leaves the list's index as it was. Code that listened for index changes
    // alone would miss it, and the text would go out once.
    f.PickWithMouse(2); // the same item again runs again
    QTRY_COMPARE(f.state.AllWritten(), QByteArray("HelloHello"));
}

void SertesterProceduresTest::sendFileCopies_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("countAfter");
    // One row describes both builds. A null word means that the count cannot be used: the expected
    // line becomes the cancel line and the copies are 0.
    struct Row {
        const char* count;
        const char* currentWord;
        int currentCopies;
        const char* currentAfter;
        const char* olderWord;
        int olderCopies;
        const char* olderAfter;
    };
    // Counts outside the range become 1 and the box is rewritten to match. "2.5" is the odd case:
    // two copies are sent, but the log and the box keep the text as typed. 100 is still accepted
    // by the current build, while the older one turns it into 1.
    const Row rows[] = {
        {"0", "1 copies", 1, "1", "1 copy", 1, "1"},
        {"101", "1 copies", 1, "1", "1 copy", 1, "1"},
        {"-5", "1 copies", 1, "1", "1 copy", 1, "1"},
        {"2.5", "2.5 copies", 2, "2.5", "2.5 copies", 2, "2.5"},
        {"abc", nullptr, 0, "abc", nullptr, 0, "abc"},
        {"1", "1 copies", 1, "1", "1 copy", 1, "1"},
        {"100", "100 copies", 100, "100", "1 copy", 1, "1"},
    };
    // The @ holds the place of the file's path, which is known only when the fixture has made its
    // directory. The test replaces it just before comparing.
    const auto line = [](const char* word) {
        return word ? QString("Sending %1 of @ to the printer.").arg(word)
                    : QString("Download File Canceled");
    };
    for (const Row& r : rows) {
        QTest::addRow("sertester2 %s", r.count)
            << kCurrent << r.count << line(r.currentWord) << r.currentCopies << r.currentAfter;
        QTest::addRow("sertester1 %s", r.count)
            << kOlder << r.count << line(r.olderWord) << r.olderCopies << r.olderAfter;
    }
}

void SertesterProceduresTest::sendFileCopies() {
    QFETCH(TesterBuild, build);
    QFETCH(QString, count);
    QFETCH(QString, line);
    QFETCH(int, copies);
    QFETCH(QString, countAfter);
    TesterFixture f(build);
    const QString path = f.File("ticket.txt");
    WriteFile(path, Pattern(300));
    f.window->show();
    Find<QLineEdit>(*f.window, "TxtCount")->setText(count);
    // The answer has to be arranged before the pick, because the pick opens a modal dialog that
    // nothing else would close.
    auto seen = AnswerFileDialog(path);

    f.PickWithMouse(4);

    // This holds for the count "abc" too: the dialog comes up and a file is chosen, and the
    // procedure still ends with the cancel line.
    QVERIFY(seen->shown);
    QCOMPARE(f.window->messageLog().Text(), QString(line).replace("@", path) + "\r\n");
    // The 300 bytes make three writes for each copy, so "2.5" gives 6 writes, "100" gives 300 in
    // the current build and 3 in the older one, and "abc" gives none.
    QCOMPARE(f.state.writes.size(), 3 * copies);
    if (copies > 0)
        QCOMPARE(PieceSizes(f.state.writes.mid(0, 3)), (QList<int>{128, 128, 44}));
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtCount")->text(), countAfter);
}

// An empty typed name stands for pressing Cancel. "notes" has no extension and gets the default
// one, while "data.bin" keeps its own.
void SertesterProceduresTest::sendFileDialog_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("log");
    QTest::newRow("typed name gets .txt") << kCurrent << "notes"
                                          << "Sending 1 copies of @/notes.txt to the printer.";
    QTest::newRow("cancel") << kCurrent << ""
                            << "Download File Canceled";
    QTest::newRow("older cancel") << kOlder << ""
                                  << "Download File Canceled";
    QTest::newRow("name without extension is kept when it has one")
        << kCurrent << "data.bin"
        << "Sending 1 copies of @/data.bin to the printer.";
}

void SertesterProceduresTest::sendFileDialog() {
    QFETCH(TesterBuild, build);
    QFETCH(QString, typed);
    QFETCH(QString, log);
    TesterFixture f(build);
    WriteFile(f.File("notes.txt"), "note");
    WriteFile(f.File("data.bin"), "bin");
    f.window->CommonDialog1().InitDir = f.dir.path();
    f.window->show();
    // A null string makes the helper cancel. Otherwise the full path is typed, so the outcome does
    // not depend on the folder the dialog opens in.
    auto seen = AnswerFileDialog(typed.isEmpty() ? QString() : f.File(typed));
    f.PickWithMouse(4);
    QVERIFY(seen->shown);
    // replace() changes the string it is called on, so it works on a copy of the fetched line.
    QCOMPARE(f.window->messageLog().Text(), QString(log).replace("@", f.dir.path()) + "\r\n");
    // The older build beeps and resets its list after a cancelled dialog just as it does after a
    // send.
    if (build == kOlder) {
        QCOMPARE(f.beeps, 1);
        QCOMPARE(Find<QComboBox>(*f.window, "LstProcedure")->currentText(),
                 QString("Choose Procedure"));
    }
}

void SertesterProceduresTest::fileDialogOffersTheFilters() {
    TesterFixture f(kCurrent);
    f.window->show();
    auto seen = AnswerFileDialog(QString());
    f.PickWithMouse(4);
    QVERIFY(seen->shown);
    // The answering helper looks up Qt's child widgets by name, so the other file dialog tests
    // depend on this as well.
    QVERIFY(!seen->native);
    QCOMPARE(seen->defaultSuffix, QString("txt"));
    // The list shows the names without the pattern that does the matching: "all files(*.*) (*)" is
    // the filter, "all files(*.*)" is what the user sees.
    QCOMPARE(seen->shownFilters, (QStringList{"all files(*.*)", "text file(*.txt)"}));
    QCOMPARE(seen->selectedFilter, QString("all files(*.*)"));
    // "*.*" lets every file through, also one without a dot in its name.
    QCOMPARE(seen->filters.first(), QString("all files(*.*) (*)"));
}

void SertesterProceduresTest::noProcedureSelected_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::newRow("sertester2") << kCurrent;
    QTest::newRow("sertester1") << kOlder;
}

void SertesterProceduresTest::noProcedureSelected() {
    QFETCH(TesterBuild, build);
    // The box's title is compared with this name further down, so it has to follow the build under
    // test. init() sets it back before the next row.
    QCoreApplication::setApplicationName(zarvo::sertester::ProgramName(build));
    TesterFixture f(build);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto seen = AcceptNextBox();
    // setText() sends no key events, so the procedure starts with the Return below and not while
    // the text is put in.
    Find<QComboBox>(*f.window, "LstProcedure")->lineEdit()->setText("Something else");
    QTest::keyClick(Find<QComboBox>(*f.window, "LstProcedure")->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QString("No procedure selected"));
    QCOMPARE(seen->title, zarvo::sertester::ProgramName(build));
    QCOMPARE(f.state.writes.size(), 0);
    QCOMPARE(f.window->messageLog().Text(), QString());
    if (build == kOlder) {
        // The beep may come after the box has closed, so this check waits while the next one can
        // rely on it.
        QTRY_COMPARE(f.beeps, 1);
        QCOMPARE(Find<QComboBox>(*f.window, "LstProcedure")->currentText(),
                 QString("Choose Procedure"));
    }
}

void SertesterProceduresTest::readBufferListing_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("lines");
    const QString head = "\r\n\r\nNumber\tValue\tMeaning\r\n=======\t=====\t===============\r\n";
    // The first empty string is the blank line above the heading. A byte's third column is a name
    // for a control code, the character itself if printable, and empty otherwise: 17 gives X-On,
    // 65 gives A and 200 gives nothing.
    QTest::newRow("17, 65, 200") << Bytes({17, 65, 200})
                                 << QStringList{"",
                                                "Number\tValue\tMeaning",
                                                "=======\t=====\t===============",
                                                "Byte #1\t17 \tX-On",
                                                "Byte #2\t65 \tA",
                                                "Byte #3\t200 \t"};
    // The bytes are the ends of the two ranges without a meaning. 28 still has a name and 126 is
    // still printable, as rows below show.
    QTest::newRow("29 to 31 and 127 to 255 have no meaning")
        << Bytes({29, 31, 127, 255})
        << QStringList{"",
                       "Number\tValue\tMeaning",
                       "=======\t=====\t===============",
                       "Byte #1\t29 \t",
                       "Byte #2\t31 \t",
                       "Byte #3\t127 \t",
                       "Byte #4\t255 \t"};
    // The trailing space in the expected line is the byte itself, so trimming line ends in the
    // listing would break this row.
    QTest::newRow("byte 32 is a space")
        << Bytes({32})
        << QStringList{"", "Number\tValue\tMeaning",
                       "=======\t=====\t===============", "Byte #1\t32 \t "};
    // The zero byte comes last on purpose: it has to be counted and listed, which handling the
    // reply as a C string would not do.
    QTest::newRow("byte 9 by its name")
        << Bytes({9, 28, 0})
        << QStringList{"",
                       "Number\tValue\tMeaning",
                       "=======\t=====\t===============",
                       "Byte #1\t9 \tHorizontal Tab",
                       "Byte #2\t28 \tIncomplete Logo Stored in FLASH",
                       "Byte #3\t0 \tNull"};
    QTest::newRow("126 is printable")
        << Bytes({126})
        << QStringList{"", "Number\tValue\tMeaning",
                       "=======\t=====\t===============", "Byte #1\t126 \t~"};
    // With no bytes the heading is left out as well, and two lines of advice take its place.
    QTest::newRow("nothing") << QByteArray()
                             << QStringList{"Nothing read from the print buffer, this time.",
                                            "If you were expecting data, try again."};
}

void SertesterProceduresTest::readBufferListing() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, lines);
    for (const TesterBuild build : {kCurrent, kOlder}) {
        TesterFixture f(build);
        f.window->show();
        // The reply is put in after the fixture is built, so that nothing read during start-up can
        // use it up.
        f.state.input = reply;
        QTest::mouseClick(Find<QPushButton>(*f.window, "CmdRead"), Qt::LeftButton);
        QCOMPARE(f.window->messageLog().Text(), lines.join("\r\n") + "\r\n");
        // Both builds beep once after a read, whether or not anything was read.
        QCOMPARE(f.beeps, 1);
        QCOMPARE(f.window->modSupport().ReplyCount(), reply.size());
    }
}

// Bytes waiting before a send must be gone after it. "stale" is five bytes long, so if the send
// had left them in place, the new byte would be listed as Byte #6 and not as Byte #1.
void SertesterProceduresTest::readAfterSendShowsOnlyNewBytes() {
    TesterFixture f(kCurrent);
    f.window->show();
    f.state.input = "stale";
    f.PickWithMouse(5); // ZTS Form Feed: a send
    f.state.input += Bytes({6});
    f.window->CmdRead_Click();
    // Only the end is compared, because the log already holds the line written by the send.
    QVERIFY(f.window->messageLog().Text().endsWith("=======\t=====\t===============\r\n"
                                                   "Byte #1\t6 \tTicket ACK\r\n"));
}

void SertesterProceduresTest::quietReadStoresAndWritesNothing() {
    TesterFixture f(kCurrent);
    auto& mod = f.window->modSupport();
    QByteArray long_(1030, 'A');
    // ReplyByte counts from 1, so index 0 here is ReplyByte(1) and index 1022 is ReplyByte(1023).
    long_[0] = 17;
    long_[1022] = 'Z';
    f.state.input = long_;
    mod.ReadBuffer(zarvo::sertester::ReadReport::Quiet);
    // A quiet read keeps the whole reply of 1,030 bytes, past the point where a listing stops, and
    // leaves the log empty.
    QCOMPARE(mod.ReplyCount(), 1030);
    QCOMPARE(mod.ReplyByte(1), 17);
    QCOMPARE(mod.ReplyByte(1023), 'Z');
    QCOMPARE(f.window->messageLog().Text(), QString());

    // 1,024 bytes reported: bytes 1 to 1023 listed, then the listing stops.
    f.state.input = QByteArray(1024, 'B');
    mod.ReadBuffer(zarvo::sertester::ReadReport::Listed);
    const QStringList lines = f.window->messageLog().Text().split("\r\n");
    // That is 1,027 parts: three heading lines, 1,023 bytes and the empty string that split()
    // returns after the final line end.
    QCOMPARE(lines.size(), 3 + 1023 + 1); // empty, heading, rule, bytes, after the last CR LF
    // The last part is that empty string, so the last listed byte stands one before it.
    QCOMPARE(lines[lines.size() - 2], QString("Byte #1023\t66 \tB"));
}

void SertesterProceduresTest::clearScreen() {
    TesterFixture f(kCurrent);
    f.window->show();
    f.window->messageLog().AddMessage("old line");
    QTest::mouseClick(Find<QPushButton>(*f.window, "CmdClear"), Qt::LeftButton);
    // This reads the widget's own text, so it shows that the screen is empty and not just the log
    // object behind it.
    QCOMPARE(Find<zarvo::gui::LogView>(*f.window, "txtmsg")->ToPlainText(), QString());
    // A line written after clearing has to be the first one, with nothing of the old text before
    // it.
    f.PickWithMouse(6);
    QCOMPARE(f.window->messageLog().Text(), QString("Sent HP Form Feed to Printer\r\n"));
}

void SertesterProceduresTest::portThatCannotBeOpenedSaysWhy_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::newRow("sertester2") << kCurrent;
    QTest::newRow("sertester1") << kOlder;
}

void SertesterProceduresTest::portThatCannotBeOpenedSaysWhy() {
    // Each action on a port that cannot be opened writes one line naming the port, the device
    // and the reason instead of its own, and sends nothing; the start-up search writes that
    // line once and nothing else. When the device is back, the next action opens it.
    QFETCH(TesterBuild, build);
    // The false keeps the fixture from running start-up itself, so the failure can be set before
    // the port is first tried.
    TesterFixture f(build, false);
    f.state.failOpen = true;
    {
        // The inner scope limits the capture to start-up. What the rest of the test writes to
        // standard error goes to its usual place.
        const StandardErrorCapture stderrOfStartUp;
        f.window->Form_Load();
        const QString port = build == kOlder ? "COM2" : "COM1";
        const QString expected = port + ": cannot open " + f.window->ComPort().DevicePath() +
                                 ": No such file or directory; see --list-ports\n";
        QCOMPARE(stderrOfStartUp.Text(), expected); // the same line, once
    }
    const QString port = build == kOlder ? "COM2" : "COM1";
    const QString line = port + ": cannot open " + f.window->ComPort().DevicePath() +
                         ": No such file or directory; see --list-ports\r\n";
    QCOMPARE(f.window->messageLog().Text(), line);
    // Start-up goes on after the failed open and still fills in the settings, here with 9600.
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), QString("9600"));

    Find<QLineEdit>(*f.window, "TxtCmd")->setText("65");
    // Position 4 is left out because it needs an answer to the file dialog. The "65" typed above
    // serves both Send String and Send Ascii.
    for (const int position : {0, 1, 2, 3, 5, 6}) {
        // Clearing before each pick makes the comparison prove that exactly one line came from
        // this action.
        f.window->messageLog().ClearMessages();
        f.PickWithMouse(position);
        QTRY_COMPARE(f.window->messageLog().Text(), line);
    }
    f.window->messageLog().ClearMessages();
    // The picks above may have beeped in the older build, so the count starts again before Read
    // Buffer.
    f.beeps = 0;
    QTest::mouseClick(Find<QPushButton>(*f.window, "CmdRead"), Qt::LeftButton);
    QCOMPARE(f.window->messageLog().Text(), line);
    QCOMPARE(f.beeps, 1);
    QCOMPARE(f.state.writes.size(), 0);

    f.state.failOpen = false;
    f.window->messageLog().ClearMessages();
    // Nothing is reloaded in between: the pick itself has to open the port before it can send.
    f.PickWithMouse(2);
    QTRY_COMPARE(f.state.AllWritten(), QByteArray("65"));
    // The builds word their own line differently, so this checks only that the failure is no
    // longer reported.
    QVERIFY(!f.window->messageLog().Text().contains("cannot open"));
}

void SertesterProceduresTest::permissionDeniedNamesTheGroupToJoin() {
    const group* dialout = getgrnam("dialout");
    if (!dialout)
        QSKIP("no dialout group on this machine");
    // A plain file in a temporary directory serves as the device, since the group named in the
    // message comes from the file's ownership.
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB0");
    WriteFile(device, {});
    // Giving a file to user 0 takes the privilege to change owners, so the test has to run with
    // it, as root does.
    QVERIFY(::chown(QFile::encodeName(device).constData(), 0, dialout->gr_gid) == 0);
    const QByteArray before = qgetenv("ZARVO_COM1");
    // The path is set before the fixture is built, so that the fixture's port picks up this
    // device.
    qputenv("ZARVO_COM1", QFile::encodeName(device));
    TesterFixture f(kCurrent, false);
    f.state.failOpen = true;
    f.state.openFailure = {"open", std::make_error_code(std::errc::permission_denied)};
    f.window->modSupport().InitComm();
    f.PickWithMouse(6);
    QTRY_COMPARE(f.window->messageLog().Text(),
                 "COM1: cannot open " + device +
                     ": Permission denied; the device belongs to group dialout: sudo usermod "
                     "-aG dialout $USER, then log in again\r\n");
    // The old value is put back because an environment variable outlives the fixture.
    qputenv("ZARVO_COM1", before);
}

void SertesterProceduresTest::lostPortClosesSaysWhyAndOpensAgain() {
    TesterFixture f(kCurrent);
    f.window->show();
    QVERIFY(f.window->ComPort().PortOpen());
    // The number of opens so far is kept so that the checks below count from here, whatever
    // start-up needed.
    const int opens = f.state.opens;
    f.state.Lose({"read", std::make_error_code(std::errc::io_error)});
    const QString lost = "COM1: cannot read " + f.window->ComPort().DevicePath() +
                         ": Input/output error; the port was lost and opens again when the "
                         "device is back\r\n";
    // This comparison does not wait: the line is written and the port closed by the time Lose()
    // returns.
    QCOMPARE(f.window->messageLog().Text(), lost);
    QVERIFY(!f.window->ComPort().PortOpen());
    QCOMPARE(f.state.opens, opens); // nothing retries on its own

    Find<QLineEdit>(*f.window, "TxtCmd")->setText("again");
    f.PickWithMouse(2);
    QTRY_COMPARE(f.state.AllWritten(), QByteArray("again"));
    // Exactly one more open: the send reopens the port once and then uses it.
    QCOMPARE(f.state.opens, opens + 1);
    QCOMPARE(f.window->messageLog().Text(), lost + "Sent String to Printer - again\r\n");
}

void SertesterProceduresTest::clickDuringAProcedureIsRefused_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Read Buffer") << "CmdRead";
    QTest::newRow("Change Baud") << "CmdBaud";
    QTest::newRow("a procedure") << "LstProcedure";
}

void SertesterProceduresTest::clickDuringAProcedureIsRefused() {
    // During a file send (it waits for the device in the event loop) and during a read's
    // 100 ms wait, another procedure only beeps: nothing sent, nothing logged.
    QFETCH(QString, control);
    for (const bool duringRead : {false, true}) {
        TesterFixture f(kCurrent);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Writes that queue and drain slowly keep the send running in the event loop long enough
        // for the timer below to fire inside it. 64 KB makes 512 pieces of 128 bytes.
        f.state.queueWrites = true;
        f.state.drainMs = 20;
        WriteFile(f.File("hp_id.prn"), Pattern(64 * 1024));
        Find<QLineEdit>(*f.window, "TxtCmd")->setText("x");
        bool clicked = false;
        QString logAtClick;
        // The timer has to fire while the procedure waits. 40 ms lies inside the read's wait of
        // 100 ms, and the send lasts longer than its 100 ms. The lambda refers to locals, so the
        // test must not leave this round before it has run.
        QTimer::singleShot(duringRead ? 40 : 100, [&] {
            logAtClick = f.window->messageLog().Text();
            const qsizetype writes = f.state.writes.size();
            if (control == "LstProcedure")
                PickInList(Find<QComboBox>(*f.window, "LstProcedure"), 2);
            else
                QTest::mouseClick(f.window->findChild<QPushButton*>(control), Qt::LeftButton);
            QCOMPARE(f.window->messageLog().Text(), logAtClick);
            // The file's own bytes may contain an x, so finding one proves nothing by itself. In
            // that case the number of writes must not have grown during the click.
            QVERIFY(!f.state.AllWritten().contains('x') || writes == f.state.writes.size());
            clicked = true;
        });
        f.beeps = 0;
        if (duringRead)
            QTest::mouseClick(Find<QPushButton>(*f.window, "CmdRead"), Qt::LeftButton);
        else
            f.PickWithMouse(1); // HP Test Ticket
        QTRY_VERIFY(clicked);
        // The click can be over while the procedure still runs, so the final checks wait until the
        // guard is free.
        QTRY_VERIFY(!f.window->guard().Running());
        QCOMPARE(f.beeps, duringRead ? 2 : 1); // the refusal, and Read Buffer's own
        // The settings window may never have been created, hence the null check. If it exists, the
        // refused Change Baud must not have shown it.
        QVERIFY(!f.window->frmComm() || !f.window->frmComm()->isVisible());
        QVERIFY(!f.window->messageLog().Text().contains("Sent String"));
        // The refused click must not disturb the send under way: the whole file still arrives, in
        // order.
        if (!duringRead)
            QCOMPARE(f.state.AllWritten(), Pattern(64 * 1024));
    }
}

void SertesterProceduresTest::clickDuringTheStartUpSearchIsRefused() {
    TesterFixture f(kCurrent, false);
    f.state.printerAt.reset(); // no answer: the search runs all its trials
    // The text is there so that a Send String that was not refused would show up among the writes.
    Find<QLineEdit>(*f.window, "TxtCmd")->setText("x");
    bool clicked = false;
    // The timer is started before Form_Load, which runs the event loop during its search, so both
    // attempts are made from inside it.
    QTimer::singleShot(300, [&] {
        Find<QPushButton>(*f.window, "CmdRead")->click();
        f.window->procedureList().LstProcedure_Click(2);
        clicked = true;
    });
    f.window->Form_Load();
    // This check does not wait, so it also shows that Form_Load returns only after the timer has
    // fired.
    QVERIFY(clicked);
    // One beep for each of the two refusals.
    QCOMPARE(f.beeps, 2);
    QCOMPARE(f.window->messageLog().Text(), QString());
    // All bytes sent belong to the search's own query. An x from the command box would fail here.
    for (const QByteArray& write : f.state.writes)
        QCOMPARE(write, QByteArray("<S1>"));
}

void SertesterProceduresTest::fileDialogTakesATypedNameOfNoFile() {
    // The name is typed and the dialog's own Open (Enter) accepts it although no such file
    // exists; the send then finds nothing to send.
    for (const TesterBuild build : {kCurrent, kOlder}) {
        TesterFixture f(build);
        f.window->show();
        const QString absent = f.File("absent.txt");
        WhenModal([absent](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
            nameBox->setText(absent);
            // Return goes through the dialog's own handling of a typed name, unlike the shared
            // helper, which calls accept().
            QTest::keyClick(nameBox, Qt::Key_Return);
            // A dialog that refuses the name stays open: close it, so the test fails, not hangs.
            QTimer::singleShot(2000, dialog, [dialog] { dialog->reject(); });
        });
        f.PickWithMouse(4);
        const QString copy = build == kOlder ? "Sending 1 copy of " : "Sending 1 copies of ";
        QTRY_COMPARE(f.window->messageLog().Text(), copy + absent + " to the printer.\r\n");
        // The log line announces the send before the file turns out to be absent, so the line
        // alone does not mean that anything was written.
        QCOMPARE(f.state.writes.size(), 0);
    }
}

void SertesterProceduresTest::longTextGoesOutWhole() {
    TesterFixture f(kCurrent);
    f.window->show();
    // A QLineEdit cuts its text at 32,767 characters unless its limit is raised, so 100,000 tests
    // the box as well as the send.
    QByteArray text(100000, 'a');
    // The alphabet repeats every 26 characters, which does not divide 128, so a lost piece shifts
    // the letters after it and cannot go unnoticed.
    for (int i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    Find<QLineEdit>(*f.window, "TxtCmd")->setFocus();
    QApplication::clipboard()->setText(QString::fromLatin1(text));
    QTest::keyClick(Find<QLineEdit>(*f.window, "TxtCmd"), Qt::Key_V, Qt::ControlModifier);
    // Checked before sending, so that text cut by the box is told apart from text cut on its way
    // out.
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtCmd")->text().size(), text.size());
    f.PickWithMouse(2);
    QTRY_COMPARE(f.state.AllWritten(), text);
}

void SertesterProceduresTest::textWithoutACodeSaysSo() {
    TesterFixture f(kCurrent);
    f.window->show();
    // The euro sign, the dash and the quote have single-byte codes in Windows-1252, 0x80, 0x96 and
    // 0x92. The Greek letter has none and goes out as a question mark.
    Find<QLineEdit>(*f.window, "TxtCmd")->setText(QStringLiteral("\u20ac5 \u2013 \u2019 \u03a9"));
    f.PickWithMouse(2);
    // The literal is split after \x80 because a hex escape takes in all hex digits that follow,
    // and the 5 would become part of it.
    QTRY_COMPARE(f.state.AllWritten(), QByteArray("\x80"
                                                  "5 \x96 \x92 ?"));
    // The log keeps the text as typed, not as sent, and a second line says that a character had no
    // code.
    QCOMPARE(f.window->messageLog().Text(), "Sent String to Printer - " +
                                                Find<QLineEdit>(*f.window, "TxtCmd")->text() +
                                                "\r\n" + zarvo::gui::NoCodeMessage() + "\r\n");
}

void SertesterProceduresTest::typingAndTheWheelOverTheListSendNothing() {
    // "h" typed into the procedure list and a click elsewhere; then the wheel over the
    // closed list, without focus: no ticket, no line.
    for (const TesterBuild build : {kCurrent, kOlder}) {
        TesterFixture f(build);
        // The file exists so that an HP ticket started by mistake would have bytes to send and
        // would show in the writes.
        WriteFile(f.File("hp_id.prn"), "HP");
        f.window->show();
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        Find<QComboBox>(*f.window, "LstProcedure")->setFocus();
        // Selecting the text lets the h replace it. An editable QComboBox completes what is typed,
        // so one letter can turn into a full item name.
        Find<QComboBox>(*f.window, "LstProcedure")->lineEdit()->selectAll();
        QTest::keyClicks(Find<QComboBox>(*f.window, "LstProcedure"), "h");
        QTest::mouseClick(Find<QLineEdit>(*f.window, "TxtCount"), Qt::LeftButton);
        Find<QLineEdit>(*f.window, "TxtCount")->setFocus(Qt::MouseFocusReason);
        // The focus has to have left the list before the wheel is turned, since the wheel is meant
        // to act on a list without focus.
        QTRY_VERIFY(Find<QLineEdit>(*f.window, "TxtCount")->hasFocus());
        // Both directions are tried, and more than one notch at a time.
        for (const int notches : {1, 3, -2})
            WheelOver(Find<QComboBox>(*f.window, "LstProcedure"), notches);
        // Checks that nothing happened pass too early if events are still waiting, so those are
        // delivered first.
        QCoreApplication::processEvents();
        QCOMPARE(f.state.writes.size(), 0);
        QCOMPARE(f.window->messageLog().Text(), QString());
        QCOMPARE(f.beeps, 0);
    }
}

// Supplies main() with a QApplication. The .moc file is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(SertesterProceduresTest)
#include "tst_sertester_procedures.moc"
