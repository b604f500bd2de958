// Reads one WAV or AIFF sound file (or sample-archive entry) into float samples with its content checksums, loop, note and text data, and its single-cycle frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/oscillators/SAiffMarker.h"
#include "dsp/oscillators/SCuePoint.h"
#include "dsp/oscillators/SSamplerData.h"
#include "dsp/oscillators/SWaveFormat.h"
#include "foundation/CUserFile.h"

struct TArchiveFileDataV2;

// Every length, count and offset of the file is checked against the bytes that are really
// there: a chunk that declares more than the file (or the archive entry) holds is read as far
// as it goes, and the values are counted from what was read.
class CWavReader {
public:
    // The text items of the INFO list, in this order.
    enum eTextItems {
        eTextName = 0,
        eTextComment,
        eTextCopyright,
        eTextProduct,
        eTextSubject,
        eTextSource,
        eTextTechnician,
        eTextTempo,
        eNumberOfTextItems
    };
    static constexpr int kMaxTextLength = 255;
    static constexpr int kMaxFileNameLength = 63;
    static constexpr int kRepeatedValues = 16;

    CWavReader();
    ~CWavReader();
    CWavReader(const CWavReader&) = delete;
    CWavReader& operator=(const CWavReader&) = delete;

    // Reads a file by path; convert says whether sample values are converted (true) or only
    // measured (false). False when the file cannot be opened (the previous results stay) or
    // when its sample data comes before any format chunk (the results are cleared).
    // The file is opened only when it is a regular file of at most CUserFile::kMaxWaveBytes
    // (GetOpenResult tells why not).
    bool Read(const char* path, bool convert);
    // How the last Read by path opened its file.
    CUserFile::EResult GetOpenResult() const { return m_eOpenResult; }
    // The same for an archive entry: at most the entry's bytes, from the archive's data start
    // plus the entry's offset.
    bool Read(const TArchiveFileDataV2* entry, bool convert);

    // Decides frames and frame size from the file name, the loop and the length; called at
    // the end of every read.
    void Initialize(const char* fileName);
    // The MIDI note named in the stored file name (first "."-token that is a note name).
    int GetRootNoteFromFileName() const;

    // Results of the last read.
    float* GetSamples() const { return m_pSamples; }
    // Sample values converted (all channels, interleaved), not counting the 16 repeated ones.
    int64_t GetNumberOfValues() const { return m_nValues; }
    int32_t GetDataBytes() const { return m_nDataBytes; }
    // Sample frames: data bytes / block align (0 when the block align is 0).
    int32_t GetNumberOfSampleFrames() const;
    const SWaveFormat& GetFormat() const { return m_Format; }
    int32_t GetChecksumTotal() const { return m_nChecksumTotal; }
    int64_t GetChecksumSum() const { return m_nChecksumSum; }
    bool IsBigEndian() const { return m_bBigEndian; }
    bool HasInstrumentData() const { return m_bHasInstrumentData; }
    bool IsLooped() const { return m_bLooped; }
    const SSamplerData& GetSamplerData() const { return m_SamplerData; }
    const std::vector<SAiffMarker>& GetMarkers() const { return m_Markers; }
    const std::vector<SCuePoint>& GetCuePoints() const { return m_CuePoints; }
    const char* GetText(eTextItems item) const { return m_szTexts[item]; }
    int GetTempo() const { return m_nTempo; }
    bool IsAuto() const { return m_bAuto; }
    int32_t GetNumberOfFrames() const { return m_nFrames; }
    int32_t GetFrameSize() const { return m_nFrameSize; }
    const char* GetFileName() const { return m_szFileName; }

private:
    // The bytes a read may use: from the file position at the start up to a limit.
    struct SSource {
        FILE* file;
        int64_t start;
        int64_t position;
        int64_t end;
    };

    bool ReadFrom(SSource& source, bool isArchiveEntry, bool convert, const char* fileName);
    void ResetForRead();
    void ClearResults();
    // Converts (or skips) byteCount bytes of sample data.
    void ReadSamples(bool convert, int64_t byteCount, SSource& source, bool bigEndian);
    void ConvertValues(const uint8_t* bytes, int64_t values, int bytesPerValue, bool bigEndian);
    bool EnsureSampleCapacity(int64_t values);
    void ReadMetadata(SSource& source, int item, int64_t size);
    void ReadLabel(SSource& source, int64_t size);
    void ReadMarkers(SSource& source, int64_t size);
    void ReadInstrument(SSource& source, int64_t size);
    void ReadSampler(SSource& source, int64_t size);
    void ReadCuePoints(SSource& source, int64_t size);
    bool ReadFormat(SSource& source, int64_t size);
    bool ReadAiffCommon(SSource& source, int64_t size);

    static int64_t ReadBytes(SSource& source, void* out, int64_t count);
    static void Skip(SSource& source, int64_t count);
    static int PeekByte(SSource& source);

    float* m_pSamples;
    CAlignedBuffer m_SamplesMemory;
    int64_t m_nSampleCapacity;
    std::vector<uint8_t> m_Bytes;
    int64_t m_nValues;
    int32_t m_nDataBytes;
    SWaveFormat m_Format;
    // The format tag that decides how four-byte values read (the extensible sub-format).
    uint16_t m_nEffectiveFormatTag;
    bool m_bFormatRead;
    int32_t m_nChecksumTotal;
    int64_t m_nChecksumSum;
    bool m_bBigEndian;
    bool m_bHasInstrumentData;
    bool m_bLooped;
    SSamplerData m_SamplerData;
    std::vector<SAiffMarker> m_Markers;
    std::vector<SCuePoint> m_CuePoints;
    char m_szTexts[eNumberOfTextItems][kMaxTextLength + 1];
    int m_nTempo;
    bool m_bAuto;
    int32_t m_nFrames;
    int32_t m_nFrameSize;
    char m_szFileName[kMaxFileNameLength + 1];
    CUserFile::EResult m_eOpenResult = CUserFile::kOK;
};
