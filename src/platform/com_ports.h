#pragma once
// How the system names the serial port behind COMn, where it has such names.

#include <QString>

#include <optional>

namespace platform {

// Windows: the device path of COMn ("\\.\COM12"), which also reaches COM10
// and above. Elsewhere none: ports are found by listing the system's.
std::optional<QString> NativeComPort(int comNumber);

} // namespace platform
