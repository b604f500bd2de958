// The oscillator's algorithm mapping: run-time algorithm, mip levels and gains from wave type, algorithm, tone and phase.
#include <cmath>

#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "dsp/oscillators/eOscAlgorithmTypes2.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"

namespace {

// A mip-level position in 16.16 fixed point, clamped to 0..top without a branch.
int Level(float x, float top) {
    // Below 0 the terms cancel to 0, above the top they leave the top, and between they give x
    // itself. With a top of 44, x = -3 gives (3 - 47 + 44) / 2 = 0, x = 50 gives (50 - 6 + 44) / 2
    // = 44, and x = 10 gives 10, returned as 655360.
    const float clamped = (std::fabs(x) - std::fabs(x - top) + top) * 0.5f;
    return static_cast<int>(clamped * 65536.0f);
}

// The rows shared by both forms; syncTop is the highest level of the sync and bit-depth rows.
void MapAlgorithm(int algorithm, float tone, float phase, float levelPitch, int& runtime, int& level1, int& level2,
                  int& level3, float& gain1, float& gain2, float& gain3, float levelOffset, float syncTop) {
    const float e = levelPitch;
    const float c = tone - levelOffset;
    // Subtracting the offset here makes it raise the toned level by 36 per unit, just as it raises
    // the shaped one. At tone 1 and offset 0 the toned level equals e; a tone of 0.5 lies 18
    // levels higher.
    const float toned = e + 36.0f * (1.0f - c);
    const float shaped = e + 36.0f * (levelOffset - phase + 1.0f);
    switch (algorithm) {
        case eOscAlgorithmToneDifference:
        case eOscAlgorithmToneDifferenceGain:
        case eOscAlgorithmToneCrossfade:
            runtime = eOscRuntimeTwoLevels;
            level1 = Level(e, 44.0f);
            level2 = Level(toned, 44.0f);
            level3 = 0;
            // The two gains sum to zero here and gain3 is left alone, so the return comes before
            // the power is computed.
            if (algorithm == eOscAlgorithmToneDifference) {
                gain1 = 1.0f;
                gain2 = -1.0f;
                return;
            }
            {
                // Only the gain forms pay for the power.
                const float g = std::pow(10.0f, 2.0f * (phase - 0.5f));
                // A phase of 0.5 makes g 1, which silences the second level in both forms; a phase
                // of 1 makes it 10. The gains are then 1 and 9 in the gain form, which sum to g,
                // and 10 and -9 in the crossfade, which sum to 1.
                gain1 = algorithm == eOscAlgorithmToneDifferenceGain ? 1.0f : g;
                gain2 = algorithm == eOscAlgorithmToneDifferenceGain ? g - 1.0f : 1.0f - g;
            }
            return;
        case eOscAlgorithmPhaseShapedDifference:
            runtime = eOscRuntimePhaseShaped;
            // The phase, not the plain pitch level, places the first level here: a phase of 0.5
            // with no offset puts it 18 levels above e.
            level1 = Level(shaped, 44.0f);
            level2 = Level(toned, 44.0f);
            level3 = 0;
            gain1 = 1.0f;
            gain2 = -1.0f;
            return;
        case eOscAlgorithmThreeLevels:
            runtime = eOscRuntimeThreeLevels;
            level1 = Level(e, 44.0f);
            level2 = Level(toned, 44.0f);
            level3 = Level(shaped, 44.0f);
            gain1 = 1.0f;
            gain2 = -1.0f;
            gain3 = 1.0f;
            return;
        case eOscAlgorithmBendFall:
        case eOscAlgorithmBendRise:
        // The cases that break rather than return share the levels set after the switch, and leave
        // all three gains as the caller had them.
        case eOscAlgorithmBend: runtime = eOscRuntimeBend; break;
        case eOscAlgorithmWindowedSync1:
        case eOscAlgorithmWindowedSync2:
        case eOscAlgorithmWindowedSync3:
        case eOscAlgorithmWindowedSync4:
        case eOscAlgorithmWindowedSync5:
            runtime = eOscRuntimeWindowedSync;
            level1 = 0;
            // The phase adds up to 16 levels over its range of 0 to 1. With e = 2, tone 1, offset
            // 0 and phase 0.5 the level is 10, well inside either limit.
            level2 = Level(toned + 16.0f * phase, syncTop);
            level3 = 0;
            return;
        case eOscAlgorithmSync:
            runtime = eOscRuntimeSync;
            level1 = 0;
            level2 = Level(toned + 24.0f * phase, syncTop);
            level3 = 0;
            return;
        case eOscAlgorithmPulse: runtime = eOscRuntimePulse; break;
        case eOscAlgorithmBitDepth:
            runtime = eOscRuntimeBitDepth;
            level1 = 0;
            level2 = Level(toned, syncTop);
            level3 = 0;
            return;
        // An algorithm value with no case of its own plays as a single level.
        default: runtime = eOscRuntimeSingle; break;
    }
    level1 = 0;
    level2 = Level(toned, 44.0f);
    level3 = 0;
}

}  // namespace

