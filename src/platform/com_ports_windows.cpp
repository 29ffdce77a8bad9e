/*
 * Formats the number unchecked, so a path does not prove the port exists.
 */
#include "platform/com_ports.h"

namespace platform {

std::optional<QString> NativeComPort(int comNumber)
{
    return QStringLiteral("\\\\.\\COM%1").arg(comNumber);
}

} // namespace platform
