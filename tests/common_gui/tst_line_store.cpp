// The message log's line store: how messages become lines, positions and lines found from
// each other, text taken back with any line end, and clearing.
#include "zarvo/gui/line_store.h"

#include <QTest>

using zarvo::gui::LineStore;

namespace {

// Reading goes through LineCount() and Line(), so a wrong count shows up as a list of another
// length, and toString() copies the text out of the store.
QStringList Lines(const LineStore& store) {
    QStringList lines;
    for (qsizetype i = 0; i < store.LineCount(); ++i)
        lines << store.Line(i).toString();
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. Every test makes its own LineStore, so
// no row sees another's text.
class LineStoreTest : public QObject {
    Q_OBJECT
private slots:
    void messagesBecomeLines_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one") << QStringList{"Sent String to Printer - ABC"}
                             << QStringList{"Sent String to Printer - ABC"};
        QTest::newRow("empty message is an empty line")
            << QStringList{"", "z"} << QStringList{"", "z"};
        QTest::newRow("leading CR LF") << QStringList{"x", "\r\nNumber\tValue\tMeaning"}
                                       << QStringList{"x", "", "Number\tValue\tMeaning"};
        QTest::newRow("lone CR and lone LF")
            << QStringList{"a\rb\nc"} << QStringList{"a", "b", "c"};
        // CR and LF form one line end only in that order. In "a\n\rb" the LF closes "a" and the CR
        // closes an empty line.
        QTest::newRow("LF CR is two line ends")
            << QStringList{"a\n\rb"} << QStringList{"a", "", "b"};
        // The message's own CR LF closes "a", and the line end that every message gets then closes
        // an empty second line.
        QTest::newRow("trailing CR LF adds an empty line")
            << QStringList{"a\r\n"} << QStringList{"a", ""};
        QTest::newRow("blanks, tabs and other characters kept")
            << QStringList{QString::fromUtf8("Byte #3\t200 \t\u00e9\u20ac ")}
            << QStringList{QString::fromUtf8("Byte #3\t200 \t\u00e9\u20ac ")};
    }
    void messagesBecomeLines() {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, lines);
        LineStore store;
        QString plain; // the lines, each with '\n'
        for (const QString& m : messages) {
            // The size is taken before the append, because Append must return the position where
            // the new message starts, and that is the old end of the store.
            const qsizetype end = store.Size();
            QCOMPARE(store.Append(m), end);
            // The pair has to be replaced before the lone CR: the other way round "\r\n" would
            // turn into "\n\n" and give a line too many. The copy is needed because replace()
            // changes the string it is called on.
            plain += QString(m).replace("\r\n", "\n").replace('\r', '\n') + '\n';
        }
        QCOMPARE(Lines(store), lines);
        // A line end counts as one position whatever the message used: "a\r\n" gives "a\n\n", so
        // the size is 3.
        QCOMPARE(store.Size(), plain.size());
        QCOMPARE(store.Text(u"\n"), plain);
        QCOMPARE(store.Text(u"\r\n"), QString(plain).replace('\n', "\r\n"));
    }

    void appendReturnsWhereTheMessageStarts() {
        LineStore store;
        QCOMPARE(store.Append(u"first"), 0);
        // "first" takes 0 to 4 and its line end 5, so this message starts at 6. Its leading CR LF
        // is the single position 6, "third" takes 7 to 11 and its line end 12, which puts the next
        // start at 13. The empty message adds only a line end, for a size of 14.
        QCOMPARE(store.Append(u"\r\nthird"), 6);
        QCOMPARE(store.Append(u""), 13);
        QCOMPARE(store.Size(), 14);
    }

