// The layout of usbtester's windows: every control's place, size, text, tool tip, font and
// colour, checked on the real windows; the windows are also rendered to PNG files in the
// build tree (artifacts/) for a look by eye.
#include "frm_num.h"
#include "frm_zarvo.h"
#include "scale_run.h"
#include "scripted_double.h"
#include "shown_text.h"
#include "zarvo/gui/log_view.h"
#include "zarvo/qt/tool_fonts.h"
#include "zarvo_api_library.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zarvo::usbtester;
using zarvo::testing::ShownText;
using zarvo::testing::ShownTextOf;
using zarvo::usbtester::test::ScriptedDouble;

namespace {

QString ArtifactPath(const QString& name) {
    return zarvo::testing::RunArtifactPath(QStringLiteral(ZARVO_ARTIFACTS_DIR), name);
}

// The colour at a point given in pixels of the window, whatever the picture's scale.
QColor ColourAt(const QImage& picture, int x, int y) {
    const qreal ratio = picture.devicePixelRatio();
    return picture.pixelColor(qRound(x * ratio), qRound(y * ratio));
}

void VerifyTextsWhole(const QWidget& window) {
    const QStringList cut = zarvo::testing::CutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    const QStringList blurred = zarvo::testing::BlurredTexts(window);
    QVERIFY2(blurred.isEmpty(), qPrintable(blurred.join(", ")));
}

} // namespace

class TestUsbtesterLayout : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    std::unique_ptr<ZarvoApiLibrary> api_;
    // Built on *api_, and therefore declared after it: members are destroyed in reverse order, so
    // the window goes first.
    std::unique_ptr<FrmZarvo> window_;

