// mod_support.h - the serial tester's support module: its procedures and program-wide state.
//
//   InitComm()     start-up: CR, LF, TAB, and CommPort 1 (the older build: 2)
//   SendString(b)  opens the port if it is not open, writes the bytes as they are (no line
//                  end), then InputLen 0, InBufferCount 0 (what arrived before is thrown
//                  away), InputMode text; each step is tried even when one before failed
//   SendFile(p)    the file in 128-byte pieces, each through SendString; a missing or
//                  unreadable file sends nothing and says nothing
//   ReadBuffer()   waits 100 ms on Timer1 (the window stays live), takes every byte that has
//                  arrived (a failed read counts as none), keeps the reply in ReplyBytes
//                  (positions 1..1023; later bytes are not kept, ReplyCount keeps the full
//                  length) and, when ReportReads is true, lists it with DecodeReply or writes
//                  the two "Nothing read" lines
//   DecodeReply()  the listing: an empty line, the heading "Number\tValue\tMeaning", the rule
//                  line, then "Byte #i\t<value> \t<meaning or the character>" per byte; bytes
//                  32..126 show as themselves, the others by their ReplyMeaningTable name
//                  (nothing for 29..31, 127..255); byte 1024 on is not listed
//   FindBaud()     start-up search of the printer's line settings over the 27 trials of
//                  SearchTable() and the 9600,N,8 fallback: at each, Settings, "<S1>", a quiet
//                  ReadBuffer; the first trial whose reply begins with X-On (17) is kept in
//                  the main window's TxtBaud, TxtParity, TxtBits and at the port. Writes
//                  nothing to the log.
//   Pause(s)       the waits of common/gui/waits.h on the window's Timer1
// The module writes every report to the window's MessageLog.
#pragma once

#include "common/gui/message_log.h"
#include "common/gui/waits.h"
#include "platform/qt/serial_control.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class QLineEdit;

namespace zarvo::sertester {

struct Trial {
    int baud;
    char parity;
    int dataBits;
};

// The boxes of the main window that show the settings in force.
struct SettingsBoxes {
    QLineEdit* TxtBaud;
    QLineEdit* TxtParity;
    QLineEdit* TxtBits;
};

class ModSupport {
public:
    ModSupport(qt::SerialControl& comPort, gui::MessageLog& log, gui::Waits& waits,
               SettingsBoxes boxes, int commPort);

    void InitComm();
    void SendString(const QByteArray& bytes);
    void SendFile(const QString& path);
    void ReadBuffer();
    void DecodeReply();
    void FindBaud();
    void Pause(double seconds) { waits_.Pause(seconds); }

    // The 27 trials of the start-up search, in order (the fallback 9600,N,8 is the 28th).
    static const std::array<Trial, 27>& SearchTable();

    // Module state, as the procedures above leave it.
    std::array<std::uint8_t, 1024> ReplyBytes{};
    QByteArray ReplyText;
    qint32 ReplyCount = 0;
    bool ReportReads = false;
    QString TryBaud, TryParity, TryBits;
    QString CR, LF, TAB;

private:
    qt::SerialControl& comPort_;
    gui::MessageLog& log_;
    gui::Waits& waits_;
    SettingsBoxes boxes_;
    int commPort_;
};

} // namespace zarvo::sertester