void CDSPHelpers::GetAlgorithmDetails(int waveType, int& waveIndex, int algorithm, float tone, float phase,
                                      float levelPitch, int& runtime, int& level1, int& level2, int& level3,
                                      float& gain1, float& gain2, float& gain3, float levelOffset) {
    // The wave type outranks the algorithm: for a pulse neither the algorithm nor the phase is
    // read. This is the only branch that writes waveIndex.
    if (waveType == eBasicOscWavePulse) {
        waveIndex = eBasicOscWaveSawtooth;
        runtime = eOscRuntimePulse;
        level1 = 0;
        level2 = Level(levelPitch + 36.0f * (1.0f - (tone - levelOffset)), 44.0f);
        level3 = 0;
        return;
    }
    // The test relies on the order of the enumerators: one inserted ahead of eOscAlgorithmBendFall
    // would fall under this shortcut for a sine.
    if (waveType == eBasicOscWaveSine && algorithm < eOscAlgorithmBendFall) {
        // A sine has nothing to dull or to subtract: the tone is ignored.
        runtime = eOscRuntimeSingle;
        level1 = 0;
        // This is the toned level with the tone fixed at 1, so only the oversampling offset moves
        // it.
        level2 = Level(levelPitch + 36.0f * levelOffset, 44.0f);
        level3 = 0;
        return;
    }
    MapAlgorithm(algorithm, tone, phase, levelPitch, runtime, level1, level2, level3, gain1, gain2, gain3, levelOffset,
                 44.0f);
}

void CDSPHelpers::GetAlgorithmDetails(int algorithm, float tone, float phase, float levelPitch, int& runtime,
                                      int& level1, int& level2, int& level3, float& gain1, float& gain2, float& gain3,
                                      float levelOffset) {
    MapAlgorithm(algorithm, tone, phase, levelPitch, runtime, level1, level2, level3, gain1, gain2, gain3, levelOffset,
                 36.0f);
}

int CDSPHelpers::GetBendParameter(int algorithm, float phase) {
    float b;
    // Rise covers the upper half, from 65536 at phase 0, and fall runs from 65536 down to 0. Any
    // other algorithm spans the whole range, so a phase of 0.25 gives 32768.
    if (algorithm == eOscAlgorithmBendRise)
        b = (phase + 1.0f) * 65536.0f;
    else if (algorithm == eOscAlgorithmBendFall)
        b = (1.0f - phase) * 65536.0f;
    else
        b = phase * 131072.0f;
    // The value picks a pair of the three warp tables: keep it inside them.
    if (!(b > 0.0f)) return 0;
    // A value of 131072 would have an integer part of 2, whose pair would need a fourth table. The
    // limits come before the conversion because casting an out-of-range float to int is undefined;
    // NaN has already returned 0.
    if (b >= 131071.0f) return 131071;
    return static_cast<int>(b);
}
