// serial_control.h - the serial communications control of the serial testers.
//
// The testers use these properties of their port, and nothing else:
//   CommPort       port number n; the device is the kit's mapping of "COMn:"
//                  (device_map.h: $ZARVO_COMn, else /dev/ttyS(n-1))
//   Settings       baud, parity, data bits and stop bits (LineSettings), 9600,N,8,1 until
//                  set. Taken also while the port is open: each part is put on the line at
//                  once, and a part the line refuses is skipped without a word (the port
//                  stays open, the other parts and later steps go on); RefusedSettings()
//                  names the parts the line refused at the last application.
//   PortOpen       open state. Opening opens the device exclusively at 8N1 and then applies
//                  Settings; a port that fails to open stays closed, and then every Output
//                  does nothing and every Input gives nothing. OpenFailure() says why.
//                  A port whose device fails while open (unplugged) closes itself and tells
//                  the loss handler why; it opens again when asked, and by itself when the
//                  same device comes back under the same name (below).
//   Output         sends the bytes as they are (one byte per character of the caller's
//                  text); false when the port is not open or the line refused them
//   Input          every byte received and not yet taken (at most InputLen of them when
//                  InputLen is above 0), never waiting
//   InputLen       how many bytes Input takes; 0 takes them all
//   InputMode      text or binary; both hand over the bytes unchanged
//   InBufferCount  setting it to 0 throws away every byte received and not yet taken;
//                  right after an Output, every byte received before that Output: an answer
//                  to it that a fast link (a USB adapter) brought back already stays
// The defaults of the control: no handshake, DTR raised while open, RTS not raised, no
// events (the testers poll by reading). The line closes with the control.
//
// WaitForRoom gives back-pressure, for a file's pieces: before each Output it waits in the
// event loop while kPacedHighWater bytes or more still wait for the device, so memory stays
// small whatever the file's size and copies. false when the device took nothing for the
// bound, or the port is lost; Unwritten() then says how much of what was written never left.
//
// Coming back: from its first open on, the control watches the device events (device_watch.h)
// and the mapped path's folder. After a loss, the first event that brings a device named by
// the mapped path (its node, a by-id or by-path link, a link of the user's own) opens the port
// again at the settings in force and tells the back handler; an open that fails then (udev
// still setting the permissions) waits for the next event. Nothing of what was written before
// the loss is sent again, and nothing is asked at intervals. WaitsForDevice() says whether the
// control can do this: false when the system gives no device events, and for a
// pseudo-terminal's own /dev/pts/N, a number that never comes back (a link to it can).
// SetPortOpen(false) and an open asked by the caller end the wait.
//
// Bytes from the line reach the control through the event loop: a read right after a send
// finds the answer only after the caller has let events run (the testers wait 100 ms).
#pragma once

#include "zarvo/qt/device_watch.h"
#include "zarvo/qt/serial_line.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zarvo::qt {

enum class InputMode { Text, Binary };

inline constexpr qint64 kPacedHighWater = 4096;

class SerialControl {
public:
    // line: the line to drive; the system's serial line when null.
    explicit SerialControl(std::unique_ptr<SerialLine> line = nullptr);
    ~SerialControl();

    void SetCommPort(int port) { commPort_ = port; }
    int CommPort() const { return commPort_; }
    // The device CommPort maps to.
    QString DevicePath() const;

    void SetSettings(const LineSettings& settings);
    const LineSettings& Settings() const { return settings_; }
    // The parts the line refused when the settings were last put on it ("parity E",
    // "7 data bits", "baud 300", "1 stop bit"); empty when it took them all.
    QStringList RefusedSettings() const;

    void SetPortOpen(bool open);
    bool PortOpen() const;

    bool Output(const QByteArray& bytes);
    bool WaitForRoom(int boundMs);
    qint64 Unwritten() const { return line_->BytesToWrite(); }
    void DropOutput() { line_->DropOutput(); }
    QByteArray Input();

    LineFailure OpenFailure() const { return line_->LastFailure(); }
    void SetLossHandler(std::function<void(const LineFailure&)> handler) {
        lossHandler_ = std::move(handler);
    }
    void SetBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    bool WaitsForDevice() const;

    void SetInputLen(int length) { inputLen_ = length; }
    int InputLen() const { return inputLen_; }
    void SetInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode GetInputMode() const { return inputMode_; }
    void SetInBufferCount(int count);
    // Bytes taken from the line and not yet handed out by Input (InputLen > 0 leaves some).
    int InBufferCount() const { return static_cast<int>(held_.size()); }

    SerialLine& line() { return *line_; }

private:
    void ApplySettings();
    void WatchDevice(const QString& device);
    void OnDeviceEvent(const devices::DeviceEvent& event);

    std::unique_ptr<SerialLine> line_;
    int commPort_ = 1;
    LineSettings settings_;
    int inputLen_ = 0;
    InputMode inputMode_ = InputMode::Text;
    QByteArray held_;
    // How many of held_ came before the last Output, until InBufferCount is set after it.
    std::optional<qsizetype> heldBeforeOutput_;
    // What the line refused at the last application, of the settings applied then; the
    // words are made only when asked (each trial of the search applies settings, none asks).
    RefusedParts refused_;
    LineSettings refusedOf_;
    std::function<void(const LineFailure&)> lossHandler_;
    std::function<void()> backHandler_;
    std::unique_ptr<DeviceWatch> watch_;
    std::string watchedPath_;
    bool lost_ = false; // lost while open, and not opened again since
};

} // namespace zarvo::qt
