// The oscillator's wavetable render pairs: the unison voice loop reading two neighbouring frames crossfaded by the wave index.
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"

// Thin entry points that fix the oscillator family and pass true as the second argument, leaving
// the work to two shared routines: RenderVoices, which gets the caller's addOutput, and
// RenderBlock, whose last flag is fixed by the method chosen.
void CAdditiveWaveTableSynth::RenderWavetableStereo_Add_Variable(bool addOutput) {
    RenderVoices(eFamilyAdd, true, addOutput);
}
void CAdditiveWaveTableSynth::RenderWavetableStereo_PM_Variable(bool addOutput) {
    RenderVoices(eFamilyPM, true, addOutput);
}
void CAdditiveWaveTableSynth::RenderWavetableStereo_FM_Variable(bool addOutput) {
    RenderVoices(eFamilyFM, true, addOutput);
}

void CAdditiveWaveTableSynth::ResampleWavetable_Add() { RenderBlock(eFamilyAdd, true, false); }
// AddOutput in the name sets the last argument, while the ending picks the family, so
// ResampleAddOutputWavetable_PM passes eFamilyPM with true.
void CAdditiveWaveTableSynth::ResampleAddOutputWavetable_Add() { RenderBlock(eFamilyAdd, true, true); }
void CAdditiveWaveTableSynth::ResampleWavetable_FM() { RenderBlock(eFamilyFM, true, false); }
void CAdditiveWaveTableSynth::ResampleAddOutputWavetable_FM() { RenderBlock(eFamilyFM, true, true); }
void CAdditiveWaveTableSynth::ResampleWavetable_PM() { RenderBlock(eFamilyPM, true, false); }
void CAdditiveWaveTableSynth::ResampleAddOutputWavetable_PM() { RenderBlock(eFamilyPM, true, true); }
