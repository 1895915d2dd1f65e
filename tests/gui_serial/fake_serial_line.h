// fake_serial_line.h - a serial line double behind the serial control, with a printer on it.
//
// It keeps the line's state as a real port would (open, baud, parity, data bits), records
// every write as one piece and the settings in force at each write, and answers "<S1>" with
// X-On when the line runs at the printer's settings, as a printer does. refuseParityAndSeven
// makes it refuse parity and 7 data bits as a pseudo-terminal does. Bytes put with Arrive()
// are there for the next ReadAll.
// A slow printer: with queueWrites, written bytes wait (BytesToWrite) until a WaitForRoom,
// which lets the event loop run for drainMs and then takes them all; a stalled printer takes
// nothing, so WaitForRoom runs the event loop for its whole bound and gives false. Lose()
// fails the open line as an unplugged device does.
#pragma once

#include "zarvo/qt/serial_line.h"

#include <QEventLoop>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace zarvo::testing {

struct FakeLineState {
    QString openedPath;
    int opens = 0;
    bool open = false;
    bool failOpen = false;
    bool refuseParityAndSeven = false;
    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    QList<QByteArray> writes;    // each Write, as one piece
    QStringList settingsAtWrite; // "9600,N,8" at each write
    QByteArray input;            // waiting for ReadAll
    int clears = 0;
    std::optional<QString> printerAt; // "9600,E,7": answers <S1> at these settings only
    QByteArray answer = QByteArray(1, '\x11');
    qt::LineFailure openFailure{"open", std::make_error_code(std::errc::no_such_file_or_directory)};
    bool queueWrites = false;
    int drainMs = 0;
    bool stalled = false;
    qint64 queued = 0;
    int waitsForRoom = 0;
    std::function<void(const qt::LineFailure&)> lossHandler;

    void Lose(const qt::LineFailure& why) {
        if (!open)
            return;
        open = false;
        if (lossHandler)
            lossHandler(why);
    }

    QString Settings() const {
        return QString::number(baud) + "," + QLatin1Char(ParityLetter(parity)) + "," +
               QString::number(dataBits);
    }
    QByteArray AllWritten() const {
        QByteArray all;
        for (const QByteArray& w : writes)
            all += w;
        return all;
    }
};

class FakeSerialLine final : public qt::SerialLine {
public:
    explicit FakeSerialLine(FakeLineState* state) : s_(state) {}

    bool Open(const QString& path) override {
        ++s_->opens;
        s_->openedPath = path;
        if (s_->failOpen)
            return false;
        s_->open = true;
        s_->baud = 9600;
        s_->parity = Parity::None;
        s_->dataBits = 8;
        return true;
    }
    void Close() override { s_->open = false; }
    bool IsOpen() const override { return s_->open; }
    bool SetBaudRate(int baud) override {
        s_->baud = baud;
        return true;
    }
    bool SetParity(Parity parity) override {
        if (s_->refuseParityAndSeven && parity != Parity::None)
            return false;
        s_->parity = parity;
        return true;
    }
    bool SetDataBits(int bits) override {
        if (s_->refuseParityAndSeven && bits != 8)
            return false;
        s_->dataBits = bits;
        return true;
    }
    bool SetStopBits(int bits) override { return bits == 1; }
    bool Write(const QByteArray& bytes) override {
        if (!s_->open)
            return false;
        if (s_->queueWrites)
            s_->queued += bytes.size();
        s_->writes << bytes;
        s_->settingsAtWrite << s_->Settings();
        // A fast printer: its answer is back before the discard that follows the write.
        if (bytes.contains("<S1>") && s_->printerAt && *s_->printerAt == s_->Settings())
            s_->input += s_->answer;
        return true;
    }
    QByteArray ReadAll() override {
        QByteArray all = s_->input;
        s_->input.clear();
        return all;
    }
    bool ClearInput() override {
        ++s_->clears;
        s_->input.clear();
        return true;
    }

    qt::LineFailure LastFailure() const override { return s_->openFailure; }
    void SetLossHandler(std::function<void(const qt::LineFailure&)> handler) override {
        s_->lossHandler = std::move(handler);
    }
    qint64 BytesToWrite() const override { return s_->queued; }
    bool WaitForRoom(qint64, int boundMs) override {
        ++s_->waitsForRoom;
        QEventLoop loop;
        QTimer::singleShot(s_->stalled ? boundMs : s_->drainMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!s_->open || s_->stalled)
            return false;
        s_->queued = 0;
        return true;
    }
    void DropOutput() override { s_->queued = 0; }

private:
    FakeLineState* s_;
};

} // namespace zarvo::testing
