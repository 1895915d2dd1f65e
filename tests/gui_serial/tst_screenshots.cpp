// The windows as drawn: both builds' main windows, the settings dialog and the file dialog
// are rendered to PNG files (kept in the build tree's artifacts folder for review, one folder
// per screen scale the test is run at), and every control's place, size, text, tool tip,
// font and colour is checked against the windows' layout in twips (15 twips a pixel). At
// every scale no text is cut or drawn blurred, and text is drawn the scale times as tall as
// at 1x (scale_run.h).
#include "frm_comm.h"
#include "modal_helper.h"
#include "scale_run.h"
#include "shown_text.h"
#include "tester_fixture.h"
#include "zarvo/qt/tool_fonts.h"

#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeView>

using namespace zarvo::testing;
using zarvo::sertester::TesterBuild;
// Each test builds a fresh TesterFixture, shows its window and compares the live widgets with
// values kept in twips, which are divided by 15 to get pixels. Functions ending in _data supply
// rows, and the test of the same name fetches them by column name. Fonts and port variables are
// process-wide state, prepared once before the first test. The settings dialog is reached through
// the main window's baud button, while the file dialog runs modally, so its checks sit in a
// handler registered beforehand. Pictures are taken from the same shown widgets that the checks
// read.
Q_DECLARE_METATYPE(zarvo::sertester::TesterBuild)

namespace {
// ZARVO_ARTIFACTS_DIR has to be a macro for a string literal: QStringLiteral builds its text at
// compile time and takes no run-time path.
QString ArtifactPath(const QString& name) {
    return RunArtifactPath(QStringLiteral(ZARVO_ARTIFACTS_DIR), name);
}

// The font the control asks for, and a face that draws it sharp at the window's scale: the
// fixed-size "MS Sans Serif" itself at 1x.
void VerifyFont(QWidget* control, double points, bool bold) {
    const QFont asked = zarvo::qt::AskedFont(*control);
    QCOMPARE(asked.family(), QString("MS Sans Serif"));
    QCOMPARE(asked.pointSizeF(), points);
    QCOMPARE(asked.bold(), bold);
    // QFontInfo tells which font was really matched, so a missing font file fails here even though
    // the asked family above still compares equal. At other scales another face may stand in,
    // hence the condition.
    if (qFuzzyCompare(zarvo::qt::ScaleOf(*control), 1.0))
        QCOMPARE(QFontInfo(control->font()).family(), QString("MS Sans Serif"));
    // The whole window is searched, not just this control, so a data row can fail over the text of
    // a neighbour, which the message then names.
    const QStringList blurred = BlurredTexts(*control->window());
    QVERIFY2(blurred.isEmpty(), qPrintable(blurred.join(", ")));
}

// A failed check returns from this helper only, not from the test that called it. The caller goes
// on, so a picture it saves afterwards is still written when a text is cut. Blurred texts are
// looked at only once no text is cut.
void VerifyTextsWhole(const QWidget& window) {
    const QStringList cut = CutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    const QStringList blurred = BlurredTexts(window);
    QVERIFY2(blurred.isEmpty(), qPrintable(blurred.join(", ")));
}

// The grab holds the widget and its children without a window frame. The picture format follows
// from the suffix of the name, so callers have to pass one.
void Save(QWidget* widget, const QString& name) {
    const QPixmap shot = widget->grab();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(ArtifactPath(name)));
}

} // namespace

// Qt Test finds the tests by their being private slots and runs them in this order. It calls
// initTestCase once before them and never runs a _data slot as a test of its own.
class ScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowControls_data();
    void mainWindowControls();
    void mainWindows_data();
    void mainWindows();
    void settingsDialog();
    void textGrowsWithTheScale();
    void settingsDialogControls_data();
    void settingsDialogControls();
    void fileDialog();
};

