/*
 * Converts between line settings and a termios structure, in both directions and in memory only:
 * putting the result on a device is left to the caller. One table pairs baud rates with speed
 * constants and serves both lookups. MakeRaw leaves character size, parity and stop bits alone,
 * because ApplyLine sets those.
 */
#include "zarvo/ports/termios_settings.h"

namespace zarvo::ports {
namespace {

struct Speed {
    speed_t speed;
    int baud;
};
constexpr Speed kSpeeds[] = {{B1200, 1200},   {B2400, 2400},     {B4800, 4800},
                             {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
                             {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};

speed_t SpeedOf(int baud) {
    for (const Speed& entry : kSpeeds) {
        if (entry.baud == baud) {
            return entry.speed;
        }
    }
    // B0 is in no table row, so it can stand for an unlisted baud such as 300; ApplyLine then
    // keeps the speed already in the structure.
    return B0;
}

std::optional<int> BaudOf(speed_t speed) {
    for (const Speed& entry : kSpeeds) {
        if (entry.speed == speed) {
            return entry.baud;
        }
    }
    return std::nullopt;
}

} // namespace

void MakeRaw(termios& line) {
    line.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag |= CREAD;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
}

void ApplyLine(termios& line, const LineSettings& settings) {
    if (const speed_t speed = SpeedOf(settings.baud); speed != B0) {
        ::cfsetispeed(&line, speed);
        ::cfsetospeed(&line, speed);
    }
    // CS7 and CS8 are values within the CSIZE mask, so the old bits must go before new ones are
    // ORed in.
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    line.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
    if (settings.parity != Parity::None) {
        line.c_cflag |= PARENB | (settings.parity == Parity::Odd ? PARODD : 0);
    }
    if (settings.stopBits == 2) {
        line.c_cflag |= CSTOPB;
    }
}

std::optional<LineSettings> LineSettingsOf(const termios& line) {
    const auto baud = BaudOf(::cfgetospeed(&line));
    const tcflag_t size = line.c_cflag & CSIZE;
    if (!baud || (size != CS7 && size != CS8)) {
        return std::nullopt;
    }
    Parity parity = Parity::None;
    // PARODD counts only while PARENB is set; alone it still reads as Parity::None.
    if (line.c_cflag & PARENB) {
        parity = (line.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    }
    return LineSettings{*baud, parity, size == CS7 ? 7 : 8, (line.c_cflag & CSTOPB) ? 2 : 1};
}

} // namespace zarvo::ports
