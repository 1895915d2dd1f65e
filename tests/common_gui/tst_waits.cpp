// The waits: Pause's range, the 0 ms box, real waits that keep the window live without
// spinning, and waits nested on the one shared timer. How long each Pause lasts is read on
// the jumping clock; one Pause runs in real time with the window live.
#include "jumping_wait_timer.h"
#include "modal_helper.h"
#include "zarvo/gui/waits.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <ctime>

using zarvo::gui::Waits;

namespace {
// Checks waits in two ways: on a jumping clock that stands in for the timer, which makes long
// waits quick to test, and in real time where event handling or processor use matters. The seconds
// asked for are first brought into the pause range and then turned into milliseconds; 0 ms shows a
// message box, and a longer wait handles events until the shared timer fires. Because nested waits
// share that timer, one tick ends them all. Processor time comes from std::clock, which hardly
// moves while the process sleeps.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
} // namespace

class WaitsTest : public QObject {
    Q_OBJECT
private slots:
    void pauseRange_data();
    void pauseRange();
    void millisecondsOfAWait_data();
    void millisecondsOfAWait();
    void pauseWaitsItsTime_data();
    void pauseWaitsItsTime();
    void pauseWaitsInRealTimeWithTheWindowLive();
    void waitCostsAlmostNoCpu();
    void zeroWaitShowsTheBox_data();
    void zeroWaitShowsTheBox();
    void nestedWaitsEndTogetherInnerFirst();
    void timerIsSingleShotAndStopsAfterTheWait();
    void anotherTimerStandsInForTimer1UntilReset();
};

// The range 0 to 10 includes both ends. A value outside it is not moved to the nearest end but
// replaced by 2, so 10.001 gives 2 and not 10.
void WaitsTest::pauseRange_data() {
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("used");
    QTest::newRow("below 0") << -1.0 << 2.0;
    QTest::newRow("just below 0") << -0.001 << 2.0;
    QTest::newRow("0 stands") << 0.0 << 0.0;
    QTest::newRow("1.5") << 1.5 << 1.5;
    QTest::newRow("10 stands") << 10.0 << 10.0;
    QTest::newRow("just above 10") << 10.001 << 2.0;
    QTest::newRow("12") << 12.0 << 2.0;
}

void WaitsTest::pauseRange() {
    QFETCH(double, asked);
    QFETCH(double, used);
    QCOMPARE(Waits::PauseSeconds(asked), used);
}

void WaitsTest::millisecondsOfAWait_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("ms");
    QTest::newRow("1.5 s") << 1.5 << 1500;
    QTest::newRow("0.0004 s rounds to 0") << 0.0004 << 0;
    QTest::newRow("half a ms goes to even 0") << 0.0005 << 0;
    QTest::newRow("1.5 ms goes to even 2") << 0.0015 << 2;
    QTest::newRow("2.5 ms goes to even 2") << 0.0025 << 2;
    QTest::newRow("10 s") << 10.0 << 10000;
    QTest::newRow("negative") << -1.0 << -1000;
    QTest::newRow("beyond 16 bits is held at 32767") << 40.0 << 32767;
}

void WaitsTest::millisecondsOfAWait() {
    QFETCH(double, seconds);
    QFETCH(int, ms);
    QCOMPARE(Waits::WaitMillisecondsFor(seconds), ms);
}

// Covers both steps together: -1 becomes 2 s and then 2000 ms, while 0.0015 is in range and
// becomes 2 ms.
void WaitsTest::pauseWaitsItsTime_data() {
    QTest::addColumn<double>("asked");
    QTest::addColumn<int>("expectedMs");
    QTest::newRow("1.5") << 1.5 << 1500;
    QTest::newRow("-1 waits 2 s") << -1.0 << 2000;
    QTest::newRow("12 waits 2 s") << 12.0 << 2000;
    QTest::newRow("10 waits 10 s") << 10.0 << 10000;
    QTest::newRow("0.0015 waits 2 ms") << 0.0015 << 2;
}

void WaitsTest::pauseWaitsItsTime() {
    QFETCH(double, asked);
    QFETCH(int, expectedMs);
    Waits waits;
    const auto clock = zarvo::testing::UseJumpingClock(waits);
    waits.Pause(asked);
    // The braces make a list that holds expectedMs; parentheses would make a list of that size.
    // The single entry also shows that the timer was started once.
    QCOMPARE(clock->starts, QList<int>{expectedMs});
    QCOMPARE(clock->nowMs, expectedMs);
    QVERIFY(waits.TimerDone());
    QCOMPARE(waits.WaitsRunning(), 0);
}

