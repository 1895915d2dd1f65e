/*
 * Turns the text of a copies box into a whole number of copies and writes "1" into the box when
 * the number is out of range. Text that is no number gives no result and leaves the box alone,
 * except in the variant that falls back to one copy.
 */
#include "zarvo/gui/copies_rule.h"

#include "zarvo/gui/typed_number.h"

#include <QLineEdit>

namespace zarvo::gui {

namespace {
const QString kOne = QStringLiteral("1");
}

std::optional<QString> CopiesBoxAfterRule(const QString& text) {
    const std::optional<double> value = ParseTypedNumber(text);
    if (!value)
        return std::nullopt;
    if (*value < 1 || *value > 100)
        return kOne;
    return text;
}

std::optional<int> ApplyCopiesRule(QLineEdit* txtCount) {
    const std::optional<QString> box = CopiesBoxAfterRule(txtCount->text());
    if (!box)
        return std::nullopt;
    if (*box != txtCount->text())
        txtCount->setText(*box);
    // The box keeps a fraction as typed while the count is rounded half to even: 2.5 gives 2 and
    // 3.5 gives 4.
    return static_cast<int>(RoundHalfEven(*ParseTypedNumber(*box)));
}

int ApplyCopiesRuleOrOne(QLineEdit* txtCount) {
    if (const std::optional<int> copies = ApplyCopiesRule(txtCount))
        return *copies;
    txtCount->setText(kOne);
    return 1;
}

std::optional<OlderCopies> ApplyOlderCopiesRule(QLineEdit* txtCount) {
    const std::optional<double> value = ParseTypedNumber(txtCount->text());
    if (!value)
        return std::nullopt;
    if (*value > 1 && *value <= 99)
        return OlderCopies{static_cast<int>(RoundHalfEven(*value)), true};
    txtCount->setText(kOne);
    return OlderCopies{1, false};
}

} // namespace zarvo::gui
