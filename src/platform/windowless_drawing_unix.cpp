/*
 * Selects Qt's offscreen platform through the environment, respecting a variable already set.
 */
#include "platform/windowless_drawing.h"

#include <QByteArray>

namespace platform {

void UseWindowlessDrawing()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace platform