void ScreenshotsTest::initTestCase() {
    // Fonts are loaded before any window exists, since VerifyFont expects the family by name and
    // the text checks depend on what is drawn with it.
    QVERIFY(zarvo::qt::LoadToolFonts());
    // Both variables lead to paths that do not exist, so no test reaches a device of the machine
    // through them.
    qputenv("ZARVO_COM1", "/nonexistent/com1");
    qputenv("ZARVO_COM2", "/nonexistent/com2");
}

void ScreenshotsTest::mainWindowControls_data() {
    // An enum can be a column type here because of the Q_DECLARE_METATYPE above: test data is
    // stored by meta type.
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<double>("points"); // 0: the default font
    QTest::addColumn<bool>("bold");
    struct Row {
        const char* name;
        int l, t, w, h;
        const char* text;
        const char* tip;
        double points;
        bool bold;
    };
    // Texts are compared exactly, so the leading space of " Current" and the runs of spaces
    // between the headings count. An empty tip means that the control must have none.
    const Row rows[] = {
        {"LblCmd", 120, 240, 3975, 255, "Enter String (or Ascii Decimal Value)  Here", "", 9.75,
         false},
        {"TxtCmd", 120, 480, 9975, 495, "", "Enter string here and then select Send String, below.",
         13.5, false},
        {"LblCount", 4800, 1080, 1455, 255, "# of File Copies", "", 9.75, false},
        {"LstProcedure", 120, 1320, 4455, 480, "Choose Procedure",
         "Pick an example procedure from this list", 13.5, false},
        {"TxtCount", 4800, 1320, 1455, 465, "1",
         "Enter # of copies here and then select Send File.", 13.5, false},
        {"CmdClear", 6600, 1320, 1335, 495, "Clear Screen", "Clear out messages", 0, false},
        {"CmdRead", 8280, 1320, 1215, 495, "Read Buffer", "Click here to read the printer buffer.",
         0, false},
        {"Label1", 7560, 1920, 975, 255, " Current", "", 8.25, true},
        {"Label2", 6600, 2160, 2775, 255, "Baud          Parity  #DB", "", 8.25, true},
        {"TxtBaud", 6600, 2370, 975, 285, "9600", "", 0, false},
        {"TxtParity", 7800, 2370, 255, 285, "E", "", 0, false},
        {"TxtBits", 8280, 2370, 255, 285, "7", "", 0, false},
        {"CmdBaud", 8760, 2160, 735, 495, "Change Baud", "", 0, false},
    };
    // The 13 rows hold for both builds and only the message log differs, which makes 14 rows a
    // build and 28 in all.
    for (const TesterBuild build : {TesterBuild::Current, TesterBuild::Older}) {
        const char* program = build == TesterBuild::Current ? "sertester2" : "sertester1";
        for (const Row& r : rows)
            QTest::addRow("%s %s", program, r.name) << build << r.name << QRect(r.l, r.t, r.w, r.h)
                                                    << r.text << r.tip << r.points << r.bold;
        // In pixels the log is 681 by 249 at (8, 200) in the current build, and 681 by 145 at (0,
        // 200) in the older one.
        const QRect log = build == TesterBuild::Current ? QRect(120, 3000, 10215, 3735)
                                                        : QRect(0, 3000, 10215, 2175);
        // Streamed values must have the column's type: points needs 0.0, as a plain 0 would be an
        // int and stop the run. A const char* is the exception, being stored as a QString.
        QTest::addRow("%s txtmsg", program) << build << "txtmsg" << log << QString()
                                            << "Messages are displayed here" << 0.0 << false;
    }
}

