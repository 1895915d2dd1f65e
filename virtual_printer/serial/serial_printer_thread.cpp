#include "serial_printer_thread.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zarvo::vp {

SerialPrinterThread::SerialPrinterThread() {
    face.onReceive = [this](std::span<const std::uint8_t> bytes) {
        {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), bytes.begin(), bytes.end());
        }
        arrived_.notify_all();
    };
}

SerialPrinterThread::~SerialPrinterThread() {
    Stop();
    for (int fd : stopPipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void SerialPrinterThread::Start() {
    std::string error;
    if (!face.Open(error) || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "virtual printer: %s\n", error.c_str());
        std::abort();
    }
    thread_ = std::thread([this] { face.Serve(stopPipe_[0]); });
}

void SerialPrinterThread::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    const char stop = 1;
    if (::write(stopPipe_[1], &stop, 1) != 1) {
        std::abort();
    }
    thread_.join();
    face.Drain();
}

std::vector<std::uint8_t> SerialPrinterThread::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool SerialPrinterThread::WaitForReceived(std::size_t count,
                                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

} // namespace zarvo::vp
