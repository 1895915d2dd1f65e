// The system's serial line over QSerialPort.
//
// Known behaviour of QSerialPort on Linux that shapes this file:
//   - its exclusive-use lock is a lock file in /var/lock (the console tools honour it and
//     take one of the same kind); the console tools also flock the device, so the line does
//     too, and gives the port up when someone else holds that flock;
//   - on a pseudo-terminal, parity and 7 data bits are refused (UnsupportedOperationError)
//     and DTR cannot be set: each is a refused setting, the port stays open;
//   - settings given before open() are only stored, so the line opens at 8N1 and applies
//     settings afterwards, where a refusal shows;
//   - each of its setters is a terminal setting of its own (19 ioctls for the four), so the
//     four go to the tty together in one tcsetattr and are read back to see which it took
//     (a pseudo-terminal keeps 8 data bits without parity); its setters re-read the tty, so
//     they see what was set. A speed without a termios constant (28800) goes through its
//     own setter, which knows the other way;
//   - its write queues the bytes, and its zero-wait read polls, and both arm notifiers that
//     cost the event loop more turns: with nothing queued, bytes go to and come from the
//     device straight (non-blocking), and only the rest and the failures take its way;
//   - its open error keeps no errno (a taken lock file and EACCES both read "permission
//     error"), so a failed open asks the device itself why, and keeps Qt's text beside it;
//     its open writes the lock file (with an fdatasync) before it looks for the device, so
//     a device that is not there is told before the library is asked;
//   - a device that goes away gives a resource error (a write's EIO) or a read error (a
//     hung-up tty reads as end of file), and its notifiers then fire for ever: the line
//     closes at the first one. A device that is only full (EAGAIN) is reported as a
//     resource error too; that one is no loss.
#include "zarvo/ports/deadline_timer.h"
#include "zarvo/ports/lock_file_guard.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/ports/termios_settings.h"
#include "zarvo/qt/serial_line.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zarvo::qt {

