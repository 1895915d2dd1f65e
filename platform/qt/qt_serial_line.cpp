// The system's serial line over QSerialPort.
//
// Known behaviour of QSerialPort on Linux that shapes this file:
//   - its exclusive-use lock is a lock file in /var/lock (the console tools honour it and
//     take one of the same kind); the console tools also flock the device, so the line does
//     too, and gives the port up when someone else holds that flock;
//   - on a pseudo-terminal, parity and 7 data bits are refused (UnsupportedOperationError)
//     and DTR cannot be set: each is a refused setting, the port stays open;
//   - settings given before open() are only stored, so the line opens at 8N1 and applies
//     settings afterwards, where a refusal shows.
#include "platform/ports/port_lock.h"
#include "platform/qt/serial_line.h"

#include <QSerialPort>

namespace zarvo::qt {

namespace {

class QtSerialLine final : public SerialLine {
public:
    bool Open(const QString& devicePath) override {
        Close();
        const ports::ForeignOpen unblocked(devicePath.toStdString()); // the kit's stale-lock rule
        port_.setPortName(QString::fromStdString(unblocked.Path()));
        port_.setBaudRate(QSerialPort::Baud9600);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!port_.open(QIODevice::ReadWrite))
            return false;
        if (!ports::PortLock::LockDevice(static_cast<int>(port_.handle()))) {
            port_.close();
            return false;
        }
        port_.setDataTerminalReady(true);
        port_.setRequestToSend(false);
        port_.clearError();
        return true;
    }

    void Close() override {
        if (port_.isOpen())
            port_.close();
    }

    bool IsOpen() const override { return port_.isOpen(); }

    bool SetBaudRate(int baud) override { return Settle(port_.setBaudRate(baud)); }

    bool SetParity(char parity) override {
        switch (parity) {
        case 'N':
            return Settle(port_.setParity(QSerialPort::NoParity));
        case 'E':
            return Settle(port_.setParity(QSerialPort::EvenParity));
        case 'O':
            return Settle(port_.setParity(QSerialPort::OddParity));
        default:
            return false;
        }
    }

    bool SetDataBits(int bits) override {
        if (bits < 5 || bits > 8)
            return false;
        return Settle(port_.setDataBits(static_cast<QSerialPort::DataBits>(bits)));
    }

    bool SetStopBits(int bits) override {
        if (bits != 1)
            return false;
        return Settle(port_.setStopBits(QSerialPort::OneStop));
    }

    bool Write(const QByteArray& bytes) override {
        if (!port_.isOpen())
            return false;
        const bool queued = port_.write(bytes) == bytes.size();
        port_.flush(); // as much as the device takes now; the rest goes from the event loop
        return queued;
    }

    QByteArray ReadAll() override {
        if (!port_.isOpen())
            return {};
        port_.waitForReadyRead(0); // takes in what the device holds, without waiting
        port_.clearError();
        return port_.readAll();
    }

    bool ClearInput() override {
        if (!port_.isOpen())
            return false;
        port_.waitForReadyRead(0);
        port_.readAll();
        return Settle(port_.clear(QSerialPort::Input));
    }

private:
    // A refused setting leaves an error on the port; the next steps must not see it.
    bool Settle(bool done) {
        if (!done)
            port_.clearError();
        return done;
    }

    QSerialPort port_;
};

} // namespace

std::unique_ptr<SerialLine> CreateSystemSerialLine() {
    return std::make_unique<QtSerialLine>();
}

} // namespace zarvo::qt