    // "ab\n\ncde\n": lines "ab" at 0, "" at 3, "cde" at 4; the next would start at 8.
    void positionsAndLines_data() {
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<qsizetype>("line");
        QTest::newRow("first character") << qsizetype(0) << qsizetype(0);
        QTest::newRow("inside the first line") << qsizetype(1) << qsizetype(0);
        QTest::newRow("first line's end") << qsizetype(2) << qsizetype(0);
        QTest::newRow("empty line") << qsizetype(3) << qsizetype(1);
        QTest::newRow("third line starts") << qsizetype(4) << qsizetype(2);
        QTest::newRow("last line's end") << qsizetype(7) << qsizetype(2);
        QTest::newRow("after everything") << qsizetype(8) << qsizetype(3);
    }
    void positionsAndLines() {
        QFETCH(qsizetype, position);
        QFETCH(qsizetype, line);
        LineStore store;
        store.Append(u"ab\r\n");
        store.Append(u"cde");
        QCOMPARE(store.LineAt(position), line);
        QVERIFY(store.LineStart(line) <= position);
        QVERIFY(position < store.LineStart(line + 1) || line == store.LineCount());
    }

    void textOfARange_data() {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("inside a line") << qsizetype(1) << qsizetype(2) << "b";
        // The range counts stored positions, from included and to excluded, not characters of the
        // result. Positions 1 to 5 hold b, two line ends, c and d; with CR LF as the line end
        // these five become seven characters.
        QTest::newRow("across line ends") << qsizetype(1) << qsizetype(6) << "b\r\n\r\ncd";
        QTest::newRow("everything") << qsizetype(0) << qsizetype(8) << "ab\r\n\r\ncde\r\n";
        QTest::newRow("empty") << qsizetype(4) << qsizetype(4) << "";
        // The start -3 is raised to 0 and the end 99 lowered to the size, 8, so the result is the
        // same as for everything.
        QTest::newRow("clamped to the store")
            << qsizetype(-3) << qsizetype(99) << "ab\r\n\r\ncde\r\n";
        QTest::newRow("reversed is empty") << qsizetype(6) << qsizetype(2) << "";
    }
    void textOfARange() {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        QFETCH(QString, text);
        LineStore store;
        store.Append(u"ab\r\n");
        store.Append(u"cde");
        QCOMPARE(store.Text(from, to, u"\r\n"), text);
        // The same range with a one-character line end shows that the separator is put in when the
        // text is read and is not kept in the store.
        QCOMPARE(store.Text(from, to, u"\u2029"), QString(text).replace("\r\n", "\u2029"));
    }

    void clearDropsEveryLineAndItsMemory() {
        LineStore store;
        for (int i = 0; i < 1000; ++i)
            store.Append(QStringLiteral("line %1").arg(i));
        // Without this check the zero after Clear() would prove nothing, since it could have been
        // zero all along.
        QVERIFY(store.Capacity() > 0);
        store.Clear();
        QCOMPARE(store.LineCount(), 0);
        QCOMPARE(store.Size(), 0);
        QCOMPARE(store.Text(u"\r\n"), QString());
        QCOMPARE(store.Capacity(), std::size_t(0));
        // In an empty store position 0 is already after everything, so its line is the line count,
        // 0.
        QCOMPARE(store.LineAt(0), 0);
        QCOMPARE(store.Append(u"new"), 0);
        QCOMPARE(Lines(store), QStringList{"new"});
    }

    void keepsEveryLineOfALongLog() {
        LineStore store;
        for (int i = 1; i <= 100000; ++i)
            store.Append(QStringLiteral("Byte #%1\t65 \tA").arg(i));
        QCOMPARE(store.LineCount(), 100000);
        QCOMPARE(store.Line(0).toString(), QString("Byte #1\t65 \tA"));
        QCOMPARE(store.Line(99999).toString(), QString("Byte #100000\t65 \tA"));
        const qsizetype start = store.LineStart(54321);
        QCOMPARE(store.LineAt(start), 54321);
        QCOMPARE(store.LineAt(start - 1), 54320);
        // Thirteen positions cover the eleven characters of "Byte #54322", the tab and the first
        // digit of 65.
        QCOMPARE(store.Text(start, start + 13, u"\r\n"), QString("Byte #54322\t6"));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(LineStoreTest)
#include "tst_line_store.moc"
