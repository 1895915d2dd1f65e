// The message log in its box: the append rule, clearing, scrolling left to the user and the
// last line reachable, wrapping, selecting and copying with the keyboard and the mouse, a
// box that takes no typing, what readers are given, long logs.
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/message_log.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

using zarvo::gui::LogView;
using zarvo::gui::MessageLog;

namespace {

// A shown box of 300 x 120 with a log over it.
struct ShownLog {
    // The fixed size makes wrapping and scrolling happen with short texts. How many rows fit still
    // depends on the font, so the tests compare values or read the page step and do not expect a
    // fixed row count.
    ShownLog() {
        box.resize(300, 120);
        box.show();
    }
    // The result is returned and not checked here, because a failing QVERIFY leaves only the
    // function it stands in; each test has to check it itself.
    bool Exposed() { return QTest::qWaitForWindowExposed(&box); }
    void Add(int count, const QString& pattern = QStringLiteral("line %1")) {
        for (int i = 0; i < count; ++i)
            log.AddMessage(pattern.arg(i));
    }
    // The middle of the character at a position, in the viewport.
    QPoint At(qsizetype position) const { return box.CharacterRect(position).center(); }

    // The box has to be declared before the log: members are built in this order, and the log is
    // given the box's address. On destruction the log goes first, while the box still exists.
    LogView box;
    MessageLog log{&box};
};

// The whole character has to fit in the viewport, so a row cut off at the edge does not count as
// in view, nor does a position with an empty rectangle.
bool InView(const LogView& box, qsizetype position) {
    const QRect place = box.CharacterRect(position);
    return !place.isEmpty() && box.viewport()->rect().contains(place);
}

} // namespace

// Test table columns pass through Qt's meta-type system, and this declares the element type of the
// key lists to it. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QKeySequence::StandardKey)

class MessageLogTest : public QObject {
    Q_OBJECT
private slots:
    void appendsEachTextWithCrLf_data();
    void appendsEachTextWithCrLf();
    void clearStartsTheBoxAgain();
    void appendGoesToTheEndWhereverTheSelectionIs();
    void appendDoesNotScrollTheView();
    void appendDoesNotFollowTheNewestLineAtTheBottom();
    void theLastLineCanBeScrolledIntoView_data();
    void theLastLineCanBeScrolledIntoView();
    void aLargerFontTakesMoreRows();
    void longLineWrapsWithoutAHorizontalScrollBar();
    void keysSelect_data();
    void keysSelect();
    void downWalksTheRowsOfAWrappedLine();
    void keysChangeNothing();
    void caretKeysKeepTheCaretInView_data();
    void caretKeysKeepTheCaretInView();
    void mouseSelects();
    void readersMeetAReadOnlyText();
    void holdsAHundredThousandLines();
};

void MessageLogTest::appendsEachTextWithCrLf_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("log");
    QTest::newRow("one") << QStringList{"Sent HP Form Feed to Printer"}
                         << "Sent HP Form Feed to Printer\r\n";
    QTest::newRow("two in a row") << QStringList{"a", "b"} << "a\r\nb\r\n";
    QTest::newRow("leading CR LF gives an empty line")
        << QStringList{"x", "\r\nNumber\tValue\tMeaning"} << "x\r\n\r\nNumber\tValue\tMeaning\r\n";
    // An empty message contributes nothing but its own CR LF.
    QTest::newRow("empty text is an empty line") << QStringList{"", "z"} << "\r\nz\r\n";
    QTest::newRow("trailing blanks and tabs kept")
        << QStringList{"Byte #3\t200 \t"} << "Byte #3\t200 \t\r\n";
    QTest::newRow("lone CR and LF are line breaks") << QStringList{"a\rb\nc"} << "a\r\nb\r\nc\r\n";
}

// The box is never shown here, so these rows check that appending and reading back work without a
// visible window.
void MessageLogTest::appendsEachTextWithCrLf() {
    QFETCH(QStringList, messages);
    QFETCH(QString, log);
    LogView box;
    MessageLog messageLog(&box);
    for (const QString& m : messages)
        messageLog.AddMessage(m);
    QCOMPARE(messageLog.Text(), log);
    // The log gives its lines back with CR LF and the box with '\n'. Both are checked against one
    // expected text, so they cannot drift apart.
    QCOMPARE(box.ToPlainText(), QString(log).replace("\r\n", "\n"));
}