namespace {

// Why QSerialPort could not open the device: the device's own answer to an open, or, when
// the device opens, the lock that QSerialPort found taken.
LineFailure OpenFailureOf(const QString& devicePath) {
    const QByteArray path = devicePath.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {"open", std::error_code(errno, std::generic_category())};
    ::close(fd);
    return {"lock", std::make_error_code(std::errc::resource_unavailable_try_again)};
}

class QtSerialLine final : public SerialLine {
public:
    QtSerialLine() {
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this](QSerialPort::SerialPortError error) { OnError(error); });
    }

    bool Open(const QString& devicePath) override {
        Close();
        // A device that is not there is told without the library's open, which would write
        // its lock file (with an fdatasync) only to remove it again; its words are the same.
        // A name that is no path is the library's to find (it looks for it under /dev).
        if (devicePath.startsWith(u'/') &&
            ::access(devicePath.toLocal8Bit().constData(), F_OK) != 0 && errno == ENOENT) {
            failure_ = {"open", std::make_error_code(std::errc::no_such_file_or_directory),
                        qt_error_string(ENOENT).toStdString()};
            return false;
        }
        const ports::ForeignOpen unblocked(devicePath.toStdString()); // the kit's stale-lock rule
        port_.setPortName(QString::fromStdString(unblocked.Path()));
        port_.setBaudRate(QSerialPort::Baud9600);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!port_.open(QIODevice::ReadWrite)) {
            failure_ = OpenFailureOf(devicePath);
            failure_.lineText = port_.errorString().toStdString();
            return false;
        }
        if (!ports::PortLock::LockDevice(static_cast<int>(port_.handle()))) {
            failure_ = {"lock", std::make_error_code(std::errc::resource_unavailable_try_again)};
            port_.close();
            return false;
        }
        // QSerialPort's own lock file goes with the tester when a signal ends it, too.
        lockGuard_.emplace(ports::PortLock::LockFilePath(unblocked.Path()));
        unwrittenAtLoss_ = 0;
        port_.setDataTerminalReady(true);
        port_.setRequestToSend(false);
        port_.clearError();
        return true;
    }

    void Close() override {
        lockGuard_.reset();
        if (port_.isOpen())
            port_.close();
    }

    bool IsOpen() const override { return port_.isOpen(); }

    bool SetBaudRate(int baud) override { return Settle(port_.setBaudRate(baud)); }

    bool SetParity(Parity parity) override {
        switch (parity) {
        case Parity::None:
            return Settle(port_.setParity(QSerialPort::NoParity));
        case Parity::Even:
            return Settle(port_.setParity(QSerialPort::EvenParity));
        case Parity::Odd:
            return Settle(port_.setParity(QSerialPort::OddParity));
        }
        return false;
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

    RefusedParts SetLine(const LineSettings& settings) override {
        const int fd = static_cast<int>(port_.handle());
        termios line{};
        if (!port_.isOpen() || ::tcgetattr(fd, &line) != 0)
            return SerialLine::SetLine(settings);
        ports::ApplyLine(line, settings);
        // The C library gives EINVAL for a change the driver took none of (a pseudo-terminal
        // keeps 8 data bits without parity), yet the settings went to the tty: the read-back
        // tells which parts it kept, as for any other change.
        termios back{};
        if ((::tcsetattr(fd, TCSANOW, &line) != 0 && errno != EINVAL) ||
            ::tcgetattr(fd, &back) != 0)
            return SerialLine::SetLine(settings);
        // Each part read back on its own: a speed set the other way has no constant to read.
        const std::optional<LineSettings> asked = ports::LineSettingsOf(line);
        const bool speedHasConstant = asked && asked->baud == settings.baud;
        RefusedParts refused;
        refused.baud = speedHasConstant ? ::cfgetospeed(&back) != ::cfgetospeed(&line)
                                        : !SetBaudRate(settings.baud);
        refused.dataBits = (back.c_cflag & CSIZE) != (line.c_cflag & CSIZE);
        refused.parity = (back.c_cflag & (PARENB | PARODD)) != (line.c_cflag & (PARENB | PARODD));
        refused.stopBits = (back.c_cflag & CSTOPB) != (line.c_cflag & CSTOPB);
        return refused;
    }

    bool Write(const QByteArray& bytes) override {
        if (!port_.isOpen())
            return false;
        // With nothing queued before them, the bytes go straight to the device: the serial
        // library would queue them, flush, and leave its write notifier on for two more turns
        // of the event loop. What the device does not take now, and a failure, go the
        // library's way, which queues the rest and tells a loss as before.
        const qsizetype taken = port_.bytesToWrite() == 0 ? WriteNow(bytes) : 0;
        if (taken == bytes.size())
            return true;
        const QByteArray rest = bytes.mid(taken);
        writing_ = true;
        const bool queued = port_.write(rest) == rest.size();
        port_.flush(); // as much as the device takes now; the rest goes from the event loop
        writing_ = false;
        return queued && port_.isOpen();
    }

    QByteArray ReadAll() override {
        if (!port_.isOpen())
            return {};
        // What the library took in already (if any), then what the device holds, read
        // straight from it (the library's zero wait polls and re-arms its notifiers each
        // time). An end of file or a failure goes the library's way, which tells the loss.
        QByteArray bytes = port_.bytesAvailable() > 0 ? port_.readAll() : QByteArray();
        if (ReadNow(bytes))
            return bytes;
        port_.waitForReadyRead(0);
        if (!port_.isOpen())
            return {}; // lost just now
        port_.clearError();
        return bytes + port_.readAll();
    }

    bool ClearInput() override {
        if (!port_.isOpen())
            return false;
        port_.waitForReadyRead(0);
        if (!port_.isOpen())
            return false;
        port_.readAll();
        return Settle(port_.clear(QSerialPort::Input));
    }

    LineFailure LastFailure() const override { return failure_; }

    void SetLossHandler(std::function<void(const LineFailure&)> handler) override {
        lossHandler_ = std::move(handler);
    }

    qint64 BytesToWrite() const override {
        return port_.isOpen() ? port_.bytesToWrite() + KernelQueue() : unwrittenAtLoss_;
    }

    bool WaitForRoom(qint64 fewerThan, int boundMs) override {
        using Clock = std::chrono::steady_clock;
        QEventLoop loop;
        // The bound ends on a timer the kernel keeps (a QTimer's wait may run 0.1 % over);
        // the precise QTimer beside it only stands in where the system gave no such timer.
        ports::DeadlineTimer kept;
        std::optional<QSocketNotifier> keptPassed;
        if (kept.Fd() >= 0) {
            keptPassed.emplace(kept.Fd(), QSocketNotifier::Read);
            QObject::connect(&*keptPassed, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        }
        QTimer bound;
        bound.setSingleShot(true);
        bound.setTimerType(Qt::PreciseTimer); // a coarse one may end 5 % early
        Clock::time_point deadline;
        const auto startBound = [&] {
            deadline = Clock::now() + std::chrono::milliseconds(boundMs);
            kept.Arm(deadline);
            bound.start(boundMs);
        };
        const auto progress = QObject::connect(&port_, &QSerialPort::bytesWritten, &loop, [&] {
            startBound(); // the device took some: the bound starts again
            loop.quit();
        });
        const auto closed =
            QObject::connect(&port_, &QIODevice::aboutToClose, &loop, &QEventLoop::quit);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        startBound();
        writing_ = true;
        // exec() gives -1 at once when the program is quitting: the send ends then too.
        while (port_.isOpen() && port_.bytesToWrite() >= fewerThan && Clock::now() < deadline &&
               bound.isActive())
            if (loop.exec() != 0)
                break;
        writing_ = false;
        QObject::disconnect(progress);
        QObject::disconnect(closed);
        return port_.isOpen() && port_.bytesToWrite() < fewerThan;
    }

    void DropOutput() override {
        unwrittenAtLoss_ = 0;
        if (port_.isOpen())
            Settle(port_.clear(QSerialPort::Output));
    }

private:
    void OnError(QSerialPort::SerialPortError error) {
        if (!port_.isOpen() ||
            (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
             error != QSerialPort::WriteError))
            return;
        // errno still holds the failed call's reason; Qt keeps only its text.
        const int code = errno;
        if (!HungUp(code)) {
            port_.clearError(); // a full device (EAGAIN) is back-pressure, not a loss
            return;
        }
        // A hang-up found by poll leaves errno as some earlier call had it: that is EIO.
        const LineFailure lost{
            writing_ || port_.bytesToWrite() > 0 ? "write" : "read",
            std::error_code(DeviceError(code) ? code : EIO, std::generic_category())};
        unwrittenAtLoss_ = port_.bytesToWrite() + KernelQueue();
        lockGuard_.reset();
        port_.close();
        if (lossHandler_)
            lossHandler_(lost);
    }

    // How many of the bytes the device took at once, without waiting.
    qsizetype WriteNow(const QByteArray& bytes) {
        const int fd = static_cast<int>(port_.handle());
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done,
                                      static_cast<std::size_t>(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        return done;
    }

    // Appends what the device holds now; false when the device cannot say (a hung-up tty
    // refuses the question) or fails a read. A read of 0 bytes is no end of file here: the
    // line reads in raw mode without a minimum, where 0 is "nothing yet".
    bool ReadNow(QByteArray& bytes) {
        const int fd = static_cast<int>(port_.handle());
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) != 0)
            return false;
        char chunk[4096];
        while (waiting > 0) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, n);
                waiting -= static_cast<int>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
            }
        }
        return true;
    }

    // Bytes the driver holds and has not yet put on the line (a flush drops them too).
    qint64 KernelQueue() const {
        int queued = 0;
        if (::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &queued) != 0)
            return 0;
        return queued;
    }

    // Whether the device is gone: a hung-up tty reads as end of file with no errno, and
    // polls as hung up for ever, which would keep the read notifier firing.
    static bool DeviceError(int code) {
        return code == EIO || code == ENXIO || code == ENODEV || code == EBADF;
    }

    bool HungUp(int code) const {
        if (DeviceError(code))
            return true;
        pollfd device{static_cast<int>(port_.handle()), POLLIN | POLLOUT, 0};
        return ::poll(&device, 1, 0) == 1 && (device.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    // A refused setting leaves an error on the port; the next steps must not see it.
    bool Settle(bool done) {
        if (!done)
            port_.clearError();
        return done;
    }

    QSerialPort port_;
    LineFailure failure_;
    std::function<void(const LineFailure&)> lossHandler_;
    qint64 unwrittenAtLoss_ = 0;
    bool writing_ = false;
    std::optional<ports::LockFileGuard> lockGuard_; // while QSerialPort holds its lock file
};

} // namespace

std::unique_ptr<SerialLine> CreateSystemSerialLine() {
    return std::make_unique<QtSerialLine>();
}

} // namespace zarvo::qt
