// common_dialog.h - the file-open dialog of the windowed tools.
//
// Set up like the tools always have:
//   FileName     the chosen file's full path after ShowOpen; set "" before showing
//   CancelError  when true, a cancel makes ShowOpen report failure (false) and FileName "";
//                when false, a cancel also gives false
//   DefaultExt   added, after a '.', to a typed name that has no extension ("txt")
//   Filter       pairs "description|pattern" joined by '|', e.g.
//                "all files(*.*)|*.*|text file(*.txt)|*.txt": the entries show their
//                descriptions, the first is selected. "*.*" matches every file, with or
//                without a dot in its name, as users of these tools expect.
//   InitDir      the folder the dialog opens in (the current folder when empty)
// The dialog is Qt's own, never the desktop's native one, so filter, default extension and
// cancel behave the same everywhere and a test can drive it (it is a modal QFileDialog named
// "CommonDialog1"). Any typed name is returned, also one that names no file, so the tool's
// own handling of a file it cannot open is reached. The columns of its detail view are as
// wide as what they show once a folder has been read.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zarvo::qt {

class CommonDialog {
public:
    QString FileName;
    bool CancelError = false;
    QString DefaultExt;
    QString Filter;
    QString InitDir;

    // Shows the dialog over parent and waits for it; true when a file was chosen.
    bool ShowOpen(QWidget* parent);

    // The Qt name filters for Filter, and the description each shows.
    static QStringList NameFilters(const QString& filter);
};

} // namespace zarvo::qt
