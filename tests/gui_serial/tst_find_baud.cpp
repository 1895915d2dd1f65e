// The start-up search of the printer's line settings, over a serial line double that can
// run parity and 7 data bits: every trial of the search table, the fallback, replies that do
// not count, and a line that refuses parity as a pseudo-terminal does. The waits run on the
// test's jumping clock, so a search of 28 trials takes its 2.8 s on that clock alone; one
// search runs on the real Timer1.
#include "jumping_wait_timer.h"
#include "tester_fixture.h"
#include "zarvo/common/line_search.h"
#include "zarvo/gui/log_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

using namespace zarvo::testing;
using zarvo::sertester::ModSupport;
using zarvo::sertester::TesterBuild;

namespace {
QString Text(const zarvo::LineSettings& t) {
    return QString::fromStdString(t.Text());
}

// The texts of a --log file's lines, without their time stamps.
QStringList LoggedTexts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        texts << line.section(' ', 1);
    return texts;
}
} // namespace

class FindBaudTest : public QObject {
    Q_OBJECT
private slots:
    void searchTableOrder();
    void printerAnswersAtItsTrial_data();
    void printerAnswersAtItsTrial();
    void onlyAFirstXOnCounts();
    void lineThatRefusesParityEndsAtTheFirstTrialOfItsSpeed();
    void searchWaitsInRealTimeOnTimer1();
    void missingDeviceIsOpenedOnceAndKeepsTheSearchTime_data();
    void missingDeviceIsOpenedOnceAndKeepsTheSearchTime();
};

void FindBaudTest::searchTableOrder() {
    const auto& table = zarvo::LineSearchTable();
    QStringList rows;
    for (const auto& t : table)
        rows << Text(t);
    QStringList expected;
    for (const char* baud :
         {"9600", "115200", "1200", "2400", "4800", "19200", "28800", "38400", "57600"})
        expected << QString("%1,E,7").arg(baud) << QString("%1,O,7").arg(baud)
                 << QString("%1,N,8").arg(baud);
    QCOMPARE(rows, expected);
}

void FindBaudTest::printerAnswersAtItsTrial_data() {
    QTest::addColumn<QString>("printerAt"); // empty: no printer
    QTest::addColumn<int>("trials");
    QTest::addColumn<QString>("found");
    const auto& table = zarvo::LineSearchTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QString at = Text(table[i]);
        // 9600,N,8 is both trial 3 and the fallback; it answers at 3.
        QTest::addRow("trial %d %s", int(i + 1), qPrintable(at)) << at << int(i + 1) << at;
    }
    QTest::newRow("no printer") << QString() << 28 << "9600,N,8";
    QTest::newRow("7 bits without parity is never tried") << "9600,N,7" << 28 << "9600,N,8";
    QTest::newRow("8 bits with parity is never tried") << "19200,E,8" << 28 << "9600,N,8";
}

void FindBaudTest::printerAnswersAtItsTrial() {
    QFETCH(QString, printerAt);
    QFETCH(int, trials);
    QFETCH(QString, found);
    TesterFixture f(TesterBuild::Current, false);
    f.state.printerAt = printerAt.isEmpty() ? std::nullopt : std::optional<QString>(printerAt);
    const auto clock = UseJumpingClock(f.window->waits());
    const QString logFile = f.File("sertester2.log");
    QVERIFY(zarvo::gui::StartLogFile(logFile, "started", "tst_find_baud"));
    f.window->Form_Load();
    zarvo::gui::StopLogFile();

    // One "<S1>" per trial, each at the trial's settings, in the table's order.
    QCOMPARE(f.state.writes.size(), trials);
    const auto& table = zarvo::LineSearchTable();
    for (int i = 0; i < trials; ++i) {
        QCOMPARE(f.state.writes[i], QByteArray("<S1>"));
        QCOMPARE(f.state.settingsAtWrite[i], i < 27 ? Text(table[i]) : QString("9600,N,8"));
    }
    const QStringList parts = found.split(',');
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), parts[0]);
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtParity")->text(), parts[1]);
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBits")->text(), parts[2]);
    QCOMPARE(f.state.Settings(), found); // the port keeps the trial the search ended at
    QCOMPARE(Text(f.window->ComPort().Settings()), found); // one stop bit: no ",2"
    QCOMPARE(f.window->messageLog().Text(), QString());    // the search writes nothing
    // ... but in the --log file, after the header, the one line of what it found.
    const QStringList logged = LoggedTexts(logFile);
    QCOMPARE(logged.size(), 2);
    QCOMPARE(logged[1], trials < 28
                            ? QString("printer answered at %1 (trial %2)").arg(found).arg(trials)
                            : QString("no printer answered; 9600,N,8 in force"));
    QCOMPARE(f.state.opens, 1);
    QCOMPARE(clock->starts, QList<int>(trials, 100)); // one 100 ms wait a trial
    QCOMPARE(clock->nowMs, trials * 100);
    // The search's reads were quiet; Read Buffer after it lists again.
    f.state.input = QByteArray("\x06", 1);
    f.window->CmdRead_Click();
    QVERIFY(f.window->messageLog().Text().endsWith("Byte #1\t6 \tTicket ACK\r\n"));
}

