#pragma once
// Window positions are given in twips: 15 twips are one pixel at 96 dpi.

#include <QRect>

namespace widgets {

// Pixels for a twip count on this screen (logical dpi / 1440 per twip).
int twips(int value);
QRect twipsRect(int left, int top, int width, int height);

} // namespace widgets
