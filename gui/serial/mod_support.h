// mod_support.h - the serial tester's support module: its procedures and program-wide state.
//
//   InitComm()     start-up: CommPort 1 (the older build: 2)
//   PortReady()    opens the port if it is not open; when it cannot, one line made by
//                  DescribePortFailure (port, device, reason, the fix) goes to the log and
//                  to standard error, and the answer is false. During the start-up search
//                  only its first failure is told.
//   SendString(b)  PortReady; then writes the bytes as they are (no line end), then
//                  InputLen 0, InBufferCount 0 (what arrived before is thrown away),
//                  InputMode text. A port that cannot be opened gets nothing.
//   SendFile(p)    the file in 128-byte pieces, each as SendString does but with
//                  back-pressure (SerialControl::OutputPaced): the window stays live and
//                  memory small. At the first piece the port does not take within
//                  kWriteBoundMs (a printer that stopped reading, a lost port) the file
//                  stops, the unsent rest is dropped, PartialSendLine is logged with the
//                  bytes the device took, and the answer is false. A missing or
//                  unreadable file sends nothing and says nothing.
//   A port whose device fails (unplugged) is closed at once, and one line says so with the
//   reason and the device; the next action opens it again.
//   ReportRefusedSettings()  one line (log and standard error) naming the settings parts
//                  the port refused when they were last put on it, if any; the opens of
//                  PortReady and the baud change call it; the start-up search stays quiet.
//   ReadBuffer(r)  waits 100 ms on Timer1 (the window stays live), takes every byte that has
//                  arrived (a failed read counts as none), keeps the reply (ReplyByte(i) for
//                  positions 1..1023; later bytes are not kept, ReplyCount() keeps the full
//                  length) and, when r is ReadReport::Listed, lists it with DecodeReply or
//                  writes the two "Nothing read" lines
//   DecodeReply()  the listing: an empty line, the heading "Number\tValue\tMeaning", the rule
//                  line, then "Byte #i\t<value> \t<meaning or the character>" per byte; bytes
//                  32..126 show as themselves, the others by their ReplyMeaningTable name
//                  (nothing for 29..31, 127..255); byte 1024 on is not listed
//   FindBaud()     start-up search of the printer's line settings (zarvo/common/line_search.h:
//                  the 27 trials and the 9600,N,8 fallback): at each, Settings, "<S1>", a
//                  quiet ReadBuffer; the first trial whose reply begins with X-On (17) is
//                  shown by the view as the settings in force and kept at the port. Writes
//                  nothing to the log. A device that does not exist is known after the first
//                  trial (one line, as PortReady says it); the others keep their waits. The
//                  --log file alone gets the result: "printer answered at 19200,N,8 (trial
//                  18)" or "no printer answered; 9600,N,8 in force".
//   ChangeBaud(s)  the baud change of the settings dialog's OK: the view shows s as the
//                  settings in force, the printer is sent "<br" s.Text() ">" at the port's
//                  old settings, Pause(1.5) (the windows stay live), then the port takes s
//                  and ReportRefusedSettings tells what it refused. Nothing else is logged,
//                  and nothing checks that the printer followed.
//   Pause(s)       the waits of zarvo/gui/waits.h on the window's Timer1
// The module reaches its window only through SupportView: every report goes to its
// AddMessage.
#pragma once

#include "zarvo/gui/waits.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/qt/serial_control.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace zarvo::sertester {

// What the procedures need of the window around them.
class SupportView {
public:
    virtual ~SupportView() = default;
    // One line of the message log.
    virtual void AddMessage(const QString& text) = 0;
    // The line settings in force, for the window's boxes ("9600", "N", "8").
    virtual void ShowSettingsInForce(const LineSettings& settings) = 0;
};

// Whether ReadBuffer lists what it took (Read Buffer) or only keeps it (the start-up search).
enum class ReadReport { Listed, Quiet };

class ModSupport {
public:
    ModSupport(qt::SerialControl& comPort, SupportView& view, gui::Waits& waits, int commPort);

    void InitComm();
    bool PortReady();
    void ReportRefusedSettings();
    void SendString(const QByteArray& bytes);
    bool SendFile(const QString& path);
    void ReadBuffer(ReadReport report = ReadReport::Listed);
    void DecodeReply();
    void FindBaud();
    void ChangeBaud(const LineSettings& settings);
    void Pause(double seconds) { waits_.Pause(seconds); }

    // How long a file piece may wait for the device to take earlier ones.
    static constexpr int kWriteBoundMs = 3000;

    // The last reply ReadBuffer took: its full length, and its byte at position 1..1023.
    qint32 ReplyCount() const { return replyCount_; }
    std::uint8_t ReplyByte(int position) const {
        return replyBytes_.at(static_cast<std::size_t>(position));
    }

private:
    void ReportFailure(const QString& line);
    QString PortName() const;

    qt::SerialControl& comPort_;
    SupportView& view_;
    gui::Waits& waits_;
    int commPort_;
    std::array<std::uint8_t, 1024> replyBytes_{};
    qint32 replyCount_ = 0;
    bool searching_ = false;
    bool searchFailureTold_ = false;
};

} // namespace zarvo::sertester
