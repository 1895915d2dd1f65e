// gui_bench - figures for the windowed tools' shared parts, on the offscreen platform:
//   the message log: time to append 100,000 lines, the heap it takes a line beyond the
//   line's own text (UTF-16, as the caller hands it over), to take its text, to draw it
//   scrolled to the end, and to clear it;
//   a 1.5 s wait: CPU time spent while it waits (it blocks in the event loop).
// Run: QT_QPA_PLATFORM=offscreen build/bin/gui_bench
#include "zarvo/gui/message_log.h"
#include "zarvo/gui/waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

// Heap bytes in use, from the allocator's own account.
double HeapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit box;
    box.resize(681, 249);
    zarvo::gui::MessageLog log(&box);
    box.show();
    QCoreApplication::processEvents();

    constexpr int kLines = 100000;
    const double heapBefore = HeapBytes();
    double textBytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kLines; ++i) {
        const QString line = QStringLiteral("Byte #%1\t65 \tA").arg(i);
        textBytes += line.size() * sizeof(QChar);
        log.AddMessage(line);
    }
    QCoreApplication::processEvents();
    std::printf("append %d lines      %8lld ms\n", kLines, static_cast<long long>(clock.restart()));
    std::printf("heap a line beyond its text %6.0f bytes (target <= 200; text %.0f bytes a line)\n",
                (HeapBytes() - heapBefore - textBytes) / kLines, textBytes / kLines);
    const qsizetype chars = log.Text().size();
    std::printf("take the text (%lld chars) %4lld ms\n", static_cast<long long>(chars),
                static_cast<long long>(clock.restart()));
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    box.repaint();
    std::printf("scroll to the end, draw %6lld ms\n", static_cast<long long>(clock.restart()));
    log.AddMessage(QStringLiteral("one more"));
    std::printf("append line %d       %8lld ms\n", kLines + 1,
                static_cast<long long>(clock.restart()));
    log.ClearMessages();
    std::printf("clear                 %8lld ms\n", static_cast<long long>(clock.restart()));

    zarvo::gui::Waits waits;
    const std::clock_t cpu = std::clock();
    clock.restart();
    waits.Pause(1.5);
    std::printf("Pause(1.5): %lld ms wall, %.1f ms CPU\n", static_cast<long long>(clock.elapsed()),
                1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    return 0;
}
