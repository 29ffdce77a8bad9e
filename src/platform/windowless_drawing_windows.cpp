/*
 * Supplies an empty UseWindowlessDrawing, so calling it changes nothing here.
 */
#include "platform/windowless_drawing.h"

namespace platform {

void UseWindowlessDrawing() {}

} // namespace platform