void MessageLogTest::clearStartsTheBoxAgain() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.Add(100);
    QCoreApplication::processEvents();
    // Scrolling and selecting first gives the clear something to reset; with the view at the top
    // and no selection, the checks below would pass even if it left both alone.
    s.box.verticalScrollBar()->setValue(40);
    s.box.SelectAll();
    s.log.ClearMessages();
    QCOMPARE(s.log.Text(), QString());
    // No events are processed after the clear, so the scroll range has to be up to date as soon as
    // ClearMessages() returns.
    QCOMPARE(s.box.verticalScrollBar()->maximum(), 0);
    QCOMPARE(s.box.SelectedText(), QString());
    s.log.AddMessage("new");
    QCOMPARE(s.log.Text(), QString("new\r\n"));
    QCOMPARE(s.box.Store().Line(0).toString(), QString("new"));
    QVERIFY(InView(s.box, 0));
}

void MessageLogTest::appendGoesToTheEndWhereverTheSelectionIs() {
    LogView box;
    MessageLog log(&box);
    log.AddMessage("first");
    log.AddMessage("second");
    // In "first\nsecond\n" positions 2 to 8 are "rst\nsec". An append that wrote at the selection
    // would split or replace this text.
    box.SetSelection(2, 9);
    log.AddMessage("third");
    QCOMPARE(log.Text(), QString("first\r\nsecond\r\nthird\r\n"));
    QCOMPARE(box.SelectedText(), QString("rst\nsec")); // the user's selection stays
}

void MessageLogTest::appendDoesNotScrollTheView() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.Add(200);
    QScrollBar* bar = s.box.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    bar->setValue(50);
    s.log.AddMessage("one more");
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 50);
    QVERIFY(InView(s.box, s.box.Store().LineStart(50)));
}

void MessageLogTest::appendDoesNotFollowTheNewestLineAtTheBottom() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.Add(100);
    QCoreApplication::processEvents();
    QScrollBar* bar = s.box.verticalScrollBar();
    bar->setValue(bar->maximum());
    // An empty selection sets the caret. With both the view and the caret at the end, a box that
    // followed its newest line would have every reason to scroll.
    s.box.SetSelection(s.box.Store().Size(), s.box.Store().Size()); // the caret at the end too
    const int bottom = bar->value();
    s.Add(20, "later %1");
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bottom);
    // The range must have grown; otherwise the unchanged value could simply mean that there was
    // nowhere further to scroll.
    QVERIFY(bar->maximum() > bottom);
}

void MessageLogTest::theLastLineCanBeScrolledIntoView_data() {
    QTest::addColumn<QString>("lastLines");
    QTest::newRow("short lines") << "Byte #%1\t65 \tA";
    // The %1 stays in the joined text until Add() fills it in, so this row gives five numbered
    // lines that each need several rows.
    QTest::newRow("lines that wrap")
        << "Sending %1 copies of " + QString("/home/technician/tickets/").repeated(3) + "form.txt";
}

void MessageLogTest::theLastLineCanBeScrolledIntoView() {
    QFETCH(QString, lastLines);
    ShownLog s;
    QVERIFY(s.Exposed());
    s.Add(300);
    // The wrapping lines come after 300 short ones, so a scroll range that counted lines and not
    // rows would stop short of the end.
    s.Add(5, lastLines);
    QCoreApplication::processEvents();
    QScrollBar* bar = s.box.verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const LogView& box = s.box;
    const qsizetype last = box.Store().LineCount() - 1;
    QVERIFY2(InView(box, box.Store().LineStart(last)), "the last line's start is in view");
    // Size() is the position after the last line end. The box shows an empty line there, although
    // the store does not count it as a line.
    QVERIFY2(InView(box, box.Store().Size()), "so is the empty line after its line end");
    // The range ends there: one line up, the empty line is below the box.
    bar->setValue(bar->maximum() - 1);
    QVERIFY(!InView(box, box.Store().Size()));
}

void MessageLogTest::aLargerFontTakesMoreRows() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.Add(100);
    QCoreApplication::processEvents();
    // The old range is kept for comparison: with larger characters fewer rows fit, so there must
    // be more to scroll. The last line, 99, must still be reachable afterwards.
    const int small = s.box.verticalScrollBar()->maximum();
    QFont larger = s.box.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    s.box.setFont(larger);
    QCoreApplication::processEvents();
    QVERIFY2(s.box.verticalScrollBar()->maximum() > small, "fewer lines fit in the box");
    QScrollBar* bar = s.box.verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(InView(s.box, s.box.Store().LineStart(99)));
}

