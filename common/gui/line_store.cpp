#include "zarvo/gui/line_store.h"

#include <algorithm>

namespace zarvo::gui {

qsizetype LineStore::Append(QStringView message) {
    const qsizetype first = Size();
    qsizetype begin = 0;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message[i];
        if (c != u'\r' && c != u'\n')
            continue;
        AddLine(message.sliced(begin, i - begin));
        if (c == u'\r' && i + 1 < message.size() && message[i + 1] == u'\n')
            ++i; // CR LF is one line end
        begin = i + 1;
    }
    AddLine(message.sliced(begin));
    return first;
}

void LineStore::AddLine(QStringView line) {
    starts_.push_back(Size());
    const auto* chars = reinterpret_cast<const char16_t*>(line.utf16());
    text_.insert(text_.end(), chars, chars + line.size());
    text_.push_back(u'\n');
}

void LineStore::Clear() {
    std::vector<char16_t>().swap(text_);
    std::vector<qsizetype>().swap(starts_);
}

QStringView LineStore::Line(qsizetype line) const {
    const qsizetype start = starts_[line];
    return QStringView(text_.data() + start, LineStart(line + 1) - 1 - start);
}

qsizetype LineStore::LineStart(qsizetype line) const {
    return line < LineCount() ? starts_[line] : Size();
}

qsizetype LineStore::LineAt(qsizetype position) const {
    // The last line whose start is at or before the position; a line end is the last
    // character of its line, so the position after it starts the next line.
    if (position >= Size())
        return LineCount();
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<qsizetype>(after - starts_.begin()) - 1;
}

QString LineStore::Text(qsizetype from, qsizetype to, QStringView lineEnd) const {
    from = std::clamp<qsizetype>(from, 0, Size());
    to = std::clamp<qsizetype>(to, from, Size());
    QString text;
    if (lineEnd.size() == 1) {
        text = QString(reinterpret_cast<const QChar*>(text_.data() + from), to - from);
        if (lineEnd != u"\n")
            text.replace(QLatin1Char('\n'), lineEnd.front());
        return text;
    }
    const auto ends = std::count(text_.begin() + from, text_.begin() + to, u'\n');
    text.reserve(to - from + ends * (lineEnd.size() - 1));
    qsizetype begin = from;
    for (qsizetype i = from; i < to; ++i) {
        if (text_[i] != u'\n')
            continue;
        text.append(QStringView(text_.data() + begin, i - begin));
        text.append(lineEnd);
        begin = i + 1;
    }
    text.append(QStringView(text_.data() + begin, to - begin));
    return text;
}

std::size_t LineStore::Capacity() const {
    return text_.capacity() * sizeof(char16_t) + starts_.capacity() * sizeof(qsizetype);
}

} // namespace zarvo::gui
