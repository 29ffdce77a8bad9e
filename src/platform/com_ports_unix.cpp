/*
 * Gives no path for any number, so callers must handle nullopt.
 */
#include "platform/com_ports.h"

namespace platform {

std::optional<QString> NativeComPort(int)
{
    return std::nullopt;
}

} // namespace platform
