#include "log_view_accessible.h"

#include "zarvo/gui/log_view.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

namespace zarvo::gui {

namespace {

class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        state.editable = false;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return View()->ToPlainText();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = static_cast<int>(View()->SelectionStart());
            *end = static_cast<int>(View()->SelectionEnd());
        }
    }
    int selectionCount() const override {
        return View()->SelectionStart() != View()->SelectionEnd() ? 1 : 0;
    }
    void addSelection(int start, int end) override { View()->SetSelection(start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            View()->SetSelection(View()->CaretPosition(), View()->CaretPosition());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            View()->SetSelection(start, end);
    }
    int cursorPosition() const override { return static_cast<int>(View()->CaretPosition()); }
    void setCursorPosition(int position) override {
        View()->SetSelection(position, position);
        View()->ScrollToPosition(position);
    }
    QString text(int start, int end) const override {
        return View()->Store().Text(start, end, u"\n");
    }
    int characterCount() const override { return static_cast<int>(View()->Store().Size()); }
    QRect characterRect(int offset) const override {
        const QRect place = View()->CharacterRect(offset);
        if (place.isEmpty())
            return {};
        return QRect(View()->viewport()->mapToGlobal(place.topLeft()), place.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = View()->viewport()->mapFromGlobal(point);
        if (!View()->viewport()->rect().contains(local))
            return -1;
        return static_cast<int>(View()->PositionAt(local));
    }
    void scrollToSubstring(int start, int) override { View()->ScrollToPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset; // one font, no attributes to tell
        return {};
    }

    // The text pieces readers walk by, found within the line of the offset (a line is its
    // own sentence and paragraph), so that a long log is never copied whole for them.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        Piece(offset, type, start, end);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        Piece(offset, type, start, end);
        if (*start <= 0) {
            *start = *end = 0;
            return {};
        }
        Piece(*start - 1, type, start, end);
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        Piece(offset, type, start, end);
        if (*end >= characterCount()) {
            *start = *end = characterCount();
            return {};
        }
        Piece(*end, type, start, end);
        return text(*start, *end);
    }

private:
    LogView* View() const { return static_cast<LogView*>(widget()); }

    void Piece(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const {
        const LineStore& store = View()->Store();
        const int count = characterCount();
        offset = std::clamp(offset, 0, count);
        const qsizetype line = store.LineAt(offset);
        const int lineStart = static_cast<int>(store.LineStart(line));
        const int lineEnd = static_cast<int>(store.LineStart(line + 1)); // after its '\n'
        switch (type) {
        case QAccessible::CharBoundary:
            *start = offset;
            *end = std::min(offset + 1, count);
            return;
        case QAccessible::WordBoundary: {
            const QString text = store.Text(lineStart, lineEnd, u"\n");
            QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
            finder.setPosition(offset - lineStart);
            const int at = static_cast<int>(finder.position());
            const int before =
                finder.isAtBoundary() ? at : static_cast<int>(finder.toPreviousBoundary());
            finder.setPosition(at);
            const int after = static_cast<int>(finder.toNextBoundary());
            *start = lineStart + std::max(0, before);
            *end = after < 0 ? lineEnd : lineStart + after;
            return;
        }
        case QAccessible::NoBoundary:
            *start = 0;
            *end = count;
            return;
        default: // sentence, paragraph, line
            *start = lineStart;
            *end = lineEnd;
            return;
        }
    }
};

QAccessibleInterface* MakeFace(const QString& key, QObject* object) {
    if (key == QLatin1String(LogView::staticMetaObject.className()))
        if (auto* view = qobject_cast<LogView*>(object))
            return new LogViewAccessible(view);
    return nullptr;
}

} // namespace

void InstallLogViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeFace);
        return true;
    }();
    (void)installed;
}

} // namespace zarvo::gui
