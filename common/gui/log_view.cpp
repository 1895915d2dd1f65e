#include "zarvo/gui/log_view.h"

#include "log_view_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>

namespace zarvo::gui {

namespace {

constexpr int kMargin = 4;      // around the text, as a plain text box has
constexpr qreal kTabStop = 80.; // pixels between tab stops

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

struct LogView::Shown {
    qsizetype line;
    int top; // in the viewport
    int height;
    std::unique_ptr<QTextLayout> layout;
};

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallLogViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollRange();
}

LogView::~LogView() = default;

void LogView::AppendMessage(QStringView text) {
    const qsizetype linesBefore = LineCount();
    const qsizetype position = store_.Append(text);

    // At once the range takes the last page as rows of one line each, which it is for the
    // short lines of a log; the exact range follows once the event loop runs, however many
    // lines came before it.
    QScrollBar* bar = verticalScrollBar();
    const qsizetype rough = std::min<qsizetype>(LineCount() - rowsInView_, INT_MAX);
    bar->setMaximum(std::max(bar->maximum(), static_cast<int>(rough)));
    ScheduleScrollRange();
    // The view changes only if the old last line (the empty one) was in it.
    const bool inView = !shownValid_ || shown_.empty() || shown_.back().line >= linesBefore - 1 ||
                        shown_.back().top + shown_.back().height < viewport()->height();
    if (inView) {
        shownValid_ = false;
        viewport()->update();
    }
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, static_cast<int>(position),
                                         store_.Text(position, store_.Size(), u"\u2029"));
        QAccessible::updateAccessibility(&event);
    }
    emit textAppended(position, store_.Size() - position);
}

void LogView::Clear() {
    const QString removed = QAccessible::isActive() ? ToPlainText() : QString();
    store_.Clear();
    anchor_ = caret_ = 0;
    caretGoalX_ = -1;
    shownValid_ = false;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
    emit cleared();
}

QString LogView::SelectedText() const {
    return store_.Text(SelectionStart(), SelectionEnd(), u"\n");
}

void LogView::SetSelection(qsizetype anchor, qsizetype caret) {
    anchor_ = std::clamp<qsizetype>(anchor, 0, store_.Size());
    caret_ = std::clamp<qsizetype>(caret, 0, store_.Size());
    caretGoalX_ = -1;
    viewport()->update();
    TellCaret();
}

void LogView::SelectAll() {
    SetSelection(0, store_.Size());
}

void LogView::Copy() const {
    if (SelectionStart() != SelectionEnd())
        QGuiApplication::clipboard()->setText(SelectedText());
}

QString LogView::LineText(qsizetype line) const {
    return line < store_.LineCount() ? store_.Line(line).toString() : QString();
}

int LogView::TextWidth() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

std::unique_ptr<QTextLayout> LogView::LayOut(qsizetype line) const {
    auto layout = std::make_unique<QTextLayout>(LineText(line), font(), viewport());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(kTabStop);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const int width = TextWidth();
    qreal height = 0;
    layout->beginLayout();
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, height));
        height += row.height();
    }
    layout->endLayout();
    return layout;
}

int LogView::ShownRows(qsizetype line) const {
    return LayOut(line)->lineCount();
}

void LogView::LayOutView() const {
    if (shownValid_)
        return;
    shown_.clear();
    int top = kMargin;
    for (qsizetype line = verticalScrollBar()->value(); line < LineCount(); ++line) {
        if (top >= viewport()->height() && !shown_.empty())
            break;
        auto layout = LayOut(line);
        const int height = qCeil(layout->boundingRect().height());
        shown_.push_back(Shown{line, top, height, std::move(layout)});
        top += height;
    }
    shownValid_ = true;
}

qsizetype LogView::TopToShowAtBottom(qsizetype line) const {
    const int room = viewport()->height() - kMargin; // the last line may touch the bottom
    int used = qCeil(LayOut(line)->boundingRect().height());
    qsizetype top = line;
    while (top > 0) {
        used += qCeil(LayOut(top - 1)->boundingRect().height());
        if (used > room)
            break;
        --top;
    }
    return top;
}

void LogView::UpdateScrollRange() {
    rangeScheduled_ = false;
    QScrollBar* bar = verticalScrollBar();
    const qsizetype top = TopToShowAtBottom(LineCount() - 1);
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(top, INT_MAX)));
    const int rowHeight = std::max(1, QFontMetrics(font(), viewport()).height());
    rowsInView_ = std::max(1, (viewport()->height() - kMargin) / rowHeight);
    bar->setPageStep(rowsInView_);
}

