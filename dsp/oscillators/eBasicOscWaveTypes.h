// The oscillator's wave types (its wave type parameter >> 7).
#pragma once

enum eBasicOscWaveTypes {
    eBasicOscWaveSine = 0,
    eBasicOscWaveTriangle = 1,
    eBasicOscWaveSquare = 2,
    eBasicOscWaveSawtooth = 3,
    eBasicOscWavePulse = 4,
    eBasicOscWaveWaveform = 6,
    eBasicOscWaveWavetable = 8,
    eBasicOscWaveAudioInputLeft = 9,
    eBasicOscWaveAudioInputRight = 10,
};
