// line_store.h - the lines of the message log, kept compactly: one UTF-16 buffer that holds
// every line followed by one '\n', and the offset in it where each line starts.
//
// A line costs its text, one '\n' and one offset, and the buffer's spare room (it grows by
// doubling); nothing per line is allocated on its own. Lines are never dropped: the store
// grows until Clear.
//
//   Append(message)   adds the message's lines at the end: a CR LF, a lone CR and a lone LF
//                     each end a line, and the message's end ends its last one, so "" adds
//                     one empty line and "\r\nb" adds "" and "b". Returns the position of
//                     the first line added.
//   Clear()           drops every line and gives the memory back.
//   LineCount()       the lines appended since the last Clear.
//   Line(i)           line i's text without its line end (0 <= i < LineCount()).
//   LineStart(i)      the position of line i's first character, where positions count the
//                     characters of the lines and one for each line end; LineStart of
//                     LineCount() is Size(), the place of the next line.
//   LineAt(position)  the line that holds a position (0 <= position <= Size()); a line end
//                     belongs to its line, and Size() to the line after the last.
//   Size()            the characters of the lines and their line ends.
//   At(position)      the character at a position (0 <= position < Size()), '\n' at a line end.
//   Text(from, to, lineEnd)  the characters in [from, to) with each line end as lineEnd.
//   Capacity()        the bytes the store has taken from the heap.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace zarvo::gui {

class LineStore {
public:
    qsizetype Append(QStringView message);
    void Clear();

    qsizetype LineCount() const { return static_cast<qsizetype>(starts_.size()); }
    QStringView Line(qsizetype line) const;
    qsizetype LineStart(qsizetype line) const;
    qsizetype LineAt(qsizetype position) const;
    qsizetype Size() const { return static_cast<qsizetype>(text_.size()); }
    QChar At(qsizetype position) const { return QChar(text_[position]); }

    QString Text(qsizetype from, qsizetype to, QStringView lineEnd) const;
    QString Text(QStringView lineEnd) const { return Text(0, Size(), lineEnd); }

    std::size_t Capacity() const;

private:
    void AddLine(QStringView line);

    std::vector<char16_t> text_;    // each line, then '\n'
    std::vector<qsizetype> starts_; // where each line starts in text_
};

} // namespace zarvo::gui