void MessageLogTest::longLineWrapsWithoutAHorizontalScrollBar() {
    ShownLog s;
    QVERIFY(s.Exposed());
    const QString path = QString("/home/technician/tickets/").repeated(6) + "form.txt";
    s.log.AddMessage("Sending 3 copies of " + path + " to the printer.");
    QCoreApplication::processEvents();
    QVERIFY(!s.box.horizontalScrollBar()->isVisible());
    QVERIFY(s.box.verticalScrollBar()->isVisible());
    QVERIFY2(s.box.ShownRows(0) > 1, "the long line is shown on several lines");
    // Size() - 1 is the line end, so Size() - 2 is the final full stop, the last character that
    // can be seen.
    QVERIFY2(InView(s.box, s.box.Store().Size() - 2), "its end is in view, below its start");
    QVERIFY(s.box.CharacterRect(s.box.Store().Size() - 2).top() > s.box.CharacterRect(0).bottom());
    // Wrapping is only a matter of display: the text read back has no line ends at the places
    // where rows break.
    QCOMPARE(s.log.Text(), "Sending 3 copies of " + path + " to the printer.\r\n");
}

// From a caret after "fi" of "first line\nfirst\nthird\n", keys and the text they select.
void MessageLogTest::keysSelect_data() {
    QTest::addColumn<QList<QKeySequence::StandardKey>>("keys");
    QTest::addColumn<QString>("selected");
    using K = QKeySequence;
    QTest::newRow("Shift+Right") << QList{K::SelectNextChar, K::SelectNextChar} << "rs";
    QTest::newRow("Shift+Left") << QList{K::SelectPreviousChar} << "i";
    QTest::newRow("Shift+End") << QList{K::SelectEndOfLine} << "rst line";
    QTest::newRow("Shift+Home") << QList{K::SelectStartOfLine} << "fi";
    QTest::newRow("Shift+Down keeps the place") << QList{K::SelectNextLine} << "rst line\nfi";
    // The caret goes to the end of "first line", position 10. Both lines below are shorter, so it
    // stops at their ends, 16 and then 22, and the selection starts with the line end at 10.
    QTest::newRow("down a short line keeps the place")
        << QList{K::MoveToEndOfLine, K::SelectNextLine, K::SelectNextLine} << "\nfirst\nthird";
    // There is no line above, so the caret goes to the start of the text and does not stay at 2.
    QTest::newRow("Shift+Up at the top") << QList{K::SelectPreviousLine} << "fi";
    // From 2 the stops are 5, 10 and 16: a step that starts at a word's end crosses the blank or
    // line end and runs to the end of the next word.
    QTest::newRow("Ctrl+Shift+Right to the word's end, then the next")
        << QList{K::SelectNextWord, K::SelectNextWord, K::SelectNextWord} << "rst line\nfirst";
    QTest::newRow("Ctrl+Shift+Left to the word's start") << QList{K::SelectPreviousWord} << "fi";
    // The steps end at 13, 19 and 23, the empty line after the last line end. The fourth has
    // nowhere to go and must leave the selection as it is.
    QTest::newRow("Shift+Down at the bottom")
        << QList{K::SelectNextLine, K::SelectNextLine, K::SelectNextLine, K::SelectNextLine}
        << "rst line\nfirst\nthird\n";
    QTest::newRow("Ctrl+Shift+End") << QList{K::SelectEndOfDocument} << "rst line\nfirst\nthird\n";
    // The first key selects "r" and leaves the caret at 3. The plain move drops the selection and
    // still steps on, to 4, so the last key selects "t"; a move that only dropped the selection
    // would give "s".
    QTest::newRow("a move drops the selection")
        << QList{K::SelectNextChar, K::MoveToNextChar, K::SelectNextChar} << "t";
    QTest::newRow("Ctrl+A") << QList{K::SelectAll} << "first line\nfirst\nthird\n";
}

void MessageLogTest::keysSelect() {
    QFETCH(QList<QKeySequence::StandardKey>, keys);
    QFETCH(QString, selected);
    ShownLog s;
    QVERIFY(s.Exposed());
    s.log.AddMessage("first line\r\nfirst");
    s.log.AddMessage("third");
    s.box.setFocus();
    // Equal ends select nothing and put the caret after "fi", where each row of the table starts.
    s.box.SetSelection(2, 2);
    for (QKeySequence::StandardKey key : keys)
        QTest::keySequence(&s.box, QKeySequence(key));
    QCOMPARE(s.box.SelectedText(), selected);
    // Emptying the clipboard keeps the text of an earlier row from passing for a copy that never
    // happened.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&s.box, QKeySequence(QKeySequence::Copy));
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    QCOMPARE(s.log.Text(), QString("first line\r\nfirst\r\nthird\r\n"));
}

