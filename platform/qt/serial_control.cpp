#include "zarvo/qt/serial_control.h"

#include "zarvo/ports/device_map.h"

#include <QStringList>
#include <algorithm>

namespace zarvo::qt {

SerialControl::SerialControl(std::unique_ptr<SerialLine> line)
    : line_(line ? std::move(line) : CreateSystemSerialLine()) {
    line_->SetLossHandler([this](const LineFailure& failure) {
        lost_ = true;
        if (lossHandler_)
            lossHandler_(failure);
    });
}

SerialControl::~SerialControl() {
    line_->Close();
}

QString SerialControl::DevicePath() const {
    const std::string name = "COM" + std::to_string(commPort_) + ":";
    return QString::fromStdString(ports::DevicePathForPort(name));
}

void SerialControl::SetSettings(const LineSettings& settings) {
    settings_ = settings;
    if (line_->IsOpen())
        ApplySettings();
}

void SerialControl::ApplySettings() {
    refusedOf_ = settings_;
    refused_ = line_->SetLine(settings_);
}

QStringList SerialControl::RefusedSettings() const {
    QStringList words;
    if (refused_.baud)
        words << QStringLiteral("baud %1").arg(refusedOf_.baud);
    if (refused_.dataBits)
        words << QStringLiteral("%1 data bits").arg(refusedOf_.dataBits);
    if (refused_.parity)
        words << QStringLiteral("parity %1").arg(QLatin1Char(ParityLetter(refusedOf_.parity)));
    if (refused_.stopBits)
        words << QStringLiteral("%1 stop bit").arg(refusedOf_.stopBits);
    return words;
}

void SerialControl::SetPortOpen(bool open) {
    if (open == line_->IsOpen())
        return;
    held_.clear();
    if (!open) {
        lost_ = false;
        line_->Close();
        return;
    }
    const QString device = DevicePath();
    if (!device.isEmpty() && line_->Open(device)) {
        lost_ = false;
        ApplySettings();
        WatchDevice(device);
    }
}

namespace {
// A pseudo-terminal's number is no name that comes back: a new one gets any free number, and
// the old number may go to another program's terminal. Such a port is not waited for.
bool NameCanComeBack(const std::string& path) {
    return !path.starts_with("/dev/pts/");
}
} // namespace

bool SerialControl::WaitsForDevice() const {
    return watch_ != nullptr && watch_->IsWatching() && NameCanComeBack(watchedPath_);
}

void SerialControl::WatchDevice(const QString& device) {
    // Only a device that comes is waited for: the devices already there need no list.
    if (watch_ == nullptr)
        watch_ = std::make_unique<DeviceWatch>(
            [this](const devices::DeviceEvent& event) { OnDeviceEvent(event); },
            devices::EarlierDevices::NotListed);
    const std::string path = device.toStdString();
    if (path == watchedPath_)
        return;
    if (!watchedPath_.empty())
        watch_->ForgetPath(watchedPath_);
    // A folder that cannot be watched leaves the device's own events.
    if (NameCanComeBack(path))
        watch_->WatchPath(path);
    watchedPath_ = path;
}

void SerialControl::OnDeviceEvent(const devices::DeviceEvent& event) {
    if (!lost_ || !WaitsForDevice() || event.change != devices::DeviceChange::Added ||
        !devices::Names(event.device, DevicePath().toStdString()))
        return;
    SetPortOpen(true);
    if (line_->IsOpen() && backHandler_)
        backHandler_();
}

bool SerialControl::PortOpen() const {
    return line_->IsOpen();
}

bool SerialControl::Output(const QByteArray& bytes) {
    if (!line_->IsOpen())
        return false;
    // What came before this send is what the discard after it throws away; over a fast link
    // the answer to the send can be back before that discard, and it stays.
    held_ += line_->ReadAll();
    heldBeforeOutput_ = held_.size();
    return line_->Write(bytes);
}

bool SerialControl::WaitForRoom(int boundMs) {
    if (!line_->IsOpen())
        return false;
    // With 4095 bytes waiting this returns at once; with 4096 it goes on to wait.
    return line_->BytesToWrite() < kPacedHighWater || line_->WaitForRoom(kPacedHighWater, boundMs);
}

QByteArray SerialControl::Input() {
    if (line_->IsOpen())
        held_ += line_->ReadAll();
    const qsizetype taken =
        inputLen_ <= 0 || inputLen_ >= held_.size() ? held_.size() : qsizetype(inputLen_);
    const QByteArray part = held_.left(taken);
    held_.remove(0, taken);
    // Bytes are taken from the front, so the mark shrinks with them: 10 held before the send and 4
    // taken leave 6, while taking 12 leaves 0.
    if (heldBeforeOutput_)
        heldBeforeOutput_ = std::max<qsizetype>(0, *heldBeforeOutput_ - taken);
    return part;
}

void SerialControl::SetInBufferCount(int count) {
    if (count != 0)
        return;
    // With a mark, only the front part goes and the line is not read, so the answer survives. The
    // mark serves once: a second call with no Output between discards everything.
    if (heldBeforeOutput_) {
        held_.remove(0, std::min(*heldBeforeOutput_, held_.size()));
        heldBeforeOutput_.reset();
        return;
    }
    held_.clear();
    if (line_->IsOpen())
        line_->ClearInput();
}

} // namespace zarvo::qt
