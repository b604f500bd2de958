// Host time: the ticks of the system's steady clock that MIDI time stamps count, and their unit.
#pragma once

#include <cstdint>

struct mach_timebase_info_data_t {
    uint32_t numer;
    uint32_t denom;
};

// Ticks since an arbitrary start, never going back; one tick is numer / denom nanoseconds.
uint64_t mach_absolute_time();
int mach_timebase_info(mach_timebase_info_data_t* info);
