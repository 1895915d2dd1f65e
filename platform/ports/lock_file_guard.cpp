#include "zarvo/ports/lock_file_guard.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: fixed storage, a slot in use only once its path is complete.
struct Slot {
    std::atomic<bool> used{false};
    pid_t owner = 0;
    char path[PATH_MAX] = {};
};
std::array<Slot, 16> slots;
std::atomic<bool> installed{false};

void RemoveAndEnd(int signal) {
    const pid_t self = ::getpid();
    for (Slot& slot : slots) {
        if (slot.used.load(std::memory_order_acquire) && slot.owner == self) {
            ::unlink(slot.path);
        }
    }
    // The handler was reset on entry (SA_RESETHAND): this ends the process by the signal.
    ::raise(signal);
}

void InstallOnce() {
    if (installed.exchange(true)) {
        return;
    }
    for (int signal : kSignals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
            continue; // the program's own, or ignored
        }
        struct sigaction ours {};
        ours.sa_handler = RemoveAndEnd;
        ours.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&ours.sa_mask);
        ::sigaction(signal, &ours, nullptr);
    }
}

} // namespace

LockFileGuard::LockFileGuard(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) {
        return;
    }
    InstallOnce();
    // Guards are made and ended by the thread that uses the ports; only the handler reads
    // the slots meanwhile.
    for (std::size_t index = 0; index < slots.size(); ++index) {
        Slot& slot = slots[index];
        if (!slot.used.load(std::memory_order_acquire)) {
            slot.owner = ::getpid();
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used.store(true, std::memory_order_release);
            slot_ = static_cast<int>(index);
            return;
        }
    }
}

LockFileGuard::~LockFileGuard() {
    if (slot_ >= 0) {
        slots[static_cast<std::size_t>(slot_)].used.store(false, std::memory_order_release);
    }
}

} // namespace zarvo::ports