void FindBaudTest::onlyAFirstXOnCounts() {
    TesterFixture f(TesterBuild::Current, false);
    UseJumpingClock(f.window->waits());
    f.state.printerAt = "9600,E,7";
    f.state.answer = QByteArray("\x06\x11", 2);
    f.window->Form_Load();
    QCOMPARE(f.state.writes.size(), 28);
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), QString("9600"));
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtParity")->text(), QString("N"));

    TesterFixture g(TesterBuild::Current, false);
    UseJumpingClock(g.window->waits());
    g.state.printerAt = "4800,O,7";
    g.state.answer = QByteArray("\x11\x06junk", 6); // whatever follows the X-On is ignored
    g.window->Form_Load();
    QCOMPARE(g.state.writes.size(), 14);
    QCOMPARE(Find<QLineEdit>(*g.window, "TxtParity")->text(), QString("O"));
    QCOMPARE(Find<QLineEdit>(*g.window, "TxtBits")->text(), QString("7"));
}

void FindBaudTest::lineThatRefusesParityEndsAtTheFirstTrialOfItsSpeed() {
    // A line that runs only 8 bits without parity (a pseudo-terminal) stays at N,8 when a
    // trial asks for E,7: the printer at 57600,N,8 hears the 57600,E,7 trial.
    TesterFixture f(TesterBuild::Current, false);
    UseJumpingClock(f.window->waits());
    f.state.refuseParityAndSeven = true;
    f.state.printerAt = "57600,N,8";
    f.window->Form_Load();
    QCOMPARE(f.state.writes.size(), 25);
    QVERIFY(f.state.open); // refused settings leave the port open
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), QString("57600"));
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtParity")->text(), QString("E"));
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBits")->text(), QString("7"));
}

void FindBaudTest::searchWaitsInRealTimeOnTimer1() {
    // The printer at trial 5 of 27: five 100 ms reads.
    TesterFixture f(TesterBuild::Current, false);
    f.state.printerAt = "115200,O,7";
    QElapsedTimer clock;
    clock.start();
    f.window->Form_Load();
    const qint64 took = clock.elapsed();
    QCOMPARE(f.state.writes.size(), 5);
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), QString("115200"));
    QVERIFY2(took >= 5 * 100 - 20, qPrintable(QString::number(took)));
    QVERIFY2(took < 5 * 100 + 5000, qPrintable(QString::number(took))); // a loaded machine
}

void FindBaudTest::missingDeviceIsOpenedOnceAndKeepsTheSearchTime_data() {
    // A device that does not exist is known after the first trial; one that is there but
    // refuses (held, no access) may be free at the next, so each trial tries it again.
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("opens");
    QTest::newRow("missing") << int(ENOENT) << 1;
    QTest::newRow("held") << int(EBUSY) << 28;
}

void FindBaudTest::missingDeviceIsOpenedOnceAndKeepsTheSearchTime() {
    QFETCH(int, reason);
    QFETCH(int, opens);
    TesterFixture f(TesterBuild::Current, false);
    f.state.failOpen = true;
    f.state.openFailure = {"open", std::error_code(reason, std::generic_category())};
    const auto clock = UseJumpingClock(f.window->waits());
    f.window->Form_Load();
    QCOMPARE(f.state.opens, opens);
    QCOMPARE(clock->starts, QList<int>(28, 100));                    // the search's timing either way
    QCOMPARE(f.window->messageLog().Text().count("cannot open"), 1); // said once
    QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), QString("9600"));
    QCOMPARE(f.window->ComPort().Settings(), zarvo::kLineSearchFallback);
}

QTEST_MAIN(FindBaudTest)
#include "tst_find_baud.moc"
