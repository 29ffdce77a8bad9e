#pragma once
// The number boxes of the caption panels: the check run on every change of
// their text, and the value taken from them when a command needs the number.

#include <QString>
#include "platform/number_text.h"

#include <optional>

namespace captions {

struct NumberBoxRule {
    QString notNumberText;
    QString tooLargeText;
    int limit = 0;
    bool squared = false;   // the limit applies to value x value
    QString resetText;      // put back into the box after a failure
};

// Auto-close seconds (Text18), 0 to 60000.
const NumberBoxRule &AutoCloseSecondsRule();
// Vertical position of static (Text21) and scrolling text (Text16), 0 to 590.
const NumberBoxRule &VerticalPositionRule();
// Character dot size (Text19): value x value at most 133120.
const NumberBoxRule &DotSizeRule();
// Pause between scroll cycles (Text17), 0 to 60000.
const NumberBoxRule &PauseSecondsRule();


// The change check: nothing for an accepted text (an empty box passes),
// otherwise the message to show before the box gets the rule's reset text.
std::optional<QString> CheckNumberBox(const NumberBoxRule &rule, const QString &text);

// The number a command sends from a box. The change check lets an empty box
// and negative numbers through; a command refuses them rather than sending
// nothing or a wrapped value.
struct BoxValue {
    std::optional<int> value;
    QString message;   // why there is no value
};
BoxValue NumberToSend(const NumberBoxRule &rule, const QString &text, const QString &emptyText,
                      const QString &negativeText);

} // namespace captions
