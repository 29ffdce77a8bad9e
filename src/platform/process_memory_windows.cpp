/*
 * Answers two Linux field names from the process's working set counters, turning bytes into whole
 * KiB.
 */
#include "platform/process_memory.h"

#include <cstring>

#include <windows.h>
#include <psapi.h>

namespace platform {

qint64 ProcessMemoryKb(const char *field)
{
    // The working set is what Linux calls resident.
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    if (std::strcmp(field, "VmRSS") == 0)
        return qint64(counters.WorkingSetSize / 1024);
    if (std::strcmp(field, "VmHWM") == 0)
        return qint64(counters.PeakWorkingSetSize / 1024);
    // An unknown field gives 0, just as a failed query does, so callers cannot tell them apart.
    return 0;
}

} // namespace platform