void ScreenshotsTest::mainWindowControls() {
    QFETCH(TesterBuild, build);
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(double, points);
    QFETCH(bool, bold);
    TesterFixture f(build); // a printer at 9600,E,7 answers the first trial
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The lookup goes by object name, so renaming a control in the window breaks its row here.
    auto* control = f.window->findChild<QWidget*>(name);
    QVERIFY(control);
    // Geometry is relative to the control's parent. LblCmd, for example, has 120, 240, 3975, 255
    // twips and must sit at (8, 16) with 265 by 17 pixels. The sizes in the table are multiples of
    // 15, so the integer division loses nothing.
    QCOMPARE(control->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(ShownTextOf(control), text);
    QCOMPARE(control->toolTip(), tip);
    if (points > 0)
        VerifyFont(control, points, bold);
    // A child counts as visible only while its window is shown too, which is why the window is
    // shown first.
    QVERIFY(control->isVisible());
}

void ScreenshotsTest::mainWindows_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<QString>("caption");
    // These come to 699 by 464 pixels for the current build and 686 by 347 for the older one.
    QTest::addColumn<QSize>("outerTwips");
    QTest::addColumn<bool>("lightBlue");
    QTest::newRow("sertester2") << TesterBuild::Current
                                << "Zarvo Systems Serial Printer Port Tester V 2.0"
                                << QSize(10485, 6960) << true;
    QTest::newRow("sertester1") << TesterBuild::Older << "Serial Port Tester" << QSize(10290, 5205)
                                << false;
}

void ScreenshotsTest::mainWindows() {
    QFETCH(TesterBuild, build);
    QFETCH(QString, caption);
    QFETCH(QSize, outerTwips);
    QFETCH(bool, lightBlue);
    TesterFixture f(build, false);
    // The flag is set before Form_Load, as the load has to run with it already in force.
    f.state.failOpen = true;
    f.window->Form_Load();
    // Puts a line into the log, so that the text checks and the picture have a message to show.
    f.window->messageLog().AddMessage("Sent String to Printer - <S1>");
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.window->windowTitle(), caption);
    // Under the offscreen platform there is no frame: the outer size is the client size.
    QCOMPARE(f.window->frameGeometry().size(), outerTwips / 15);
    // The window must be centred on the screen. One pixel of difference is allowed because the
    // centre of a rectangle is rounded to whole pixels.
    const QRect screen = f.window->screen()->availableGeometry();
    QVERIFY(qAbs(f.window->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(f.window->frameGeometry().center().y() - screen.center().y()) <= 1);

    const QColor window = f.window->palette().color(QPalette::Window);
    const QColor label2 = Find<QLabel>(*f.window, "Label2")->palette().color(QPalette::Window);
    // The older build is compared with the application's palette rather than a fixed colour, since
    // that one depends on the platform and style.
    if (lightBlue) {
        QCOMPARE(window, QColor(192, 192, 255));
        QCOMPARE(label2, QColor(192, 192, 255));
    } else {
        QCOMPARE(window, QApplication::palette().color(QPalette::Window));
        QCOMPARE(label2, QApplication::palette().color(QPalette::Window));
    }
    QCOMPARE(Find<QLabel>(*f.window, "LblCmd")->palette().color(QPalette::Window),
             QColor(Qt::white));
    // The mask drops the vertical alignment flags, which share the same value and would spoil a
    // plain comparison.
    QCOMPARE(Find<QLabel>(*f.window, "LblCount")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    for (QLineEdit* box :
         {Find<QLineEdit>(*f.window, "TxtBaud"), Find<QLineEdit>(*f.window, "TxtParity"),
          Find<QLineEdit>(*f.window, "TxtBits")})
        QVERIFY(box->isReadOnly());

    // A palette only says what was asked for; this reads what was painted. The topmost control
    // starts at (8, 16), so (5, 5) is bare window. The position counts image pixels, so at twice
    // the scale it is (2.5, 2.5) of the window and still bare.
    const QImage shot = f.window->grab().toImage();
    if (lightBlue) // a spot of bare window between the controls
        QCOMPARE(shot.pixelColor(5, 5), QColor(192, 192, 255));
    VerifyTextsWhole(*f.window);
    // The program name in front keeps the second row from overwriting the first row's picture.
    Save(f.window.get(), zarvo::sertester::ProgramName(build) + "-FrmZarvo.png");
}

void ScreenshotsTest::settingsDialog() {
    TesterFixture f(TesterBuild::Current);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The click returns while the dialog is still open, so the checks can simply follow it, unlike
    // those of the file dialog.
    QTest::mouseClick(Find<QPushButton>(*f.window, "CmdBaud"), Qt::LeftButton);
    auto* dialog = f.window->frmComm();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QString("Communication Rates"));
    QCOMPARE(dialog->frameGeometry().size(), QSize(3255, 3390) / 15);
    // The dialog has to open centred over the main window; a total of 2 leaves one pixel of
    // rounding in each direction.
    QVERIFY(
        (dialog->frameGeometry().center() - f.window->frameGeometry().center()).manhattanLength() <=
        2);
    QCOMPARE(dialog->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Window));
    QCOMPARE(Find<QLineEdit>(*dialog, "TxtBaud")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    VerifyTextsWhole(*dialog);
    Save(dialog, "FrmComm.png");
}

