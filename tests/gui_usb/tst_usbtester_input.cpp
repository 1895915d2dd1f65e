// The conversions of what the user types: texts to single-byte codes, and dialog numbers.
#include "gui/usb/code_page.h"
#include "gui/usb/number_input.h"

#include <QTest>

using namespace zarvo::usbtester;

class TestUsbtesterInput : public QObject {
    Q_OBJECT
private slots:
    void codePage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("ascii") << QStringLiteral("ABC<p>") << QByteArray("ABC<p>") << false;
        QTest::newRow("empty") << QString() << QByteArray() << false;
        // The text is built from QChars and the bytes get an explicit length of 3, because a plain
        // C string would end at the leading zero.
        QTest::newRow("control bytes")
            << QString(QChar(0)) + QChar(12) + QChar(27) << QByteArray("\x00\x0c\x1b", 3) << false;
        // In this range the code equals the Unicode value: U+00E9 becomes 0xE9.
        QTest::newRow("latin-1 letters")
            << QStringLiteral("\u00e9\u00ff\u00c8") << QByteArray("\xe9\xff\xc8") << false;
        // Here the code differs from the Unicode value: U+20AC becomes 0x80 and U+0178 becomes
        // 0x9F.
        QTest::newRow("windows-1252 high controls")
            << QStringLiteral("\u20ac\u201c\u201d\u2014\u0178")
            << QByteArray("\x80\x93\x94\x97\x9f") << false;
        // A character made from a byte value 128..159 goes out as that byte.
        QTest::newRow("byte values 128..159")
            << QStringLiteral("\u0080\u0081\u009f") << QByteArray("\x80\x81\x9f") << false;
        // U+03A9 has no code in the page, so it turns into "?" and the replaced flag tells the
        // caller that something was lost.
        QTest::newRow("no code") << QStringLiteral("a\u03a9b") << QByteArray("a?b") << true;
        QTest::newRow("outside the basic plane is one character")
            << QStringLiteral("x\U0001F600y") << QByteArray("x?y") << true;
    }
    void codePage() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, replaced);
        const EncodedText encoded = ToSingleByteCodePage(text);
        QCOMPARE(encoded.bytes, bytes);
        QCOMPARE(encoded.replaced, replaced);
    }

    void dialogNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<bool>("inRange");
        QTest::addColumn<int>("rounded");
        QTest::newRow("whole") << "3000" << true << true << 3000;
        QTest::newRow("blanks around") << "  500 " << true << true << 500;
        QTest::newRow("sign") << "+7" << true << true << 7;
        QTest::newRow("negative") << "-12" << true << true << -12;
        // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; rounding halves away
        // from zero would fail here.
        QTest::newRow("half to even, down") << "2.5" << true << true << 2;
        QTest::newRow("half to even, up") << "3.5" << true << true << 4;
        QTest::newRow("negative half") << "-0.5" << true << true << 0;
        QTest::newRow("fraction only") << ".6" << true << true << 1;
        QTest::newRow("top of range") << "32767.4" << true << true << 32767;
        // The range applies to the rounded value: 32767.5 ties to the even 32768, one past the
        // top.
        QTest::newRow("rounds past the top") << "32767.5" << true << false << 0;
        // The tie between -32769 and -32768 goes to the even -32768, which still fits although the
        // typed value lies below it.
        QTest::newRow("bottom half stays in") << "-32768.5" << true << true << -32768;
        QTest::newRow("below range") << "-32769" << true << false << 0;
        // Still a number to the parser, since a double can hold it; only the conversion to 16 bits
        // refuses it.
        QTest::newRow("huge") << "99999999999999999999" << true << false << 0;
        QTest::newRow("letters") << "abc" << false << false << 0;
        QTest::newRow("trailing letters") << "12ms" << false << false << 0;
        QTest::newRow("empty") << "" << false << false << 0;
        QTest::newRow("blank") << "   " << false << false << 0;
        QTest::newRow("two signs") << "--1" << false << false << 0;
        QTest::newRow("infinity") << "inf" << false << false << 0;
        // Digit grouping is refused, so "1,000" is read neither as 1000 nor as 1.
        QTest::newRow("group separator") << "1,000" << false << false << 0;
    }
    void dialogNumber() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(bool, inRange);
        QFETCH(int, rounded);
        const std::optional<double> value = ParseDecimal(text);
        QCOMPARE(value.has_value(), isNumber);
        // Stops here because an empty optional must not be dereferenced below.
        if (!isNumber) {
            return;
        }
        const std::optional<std::int16_t> whole = RoundToInt16(*value);
        QCOMPARE(whole.has_value(), inRange);
        // For rows out of range the rounded column is just a filler and is not compared.
        if (inRange) {
            QCOMPARE(int(*whole), rounded);
        }
    }
};

// The conversions need no windows, so this runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestUsbtesterInput)
#include "tst_usbtester_input.moc"