private slots:
    void initTestCase() {
        QVERIFY2(lib_.Loaded(), qPrintable(lib_.LoadError()));
        zarvo::qt::LoadToolFonts(); // as the program does, so the pictures show its faces
        // The script lives in the library, so it is cleared before the tool's own library object
        // and window are made.
        lib_.Reset();
        api_ = std::make_unique<ZarvoApiLibrary>();
        window_ = std::make_unique<FrmZarvo>(*api_, QCoreApplication::applicationDirPath());
    }
    void cleanupTestCase() {
        // The window is released before the library object it was given.
        window_.reset();
        api_.reset();
    }

    // Before the load: the controls as built.
    void mainControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        const QString comic = "Comic Sans MS", sans = "MS Sans Serif";
        QTest::newRow("LblCmd") << "LblCmd" << QRect(8, 16, 265, 17)
                                << "Enter String (or Ascii Decimal Value)  Here"
                                << "" << comic << 9.75 << false;
        QTest::newRow("TxtCmd") << "TxtCmd" << QRect(8, 32, 665, 33) << ""
                                << "Enter string or ASCII # here and then choose procedure below."
                                << sans << 13.5 << false;
        QTest::newRow("LblCount") << "LblCount" << QRect(320, 72, 97, 17) << "# of Copies"
                                  << "" << comic << 9.75 << false;
        QTest::newRow("LstProcedure")
            << "LstProcedure" << QRect(8, 88, 297, 34) << "Choose Procedure"
            << "Pick an example procedure from this list" << comic << 14.25 << false;
        QTest::newRow("TxtCount") << "TxtCount" << QRect(320, 88, 97, 31) << "1"
                                  << "Enter # of copies here and then select Procedure" << sans
                                  << 13.5 << false;
        QTest::newRow("CmdClear") << "CmdClear" << QRect(440, 88, 89, 33) << "Clear Screen"
                                  << "Clear out messages" << comic << 8.25 << false;
        QTest::newRow("CmdRead") << "CmdRead" << QRect(552, 88, 89, 33) << "Read Buffer"
                                 << "Click here to read the printer buffer." << comic << 8.25
                                 << false;
        QTest::newRow("CmdPick") << "CmdPick" << QRect(216, 128, 89, 33) << "Pick A Printer"
                                 << "" << comic << 8.25 << false;
        QTest::newRow("CmdScan") << "CmdScan" << QRect(328, 128, 89, 33) << "Scan for Printers"
                                 << "" << comic << 8.25 << false;
        QTest::newRow("CmdTime") << "CmdTime" << QRect(440, 128, 89, 33) << "USB Timeout"
                                 << "Set USB R/W timeout period" << comic << 6.75 << true;
        QTest::newRow("CmdStatus") << "CmdStatus" << QRect(552, 128, 89, 33) << "USB Status"
                                   << "Check USB Interface Status" << comic << 6.75 << true;
        QTest::newRow("txtmsg") << "txtmsg" << QRect(8, 168, 681, 233) << ""
                                << "Messages are displayed here" << comic << 8.25 << false;
    }
    void mainControls() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, bold);
        auto* w = window_->findChild<QWidget*>(name);
        QVERIFY(w != nullptr);
        QCOMPARE(w->parentWidget(), window_.get());
        QCOMPARE(w->geometry(), place);
        QCOMPARE(ShownTextOf(w), text);
        QCOMPARE(w->toolTip(), toolTip);
        const QFont asked = zarvo::qt::AskedFont(*w); // drawn by a face sharp at the scale
        QCOMPARE(asked.family(), family);
        QCOMPARE(asked.pointSizeF(), points);
        QCOMPARE(asked.bold(), bold);
    }

    void mainWindowBeforeLoad() {
        QCOMPARE(window_->windowTitle(),
                 QStringLiteral("Zarvo Systems USB Printer Test Tool V 3.0"));
        QVERIFY(!window_->isVisible());
        QVERIFY(!window_->findChild<QPushButton*>("CmdPick")->isEnabled());
        auto* list = window_->findChild<QComboBox*>("LstProcedure");
        QVERIFY(list->isEditable());
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items.append(list->itemText(i));
        }
        QCOMPARE(items, (QStringList{"ZTS Test Ticket", "HP Test Ticket", "Send String",
                                     "Send Ascii", "Send File", "ZTS Form Feed", "HP Form Feed"}));
        auto* log = window_->findChild<zarvo::gui::LogView*>("txtmsg");
        QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(window_->palette().color(QPalette::Window), QColor(192, 192, 255));
        QCOMPARE(window_->findChild<QLabel*>("LblCount")->alignment() & Qt::AlignHCenter,
                 Qt::AlignHCenter);
    }

    void mainWindowShownByTheLoad() {
        lib_.AddPrinter(42, 0x0101);
        lib_.AddPrinter(1234567, 0x0001);
        window_->Form_Load();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(window_->frameGeometry().size(), QSize(696, 414));
        const QRect screen = window_->screen()->availableGeometry();
        QVERIFY(qAbs(window_->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(window_->frameGeometry().center().y() - screen.center().y()) <= 1);

        const QImage image = window_->grab().toImage();
        QVERIFY(image.save(ArtifactPath(QStringLiteral("usbtester_main.png"))));
        // The inner part of the 696 x 414 frame.
        QCOMPARE(image.deviceIndependentSize().toSize(), window_->size());
        // The light blue of the window, and the white of the labels, where no text is drawn.
        QCOMPARE(ColourAt(image, 2, 2), QColor(192, 192, 255));
        QCOMPARE(ColourAt(image, 690, 405), QColor(192, 192, 255));
        QCOMPARE(ColourAt(image, 271, 17), QColor(Qt::white));
        QCOMPARE(ColourAt(image, 321, 73), QColor(Qt::white));
        // Between the controls the window shows through.
        QCOMPARE(ColourAt(image, 310, 100), QColor(192, 192, 255));
        VerifyTextsWhole(*window_);
        // Everything lies inside the window.
        for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                continue;
            }
            QVERIFY2(window_->rect().contains(child->geometry()), qPrintable(child->objectName()));
        }
    }

    void numDialog_data() {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label1");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<bool>("second");
        QTest::newRow("pick") << true << "Pick a Printer by Device Number"
                              << "Device Number"
                              << "" << false;
        QTest::newRow("timeouts") << false << "USB R/W Timeout - milliseconds"
                                  << "Write Timeout"
                                  << "Read Timeout" << true;
    }
    void numDialog() {
        QFETCH(bool, pick);
        QFETCH(QString, title);
        QFETCH(QString, label1);
        QFETCH(QString, label2);
        QFETCH(bool, second);
        FrmNum& dialog = window_->frmNum();
        pick ? dialog.ShowForPick() : dialog.ShowForTimeouts();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.isModal());
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.frameGeometry().size(), QSize(312, 213));

        struct Control {
            const char* name;
            QRect place;
            bool shown;
        };
        const Control controls[] = {{"LblNum1", QRect(8, 64, 137, 17), true},
                                    {"TxtNum1", QRect(160, 56, 137, 33), true},
                                    {"LblNum2", QRect(8, 120, 137, 17), second},
                                    {"TxtNum2", QRect(160, 112, 137, 33), second},
                                    {"CmdOK", QRect(48, 176, 73, 25), true},
                                    {"CmdCancel", QRect(176, 176, 73, 25), true}};
        for (const Control& c : controls) {
            auto* w = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(w != nullptr, c.name);
            QCOMPARE(w->geometry(), c.place);
            QCOMPARE(w->isVisible(), c.shown);
        }
        auto* l1 = dialog.findChild<QLabel*>("LblNum1");
        auto* l2 = dialog.findChild<QLabel*>("LblNum2");
        QCOMPARE(ShownText(l1->text()), label1);
        QCOMPARE(ShownText(l2->text()), label2);
        for (QLabel* l : {l1, l2}) {
            QCOMPARE(l->alignment() & Qt::AlignRight, Qt::AlignRight);
            const QFont asked = zarvo::qt::AskedFont(*l);
            QCOMPARE(asked.family(), QStringLiteral("MS Sans Serif"));
            QCOMPARE(asked.pointSizeF(), 8.25);
            QVERIFY(asked.bold());
        }
        for (const char* name : {"TxtNum1", "TxtNum2"}) {
            auto* box = dialog.findChild<QLineEdit*>(name);
            QCOMPARE(box->text(), QString());
            QCOMPARE(zarvo::qt::AskedFont(*box).family(), QStringLiteral("MS Sans Serif"));
            QCOMPARE(zarvo::qt::AskedFont(*box).pointSizeF(), 13.5);
        }
        QCOMPARE(ShownTextOf(dialog.findChild<QPushButton*>("CmdOK")), QStringLiteral("OK"));
        QCOMPARE(ShownTextOf(dialog.findChild<QPushButton*>("CmdCancel")),
                 QStringLiteral("Cancel"));
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QLineEdit*>("TxtNum1"));

        const QImage image = dialog.grab().toImage();
        QVERIFY(image.save(ArtifactPath(pick ? QStringLiteral("usbtester_frmnum_pick.png")
                                             : QStringLiteral("usbtester_frmnum_timeouts.png"))));
        QCOMPARE(image.deviceIndependentSize().toSize(), dialog.size());
        VerifyTextsWhole(dialog);
        dialog.hide();
    }

    // The labels' text at this scale against the 1x run's: the window's own face and the
    // dialog's fixed-size one.
    void textGrowsWithTheScale() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        FrmNum& dialog = window_->frmNum();
        dialog.ShowForTimeouts();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        zarvo::testing::NamedControls labels;
        for (const char* name : {"LblCmd", "LblCount"})
            labels << qMakePair(QString("FrmZarvo.") + name,
                                window_->findChild<QWidget*>(QString::fromLatin1(name)));
        labels << qMakePair(QString("FrmNum.LblNum1"), dialog.findChild<QWidget*>("LblNum1"));
        zarvo::testing::CheckInkHeights(QStringLiteral(ZARVO_ARTIFACTS_DIR), labels);
        dialog.hide();
    }
};

QTEST_MAIN(TestUsbtesterLayout)
#include "tst_usbtester_layout.moc"
