/*
 * Loads a sound by its path, or by name from its bank file when it has one, and returns the
 * channel's preset.
 */
#include "gen/FactoryRender.h"

#include "foundation/CComplexMidiSynthPreset.h"

namespace factoryrender {

CComplexMidiSynthPreset* LoadSound(MirovelAUv3AudioUnit& unit, const SFactorySound& sound) {
    CChannelInterface* channel = unit.getSynth();
    const int result = sound.bankFile.empty() ? channel->LoadPreset(sound.path.c_str(), -1)
                                              : channel->LoadPreset(sound.name.c_str(), sound.bankFile.c_str(), -1);
    // A failed load fails the test without stopping it: the lines below still run on whatever
    // preset GetPreset returns.
    EXPECT_EQ(result, 0) << sound.name;
    CComplexMidiSynthPreset* preset = channel->GetPreset();
    preset->CopyTemporaryParameters(false);
    return preset;
}

}  // namespace factoryrender
