// A WAV file or a folder dropped on the oscillator waveform menu.
#pragma once

#include "library/DropFile.h"

class DropWaveFile : public TDropFileReader<DropWaveFile> {
public:
    static constexpr const char* kReadableTypes[] = {"com.microsoft.waveform-audio", "public.folder"};
    using TDropFileReader::TDropFileReader;
};