void LogView::ScheduleScrollRange() {
    if (rangeScheduled_)
        return;
    rangeScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (rangeScheduled_)
                UpdateScrollRange();
        },
        Qt::QueuedConnection);
}

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    LayOutView();
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const qsizetype from = SelectionStart();
    const qsizetype to = SelectionEnd();
    for (const Shown& shown : shown_) {
        const qsizetype start = store_.LineStart(shown.line);
        const qsizetype length = shown.layout->text().size();
        QList<QTextLayout::FormatRange> selected;
        if (from < to && from <= start + length && to > start) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(std::max(from, start) - start);
            range.length = static_cast<int>(std::min(to, start + length) - start) - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selected << range;
        }
        const QPointF at(kMargin, shown.top);
        shown.layout->draw(&painter, at, selected);
        if (from <= start + length && to > start + length && shown.line < store_.LineCount()) {
            // A selected line end shows as a blank's width of highlight after the line.
            const QTextLine last = shown.layout->lineAt(shown.layout->lineCount() - 1);
            const qreal x = last.cursorToX(static_cast<int>(length));
            painter.fillRect(QRectF(at.x() + x, at.y() + last.y(),
                                    QFontMetricsF(font(), viewport()).horizontalAdvance(u' '),
                                    last.height()),
                             colours.brush(QPalette::Highlight));
        }
        if (hasFocus() && caret_ >= start && caret_ <= start + length)
            shown.layout->drawCursor(&painter, at, static_cast<int>(caret_ - start), 1);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    shownValid_ = false;
    UpdateScrollRange();
}

void LogView::scrollContentsBy(int, int) {
    shownValid_ = false;
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        shownValid_ = false;
        UpdateScrollRange();
        viewport()->update();
    }
}

qsizetype LogView::PositionAt(const QPoint& point) const {
    LayOutView();
    if (shown_.empty() || point.y() < shown_.front().top)
        return store_.LineStart(verticalScrollBar()->value());
    for (const Shown& shown : shown_) {
        if (point.y() >= shown.top + shown.height && &shown != &shown_.back())
            continue;
        const qsizetype start = store_.LineStart(shown.line);
        if (point.y() >= shown.top + shown.height)
            return start + shown.layout->text().size(); // below the last line in view
        const QTextLayout& layout = *shown.layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            if (point.y() < shown.top + row.y() + row.height() || i == layout.lineCount() - 1)
                return start + row.xToCursor(point.x() - kMargin);
        }
    }
    return store_.Size();
}

QRect LogView::CharacterRect(qsizetype position) const {
    LayOutView();
    const qsizetype line = store_.LineAt(position);
    for (const Shown& shown : shown_) {
        if (shown.line != line)
            continue;
        const int column = static_cast<int>(position - store_.LineStart(line));
        const QTextLine row = shown.layout->lineForTextPosition(column);
        if (!row.isValid())
            return {};
        const qreal left = row.cursorToX(column);
        const qreal right = row.cursorToX(column + 1);
        return QRectF(kMargin + left, shown.top + row.y(), std::max<qreal>(1, right - left),
                      row.height())
            .toAlignedRect();
    }
    return {};
}

void LogView::ScrollToPosition(qsizetype position) {
    const qsizetype line = store_.LineAt(std::clamp<qsizetype>(position, 0, store_.Size()));
    if (rangeScheduled_)
        UpdateScrollRange();
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value()) {
        bar->setValue(static_cast<int>(line));
        return;
    }
    LayOutView();
    for (const Shown& shown : shown_)
        if (shown.line == line && shown.top + shown.height <= viewport()->height())
            return;
    bar->setValue(static_cast<int>(TopToShowAtBottom(line)));
}

void LogView::MoveCaret(qsizetype caret, bool select) {
    caret_ = std::clamp<qsizetype>(caret, 0, store_.Size());
    if (!select)
        anchor_ = caret_;
    viewport()->update();
    TellCaret();
}

void LogView::TellCaret() {
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
    QAccessible::updateAccessibility(&moved);
    QAccessibleTextSelectionEvent selection(this, static_cast<int>(SelectionStart()),
                                            static_cast<int>(SelectionEnd()));
    QAccessible::updateAccessibility(&selection);
}

