// gui_bench - figures for the windowed tools' shared parts, on the offscreen platform:
//   the message log with 100,000 lines of about 40 characters: time to append them, the heap
//   it takes a line beyond the line's own text (UTF-16, as the caller hands it over), to take
//   its text, to draw it scrolled to the end, and to clear it; beside two anchors measured in
//   the same run: a plain QStringList of the lines, and a text-document box (QPlainTextEdit,
//   appended through a cursor of its own, without an undo record), as the log was kept
//   before its line store;
//   a 1.5 s wait: CPU time spent while it waits (it blocks in the event loop).
// Run: QT_QPA_PLATFORM=offscreen build/bin/gui_bench [--no-document]
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/message_log.h"
#include "zarvo/gui/waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>

namespace {

constexpr int kLines = 100000;

// Heap bytes in use, from the allocator's own account.
double HeapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

QString Line(int i) {
    return QStringLiteral("Byte #%1\t65 \tA  (the printer's reply)").arg(i);
}

struct Figures {
    double appendMs;
    double bytesBeyondText; // a line
    double textBytes;       // a line
};

// Appends kLines lines with `add`, lets the event loop run, and measures.
Figures Measure(const std::function<void(const QString&)>& add) {
    const double heapBefore = HeapBytes();
    double textBytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kLines; ++i) {
        const QString line = Line(i);
        textBytes += line.size() * sizeof(QChar);
        add(line);
    }
    QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    return {ms, (HeapBytes() - heapBefore - textBytes) / kLines, textBytes / kLines};
}

void Print(const char* what, const Figures& f) {
    std::printf("%-34s append %d lines %8.0f ms   heap a line beyond its text %6.0f bytes\n", what,
                kLines, f.appendMs, f.bytesBeyondText);
}

void KitDetails(zarvo::gui::LogView& box, zarvo::gui::MessageLog& log) {
    QElapsedTimer clock;
    clock.start();
    const qsizetype chars = log.Text().size();
    std::printf("  take the text (%lld chars)      %6lld ms\n", static_cast<long long>(chars),
                static_cast<long long>(clock.restart()));
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    box.repaint();
    std::printf("  scroll to the end, draw         %6lld ms\n",
                static_cast<long long>(clock.restart()));
    log.AddMessage(QStringLiteral("one more"));
    QCoreApplication::processEvents();
    std::printf("  append line %d              %6lld ms\n", kLines + 1,
                static_cast<long long>(clock.restart()));
    log.ClearMessages();
    std::printf("  clear                           %6lld ms\n",
                static_cast<long long>(clock.restart()));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool document = !(argc > 1 && std::strcmp(argv[1], "--no-document") == 0);

    Figures kit{};
    {
        zarvo::gui::LogView box;
        box.resize(681, 249);
        zarvo::gui::MessageLog log(&box);
        box.show();
        QCoreApplication::processEvents();
        kit = Measure([&](const QString& line) { log.AddMessage(line); });
        Print("kit: the message log", kit);
        KitDetails(box, log);
    }
    {
        QStringList lines;
        Print("anchor: a QStringList", Measure([&](const QString& line) { lines << line; }));
    }
    if (document) {
        QPlainTextEdit box;
        box.resize(681, 249);
        box.setUndoRedoEnabled(false);
        box.setReadOnly(true);
        box.show();
        QCoreApplication::processEvents();
        Print("anchor: a text-document box", Measure([&](const QString& line) {
                  QTextCursor end(box.document());
                  end.movePosition(QTextCursor::End);
                  end.insertText(line + QLatin1Char('\n'));
              }));
    }
    if (kit.bytesBeyondText < 0)
        std::printf("(the allocator keeps no account here, as under the sanitizers: build "
                    "without them for the heap figures)\n");
    std::printf("targets: at most 200 bytes a line beyond the text (kit %.0f; text %.0f bytes a "
                "line), 100,000 appends within 5.4 s (kit %.1f s)\n",
                kit.bytesBeyondText, kit.textBytes, kit.appendMs / 1000);

    zarvo::gui::Waits waits;
    const std::clock_t cpu = std::clock();
    QElapsedTimer clock;
    clock.start();
    waits.Pause(1.5);
    std::printf("Pause(1.5): %lld ms wall, %.1f ms CPU\n", static_cast<long long>(clock.elapsed()),
                1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    return 0;
}
