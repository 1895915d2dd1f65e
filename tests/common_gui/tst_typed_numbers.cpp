// Typed numbers, rounding halves to even, and the copies rule of both rule sets.
#include "zarvo/gui/copies_rule.h"
#include "zarvo/gui/typed_number.h"

#include <QLineEdit>
#include <QTest>

using namespace zarvo::gui;

// Feeds tables of typed text and numbers to the parsing, rounding and copies functions and
// compares the results. The tables build on each other: a text becomes a number or nothing, halves
// go to the even neighbour, and the copies rules join both with an allowed range. The copies rules
// also rewrite the line edit they are given, so their tests check the box text as well as the
// returned value, and each row starts with new boxes.
class TypedNumbersTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
    void copiesRule_data();
    void copiesRule();
    void olderCopiesRule_data();
    void olderCopiesRule();
};

// The whole text has to be a number, apart from blanks around it: 2x is refused rather than read
// as 2, and 1,5 is refused because only a point separates decimals. In the rows that are not
// numbers the 0.0 is a filler and is not compared.
void TypedNumbersTest::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "27" << true << 27.0;
    QTest::newRow("fraction") << "2.5" << true << 2.5;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "3." << true << 3.0;
    QTest::newRow("signed") << "-5" << true << -5.0;
    QTest::newRow("plus") << "+7" << true << 7.0;
    QTest::newRow("blanks around") << "  12 " << true << 12.0;
    QTest::newRow("exponent") << "1e2" << true << 100.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "  " << false << 0.0;
    QTest::newRow("comma decimal") << "1,5" << false << 0.0;
    QTest::newRow("digits then letters") << "2x" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
}

void TypedNumbersTest::parse() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const auto parsed = ParseTypedNumber(text);
    QCOMPARE(parsed.has_value(), isNumber);
    // An empty optional must not be dereferenced, so the value is read only for numbers.
    if (isNumber)
        QCOMPARE(*parsed, value);
}

// Ties go to the even neighbour on both sides of zero: 1.5 and 2.5 both give 2, and -2.5 gives -2.
// Halves are exact in binary, so these rows are real ties. The last two rows sit at the edge of
// the byte range: 254.5 stays inside it, 255.5 leaves it.
void TypedNumbersTest::roundsHalvesToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("254.5") << 254.5 << 254.0;
    QTest::newRow("255.5") << 255.5 << 256.0;
}

void TypedNumbersTest::roundsHalvesToEven() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

// The range 1 to 100 is checked on the number as typed, before rounding: 100.4 would round to 100
// but is set back to 1, while 99.5 is in range and then gives 100. A number in range keeps its
// text in the box. Text that is not a number leaves the box alone and gives no result.
void TypedNumbersTest::copiesRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("copies");
    QTest::newRow("0") << "0" << true << "1" << 1;
    QTest::newRow("101") << "101" << true << "1" << 1;
    QTest::newRow("-5") << "-5" << true << "1" << 1;
    QTest::newRow("2.5 keeps its text, 2 copies") << "2.5" << true << "2.5" << 2;
    QTest::newRow("3.5 gives 4") << "3.5" << true << "3.5" << 4;
    QTest::newRow("1") << "1" << true << "1" << 1;
    QTest::newRow("100") << "100" << true << "100" << 100;
    QTest::newRow("0.9 is below 1") << "0.9" << true << "1" << 1;
    QTest::newRow("100.4 is above 100") << "100.4" << true << "1" << 1;
    QTest::newRow("99.5 rounds to even 100") << "99.5" << true << "99.5" << 100;
    QTest::newRow("abc") << "abc" << false << "abc" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
}

void TypedNumbersTest::copiesRule() {
    QFETCH(QString, typed);
    QFETCH(bool, isNumber);
    QFETCH(QString, box);
    QFETCH(int, copies);
    QLineEdit txtCount(typed);
    const auto result = ApplyCopiesRule(&txtCount);
    QCOMPARE(result.has_value(), isNumber);
    QCOMPARE(txtCount.text(), box);
    if (isNumber)
        QCOMPARE(*result, copies);

    // The test tickets' form: a text that is not a number counts as out of range.
    QLineEdit ticketCount(typed);
    // Works on a box of its own, because the call above may already have rewritten txtCount.
    QCOMPARE(ApplyCopiesRuleOrOne(&ticketCount), isNumber ? copies : 1);
    QCOMPARE(ticketCount.text(), isNumber ? box : QString("1"));
}

// The plural flag follows the typed number and not the copies: 1.2 sends 1 copy yet counts as
// plural, because 1.2 is above 1. A count that is set back to 1 is singular.
void TypedNumbersTest::olderCopiesRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("plural");
    QTest::newRow("0") << "0" << true << "1" << 1 << false;
    QTest::newRow("101") << "101" << true << "1" << 1 << false;
    QTest::newRow("-5") << "-5" << true << "1" << 1 << false;
    QTest::newRow("2.5") << "2.5" << true << "2.5" << 2 << true;
    QTest::newRow("1 is one copy") << "1" << true << "1" << 1 << false;
    QTest::newRow("1.2 is above 1") << "1.2" << true << "1.2" << 1 << true;
    QTest::newRow("99 stays") << "99" << true << "99" << 99 << true;
    QTest::newRow("100 is set back") << "100" << true << "1" << 1 << false;
    QTest::newRow("abc") << "abc" << false << "abc" << 0 << false;
}

void TypedNumbersTest::olderCopiesRule() {
    QFETCH(QString, typed);
    QFETCH(bool, isNumber);
    QFETCH(QString, box);
    QFETCH(int, copies);
    QFETCH(bool, plural);
    QLineEdit txtCount(typed);
    const auto result = ApplyOlderCopiesRule(&txtCount);
    QCOMPARE(result.has_value(), isNumber);
    QCOMPARE(txtCount.text(), box);
    // Without a number there is no result to read, so only the untouched box is checked.
    if (isNumber) {
        QCOMPARE(result->copies, copies);
        QCOMPARE(result->plural, plural);
    }
}

QTEST_MAIN(TypedNumbersTest)
#include "tst_typed_numbers.moc"