void ScreenshotsTest::textGrowsWithTheScale() {
    TesterFixture f(TesterBuild::Current);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->CmdBaud_Click();
    QWidget* dialog = f.window->frmComm();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Both windows own a Label2, so each entry carries its window's name to stay distinct. Both
    // windows are exposed by now, as the labels are measured as drawn.
    NamedControls labels;
    for (const char* name : {"LblCmd", "LblCount", "Label1", "Label2"})
        labels << qMakePair(QString("FrmZarvo.") + name, Find<QWidget>(*f.window, name));
    labels << qMakePair(QString("FrmComm.Label2"), Find<QWidget>(*dialog, "Label2"));
    CheckInkHeights(QStringLiteral(ZARVO_ARTIFACTS_DIR), labels);
}

void ScreenshotsTest::settingsDialogControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    // The items are compared only where the control turns out to be a combo box; other rows leave
    // the list empty and it is not looked at.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("boldFont");
    QTest::newRow("Label1") << "Label1" << QRect(1080, 120, 975, 255) << "    Current"
                            << "" << QStringList{} << true;
    QTest::newRow("Label2") << "Label2" << QRect(360, 360, 2775, 255)
                            << "Baud          Parity             #DB"
                            << "" << QStringList{} << true;
    QTest::newRow("TxtBaud") << "TxtBaud" << QRect(240, 720, 735, 285) << "9600"
                             << "" << QStringList{} << false;
    QTest::newRow("TxtParity") << "TxtParity" << QRect(1560, 720, 255, 285) << "E"
                               << "" << QStringList{} << false;
    QTest::newRow("TxtBits") << "TxtBits" << QRect(2760, 720, 255, 285) << "7"
                             << "" << QStringList{} << false;
    // "Baud Rate" is not one of the nine items. The box shows it as text in its edit field, which
    // is why the test also insists that the list is editable.
    QTest::newRow("LstBaud") << "LstBaud" << QRect(960, 1200, 1455, 315) << "Baud Rate"
                             << "Change Baud Rate"
                             << QStringList{"1200",  "2400",  "4800",  "9600",  "19200",
                                            "28800", "38400", "57600", "115200"}
                             << false;
    QTest::newRow("LstParity") << "LstParity" << QRect(960, 1680, 1455, 315) << "Parity"
                               << "Change Type of Parity" << QStringList{"N", "E", "O"} << false;
    QTest::newRow("LstBits") << "LstBits" << QRect(960, 2160, 1455, 315) << "Data Bits"
                             << "Change # of Data Bits" << QStringList{"7", "8"} << false;
    QTest::newRow("CmdOK") << "CmdOK" << QRect(240, 2760, 855, 495) << "OK"
                           << "Accept Current Values" << QStringList{} << true;
    QTest::newRow("CmdCancel") << "CmdCancel" << QRect(2160, 2760, 855, 495) << "Cancel"
                               << "Return to Previous Values" << QStringList{} << true;
}

