// A drop-down list with an edit field acts only on a pick from its open list: typed text,
// focus leaving, the wheel and the arrow keys over the closed list run nothing. Real key,
// mouse and wheel events on a shown window.
#include "list_pick.h"
#include "zarvo/gui/list_picks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using zarvo::gui::ListPicks;

namespace {
// A window with an editable list as the testers make theirs, and a text box to move to.
struct Fixture {
    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        list = new QComboBox(&window);
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        list->addItems({"ZTS Test Ticket", "HP Test Ticket", "Send String", "57600", "5"});
        list->setCurrentIndex(-1);
        list->setEditText("Choose Procedure");
        picks = new ListPicks(list);
        other = new QLineEdit(&window);
        layout->addWidget(list);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        list->setFocus();
    }
    void Wheel(QWidget* over, int notches) {
        const QPointF at = QPointF(over->rect().center());
        QWheelEvent wheel(at, over->mapToGlobal(at), {}, QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    }
    bool Open() const { return list->view()->isVisible(); }

    QWidget window;
    QComboBox* list;
    ListPicks* picks;
    QLineEdit* other;
};
} // namespace

class ListPicksTest : public QObject {
    Q_OBJECT
private slots:
    void typedTextRunsNothing_data();
    void typedTextRunsNothing();
    void wheelOverTheClosedListRunsNothing();
    void arrowKeysOnTheClosedListOpenIt();
    void mousePickInTheOpenListRuns();
    void keyboardPickInTheOpenListRuns();
    void wheelOverTheOpenListOnlyScrolls();
};

void ListPicksTest::typedTextRunsNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ending"); // how editing ends: a key, or 0 for a click elsewhere
    QTest::newRow("h, Tab") << "h" << int(Qt::Key_Tab);
    QTest::newRow("h, click elsewhere") << "h" << 0;
    QTest::newRow("h, Enter") << "h" << int(Qt::Key_Return);
    QTest::newRow("5 in a baud list, Tab") << "5" << int(Qt::Key_Tab);
    QTest::newRow("a whole item, Tab") << "HP Test Ticket" << int(Qt::Key_Tab);
    QTest::newRow("a whole item, Enter") << "HP Test Ticket" << int(Qt::Key_Return);
}

void ListPicksTest::typedTextRunsNothing() {
    QFETCH(QString, typed);
    QFETCH(int, ending);
    Fixture f;
    QSignalSpy picked(f.picks, &ListPicks::picked);
    f.list->lineEdit()->selectAll();
    QTest::keyClicks(f.list, typed);
    // No completer: what was typed stays what was typed.
    QCOMPARE(f.list->currentText(), typed);
    if (ending == 0) {
        QTest::mouseClick(f.other, Qt::LeftButton);
        f.other->setFocus(Qt::MouseFocusReason);
    } else {
        QTest::keyClick(f.list, static_cast<Qt::Key>(ending));
    }
    if (ending != Qt::Key_Return)
        QTRY_VERIFY(f.other->hasFocus());
    QCoreApplication::processEvents();
    QCOMPARE(picked.count(), 0);
}

void ListPicksTest::wheelOverTheClosedListRunsNothing() {
    Fixture f;
    f.list->setCurrentIndex(1);
    f.other->setFocus(); // the wheel acts without focus too
    QSignalSpy picked(f.picks, &ListPicks::picked);
    zarvo::testing::WheelOver(f.list, 3);
    zarvo::testing::WheelOver(f.list, -1);
    QCOMPARE(picked.count(), 0);
    QCOMPARE(f.list->currentIndex(), 1);
}

void ListPicksTest::arrowKeysOnTheClosedListOpenIt() {
    Fixture f;
    f.list->setCurrentIndex(1);
    QSignalSpy picked(f.picks, &ListPicks::picked);
    QTest::keyClick(f.list, Qt::Key_Down);
    QTRY_VERIFY(f.Open());
    QCOMPARE(picked.count(), 0);
    QCOMPARE(f.list->currentIndex(), 1);
    QTest::keyClick(f.list->view(), Qt::Key_Escape);
    QTRY_VERIFY(!f.Open());
    QCOMPARE(picked.count(), 0);
}

void ListPicksTest::mousePickInTheOpenListRuns() {
    Fixture f;
    QSignalSpy picked(f.picks, &ListPicks::picked);
    zarvo::testing::PickInList(f.list, 2);
    QTRY_COMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 2);
    // The same item again runs again; focus leaving afterwards runs nothing more.
    zarvo::testing::PickInList(f.list, 2);
    QTRY_COMPARE(picked.count(), 2);
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QCOMPARE(picked.count(), 2);
}

void ListPicksTest::keyboardPickInTheOpenListRuns() {
    Fixture f;
    f.list->setCurrentIndex(0);
    QSignalSpy picked(f.picks, &ListPicks::picked);
    QTest::keyClick(f.list, Qt::Key_Down, Qt::AltModifier); // opens the list
    QTRY_VERIFY(f.Open());
    QTest::keyClick(f.list->view(), Qt::Key_Down);
    QTest::keyClick(f.list->view(), Qt::Key_Return);
    QTRY_COMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 1);
}

void ListPicksTest::wheelOverTheOpenListOnlyScrolls() {
    Fixture f;
    f.list->showPopup();
    QTRY_VERIFY(f.Open());
    QSignalSpy picked(f.picks, &ListPicks::picked);
    zarvo::testing::WheelOver(f.list->view()->viewport(), 1);
    QCOMPARE(picked.count(), 0);
    QVERIFY(f.Open());
}

QTEST_MAIN(ListPicksTest)
#include "tst_list_picks.moc"
