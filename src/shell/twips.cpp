#include "shell/twips.h"

#include <cmath>

namespace shell {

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
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace shell
