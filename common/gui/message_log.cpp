#include "zarvo/gui/message_log.h"

#include "zarvo/gui/log_file.h"
#include "zarvo/gui/log_view.h"

namespace zarvo::gui {

MessageLog::MessageLog(LogView* box) : box_(box) {
    // A --log file that could not be written is said where the user looks first.
    if (const QString notice = TakeLogFileNotice(); !notice.isEmpty()) {
        AddMessage(notice);
    }
}

void MessageLog::AddMessage(const QString& text) {
    box_->AppendMessage(text);
    MirrorToLogFile(text);
}

void MessageLog::ClearMessages() {
    box_->Clear();
}

QString MessageLog::Text() const {
    return box_->Store().Text(u"\r\n");
}

} // namespace zarvo::gui
