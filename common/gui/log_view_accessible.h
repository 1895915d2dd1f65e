// log_view_accessible.h - the message log's box as screen readers meet it: an editable-text
// role that is read-only and multi-line, with the box's text (line ends as '\n'), its caret
// and selection, character places, and a reader's request to scroll. Readers hear new lines
// through the text-inserted events the box raises (log_view.h).
//   InstallLogViewAccessibility()  makes Qt hand out this face for every LogView; the box
//                                  calls it when it is made (once is enough, more is harmless).
#pragma once

namespace zarvo::gui {

void InstallLogViewAccessibility();

} // namespace zarvo::gui
