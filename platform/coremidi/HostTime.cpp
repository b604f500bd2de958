// Host time: the ticks of the system's steady clock that MIDI time stamps count, and their unit.
#include "platform/coremidi/HostTime.h"

#include <chrono>

// Ticks are nanoseconds of the steady clock.
uint64_t mach_absolute_time() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

int mach_timebase_info(mach_timebase_info_data_t* info) {
    if (info == nullptr) return 1;
    info->numer = 1;
    info->denom = 1;
    return 0;
}
