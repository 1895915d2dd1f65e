// tester_fixture.h - a serial tester main window of either build over a serial line double,
// with its program folder in a temporary directory and the beep counted.
#pragma once

#include "fake_serial_line.h"
#include "find_control.h"
#include "frm_zarvo.h"
#include "list_pick.h"
#include "zarvo/qt/beep.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace zarvo::testing {

inline QByteArray Pattern(int size, int seed = 0) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) % 256);
    return bytes;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct TesterFixture {
    // load: run Form_Load with a printer at 9600,E,7, which answers the first trial.
    explicit TesterFixture(sertester::TesterBuild build, bool load = true) {
        state.printerAt = QStringLiteral("9600,E,7");
        window =
            std::make_unique<sertester::FrmZarvo>(build, std::make_unique<FakeSerialLine>(&state));
        window->procedureList().SetProgramFolder(dir.path());
        qt::SetBeepHandler([this] { ++beeps; });
        if (load)
            window->Form_Load();
        state.writes.clear();
        state.settingsAtWrite.clear();
    }
    ~TesterFixture() { qt::SetBeepHandler({}); }

    QString File(const QString& name) const { return dir.filePath(name); }

    // Picks an item of LstProcedure with the mouse, through its drop-down list.
    void PickWithMouse(int position) {
        PickInList(Find<QComboBox>(*window, "LstProcedure"), position);
    }

    FakeLineState state;
    QTemporaryDir dir;
    std::unique_ptr<sertester::FrmZarvo> window;
    int beeps = 0;
};

inline QList<int> PieceSizes(const QList<QByteArray>& writes) {
    QList<int> sizes;
    for (const QByteArray& w : writes)
        sizes << w.size();
    return sizes;
}

} // namespace zarvo::testing
