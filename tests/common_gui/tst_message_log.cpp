// The message log: the append rule, clearing, scrolling left to the user, long logs.
#include "zarvo/gui/message_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using zarvo::gui::MessageLog;

// Each test builds its own QPlainTextEdit, hands its address to a MessageLog and adds text only
// through the log, so nothing carries over from one test to the next. Results are read back from
// both ends: Text() gives the log with CR LF line ends, while the box gives blocks and scroll
// bars. The tests that look at scrolling or wrapping first show the box and wait until it is
// exposed, because the scroll range and the wrapped lines depend on its real size.
class MessageLogTest : public QObject {
    Q_OBJECT
private slots:
    void appendsEachTextWithCrLf_data();
    void appendsEachTextWithCrLf();
    void clearStartsTheBoxAgain();
    void appendGoesToTheEndWhereverTheCursorIs();
    void appendDoesNotScrollTheView();
    void appendDoesNotFollowTheNewestLineAtTheBottom();
    void longLineWrapsWithoutAHorizontalScrollBar();
    void holdsAHundredThousandLines();
};

// Each row pairs the messages, in order, with the whole text expected afterwards. One CR LF closes
// each message and none is put in front. A CR LF inside a message is kept, so a leading one shows
// as an empty line.
void MessageLogTest::appendsEachTextWithCrLf_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("log");
    QTest::newRow("one") << QStringList{"Sent HP Form Feed to Printer"}
                         << "Sent HP Form Feed to Printer\r\n";
    QTest::newRow("two in a row") << QStringList{"a", "b"} << "a\r\nb\r\n";
    QTest::newRow("leading CR LF gives an empty line")
        << QStringList{"x", "\r\nNumber\tValue\tMeaning"} << "x\r\n\r\nNumber\tValue\tMeaning\r\n";
    QTest::newRow("empty text is an empty line") << QStringList{"", "z"} << "\r\nz\r\n";
    QTest::newRow("trailing blanks and tabs kept")
        << QStringList{"Byte #3\t200 \t"} << "Byte #3\t200 \t\r\n";
}

void MessageLogTest::appendsEachTextWithCrLf() {
    QFETCH(QStringList, messages);
    QFETCH(QString, log);
    QPlainTextEdit box;
    MessageLog messageLog(&box);
    for (const QString& m : messages)
        messageLog.AddMessage(m);
    QCOMPARE(messageLog.Text(), log);
}

void MessageLogTest::clearStartsTheBoxAgain() {
    QPlainTextEdit box;
    MessageLog log(&box);
    log.AddMessage("old");
    log.ClearMessages();
    QCOMPARE(log.Text(), QString());
    log.AddMessage("new");
    QCOMPARE(log.Text(), QString("new\r\n"));
    // Looks at the box itself: the new text must stand in the first block, with no empty block
    // left over from the clear.
    QCOMPARE(box.document()->firstBlock().text(), QString("new"));
}

void MessageLogTest::appendGoesToTheEndWhereverTheCursorIs() {
    QPlainTextEdit box;
    MessageLog log(&box);
    log.AddMessage("first");
    log.AddMessage("second");
    QTextCursor cursor = box.textCursor();
    // Position 2 lies inside "first", so text inserted at the user's cursor would split that word.
    cursor.setPosition(2);
    box.setTextCursor(cursor);
    log.AddMessage("third");
    QCOMPARE(log.Text(), QString("first\r\nsecond\r\nthird\r\n"));
}

void MessageLogTest::appendDoesNotScrollTheView() {
    QPlainTextEdit box;
    box.resize(300, 120);
    MessageLog log(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (int i = 0; i < 200; ++i)
        log.AddMessage(QString("line %1").arg(i));
    QScrollBar* bar = box.verticalScrollBar();
    // 200 lines are far more than 120 pixels can show, so a view that followed the appends would
    // have left 0.
    QCOMPARE(bar->value(), 0);
    bar->setValue(50);
    log.AddMessage("one more");
    // Lets pending layout and scroll events run, so that a late jump would show in the next check.
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 50);
}

void MessageLogTest::appendDoesNotFollowTheNewestLineAtTheBottom() {
    QPlainTextEdit box;
    box.resize(300, 120);
    MessageLog log(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (int i = 0; i < 100; ++i)
        log.AddMessage(QString("line %1").arg(i));
    QScrollBar* bar = box.verticalScrollBar();
    bar->setValue(bar->maximum());
    box.moveCursor(QTextCursor::End); // the user's cursor at the end too
    // Read after moveCursor, which can itself scroll the view.
    const int bottom = bar->value();
    for (int i = 0; i < 20; ++i)
        log.AddMessage(QString("later %1").arg(i));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bottom);
    // Shows that the range grew with the later lines; otherwise the equal value above could just
    // mean that there was nowhere to scroll.
    QVERIFY(bar->maximum() > bottom);
}

void MessageLogTest::longLineWrapsWithoutAHorizontalScrollBar() {
    QPlainTextEdit box;
    box.resize(300, 120);
    MessageLog log(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // 25 characters six times plus form.txt make 158 characters without a blank, far wider than
    // 300 pixels.
    const QString path = QString("/home/technician/tickets/").repeated(6) + "form.txt";
    log.AddMessage("Sending 3 copies of " + path + " to the printer.");
    QCoreApplication::processEvents();
    QVERIFY(!box.horizontalScrollBar()->isVisible());
    QVERIFY(box.verticalScrollBar()->isVisible());
    const QTextBlock first = box.document()->firstBlock();
    QVERIFY(first.layout());
    QVERIFY2(first.layout()->lineCount() > 1, "the long line is shown on several lines");
    // Wrapping is display only: the text keeps its single CR LF at the end.
    QCOMPARE(log.Text(), "Sending 3 copies of " + path + " to the printer.\r\n");
}

void MessageLogTest::holdsAHundredThousandLines() {
    QPlainTextEdit box;
    MessageLog log(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (int i = 1; i <= 100000; ++i)
        log.AddMessage(QString("Byte #%1\t65 \tA").arg(i));
    QCoreApplication::processEvents();
    QCOMPARE(box.blockCount(), 100001); // the lines and the empty line after the last CR LF
    QCOMPARE(box.document()->findBlockByNumber(99999).text(), QString("Byte #100000\t65 \tA"));
    // An undo history would grow with the appends.
    QVERIFY(!box.document()->isUndoAvailable());
    QCOMPARE(box.verticalScrollBar()->value(), 0);
    log.ClearMessages();
    QCOMPARE(log.Text(), QString());
}

QTEST_MAIN(MessageLogTest)
#include "tst_message_log.moc"
