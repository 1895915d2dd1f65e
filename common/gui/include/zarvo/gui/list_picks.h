// list_picks.h - a drop-down list with an edit field that acts only on a pick from its list.
//
// QComboBox reports `activated` for much more than a pick: when the typed text matches an
// item as editing ends (Enter, or focus leaving), for each wheel notch over the closed list,
// and for the arrow keys on the closed list. A tester's list runs a procedure on
// `activated`, so a typed "h" and a click elsewhere would print the HP test file. ListPicks
// takes the list over:
//   - picked(position) is emitted only for a pick in the open list, by the mouse or by the
//     keyboard (Enter, Return or Select on an item); every other `activated` is ignored;
//   - the list has no completer: typing completes nothing;
//   - the wheel over the closed list does nothing (it scrolls the open list as usual);
//   - Up and Down on the closed list open it, so the keyboard picks in the open list.
// The edit field stays editable: typed text is only text.
#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class QWidget;

namespace zarvo::gui {

class ListPicks : public QObject {
    Q_OBJECT
public:
    // Owned by the list.
    explicit ListPicks(QComboBox* list);

signals:
    void picked(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activated(int position);
    void Arm();

    QComboBox* list_;
    QPointer<QWidget> view_; // the open list's view, inside its popup
    QObject* viewport_ = nullptr;
    QPointer<QWidget> popup_; // the frame the open list shows in
    bool armed_ = false;
};

} // namespace zarvo::gui
