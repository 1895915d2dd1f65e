// Texts to the single-byte codes that go to the printer.
#include "zarvo/gui/code_page.h"

#include <QTest>

using namespace zarvo::gui;

// Runs ToSingleByteCodePage over a table of texts and compares both the bytes and the flag that
// says a character had to be replaced. QtTest pairs codePage_data with codePage by name and runs
// the latter once per row.
class CodePageTest : public QObject {
    Q_OBJECT
private slots:
    void codePage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("ascii") << QStringLiteral("ABC<p>") << QByteArray("ABC<p>") << false;
        QTest::newRow("empty") << QString() << QByteArray() << false;
        // The length 3 is given because the first byte is zero, which would otherwise end the
        // literal at once.
        QTest::newRow("control bytes")
            << QString(QChar(0)) + QChar(12) + QChar(27) << QByteArray("\x00\x0c\x1b", 3) << false;
        QTest::newRow("latin-1 letters")
            << QStringLiteral("\u00e9\u00ff\u00c8") << QByteArray("\xe9\xff\xc8") << false;
        QTest::newRow("windows-1252 high controls")
            << QStringLiteral("\u20ac\u201c\u201d\u2014\u0178")
            << QByteArray("\x80\x93\x94\x97\x9f") << false;
        // A character made from a byte value 128..159 goes out as that byte.
        QTest::newRow("byte values 128..159")
            << QStringLiteral("\u0080\u0081\u009f") << QByteArray("\x80\x81\x9f") << false;
        QTest::newRow("no code") << QStringLiteral("a\u03a9b") << QByteArray("a?b") << true;
        // QString stores this character as two UTF-16 units, yet it must give one question mark,
        // not two.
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
};

// Needs no display, as only a core application is created.
QTEST_GUILESS_MAIN(CodePageTest)
#include "tst_code_page.moc"
