#include "widgets/twips.h"

#include <cmath>

namespace widgets {

namespace {
double dpi()
{
    // Qt already scales logical pixels for high-dpi screens, so a logical
    // pixel stands for 1/96 inch whatever the screen.
    return 96.0;
}
} // namespace

int twips(int value)
{
    return int(std::lround(value * dpi() / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height)
{
    // Round the edges, not the sizes, so that controls meant to touch do.
    const int x = twips(left), y = twips(top);
    return QRect(x, y, twips(left + width) - x, twips(top + height) - y);
}

} // namespace widgets
