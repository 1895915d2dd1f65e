// serial_line.h - one serial line as the serial control sees it.
//
// SerialControl (serial_control.h) drives the line through this interface only, so a test
// can put a double behind the control: the parity and 7-data-bit settings cannot be tried on
// a pseudo-terminal, which always runs 8 data bits without parity.
//
// Every call reports success by its result; a refused setting leaves the line open and as it
// was. Settings are given only while the line is open. ReadAll never waits.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace zarvo::qt {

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
    virtual bool SetParity(char parity) = 0; // 'N', 'E' or 'O'
    virtual bool SetDataBits(int bits) = 0;  // 7 or 8
    virtual bool SetStopBits(int bits) = 0;  // 1

    // Hands the bytes to the line; they may still be queued when it returns.
    virtual bool Write(const QByteArray& bytes) = 0;
    // Every byte received and not yet taken, in order; possibly none.
    virtual QByteArray ReadAll() = 0;
    // Throws away every byte received and not yet taken.
    virtual bool ClearInput() = 0;
};

// The system's serial line (QSerialPort), with the kit's port lock on top of its own.
std::unique_ptr<SerialLine> CreateSystemSerialLine();

} // namespace zarvo::qt
