// The base of a live preset: the parameter record it stands over, its size, its parameter count and its name.
#pragma once

#include <cstdint>

struct SComplexMidiSynthChunkHeader;

class CSynthPreset {
public:
    CSynthPreset();
    virtual ~CSynthPreset();
    CSynthPreset(const CSynthPreset&) = delete;
    CSynthPreset& operator=(const CSynthPreset&) = delete;

    virtual void Reset();

    // The name field inside the record (at most 63 characters); empty while there is none.
    const char* GetName() const;
    void SetName(const char* name);
    // The record's header: the start of the record the editor reads the matrix rows through.
    SComplexMidiSynthChunkHeader* GetChunkHeader() const { return m_pChunk; }
    int GetChunkSize() const { return m_nChunkSize; }

protected:
    SComplexMidiSynthChunkHeader* m_pChunk;
    int32_t m_nChunkSize;
    int32_t m_nNumberOfParameters;
    char* m_pName;  // 64 characters inside the record
};