void WaitsTest::pauseWaitsInRealTimeWithTheWindowLive() {
    QWidget window;
    QPushButton button("Read Buffer", &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // Scheduled before Pause, which does not return for 1.5 s. The click at 300 ms gets through
    // during that time only if Pause handles events.
    QTimer::singleShot(300, &button, [&] { QTest::mouseClick(&button, Qt::LeftButton); });

    Waits waits(&window);
    QElapsedTimer clock;
    clock.start();
    waits.Pause(1.5);
    const qint64 took = clock.elapsed();
    // The 20 ms leave room for a timer that fires slightly early.
    QVERIFY2(took >= 1500 - 20, qPrintable(QString::number(took)));
    QVERIFY2(took < 1500 + 2000, qPrintable(QString::number(took))); // loaded machine
    QCOMPARE(clicks, 1); // the click was handled during the wait
}

// Needs the real timer, since a jumping clock would finish at once and prove nothing. A wait that
// spins would use about 1.5 s of processor time, three times the limit.
void WaitsTest::waitCostsAlmostNoCpu() {
    Waits waits;
    const double before = CpuSeconds();
    waits.Pause(1.5);
    const double used = CpuSeconds() - before;
    QVERIFY2(used < 0.5, qPrintable(QString("cpu %1 s").arg(used)));
}

// 0.0004 s is 0.4 ms and rounds to 0, so it must act like Pause(0): the box depends on the
// milliseconds and not on the seconds asked for.
void WaitsTest::zeroWaitShowsTheBox_data() {
    QTest::addColumn<double>("seconds");
    QTest::newRow("Pause(0)") << 0.0;
    QTest::newRow("Pause(0.0004)") << 0.0004;
}

void WaitsTest::zeroWaitShowsTheBox() {
    QFETCH(double, seconds);
    QWidget window;
    window.show();
    Waits waits(&window);
    // Set up before Pause, because the modal box holds up Pause until it is closed.
    auto seen = zarvo::testing::AcceptNextBox();
    QElapsedTimer clock;
    clock.start();
    waits.Pause(seconds);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QString("You called for a Pause, Sir?"));
    QCOMPARE(seen->title, QString("Enter to Continue"));
    QCOMPARE(seen->buttons, 1);
    QVERIFY(!waits.Timer1()->isActive());
}

// The inner wait starts at about 100 ms, inside the outer one's event handling, and restarts the
// timer for 300 ms, so the tick comes at about 400 ms. The inner call lies above the outer one on
// the stack and therefore has to return first.
void WaitsTest::nestedWaitsEndTogetherInnerFirst() {
    Waits waits;
    QStringList order;
    QElapsedTimer clock;
    clock.start();
    qint64 innerEnd = 0;
    QTimer::singleShot(100, [&] {
        QCOMPARE(waits.WaitsRunning(), 1);
        waits.WaitMilliseconds(300); // restarts the shared timer with its own interval
        innerEnd = clock.elapsed();
        order << "inner";
    });
    waits.WaitMilliseconds(3000);
    const qint64 outerEnd = clock.elapsed();
    order << "outer";
    QCOMPARE(order, (QStringList{"inner", "outer"}));
    // 100 ms plus 300 ms, less 10 ms for timers that fire early.
    QVERIFY2(innerEnd >= 390, qPrintable(QString::number(innerEnd)));
    // The outer wait ends at the same tick, long before its own 3 s.
    QVERIFY2(outerEnd < 2500, qPrintable(QString::number(outerEnd)));
    QVERIFY(outerEnd - innerEnd < 200);
    QCOMPARE(waits.WaitsRunning(), 0);
}

void WaitsTest::timerIsSingleShotAndStopsAfterTheWait() {
    Waits waits;
    QCOMPARE(waits.Timer1()->objectName(), QString("Timer1"));
    QVERIFY(waits.Timer1()->isSingleShot());
    QVERIFY(!waits.Timer1()->isActive());
    waits.WaitMilliseconds(50);
    QVERIFY(waits.TimerDone());
    QVERIFY(!waits.Timer1()->isActive());
    // A stopped QTimer keeps its interval, so this shows that the 50 ms reached Timer1 itself.
    QCOMPARE(waits.Timer1()->interval(), 50);
}

void WaitsTest::anotherTimerStandsInForTimer1UntilReset() {
    Waits waits;
    const auto clock = zarvo::testing::UseJumpingClock(waits);
    QElapsedTimer real;
    real.start();
    waits.WaitMilliseconds(30000);
    // On Timer1 this wait would take the full 30 s.
    QVERIFY2(real.elapsed() < 10000, qPrintable(QString::number(real.elapsed())));
    QCOMPARE(clock->nowMs, 30000);
    QCOMPARE(waits.Timer1()->interval(), 0); // Timer1 was never started

    // A null timer brings Timer1 back: the next wait sets its interval, and the jumping clock
    // stays at 30000.
    waits.UseTimer(nullptr);
    waits.WaitMilliseconds(50);
    QCOMPARE(waits.Timer1()->interval(), 50);
    QCOMPARE(clock->nowMs, 30000);
}

QTEST_MAIN(WaitsTest)
#include "tst_waits.moc"
