// The usbtester program itself, run as a process from a folder of its own: without
// libzarvo_api.so, or with a copy that lacks USB_Find, it shows a box naming what is missing
// and ends with status 1; with the whole library it comes up and ends with 0 when closed.
// The window probe of the install tests answers the box and closes the window.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestUsbtesterProcess : public QObject {
    Q_OBJECT
private slots:
    void run_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("report");
        QTest::newRow("no library")
            << "no_library" << 1
            << "window-probe: dialog \"usbtester\": Unable to load the USB library libzarvo_api.so";
        // The reason, with the folders searched, also goes to standard error.
        QTest::newRow("no library, its reason")
            << "no_library" << 1 << "usbtester: libzarvo_api.so: not found in ";
        QTest::newRow("no USB_Find")
            << "double_without_find" << 1
            << "window-probe: dialog \"usbtester\": Unable to find the function USB_Find in the "
               "USB library libzarvo_api.so.";
        QTest::newRow("whole library")
            << "double_full" << 0
            << "window-probe: main window \"Zarvo Systems USB Printer Test Tool V 3.0\"";
        // Typing starts in the command box.
        QTest::newRow("whole library, the keys") << "double_full" << 0 << ", keys in TxtCmd\n";
    }
    void run() {
        QFETCH(QString, library);
        QFETCH(int, status);
        QFETCH(QString, report);
        // A copy away from build/bin, whose run path would lead to the real library.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("bin")));
        const QString program = scratch.filePath(QStringLiteral("bin/usbtester"));
        QVERIFY(QFile::copy(QStringLiteral(USBTESTER_PROGRAM), program));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"),
                   QStringLiteral(ZARVO_TEST_BINARY_DIR "/") + library);
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZARVO_WINDOW_PROBE));
        env.insert(QStringLiteral("ZARVO_PROBE_TITLE"),
                   QStringLiteral("Zarvo Systems USB Printer Test Tool V 3.0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(program);
        process.start();
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(errors.contains(report), qPrintable(errors));
        QCOMPARE(process.exitCode(), status);
    }
};

QTEST_GUILESS_MAIN(TestUsbtesterProcess)
#include "tst_usbtester_process.moc"
