// copies_rule.h - how many copies a procedure sends, from the copies box TxtCount.
//
// The rule: when the box's text, read as a typed number, is below 1 or above 100, the box is
// set to "1" first. The number of copies is then the box's number rounded to a whole number,
// halves to the even neighbour ("2.5" gives 2 copies and the box keeps "2.5").
//
// A text that is not a number at all ("abc", ""): ApplyCopiesRule leaves the box alone and
// gives nullopt ("Send File" then writes "Download File Canceled");
// ApplyCopiesRuleOrOne sets the box to "1" and gives 1 copy (the test tickets).
//
// The older serial build counts copies for "Send File" by its own rule, ApplyOlderCopiesRule:
// a number above 1 and at most 99 stays, and any other number sets the box to "1"; the result
// tells which of its two log lines to write.
#pragma once

#include <QString>
#include <optional>

class QLineEdit;

namespace zarvo::gui {

// The rule on a text alone: the box text after the rule (nullopt when not a number).
std::optional<QString> CopiesBoxAfterRule(const QString& text);

std::optional<int> ApplyCopiesRule(QLineEdit* txtCount);
int ApplyCopiesRuleOrOne(QLineEdit* txtCount);

struct OlderCopies {
    int copies = 1;
    bool plural = false; // "Sending N copies of ..." rather than "Sending 1 copy of ..."
};
std::optional<OlderCopies> ApplyOlderCopiesRule(QLineEdit* txtCount);

} // namespace zarvo::gui
