// Devices for zarvo's commands with a scripted printer behind them: what opening it gives,
// the state it reports, how many bytes of each send it takes, and the reply it has.
#pragma once

#include "devices.h"

#include <string>
#include <vector>

namespace zarvo::cli::testing {

struct FakePrinter {
    OpenOutcome open{.opened = true};
    StateReading state{PrinterState::Ready, "X-On", 17};
    std::size_t takesAtMost = SIZE_MAX; // bytes taken in all before it stops taking
    std::size_t pieceSize = 4;
    std::vector<std::uint8_t> reply;

    std::string received;
    std::vector<std::size_t> pieces; // the size of each send
    int opens = 0;
    LineSettings lineAsked;
};

class FakeAccess final : public PrinterAccess {
public:
    explicit FakeAccess(FakePrinter& printer) : p_(printer) {}
    OpenOutcome Open() override {
        ++p_.opens;
        return p_.open;
    }
    StateReading AskState(std::chrono::milliseconds) override { return p_.state; }
    SendOutcome Send(std::string_view bytes) override {
        p_.pieces.push_back(bytes.size());
        const std::size_t room = p_.takesAtMost - std::min(p_.takesAtMost, p_.received.size());
        const std::size_t taken = std::min(room, bytes.size());
        p_.received.append(bytes.substr(0, taken));
        return {taken, taken < bytes.size() ? "COM1: cannot write /dev/fake: Timer expired" : ""};
    }
    ReadOutcome Read(std::chrono::milliseconds) override { return {p_.reply, {}}; }
    std::size_t PieceSize() const override { return p_.pieceSize; }
    std::string Device() const override { return "/dev/fake"; }
    void Close() override {}

private:
    FakePrinter& p_;
};

class FakeDevices final : public Devices {
public:
    FakePrinter printer;
    std::unique_ptr<PrinterAccess> Access(const PrinterName&, const LineSettings& line) override {
        printer.lineAsked = line;
        return std::make_unique<FakeAccess>(printer);
    }
    std::unique_ptr<ports::Port> NewPort() override { return ports::CreateSystemPort(); }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(1766352000123));
    }
};

} // namespace zarvo::cli::testing