qsizetype LogView::CaretTarget(CaretMove move) {
    const qsizetype line = store_.LineAt(caret_);
    const qsizetype start = store_.LineStart(line);
    const std::unique_ptr<QTextLayout> layout = LayOut(line);
    const QTextLine row = layout->lineForTextPosition(static_cast<int>(caret_ - start));
    // Up, Down and the page keys keep the caret's place across the box from where they
    // began.
    if (caretGoalX_ < 0)
        caretGoalX_ = row.cursorToX(static_cast<int>(caret_ - start));
    const auto onRow = [this](qsizetype target, bool lastRow) {
        const std::unique_ptr<QTextLayout> at = LayOut(target);
        const QTextLine goal = at->lineAt(lastRow ? at->lineCount() - 1 : 0);
        return store_.LineStart(target) + goal.xToCursor(caretGoalX_);
    };
    // Up from the first row goes to the log's start, Down from the last to its end.
    const auto toLine = [&](qsizetype steps) {
        if (line + steps < 0)
            return qsizetype(0);
        if (line + steps >= LineCount())
            return store_.Size();
        return onRow(line + steps, steps < 0);
    };
    const qsizetype page = verticalScrollBar()->pageStep();
    switch (move) {
    case CaretMove::NextLine:
        if (row.lineNumber() + 1 < layout->lineCount())
            return start + layout->lineAt(row.lineNumber() + 1).xToCursor(caretGoalX_);
        return toLine(1);
    case CaretMove::PreviousLine:
        if (row.lineNumber() > 0)
            return start + layout->lineAt(row.lineNumber() - 1).xToCursor(caretGoalX_);
        return toLine(-1);
    case CaretMove::NextPage:
        return toLine(page);
    case CaretMove::PreviousPage:
        return toLine(-page);
    default:
        break;
    }
    caretGoalX_ = -1;
    switch (move) {
    case CaretMove::NextChar:
        return caret_ + 1;
    case CaretMove::NextWord: { // to the end of this word or the next
        qsizetype to = caret_;
        while (to < store_.Size() && !IsWordCharacter(store_.At(to)))
            ++to;
        while (to < store_.Size() && IsWordCharacter(store_.At(to)))
            ++to;
        return to;
    }
    case CaretMove::PreviousWord: { // to the start of this word or the one before
        qsizetype to = caret_;
        while (to > 0 && !IsWordCharacter(store_.At(to - 1)))
            --to;
        while (to > 0 && IsWordCharacter(store_.At(to - 1)))
            --to;
        return to;
    }
    case CaretMove::PreviousChar:
        return caret_ - 1;
    case CaretMove::LineStart:
        return start;
    case CaretMove::LineEnd:
        return line < store_.LineCount() ? start + store_.Line(line).size() : start;
    case CaretMove::Start:
        return 0;
    default:
        return store_.Size();
    }
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    struct Move {
        QKeySequence::StandardKey move, select;
        CaretMove to;
    };
    static constexpr Move kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, CaretMove::NextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         CaretMove::PreviousChar},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, CaretMove::NextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
         CaretMove::PreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, CaretMove::NextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
         CaretMove::PreviousPage},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, CaretMove::NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
         CaretMove::PreviousWord},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, CaretMove::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, CaretMove::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         CaretMove::Start},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, CaretMove::End},
    };
    for (const Move& m : kMoves) {
        const bool select = event->matches(m.select);
        if (select || event->matches(m.move)) {
            MoveCaret(CaretTarget(m.to), select);
            ScrollToPosition(caret_);
            return;
        }
    }
    // Typing, Return, Backspace and the rest change nothing here; the window may take them.
    event->ignore();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    caretGoalX_ = -1;
    dragging_ = true;
    MoveCaret(PositionAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    MoveCaret(PositionAt(point), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (SelectionStart() != SelectionEnd() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = PositionAt(event->position().toPoint());
    const qsizetype line = store_.LineAt(at);
    if (line >= store_.LineCount())
        return;
    const QStringView text = store_.Line(line);
    const qsizetype start = store_.LineStart(line);
    qsizetype from = at - start;
    qsizetype to = from;
    while (from > 0 && IsWordCharacter(text[from - 1]))
        --from;
    while (to < text.size() && IsWordCharacter(text[to]))
        ++to;
    if (from == to && to < text.size())
        ++to; // a blank or a sign on its own
    caretGoalX_ = -1;
    SetSelection(start + from, start + to);
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, [this] { Copy(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(SelectionStart() != SelectionEnd());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All"), this, [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(store_.Size() > 0);
    menu.exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace zarvo::gui