void ScreenshotsTest::settingsDialogControls() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QStringList, items);
    QFETCH(bool, boldFont);
    TesterFixture f(TesterBuild::Current);
    f.window->show();
    f.window->CmdBaud_Click();
    auto* control = f.window->frmComm()->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(ShownTextOf(control), text);
    QCOMPARE(control->toolTip(), tip);
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        QStringList shown;
        // Collected in list order, so an entry out of place fails just like a missing one.
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        QCOMPARE(shown, items);
        QVERIFY(list->isEditable());
    }
    if (boldFont)
        VerifyFont(control, 8.25, true);
}

void ScreenshotsTest::fileDialog() {
    // Names, sizes and types of several widths (a folder, a file of 430 bytes, one of some
    // KiB, a long name, a name without a suffix); a second folder with a longer name yet,
    // since each folder the dialog reads is fitted again.
    TesterFixture f(TesterBuild::Current);
    WriteFile(f.File("ticket.txt"), QByteArray(430, 'x'));
    WriteFile(f.File("receipt_layout_for_the_front_counter.prn"), QByteArray(12345, 'x'));
    WriteFile(f.File("README"), "x");
    QVERIFY(QDir(f.dir.path()).mkdir("forms"));
    WriteFile(f.File("forms/a_much_longer_name_of_a_form_for_the_second_counter.txt"), "x");
    // Set before the dialog is run, so that it opens on the four entries made above: three files
    // and the folder.
    f.window->CommonDialog1().InitDir = f.dir.path();
    f.window->show();
    // Stays false unless the handler below gets as far as the picture. A failed check inside the
    // handler leaves only the handler, so this flag carries such an early end to the test itself.
    bool saved = false;
    // Has to be registered before Run(4), which does not return until the dialog is closed; the
    // handler does its work in between.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog) {
            // Closes the dialog on every way out, including a failed check that returns early.
            // Without it the modal dialog would stay open and Run(4) would never come back.
            const auto closeAtEnd = qScopeGuard([dialog] { dialog->reject(); });
            auto* view = dialog->findChild<QTreeView*>("treeView");
            // What a column's items ask for (QTreeView keeps its own override protected).
            const auto asked = [view](int column) {
                // The cast changes only the access; the call is virtual, so the tree view's own
                // measuring still runs.
                return static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
            };
            // Once a folder is read, every column is as wide as what it shows.
            const auto checkColumns = [&](int rows) {
                // The dialog's model reads folders in the background, so row count and column
                // widths settle only while events are processed. The QTRY macros keep doing that
                // until the value fits or the time is up.
                QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), rows);
                for (int column = 0; column < 4; ++column)
                    QTRY_VERIFY2(view->columnWidth(column) >= asked(column),
                                 qPrintable(QString("column %1: %2 of %3 pixels")
                                                .arg(column)
                                                .arg(view->columnWidth(column))
                                                .arg(asked(column))));
            };
            checkColumns(4);
            // Taken before the folder changes, so the picture shows all four entries.
            saved = dialog->grab().save(ArtifactPath("CommonDialog1.png"));
            // Kept for comparison: the file in "forms" has a longer name than any here, so the
            // name column must end up wider than this. A width fitted only once would fail the
            // last check.
            const int nameWidth = view->columnWidth(0);
            dialog->setDirectory(f.File("forms"));
            checkColumns(1);
            QVERIFY(view->columnWidth(0) > nameWidth);
        } else {
            // Some other modal window came up. Closing it lets Run(4) return, and the flag, still
            // false, then fails the test.
            modal->close();
        }
    });
    f.window->procedureList().Run(4);
    QVERIFY(saved);
    // The handler rejects the dialog, so the log must hold the cancel message and nothing else.
    QCOMPARE(f.window->messageLog().Text(), QString("Download File Canceled\r\n"));
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included after
// it, or the program would not link.
QTEST_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
