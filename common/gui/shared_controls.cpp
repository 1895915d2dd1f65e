#include "zarvo/gui/shared_controls.h"

#include "zarvo/gui/log_view.h"
#include "zarvo/gui/procedure_list.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace zarvo::gui {

void SetUpSharedControls(const SharedControls& c) {
    c.lblCmd->setBuddy(c.txtCmd);
    c.lblCount->setBuddy(c.txtCount);
    c.txtCmd->setFocus();
    c.txtmsg->raise(); // readers list the controls in the order of the window's children
    c.lblCmd->setAccessibleDescription(QStringLiteral("Label of the text box below it"));
    c.lblCount->setAccessibleDescription(QStringLiteral("Label of the copies box below it"));
    c.lstProcedure->setAccessibleName(ProcedureList::Placeholder());
    c.txtmsg->setAccessibleName(QStringLiteral("Messages"));
}

} // namespace zarvo::gui
