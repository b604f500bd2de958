// The sample functions the oscillator's render loops run, chosen per block from wave type and algorithm.
#pragma once

enum eOscRuntimeAlgorithms {
    eOscRuntimeSingle = 0,        // one level
    eOscRuntimeTwoLevels = 1,     // two levels weighted by the gains
    eOscRuntimePhaseShaped = 2,   // two levels, the first phase-shaped (both ramp)
    eOscRuntimeThreeLevels = 3,   // three levels weighted by the gains
    eOscRuntimePulse = 4,         // difference of the wave and its phase-shifted copy
    eOscRuntimeWindowedSync = 5,  // a faster cycle restarted with the base cycle, windowed
    eOscRuntimeSync = 6,          // a faster cycle run once per base cycle
    eOscRuntimeBend = 7,          // phase warped through the warp tables
    eOscRuntimeBitDepth = 8,      // amplitude truncated to a number of steps
};
