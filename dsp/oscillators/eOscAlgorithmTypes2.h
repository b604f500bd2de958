// The oscillator's algorithm choices (its algorithm parameter >> 7): how tone and phase shape the wave.
#pragma once

enum eOscAlgorithmTypes2 {
    eOscAlgorithmPlain = 0,
    eOscAlgorithmToneDifference = 1,
    eOscAlgorithmToneDifferenceGain = 2,
    eOscAlgorithmToneCrossfade = 3,
    eOscAlgorithmPhaseShapedDifference = 4,
    eOscAlgorithmThreeLevels = 5,
    eOscAlgorithmBendFall = 6,
    eOscAlgorithmBendRise = 7,
    eOscAlgorithmBend = 8,
    eOscAlgorithmWindowedSync1 = 9,
    eOscAlgorithmWindowedSync2 = 10,
    eOscAlgorithmWindowedSync3 = 11,
    eOscAlgorithmWindowedSync4 = 12,
    eOscAlgorithmWindowedSync5 = 13,
    eOscAlgorithmSync = 14,
    eOscAlgorithmPulse = 15,
    eOscAlgorithmBitDepth = 16,
};
