// One source waveform of the waveform manager: a sound file's frames or a waveform drawn from segments.
#pragma once

#include <cstdint>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/oscillators/SWaveformSegment.h"

struct TArchiveFileDataV2;

struct SPeriodicWaveform {
    static constexpr int kMaxSegments = 64;
    static constexpr int kFrameStride = 2064;  // floats per frame: 2048 samples then 16 repeated

    char m_szFilePath[512];  // sound file or archive; empty for drawn waveforms
    char m_szName[32];
    char m_szCategory[128];
    int32_t m_nFilePathHash;
    int32_t m_nCategoryIndex;
    int32_t m_nWaveformType;       // 0 samples from a sound file, 1 drawn from segments
    int32_t m_nId;                 // 32-bit checksum of the samples or of the segments
    int32_t m_nRootNote;           // 1 or more: member of a multi-sample group
    int32_t m_nNumberOfWaveforms;  // frames of 2048 samples (1 for drawn waveforms)
    int32_t m_nLength;             // frames x 2048 for files, the drawn length otherwise
    int32_t m_nSamplingRate;
    int32_t m_nSamplingInterval;  // semitones between mip levels of its tables
    bool m_bReadOnly;
    bool m_bFactory;
    bool m_bSamplesLoaded;
    int64_t m_nId64;    // the waveform's identity
    float* m_pSamples;  // 32-byte aligned, held by m_SamplesMemory
    CAlignedBuffer m_SamplesMemory;
    TArchiveFileDataV2* m_pArchiveEntry;
    int32_t m_nSegmentCount;
    SWaveformSegment m_Segments[kMaxSegments];
};
