// log_view.h - the multi-line box that shows the message log: its lines live in a LineStore
// (line_store.h), and the box lays out and draws only the lines in view, so a log of any
// length costs its text and a few bytes a line.
//
// What the user meets is a read-only text box:
//   - a vertical scroll bar, in lines: its value is the line at the top of the box; the last
//     line can be scrolled into view at the bottom. Appending never moves the view.
//   - long lines wrap at the box's width (at a word's end, or anywhere in a longer word);
//     tabs stop every 80 pixels; the text is drawn in the box's font.
//   - the mouse selects (press and drag, Shift+click extends, a double click takes a word),
//     the keyboard moves a caret and selects (the arrows, Up and Down by the rows shown;
//     Ctrl+Left and Ctrl+Right by words; Home, End, Page Up and Down by lines, Ctrl+Home
//     and Ctrl+End, with Shift to select;
//     Ctrl+A selects all), Ctrl+C (and Ctrl+Insert) copies the selection with '\n' line
//     ends, and the context menu offers Copy and Select All. Typing changes nothing; Tab and
//     Shift+Tab leave the box.
//   - screen readers meet an editable-text role that is read-only, with the box's text, its
//     caret and selection, and each append as text inserted (log_view_accessible.h).
//
// Positions count characters, with one for each line end, as in ToPlainText(): after
// AppendMessage("a") and AppendMessage("b") the text is "a\nb\n", and an empty line follows
// the last line end, where the caret may stand.
//   AppendMessage(text)   adds the text's lines (a CR LF, CR or LF ends a line) and a line
//                         end; the user's caret, selection and view stay where they are.
//                         Emits textAppended(position, length) of the characters added.
//   Clear()               drops every line; emits cleared().
//   ToPlainText()         the text with '\n' line ends.
//   SelectedText()        the selection with '\n' line ends (empty if none).
//   SetSelection(anchor, caret), SelectAll(), Copy(), CaretPosition(), SelectionStart(),
//   SelectionEnd()        the selection as the keyboard and mouse set it.
//   ShownRows(line)       how many rows line (0-based; LineCount() for the empty line after
//                         the last) takes at the box's width.
#pragma once

#include "zarvo/gui/line_store.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <memory>
#include <vector>

class QTextLayout;

namespace zarvo::gui {

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    void AppendMessage(QStringView text);
    void Clear();

    const LineStore& Store() const { return store_; }
    // The lines the box shows: the store's and the empty one after the last line end.
    qsizetype LineCount() const { return store_.LineCount() + 1; }
    QString ToPlainText() const { return store_.Text(u"\n"); }

    qsizetype CaretPosition() const { return caret_; }
    qsizetype SelectionStart() const { return std::min(anchor_, caret_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, caret_); }
    QString SelectedText() const;
    void SetSelection(qsizetype anchor, qsizetype caret);
    void SelectAll();
    void Copy() const;

    int ShownRows(qsizetype line) const;
    // The rectangle of the character at a position in the viewport, for readers; empty
    // when it is out of view.
    QRect CharacterRect(qsizetype position) const;
    // The position nearest a point of the viewport (for readers and the mouse).
    qsizetype PositionAt(const QPoint& point) const;
    // Scrolls so that the line of a position is in view (a reader's request).
    void ScrollToPosition(qsizetype position);

signals:
    void textAppended(qsizetype position, qsizetype length);
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Shown; // a line laid out in view

    QString LineText(qsizetype line) const;
    std::unique_ptr<QTextLayout> LayOut(qsizetype line) const;
    int TextWidth() const;
    void LayOutView() const;
    qsizetype TopToShowAtBottom(qsizetype line) const;
    void UpdateScrollRange();
    void ScheduleScrollRange();
    enum class CaretMove {
        NextChar,
        PreviousChar,
        NextLine,
        PreviousLine,
        NextPage,
        PreviousPage,
        NextWord,
        PreviousWord,
        LineStart,
        LineEnd,
        Start,
        End
    };
    qsizetype CaretTarget(CaretMove move);
    void MoveCaret(qsizetype caret, bool select);
    void TellCaret();

    LineStore store_;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    qreal caretGoalX_ = -1; // where across the box Up and Down keep the caret
    int rowsInView_ = 1;    // rows of one line that fit, for the page keys
    bool dragging_ = false;
    bool rangeScheduled_ = false;
    mutable std::vector<Shown> shown_;
    mutable bool shownValid_ = false;
};

} // namespace zarvo::gui