void MessageLogTest::downWalksTheRowsOfAWrappedLine() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.log.AddMessage("Sending 3 copies of " + QString("/home/technician/tickets/").repeated(6));
    s.log.AddMessage("next");
    const int rows = s.box.ShownRows(0);
    // At least three rows are needed, so that Down is tried from a middle row as well as from the
    // first.
    QVERIFY(rows > 2);
    s.box.setFocus();
    int lastTop = s.box.CharacterRect(0).top();
    // One Down fewer than there are rows ends on the last row: four rows take three steps. The
    // caret is not set beforehand, so the walk relies on appends leaving it at 0.
    for (int row = 1; row < rows; ++row) {
        QTest::keySequence(&s.box, QKeySequence(QKeySequence::MoveToNextLine));
        QCOMPARE(s.box.Store().LineAt(s.box.CaretPosition()), 0);
        // The tops are measured in the viewport, so comparing them holds only while the view does
        // not scroll; the wrapped line has to fit in the box.
        const int top = s.box.CharacterRect(s.box.CaretPosition()).top();
        QVERIFY2(top > lastTop, "each Down goes one row lower in the same line");
        lastTop = top;
    }
    QTest::keySequence(&s.box, QKeySequence(QKeySequence::MoveToNextLine));
    QCOMPARE(s.box.CaretPosition(), s.box.Store().LineStart(1));
    // Going up from the next line must enter the wrapped line at its last row, not at its start,
    // so lastTop from the loop is the place expected.
    QTest::keySequence(&s.box, QKeySequence(QKeySequence::MoveToPreviousLine));
    QCOMPARE(s.box.Store().LineAt(s.box.CaretPosition()), 0);
    QCOMPARE(s.box.CharacterRect(s.box.CaretPosition()).top(), lastTop); // its last row
}

void MessageLogTest::keysChangeNothing() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.log.AddMessage("kept");
    s.box.setFocus();
    s.box.SelectAll();
    // The clipboard text serves two checks: a working Paste would put "pasted" in the log, and a
    // working Cut would replace it on the clipboard. With everything selected, typing or deleting
    // would also take "kept" away.
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClicks(&s.box, "typed");
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Delete, QKeySequence::Undo})
        QTest::keySequence(&s.box, QKeySequence(key));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete})
        QTest::keyClick(&s.box, key);
    QCOMPARE(s.log.Text(), QString("kept\r\n"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("pasted"));
}

// In a log of 300 lines with the view at the top and the caret at the start: keys, and the
// line the caret is on after them, as a line plus a number of pages (the rows of one line
// the box holds).
void MessageLogTest::caretKeysKeepTheCaretInView_data() {
    QTest::addColumn<QList<QKeySequence::StandardKey>>("keys");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("pages");
    using K = QKeySequence;
    // The 300 lines are numbered 0 to 299. The end of the text is on the empty line after them, so
    // LineAt() gives 300 there.
    QTest::newRow("Ctrl+End") << QList{K::MoveToEndOfDocument} << 300 << 0;
    QTest::newRow("Ctrl+End, Ctrl+Home")
        << QList{K::MoveToEndOfDocument, K::MoveToStartOfDocument} << 0 << 0;
    // Forty rows are far more than a box 120 pixels high can hold, so the view has to scroll
    // along.
    QTest::newRow("Down past the bottom")
        << QList<K::StandardKey>(40, K::MoveToNextLine) << 40 << 0;
    QTest::newRow("Page Down twice") << QList{K::MoveToNextPage, K::MoveToNextPage} << 0 << 2;
    QTest::newRow("Ctrl+End, Page Up")
        << QList{K::MoveToEndOfDocument, K::MoveToPreviousPage} << 300 << -1;
}

void MessageLogTest::caretKeysKeepTheCaretInView() {
    QFETCH(QList<QKeySequence::StandardKey>, keys);
    QFETCH(int, line);
    QFETCH(int, pages);
    ShownLog s;
    QVERIFY(s.Exposed());
    s.Add(300);
    QCoreApplication::processEvents();
    const int page = s.box.verticalScrollBar()->pageStep();
    // With a page of one row, Page Down could not be told from Down.
    QVERIFY(page > 1);
    s.box.setFocus();
    for (QKeySequence::StandardKey key : keys)
        QTest::keySequence(&s.box, QKeySequence(key));
    QCOMPARE(s.box.Store().LineAt(s.box.CaretPosition()), line + pages * page);
    QVERIFY2(InView(s.box, s.box.CaretPosition()), "the caret is in view");
    QCOMPARE(s.box.SelectedText(), QString());
}

