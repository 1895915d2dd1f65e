/*
 * Runs a printer face on a thread of its own, so that the caller can talk to it through a device
 * path, queue bytes for it and wait for what it receives. Start opens the face, makes a link to it
 * in a fresh temporary folder and starts the thread; Stop ends it. While the thread runs the face
 * is its own, and callers reach it through the queue, the stop flag and the received bytes, all
 * under one mutex, and a pipe that wakes it.
 */
#include "zarvo/vp/serial_printer_thread.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::vp {

SerialPrinterThread::SerialPrinterThread() {
    // The callback holds this, so the object must stay at its address while the face can call it.
    face.onReceive = [this](std::span<const std::uint8_t> bytes) {
        {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), bytes.begin(), bytes.end());
        }
        // Told after the lock is released, so a woken waiter does not run straight into a held
        // mutex.
        arrived_.notify_all();
    };
}

SerialPrinterThread::~SerialPrinterThread() {
    // The thread reads the wake pipe and uses the face, so it must be joined before either goes.
    Stop();
    for (int fd : wakePipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // rmdir takes only an empty folder, so the link inside goes first.
    link_.reset();
    if (!linkFolder_.empty()) {
        ::rmdir(linkFolder_.c_str());
    }
}

const std::string& SerialPrinterThread::DevicePath() const {
    // Static because a reference is returned: a local string would be gone by then.
    static const std::string kNone;
    return link_ ? link_->Path() : kNone;
}

void SerialPrinterThread::Start() {
    // One start per object, even after Stop: started_ is not set back.
    if (started_) {
        std::abort();
    }
    started_ = true;
    std::string error = face.Open();
    if (!error.empty() || ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "virtual printer: %s\n", error.c_str());
        std::abort();
    }
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the real name over the X's, so afterwards folder holds the name made. An
    // empty TMPDIR counts as unset.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo-printer.XXXXXX";
    // Readable by all, as the pseudo-terminal is: a tool may run as another user.
    if (::mkdtemp(folder.data()) == nullptr || ::chmod(folder.c_str(), 0755) != 0) {
        std::perror("virtual printer: no folder for its link");
        std::abort();
    }
    linkFolder_ = folder;
    link_.emplace(folder + "/port");
    if (error = link_->Point(face.DevicePath()); !error.empty()) {
        std::fprintf(stderr, "virtual printer: %s\n", error.c_str());
        std::abort();
    }
    thread_ = std::thread([this] {
        while (true) {
            face.Serve(wakePipe_[0]);
            char wake;
            if (::read(wakePipe_[0], &wake, 1) != 1) {
                continue;
            }
            std::vector<std::vector<std::uint8_t>> blocks;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return;
                }
                // Takes the whole queue at once and sends with the mutex free. Two quick Sends may
                // leave two bytes in the pipe: the first takes both blocks, the second finds none.
                blocks.swap(toSend_);
            }
            for (const auto& block : blocks) {
                face.Send(block);
            }
        }
    });
}

void SerialPrinterThread::Wake() {
    const char wake = 1;
    if (::write(wakePipe_[1], &wake, 1) != 1) {
        std::abort();
    }
}

void SerialPrinterThread::Send(std::vector<std::uint8_t> bytes) {
    if (!thread_.joinable()) {
        face.Send(bytes); // nobody serves yet (or any more): the face is ours
        return;
    }
    {
        std::lock_guard lock(mutex_);
        toSend_.push_back(std::move(bytes));
    }
    // Queued first, then woken: the other way round, the thread could find the queue empty and go
    // back to serving with the block left behind.
    Wake();
}

void SerialPrinterThread::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Set before the wake, or the thread could read the byte, see no stop and serve on while
        // join waits.
        stopping_ = true;
    }
    Wake();
    thread_.join();
    face.Drain();
}

std::vector<std::uint8_t> SerialPrinterThread::Received() const {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, since the thread may be growing the vector.
    return received_;
}

bool SerialPrinterThread::WaitForReceived(std::size_t count,
                                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // count is the total since the start, not since this call: with 10 bytes in, waiting for 4
    // more means asking for 14. A total already reached returns true at once.
    return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

} // namespace zarvo::vp
