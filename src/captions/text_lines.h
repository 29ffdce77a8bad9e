#pragma once
// Reading a multi-line text box line by line. The boxes read this way never
// wrap, so their lines are exactly the lines of their text.

#include <QString>

namespace captions {

// Line breaks + 1: an empty text has one empty line, a text ending with a
// line break an empty last line.
int LineCount(const QString &text);
// The line's text without its line break; empty for a line past the end.
QString LineText(const QString &text, int line);

} // namespace captions