void MessageLogTest::mouseSelects() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.log.AddMessage("alpha beta");
    s.log.AddMessage("gamma");
    QWidget* area = s.box.viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, s.At(1));
    QTest::mouseMove(area, s.At(13));
    QTest::mouseRelease(area, Qt::LeftButton, {}, s.At(13));
    // From the press to the character the mouse let go on (its middle: either side).
    QVERIFY2(s.box.SelectedText() == "lpha beta\nga" || s.box.SelectedText() == "lpha beta\ngam",
             qPrintable(s.box.SelectedText()));
    // Shift keeps the start of the earlier selection and moves only its end. The click lands in
    // the middle of character 7, so the end may be 7 or 8; comparing the beginning accepts both
    // "lpha b" and "lpha be".
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, s.At(7));
    QVERIFY(s.box.SelectedText().startsWith("lpha b"));
    // Character 8 is the "t" of "beta"; a double click takes the whole word around it, without the
    // blank before it.
    QTest::mouseDClick(area, Qt::LeftButton, {}, s.At(8));
    QCOMPARE(s.box.SelectedText(), QString("beta"));
    QTest::mouseClick(area, Qt::LeftButton, {}, s.At(3));
    QCOMPARE(s.box.SelectedText(), QString());
    QVERIFY(s.box.CaretPosition() == 3 || s.box.CaretPosition() == 4);
}

void MessageLogTest::readersMeetAReadOnlyText() {
    ShownLog s;
    QVERIFY(s.Exposed());
    s.box.setAccessibleName("Messages");
    s.log.AddMessage("Sent String to Printer - ABC");
    s.log.AddMessage("\r\nNumber\tValue\tMeaning");
    // Qt keeps ownership of the interface, so it must not be deleted here.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&s.box);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->state().readOnly);
    QVERIFY(face->state().multiLine);
    QVERIFY(face->state().focusable);
    QCOMPARE(face->text(QAccessible::Name), QString("Messages"));
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    // The first line takes 28 characters and its line end, the empty line one more, so the third
    // starts at 30. Its 20 characters and line end bring the count to 51.
    QCOMPARE(text->characterCount(), 51);
    QCOMPARE(text->text(0, 4), QString("Sent"));
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(32, QAccessible::LineBoundary, &start, &end),
             QString("Number\tValue\tMeaning\n"));
    QCOMPARE(start, 30);
    // The line before offset 32 is the empty one, which a reader gets as a bare line end and not
    // as an empty text.
    QCOMPARE(text->textBeforeOffset(32, QAccessible::LineBoundary, &start, &end), QString("\n"));
    QCOMPARE(text->textAtOffset(6, QAccessible::WordBoundary, &start, &end), QString("String"));
    QCOMPARE(text->textAtOffset(6, QAccessible::CharBoundary, &start, &end), QString("t"));
    s.box.SelectAll();
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(end - start, 51);
    // Offsets 5 to 10 are "String". Setting it through the reader's interface and reading it from
    // the box shows that both work on one selection.
    text->setSelection(0, 5, 11);
    QCOMPARE(s.box.SelectedText(), QString("String"));
    // Readers ask in screen coordinates, hence the mapping. A point in the middle of character 2
    // must give exactly 2, where a mouse click there may put the caret on either side.
    QCOMPARE(text->offsetAtPoint(s.box.viewport()->mapToGlobal(s.At(2))), 2);
}

void MessageLogTest::holdsAHundredThousandLines() {
    ShownLog s;
    QVERIFY(s.Exposed());
    for (int i = 1; i <= 100000; ++i)
        s.log.AddMessage(QString("Byte #%1\t65 \tA").arg(i));
    QCoreApplication::processEvents();
    // The box counts one line more than the store, whose last line is 99999.
    QCOMPARE(s.box.LineCount(), 100001); // the lines and the empty line after the last CR LF
    QCOMPARE(s.box.Store().Line(99999).toString(), QString("Byte #100000\t65 \tA"));
    QScrollBar* bar = s.box.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    bar->setValue(bar->maximum());
    QVERIFY(InView(s.box, s.box.Store().LineStart(99999)));
    s.box.setFocus();
    // Only the scroll bar has been moved to the bottom, so this key has to bring the view back
    // even if the caret is at the start already.
    QTest::keySequence(&s.box, QKeySequence(QKeySequence::MoveToStartOfDocument));
    QCOMPARE(bar->value(), 0); // the caret is kept in view
    s.log.ClearMessages();
    QCOMPARE(s.log.Text(), QString());
    // Clearing through the log has to reach the store and release its memory, not just empty the
    // view.
    QCOMPARE(s.box.Store().Capacity(), std::size_t(0));
}

// The macro supplies main() and the application object. Widgets need that object to exist, so they
// are made inside the tests and not as globals.
QTEST_MAIN(MessageLogTest)
#include "tst_message_log.moc"
