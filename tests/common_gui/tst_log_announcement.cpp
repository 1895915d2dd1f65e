// The message log tells screen readers of each new line: every AddMessage raises one
// text-inserted accessibility event on the log's box, at the place of the new line, with
// its text. Qt raises accessibility events only while a reader's bridge is on, so the test
// runs on a desktop session with the accessibility bus (with_xvfb.sh, with_a11y_bus.sh) and
// takes the events through Qt's update handler in place of the bridge.
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/message_log.h"

#include <QAccessible>
#include <QTest>

namespace {

// Each text-inserted event as "<object> at <position>: <text>".
QStringList inserted;

void Collect(QAccessibleEvent* event) {
    if (event->type() == QAccessible::TextInserted) {
        auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
        inserted << QStringLiteral("%1 at %2: %3")
                        .arg(event->object() ? event->object()->objectName() : "(none)")
                        .arg(insert->changePosition())
                        .arg(insert->textInserted());
    }
}

// A line as the box holds it: Qt reports a paragraph's end as U+2029.
QString Line(int position, const QString& text) {
    return QStringLiteral("txtmsg at %1: ").arg(position) + text + QChar(QChar::ParagraphSeparator);
}

} // namespace

class LogAnnouncementTest : public QObject {
    Q_OBJECT

    zarvo::gui::LogView box_;

private slots:
    void initTestCase() {
        box_.setObjectName("txtmsg");
        box_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box_));
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "no screen reader bridge", 10000);
        QAccessible::installUpdateHandler(Collect);
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }
    void init() { inserted.clear(); }

    void eachNewLineIsAnnounced() {
        zarvo::gui::MessageLog log(&box_);
        log.AddMessage("Sent String to Printer - ABC");
        QCOMPARE(inserted, QStringList{Line(0, "Sent String to Printer - ABC")});
        inserted.clear();
        log.AddMessage("\r\nNumber\tValue\tMeaning"); // a line that opens with a line break
        QCOMPARE(inserted, QStringList{Line(29, QChar(QChar::ParagraphSeparator) +
                                                    QStringLiteral("Number\tValue\tMeaning"))});
    }

    void aLineAfterASelectionIsAnnouncedAtTheEnd() {
        zarvo::gui::MessageLog log(&box_);
        log.ClearMessages();
        log.AddMessage("first");
        log.AddMessage("second");
        box_.SelectAll();
        inserted.clear();
        log.AddMessage("third");
        QCOMPARE(inserted, QStringList{Line(13, "third")});
        log.ClearMessages();
        inserted.clear();
        log.AddMessage("again");
        QCOMPARE(inserted, QStringList{Line(0, "again")});
    }
};

QTEST_MAIN(LogAnnouncementTest)
#include "tst_log_announcement.moc"
