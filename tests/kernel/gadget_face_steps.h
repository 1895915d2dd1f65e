// gadget_face_steps.h - the windowed tests' side of the gadget face inside the test machine:
// printer 1's control FIFO is ZARVO_GADGET_CONTROL, its record ZARVO_RECORD, and printer
// N > 1 of "--gadgets" has the same names with ".N" after them; the face reports each command
// it carried out on its standard error, ZARVO_GADGET_ERR.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>

namespace zarvo::test {

// The file a variable names, for printer `printer` of the face.
inline QString FaceFile(const char* variable, int printer = 1) {
    const QString path = qEnvironmentVariable(variable);
    return printer == 1 ? path : path + "." + QString::number(printer);
}

inline QByteArray Slurp(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the printer received so far.
inline QByteArray Recorded(int printer = 1) {
    return Slurp(FaceFile("ZARVO_RECORD", printer));
}

// Sends one control command to a printer and waits until the face has carried it out.
inline bool Control(const QByteArray& command, int printer = 1) {
    const QByteArray done = "gadget: " + command + ": ";
    const QString report = qEnvironmentVariable("ZARVO_GADGET_ERR");
    const qsizetype before = Slurp(report).count(done);
    QFile fifo(FaceFile("ZARVO_GADGET_CONTROL", printer));
    if (!fifo.open(QIODevice::WriteOnly) || fifo.write(command + '\n') != command.size() + 1) {
        return false;
    }
    fifo.close();
    QElapsedTimer waited;
    waited.start();
    while (Slurp(report).count(done) == before) {
        if (waited.elapsed() > 10000) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

} // namespace zarvo::test
