// The oscillator's wavetable render pairs: the unison voice loop reading two neighbouring frames crossfaded by the wave index.
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"

void CAdditiveWaveTableSynth::RenderWavetableStereo_Add_Variable(bool addOutput) {
    RenderVoices(eFamilyAdd, true, addOutput);
}
void CAdditiveWaveTableSynth::RenderWavetableStereo_PM_Variable(bool addOutput) {
    RenderVoices(eFamilyPM, true, addOutput);
}
void CAdditiveWaveTableSynth::RenderWavetableStereo_FM_Variable(bool addOutput) {
    RenderVoices(eFamilyFM, true, addOutput);
}

void CAdditiveWaveTableSynth::ResampleWavetable_Add() {
    UpdateCurrentNote();
    RenderSubOscillator();
    RenderWavetableStereo_Add_Variable(false);
}
void CAdditiveWaveTableSynth::ResampleAddOutputWavetable_Add() {
    UpdateCurrentNote();
    RenderSubOscillator();
    RenderWavetableStereo_Add_Variable(true);
}
void CAdditiveWaveTableSynth::ResampleWavetable_FM() {
    UpdateCurrentNote();
    RenderSubOscillator();
    RenderWavetableStereo_FM_Variable(false);
}
void CAdditiveWaveTableSynth::ResampleAddOutputWavetable_FM() {
    UpdateCurrentNote();
    RenderSubOscillator();
    RenderWavetableStereo_FM_Variable(true);
}
void CAdditiveWaveTableSynth::ResampleWavetable_PM() {
    UpdateCurrentNote();
    RenderSubOscillator();
    RenderWavetableStereo_PM_Variable(false);
}
void CAdditiveWaveTableSynth::ResampleAddOutputWavetable_PM() {
    UpdateCurrentNote();
    RenderSubOscillator();
    RenderWavetableStereo_PM_Variable(true);
}
