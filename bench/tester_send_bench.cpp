// tester_send_bench - the serial tester sending "HP Test Ticket" with a 1 MiB hp_id.prn and
// 100 copies to a printer on a pseudo-terminal that reads as fast as it can:
//   peak resident memory over the idle window's (sampled every 20 ms), wall time, CPU time,
//   and whether every byte arrived in order.
// The target: peak within 1 MiB of idle, whatever the file size and copies.
// Run: QT_QPA_PLATFORM=offscreen build/bin/tester_send_bench [copies]
#include "frm_zarvo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

long RssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

char FileByte(long long i) {
    return static_cast<char>((i * 31 + 7) % 251);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int copies = argc > 1 ? std::atoi(argv[1]) : 100;
    constexpr long long kFileSize = 1024 * 1024;

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 1;
    qputenv("ZARVO_COM1", ::ptsname(master));

    // The printer: reads everything and checks it against the file, copy after copy.
    std::atomic<long long> received{0};
    std::atomic<bool> inOrder{true};
    std::atomic<bool> stop{false};
    std::thread printer([&] {
        char block[65536];
        long long at = 0;
        while (!stop) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t got = ::read(master, block, sizeof block);
            for (ssize_t i = 0; i < got; ++i, ++at)
                if (block[i] != FileByte(at % kFileSize))
                    inOrder = false;
            if (got > 0)
                received += got;
        }
    });

    QTemporaryDir folder;
    {
        QFile file(folder.filePath(QStringLiteral("hp_id.prn")));
        QByteArray content(kFileSize, '\0');
        for (long long i = 0; i < kFileSize; ++i)
            content[i] = FileByte(i);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != kFileSize)
            return 1;
    }

    zarvo::sertester::FrmZarvo window(zarvo::sertester::TesterBuild::Current);
    window.procedureList().SetProgramFolder(folder.path());
    window.modSupport().InitComm();
    window.show();
    window.modSupport().SendString(QByteArray()); // opens the port
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    received = 0;

    const long idle = RssKiB();
    long peak = idle;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, RssKiB()); });
    sampler.start(20);

    window.findChild<QLineEdit*>("TxtCount", Qt::FindDirectChildrenOnly)
        ->setText(QString::number(copies));
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    window.procedureList().LstProcedure_Click(1); // "HP Test Ticket"
    const long long total = kFileSize * copies;
    while (received < total && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    const double used = CpuSeconds() - cpu;
    peak = std::max(peak, RssKiB());
    stop = true;
    printer.join();

    std::printf("HP Test Ticket, 1 MiB x %d copies to a pty printer\n", copies);
    std::printf("  received        %lld of %lld bytes, %s\n", received.load(), total,
                inOrder ? "in order" : "OUT OF ORDER");
    std::printf("  idle RSS        %ld KiB\n", idle);
    std::printf("  peak over idle  %ld KiB (target: at most 1024)\n", peak - idle);
    std::printf("  wall            %.1f s\n", wall);
    std::printf("  CPU             %.1f s (window and printer threads)\n", used);
    return received == total && inOrder ? 0 : 1;
}
