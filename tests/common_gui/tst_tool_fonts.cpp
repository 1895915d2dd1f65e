// The windows' fonts at the screen's scale: the fixed-size "MS Sans Serif" drawn as it is at
// 1x and by a scalable stand-in with capitals as tall elsewhere, a scalable face left as it
// is, and a window that moves between screens of two scales taking each one's. Runs on the
// offscreen platform with two screens, of scale 1 and 2 (two_screens.json).
#include "zarvo/qt/tool_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace zarvo::qt;

// fontAtScale checks the choice of font as a plain function of asked font and scale. The window
// test checks that the same choice is applied to live widgets and undone again.
class ToolFontsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots and skips them if it fails. Without the loaded
    // faces the family comparisons would report whatever the system falls back to.
    void initTestCase() { QVERIFY(LoadToolFonts()); }

    // Three sizes, two weights and three scales give 18 rows, and the scalable face adds one.
    // drawnIn is the family the font must really resolve to.
    void fontAtScale_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("drawnIn");
        for (const double points : {8.25, 9.75, 13.5}) {
            for (const bool bold : {false, true}) {
                const char* weight = bold ? "bold" : "regular";
                QTest::addRow("MS Sans Serif %g %s at 1x", points, weight)
                    << kMsSansSerif << points << bold << 1.0 << "MS Sans Serif";
                QTest::addRow("MS Sans Serif %g %s at 1.5x", points, weight)
                    << kMsSansSerif << points << bold << 1.5 << "Tahoma";
                QTest::addRow("MS Sans Serif %g %s at 2x", points, weight)
                    << kMsSansSerif << points << bold << 2.0 << "Tahoma";
            }
        }
        // The font is expected back unchanged even at 2x, so "Comic Neue" is what the asked font
        // already resolves to, not a replacement made for the scale.
        QTest::newRow("Comic Sans MS at 2x, a face of any size")
            << kComicSansMs << 9.75 << false << 2.0 << "Comic Neue";
    }
    void fontAtScale() {
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(double, scale);
        QFETCH(QString, drawnIn);
        const QFont asked = ToolFont(family, points, bold);
        const QFont drawn = FontAtScale(asked, scale);
        // QFontInfo reports the face actually matched, while QFont::family() would only repeat the
        // requested name.
        QCOMPARE(QFontInfo(drawn).family(), drawnIn);
        QCOMPARE(drawn.bold(), bold);
        if (drawnIn == QStringLiteral("Tahoma"))
            QVERIFY2(qAbs(QFontMetricsF(drawn).capHeight() - QFontMetricsF(asked).capHeight()) <=
                         0.5,
                     "capitals not as tall as the fixed face draws them");
        else
            QCOMPARE(drawn, asked);
    }

    void aWindowTakesTheScaleOfTheScreenItMovesTo() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Guards the screens[1] accesses below.
        QCOMPARE(screens.size(), 2);
        QWidget window;
        SetToolFont(window, kMsSansSerif, 8.25);
        auto* label = new QLabel(QStringLiteral("Read Buffer"), &window);
        SetToolFont(*label, kMsSansSerif, 13.5, true);
        auto* plain = new QLabel(QStringLiteral("inherits"), &window); // asks for no font
        FollowScreenScale(window);
        window.move(screens[0]->geometry().topLeft() + QPoint(50, 50));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), screens[0]);
        for (const QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(label),
                                 static_cast<QWidget*>(plain)})
            QCOMPARE(QFontInfo(w->font()).family(), QString("MS Sans Serif"));

        // The native window handle exists only once the window has been shown.
        window.windowHandle()->setScreen(screens[1]);
        // Only the first comparison waits; the window and the inheriting label must have changed
        // by the time this label has.
        QTRY_COMPARE(QFontInfo(label->font()).family(), QString("Tahoma"));
        QCOMPARE(QFontInfo(window.font()).family(), QString("Tahoma"));
        QCOMPARE(QFontInfo(plain->font()).family(), QString("Tahoma"));
        QVERIFY(label->font().bold());
        // The asked font is kept apart from the drawn one, so the next screen's font is worked out
        // from the original request.
        QCOMPARE(AskedFont(*label), ToolFont(kMsSansSerif, 13.5, true)); // what it asks stays

        window.windowHandle()->setScreen(screens[0]);
        QTRY_COMPARE(QFontInfo(label->font()).family(), QString("MS Sans Serif"));
        QCOMPARE(label->font(), ToolFont(kMsSansSerif, 13.5, true));
    }
};

QTEST_MAIN(ToolFontsTest)
#include "tst_tool_fonts.moc"
