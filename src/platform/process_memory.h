#pragma once
// This process's memory as the system counts it, for the benchmarks.

#include <QtGlobal>

namespace platform {

// A size line of /proc/self/status in KiB, e.g. "VmRSS" (resident now) or
// "VmHWM" (the peak); 0 where the system does not tell. On Windows the
// working set stands for both.
qint64 ProcessMemoryKb(const char *field);

} // namespace platform
