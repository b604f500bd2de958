// A multi-sample group while tables are built: a name and its member waveforms, one per root note.
#pragma once

#include <vector>

struct SPeriodicWaveform;

struct SMultiSampleData {
    char m_szName[64];
    std::vector<SPeriodicWaveform*> m_Waveforms;
};
