// serial_line.h - one serial line as the serial control sees it.
//
// SerialControl (serial_control.h) drives the line through this interface only, so a test
// can put a double behind the control: the parity and 7-data-bit settings cannot be tried on
// a pseudo-terminal, which always runs 8 data bits without parity.
//
// Every call reports success by its result; a refused setting leaves the line open and as it
// was. Settings are given only while the line is open. ReadAll never waits.
//
// A failed Open leaves its reason in LastFailure(), with the serial library's text. A line that
// fails while open (the device went away: QSerialPort's resource error) closes itself, once, and
// tells the loss handler why; it opens again only when asked. Nothing retries in a loop. Writes are
// queued; BytesToWrite() says how many still wait for the device, and WaitForRoom() waits in the
// event loop (the window stays live, no CPU is spent) until fewer than a given number wait.
#pragma once

#include "zarvo/line/line_settings.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace zarvo::qt {

// Why a line could not be used: the step that failed ("open", "lock", "configure", "read"
// or "write"), the system's reason, and the serial library's own words for the failure
// (empty when it gave none: the library opened the device and the kit's own lock refused it).
// The parts of a line's settings that the line did not take.
struct RefusedParts {
    bool baud = false;
    bool dataBits = false;
    bool parity = false;
    bool stopBits = false;
};

struct LineFailure {
    std::string action;
    std::error_code reason;
    std::string lineText{};
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens the device for reading and writing, exclusively, at 9600 baud, 8 data bits, no
    // parity, one stop bit, no handshake, DTR raised and RTS not; false when the device is
    // missing, refused or held by another program.
    virtual bool Open(const QString& devicePath) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool SetBaudRate(int baud) = 0;
    virtual bool SetParity(Parity parity) = 0;
    virtual bool SetDataBits(int bits) = 0; // 7 or 8
    virtual bool SetStopBits(int bits) = 0; // 1
    // All four at once: the system's line takes them in one terminal setting where it can.
    // By default each part on its own, so a refused part does not keep the others from the
    // line.
    virtual RefusedParts SetLine(const LineSettings& settings) {
        RefusedParts refused;
        refused.baud = !SetBaudRate(settings.baud);
        refused.dataBits = !SetDataBits(settings.dataBits);
        refused.parity = !SetParity(settings.parity);
        refused.stopBits = !SetStopBits(settings.stopBits);
        return refused;
    }

    // Hands the bytes to the line; they may still be queued when it returns.
    virtual bool Write(const QByteArray& bytes) = 0;
    // Every byte received and not yet taken, in order; possibly none.
    virtual QByteArray ReadAll() = 0;
    // Throws away every byte received and not yet taken.
    virtual bool ClearInput() = 0;

    // The reason of the last failed Open.
    virtual LineFailure LastFailure() const = 0;
    // Called once when the open line fails and closes itself.
    virtual void SetLossHandler(std::function<void(const LineFailure&)> handler) = 0;

    // Bytes written and not yet taken by the device (the line's own queue and the driver's).
    // After a loss: what was left untaken then, until the next Open.
    virtual qint64 BytesToWrite() const = 0;
    // Waits, handling events, until fewer than `fewerThan` bytes wait to be written. false
    // when the device took nothing for boundMs or the line is (or gets) closed.
    virtual bool WaitForRoom(qint64 fewerThan, int boundMs) = 0;
    // Throws away every byte written and not yet taken, the driver's queue too. (On a
    // pseudo-terminal the driver reports no queue but the flush also drops what the other
    // end has not read yet.)
    virtual void DropOutput() = 0;
};

// The system's serial line (QSerialPort), with the kit's port lock on top of its own.
std::unique_ptr<SerialLine> CreateSystemSerialLine();

} // namespace zarvo::qt
