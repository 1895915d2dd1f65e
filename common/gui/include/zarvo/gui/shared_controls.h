// shared_controls.h - the controls both testers' main windows have, as the keyboard and
// screen readers meet them.
//
// Both windows hold the command box TxtCmd and the copies box TxtCount with the labels
// above them (LblCmd, LblCount), the procedure list LstProcedure and the message log txtmsg.
// SetUpSharedControls gives each label's mnemonic to its box, puts the first keys in the
// command box, names the list after what it shows until a pick ("Choose Procedure") and the
// log "Messages", describes the labels, and has the log (made first, for the MessageLog)
// read last, after the window's other controls. The window chains its own Tab order.
#pragma once

class QComboBox;
class QLabel;
class QLineEdit;

namespace zarvo::gui {

class LogView;

struct SharedControls {
    QLabel* lblCmd;
    QLineEdit* txtCmd;
    QLabel* lblCount;
    QLineEdit* txtCount;
    QComboBox* lstProcedure;
    LogView* txtmsg;
};

void SetUpSharedControls(const SharedControls& controls);

} // namespace zarvo::gui
