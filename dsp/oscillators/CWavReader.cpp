// Reads one WAV or AIFF sound file (or sample-archive entry) into float samples with its content
// checksums, loop, note and text data, and its single-cycle frames.
#include "dsp/oscillators/CWavReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/CFileHelpers.h"
#include "foundation/CMyArchive.h"
#include "foundation/CStringHelpers.h"
#include "foundation/TArchiveFileDataV2.h"

namespace {

constexpr int64_t kInitialSampleCapacity = 16384;

bool IdIs(const char* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

uint32_t LittleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A byte taken as signed, widened to the 32-bit code arithmetic.
uint32_t S(uint8_t b) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b))); }

const char* const kTextIds[CWavReader::eNumberOfTextItems] = {"INAM", "ICMT", "ICOP", "IPRD",
                                                              "ISBJ", "ISRC", "ITMS", "IBPM"};

}  // namespace

CWavReader::CWavReader()
    : m_pSamples(nullptr),
      m_nSampleCapacity(0),
      m_nValues(0),
      m_nDataBytes(0),
      m_Format(),
      m_nEffectiveFormatTag(0),
      m_bFormatRead(false),
      m_nChecksumTotal(0),
      m_nChecksumSum(0),
      m_bBigEndian(false),
      m_bHasInstrumentData(false),
      m_bLooped(false),
      m_SamplerData(),
      m_szTexts(),
      m_nTempo(0),
      m_bAuto(false),
      m_nFrames(0),
      m_nFrameSize(0),
      m_szFileName() {
    m_pSamples = m_SamplesMemory.Allocate(static_cast<int>(kInitialSampleCapacity));
    m_nSampleCapacity = kInitialSampleCapacity;
}

CWavReader::~CWavReader() = default;

int32_t CWavReader::GetNumberOfSampleFrames() const {
    if (m_Format.m_nBlockAlign == 0 || m_nDataBytes <= 0) return 0;
    return m_nDataBytes / m_Format.m_nBlockAlign;
}

// ---- Byte source ----

int64_t CWavReader::ReadBytes(SSource& source, void* out, int64_t count) {
    if (count <= 0) return 0;
    const int64_t left = source.end - source.position;
    if (count > left) count = left;
    if (count <= 0) return 0;
    const size_t got = fread(out, 1, static_cast<size_t>(count), source.file);
    source.position += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
}

void CWavReader::Skip(SSource& source, int64_t count) {
    if (count <= 0) return;
    const int64_t left = source.end - source.position;
    if (count > left) count = left;
    if (count <= 0) return;
    if (fseek(source.file, static_cast<long>(source.position + count), SEEK_SET) == 0)
        source.position += count;
    else
        source.position = source.end;
}

int CWavReader::PeekByte(SSource& source) {
    if (source.position >= source.end) return -1;
    const int c = fgetc(source.file);
    if (c == EOF) return -1;
    ungetc(c, source.file);
    return c;
}

// ---- Reading ----

void CWavReader::ResetForRead() {
    m_nDataBytes = 0;
    m_nValues = 0;
    m_bLooped = false;
    m_bBigEndian = false;
    m_bHasInstrumentData = false;
    m_bFormatRead = false;
    m_nChecksumTotal = 0;
    m_nChecksumSum = 0;
    m_SamplerData = SSamplerData();
    m_Markers.clear();
    m_CuePoints.clear();
    for (auto& text : m_szTexts) text[0] = '\0';
    m_nTempo = 0;
}

void CWavReader::ClearResults() {
    ResetForRead();
    m_bAuto = false;
    m_nFrames = 0;
    m_nFrameSize = 0;
}

bool CWavReader::Read(const char* path, bool convert) {
    m_eOpenResult = CUserFile::kCannotOpen;
    if (path == nullptr) return false;
    // Sound files come from the user's folders: a named pipe there must not hold the start.
    FILE* file = CUserFile::OpenStream(path, CUserFile::kMaxWaveBytes, m_eOpenResult);
    if (file == nullptr) return false;
    int64_t size = 0;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size < 0) size = 0;
    SSource source = {file, 0, 0, size};
    char name[kMaxFileNameLength + 1];
    CFileHelpers::GetFileName(path, name, true, sizeof(name));
    const bool ok = ReadFrom(source, false, convert, name);
    fclose(file);
    return ok;
}

bool CWavReader::Read(const TArchiveFileDataV2* entry, bool convert) {
    if (entry == nullptr || entry->m_pArchive == nullptr) return false;
    FILE* file = CFileHelpers::OpenFile(entry->m_pArchive->GetPath(), "rb");
    if (file == nullptr) return false;
    int64_t fileSize = 0;
    if (fseek(file, 0, SEEK_END) == 0) fileSize = ftell(file);
    const int64_t start = static_cast<int64_t>(entry->m_pArchive->GetDataStart()) + entry->m_nOffset;
    int64_t end = start + static_cast<int64_t>(entry->m_nSize);
    if (end > fileSize) end = fileSize;
    if (start < 0 || start > end || fseek(file, static_cast<long>(start), SEEK_SET) != 0) {
        fclose(file);
        return false;
    }
    SSource source = {file, start, start, end};
    char name[192];
    snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(entry->m_szName) - 1), entry->m_szName);
    const bool ok = ReadFrom(source, true, convert, name);
    fclose(file);
    return ok;
}

bool CWavReader::ReadFrom(SSource& source, bool isArchiveEntry, bool convert, const char* fileName) {
    ResetForRead();
    bool refused = false;
    bool done = false;
    while (!done) {
        uint8_t header[8];
        if (ReadBytes(source, header, 8) < 8) break;
        const char* id = reinterpret_cast<const char*>(header);
        uint32_t size32 = LittleEndian32(header + 4);
        if (m_bBigEndian) size32 = Swap32(size32);
        const int64_t size = size32;
        const int64_t chunkStart = source.position;
        bool container = false;  // the chunk's contents are read as further chunks
        bool consumed = false;   // the handler has positioned the source itself

        if (IdIs(id, "RIFF")) {
            Skip(source, 4);
            container = true;
        } else if (IdIs(id, "FORM")) {
            char type[4];
            if (ReadBytes(source, type, 4) < 4) break;
            if (IdIs(type, "AIFF")) m_bBigEndian = true;
            container = true;
        } else if (IdIs(id, "LIST")) {
            Skip(source, 4);
            container = true;
        } else if (IdIs(id, "fmt ") || IdIs(id, "COMM")) {
            // A file has one format: data read by a second one would play as noise.
            if (m_bFormatRead) {
                refused = true;
                break;
            }
            if (IdIs(id, "fmt ")) {
                ReadFormat(source, size);
            } else {
                ReadAiffCommon(source, size);
            }
        } else if (IdIs(id, "data") || IdIs(id, "atad")) {
            if (!m_bFormatRead) {
                refused = true;
                break;
            }
            ReadSamples(convert, size, source, false);
            if (isArchiveEntry) done = true;
        } else if (IdIs(id, "SSND")) {
            if (!m_bFormatRead) {
                refused = true;
                break;
            }
            uint8_t offsets[8];
            if (size >= 8 && ReadBytes(source, offsets, 8) == 8) ReadSamples(convert, size - 8, source, true);
        } else if (IdIs(id, "MARK")) {
            ReadMarkers(source, size);
        } else if (IdIs(id, "INST")) {
            ReadInstrument(source, size);
        } else if (IdIs(id, "smpl")) {
            ReadSampler(source, size);
        } else if (IdIs(id, "cue ")) {
            ReadCuePoints(source, size);
        } else if (IdIs(id, "labl")) {
            ReadLabel(source, size);
        } else {
            int item = -1;
            for (int k = 0; k < eNumberOfTextItems; ++k)
                if (IdIs(id, kTextIds[k])) item = k;
            if (item >= 0) {
                ReadMetadata(source, item, size);
                consumed = true;
            }
        }

        if (!container && !consumed) {
            // Continue after the chunk, wherever its handler stopped; an odd-sized chunk is
            // followed by a pad byte when the next byte is zero (chunk ids never start with 0).
            const int64_t next = chunkStart + size;
            if (source.position < next) Skip(source, next - source.position);
            if (source.position < next) break;  // truncated: the file ends inside the chunk
            if ((size & 1) != 0 && PeekByte(source) == 0) Skip(source, 1);
        }
    }
    if (refused) {
        ClearResults();
        snprintf(m_szFileName, sizeof(m_szFileName), "%s", fileName);
        return false;
    }
    Initialize(fileName);
    return true;
}

bool CWavReader::ReadFormat(SSource& source, int64_t size) {
    if (size < 16) return false;
    uint8_t bytes[40] = {};
    const int64_t want = size >= 40 ? 40 : 16;
    if (ReadBytes(source, bytes, want) < want) return false;
    m_Format.m_nFormatTag = LittleEndian16(bytes);
    m_Format.m_nChannels = LittleEndian16(bytes + 2);
    m_Format.m_nSamplesPerSec = LittleEndian32(bytes + 4);
    m_Format.m_nAvgBytesPerSec = LittleEndian32(bytes + 8);
    m_Format.m_nBlockAlign = LittleEndian16(bytes + 12);
    m_Format.m_nBitsPerSample = LittleEndian16(bytes + 14);
    m_nEffectiveFormatTag = m_Format.m_nFormatTag;
    // The extensible format names its real sample format in the first bytes of its sub-format.
    if (m_Format.m_nFormatTag == 0xFFFE && want == 40) m_nEffectiveFormatTag = LittleEndian16(bytes + 24);
    m_bFormatRead = true;
    return true;
}

bool CWavReader::ReadAiffCommon(SSource& source, int64_t size) {
    if (size < 18) return false;
    uint8_t bytes[18];
    if (ReadBytes(source, bytes, 18) < 18) return false;
    const uint16_t channels = BigEndian16(bytes);
    const uint16_t sampleSize = BigEndian16(bytes + 6);
    m_Format.m_nFormatTag = 1;
    m_Format.m_nChannels = channels;
    m_Format.m_nBitsPerSample = sampleSize;
    // Counted in 32 bits (65535 channels of 65535 bits pass an int); a frame larger than the
    // format's 16-bit block size holds is no frame, and nothing is read as samples.
    const uint32_t blockBytes = static_cast<uint32_t>(channels) * sampleSize / 8u;
    m_Format.m_nBlockAlign = static_cast<uint16_t>(blockBytes <= UINT16_MAX ? blockBytes : 0u);
    m_Format.m_nSamplesPerSec = 44100;
    m_Format.m_nAvgBytesPerSec = 44100u * m_Format.m_nBlockAlign;
    m_nEffectiveFormatTag = 1;
    m_bFormatRead = true;
    return true;
}

void CWavReader::ReadSamples(bool convert, int64_t byteCount, SSource& source, bool bigEndian) {
    if (byteCount < 0) byteCount = 0;
    // Never more than the source really holds.
    const int64_t left = source.end - source.position;
    if (byteCount > left) byteCount = left;
    if (byteCount > INT32_MAX) byteCount = INT32_MAX;
    m_nValues = 0;
    m_nChecksumTotal = 0;
    m_nChecksumSum = 0;
    if (!convert) {
        Skip(source, byteCount);
        m_nDataBytes = static_cast<int32_t>(byteCount);
        return;
    }
    const size_t rounded = static_cast<size_t>((byteCount + 1023) / 1024 * 1024);
    if (m_Bytes.size() < rounded) m_Bytes.resize(rounded);
    const int64_t got = ReadBytes(source, m_Bytes.data(), byteCount);
    m_nDataBytes = static_cast<int32_t>(got);
    const int channels = m_Format.m_nChannels;
    const int blockAlign = m_Format.m_nBlockAlign;
    if (channels == 0 || blockAlign == 0 || got <= 0) return;
    const int bytesPerValue = blockAlign / channels;
    const int64_t values = got * channels / blockAlign;
    if (bytesPerValue == 0 || values <= 0) return;
    if (!EnsureSampleCapacity(values)) return;
    ConvertValues(m_Bytes.data(), values, bytesPerValue, bigEndian);
}

bool CWavReader::EnsureSampleCapacity(int64_t values) {
    if (m_nSampleCapacity >= values + 32) return true;
    const int64_t capacity = (values + 31) - ((values + 31) % 256) + 512;
    if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(float))) return false;
    CAlignedBuffer samples(static_cast<int>(capacity));
    m_SamplesMemory = std::move(samples);
    m_pSamples = m_SamplesMemory.Get();
    m_nSampleCapacity = capacity;
    return true;
}

void CWavReader::ConvertValues(const uint8_t* bytes, int64_t values, int bytesPerValue, bool bigEndian) {
    if (bytesPerValue != 1 && bytesPerValue != 2 && bytesPerValue != 3 && bytesPerValue != 4 && bytesPerValue != 8)
        return;  // nothing is converted; both checksums stay 0
    uint32_t total = 0;
    uint64_t sum = 0;
    const bool integer32 = m_nEffectiveFormatTag == 1;
    uint8_t v[8];
    for (int64_t n = 0; n < values; ++n) {
        const uint8_t* p = bytes + n * bytesPerValue;
        // v[0] is always the least significant byte.
        for (int k = 0; k < bytesPerValue; ++k) v[k] = bigEndian ? p[bytesPerValue - 1 - k] : p[k];
        float value = 0.0f;
        uint32_t code = 0;
        bool unsignedCode = false;
        switch (bytesPerValue) {
            case 1:
                if (bigEndian) {
                    value = static_cast<float>(static_cast<int8_t>(v[0])) / 128.0f;
                    code = S(v[0]);
                } else {
                    value = static_cast<float>(static_cast<int>(v[0]) - 128) / 128.0f;
                    code = v[0];
                    unsignedCode = true;
                }
                break;
            case 2: {
                const int16_t s = static_cast<int16_t>(v[0] | (v[1] << 8));
                value = static_cast<float>(s) / 32768.0f;
                code = S(v[0]) + 256u * S(v[1]);
                break;
            }
            case 3: {
                int32_t s = static_cast<int32_t>(v[0] | (v[1] << 8) | (v[2] << 16));
                if (s & 0x800000) s -= 0x1000000;
                value = static_cast<float>(static_cast<double>(s) * 65537.0 / 549755813888.0);
                code = S(v[0]) + 256u * S(v[1]) + 65536u * S(v[2]);
                break;
            }
            case 4: {
                const uint32_t bits = static_cast<uint32_t>(v[0]) | (static_cast<uint32_t>(v[1]) << 8) |
                                      (static_cast<uint32_t>(v[2]) << 16) | (static_cast<uint32_t>(v[3]) << 24);
                if (integer32) {
                    value = static_cast<float>(static_cast<double>(static_cast<int32_t>(bits)) / 2147483648.0);
                } else if ((bits & 0x7F800000u) == 0x7F800000u) {
                    value = 0.0f;
                } else {
                    std::memcpy(&value, &bits, 4);
                }
                code = S(v[0]) + 256u * S(v[1]) + 65536u * S(v[2]) + 16777216u * v[3];
                break;
            }
            case 8: {
                uint64_t bits = 0;
                for (int k = 7; k >= 0; --k) bits = (bits << 8) | v[k];
                double d;
                std::memcpy(&d, &bits, 8);
                value = (d == d && d < 3.4e38 && d > -3.4e38) ? static_cast<float>(d) : 0.0f;
                code = S(v[0]) + 16u * S(v[1]) + 256u * S(v[2]) + 4096u * S(v[3]) + 65536u * S(v[4]) +
                       1048576u * S(v[5]) + 16777216u * v[6] + 268435456u * v[7];
                break;
            }
            default: break;
        }
        m_pSamples[n] = value;
        total += code;
        const uint32_t shifted = code << (n % 16);
        if (unsignedCode)
            sum += static_cast<uint64_t>(shifted);
        else
            sum += static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(shifted)));
    }
    for (int k = 0; k < kRepeatedValues; ++k) m_pSamples[values + k] = m_pSamples[k % values];
    m_nValues = values;
    m_nChecksumTotal = static_cast<int32_t>(total);
    m_nChecksumSum = static_cast<int64_t>(sum);
}

void CWavReader::ReadMetadata(SSource& source, int item, int64_t size) {
    char* text = m_szTexts[item];
    text[0] = '\0';
    const int64_t length = size - 1;
    if (length > 0) {
        const int64_t keep = length < kMaxTextLength ? length : kMaxTextLength;
        const int64_t got = ReadBytes(source, text, keep);
        text[got > 0 ? got : 0] = '\0';
        Skip(source, length - keep);
    }
    // Zero bytes (the text's end mark and padding) are consumed up to the next non-zero one.
    while (PeekByte(source) == 0) Skip(source, 1);
}

void CWavReader::ReadLabel(SSource& source, int64_t size) { Skip(source, size); }

void CWavReader::ReadMarkers(SSource& source, int64_t size) {
    int64_t left = size;
    uint8_t countBytes[2];
    if (left < 2 || ReadBytes(source, countBytes, 2) < 2) return;
    left -= 2;
    const int count = BigEndian16(countBytes);
    for (int i = 0; i < count; ++i) {
        uint8_t head[7];
        if (left < 7 || ReadBytes(source, head, 7) < 7) return;
        left -= 7;
        SAiffMarker marker = {};
        marker.m_nId = BigEndian16(head);
        marker.m_nPosition = BigEndian32(head + 2);
        const int length = head[6];
        char name[256];
        if (left < length || ReadBytes(source, name, length) < length) return;
        left -= length;
        const int keep = length < 63 ? length : 63;
        std::memcpy(marker.m_szName, name, static_cast<size_t>(keep));
        marker.m_szName[keep] = '\0';
        if (((1 + length) & 1) != 0) {
            if (left < 1) {
                m_Markers.push_back(marker);
                return;
            }
            Skip(source, 1);
            left -= 1;
        }
        m_Markers.push_back(marker);
    }
}

void CWavReader::ReadInstrument(SSource& source, int64_t size) {
    uint8_t b[20];
    if (size < 20 || ReadBytes(source, b, 20) < 20) return;
    m_bHasInstrumentData = true;
    m_SamplerData.m_nMidiUnityNote = b[0];
    m_SamplerData.m_nMidiPitchFraction = static_cast<uint32_t>(static_cast<int8_t>(b[1]));
    const int beginId = static_cast<int16_t>(BigEndian16(b + 10));
    const int endId = static_cast<int16_t>(BigEndian16(b + 12));
    const int markers = static_cast<int>(m_Markers.size());
    if (beginId >= 1 && endId >= 1 && beginId <= markers && endId <= markers) {
        m_bLooped = true;
        m_SamplerData.m_Loop.m_nType = 0;
        m_SamplerData.m_Loop.m_nPlayCount = 0;
        m_SamplerData.m_Loop.m_nStart = m_Markers[static_cast<size_t>(beginId - 1)].m_nPosition;
        m_SamplerData.m_Loop.m_nEnd = m_Markers[static_cast<size_t>(endId - 1)].m_nPosition;
    }
}

void CWavReader::ReadSampler(SSource& source, int64_t size) {
    uint8_t b[36];
    if (size < 36 || ReadBytes(source, b, 36) < 36) return;
    m_bHasInstrumentData = true;
    SSamplerData& d = m_SamplerData;
    d.m_nManufacturer = LittleEndian32(b);
    d.m_nProduct = LittleEndian32(b + 4);
    d.m_nSamplePeriod = LittleEndian32(b + 8);
    d.m_nMidiUnityNote = LittleEndian32(b + 12);
    d.m_nMidiPitchFraction = LittleEndian32(b + 16);
    d.m_nSmpteFormat = LittleEndian32(b + 20);
    d.m_nSmpteOffset = LittleEndian32(b + 24);
    d.m_nNumSampleLoops = LittleEndian32(b + 28);
    d.m_nSamplerDataSize = LittleEndian32(b + 32);
    m_bLooped = m_SamplerData.m_nNumSampleLoops != 0;
    if (!m_bLooped) return;
    uint8_t loop[24];
    if (size < 60 || ReadBytes(source, loop, 24) < 24) {
        // The loop the count promises is not there.
        m_bLooped = false;
        return;
    }
    SSampleLoop& l = m_SamplerData.m_Loop;
    l.m_nCuePointId = LittleEndian32(loop);
    l.m_nType = LittleEndian32(loop + 4);
    l.m_nStart = LittleEndian32(loop + 8);
    l.m_nEnd = LittleEndian32(loop + 12);
    l.m_nFraction = LittleEndian32(loop + 16);
    l.m_nPlayCount = LittleEndian32(loop + 20);
}

void CWavReader::ReadCuePoints(SSource& source, int64_t size) {
    uint8_t countBytes[4];
    if (size < 4 || ReadBytes(source, countBytes, 4) < 4) return;
    const int64_t count = (size - 4) / 24;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t b[24];
        if (ReadBytes(source, b, 24) < 24) return;
        SCuePoint cue;
        cue.m_nId = LittleEndian32(b);
        cue.m_nPosition = LittleEndian32(b + 4);
        cue.m_nChunkId = LittleEndian32(b + 8);
        cue.m_nChunkStart = LittleEndian32(b + 12);
        cue.m_nBlockStart = LittleEndian32(b + 16);
        cue.m_nSampleOffset = LittleEndian32(b + 20);
        if (m_CuePoints.empty() && cue.m_nSampleOffset != 0) m_CuePoints.push_back(SCuePoint());
        m_CuePoints.push_back(cue);
    }
}

// ---- Frames ----

void CWavReader::Initialize(const char* fileName) {
    m_nTempo = m_szTexts[eTextTempo][0] != '\0' ? atoi(m_szTexts[eTextTempo]) : 0;
    m_nFrames = 0;
    m_nFrameSize = 0;
    m_bAuto = false;
    snprintf(m_szFileName, sizeof(m_szFileName), "%s", fileName ? fileName : "");

    std::vector<std::string> tokens;
    {
        std::string name = m_szFileName;
        size_t from = 0;
        for (;;) {
            const size_t dot = name.find('.', from);
            tokens.push_back(name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
    }
    if (tokens.size() >= 3 && tokens[tokens.size() - 2] == "auto") {
        m_bAuto = true;
        m_nFrames = 1;
        m_nFrameSize = 2048;
        m_Format.m_nSamplesPerSec = 44100;
        return;
    }
    const int32_t n = GetNumberOfSampleFrames();
    const uint32_t loopEnd = m_SamplerData.m_Loop.m_nEnd;
    if (m_bLooped && m_SamplerData.m_Loop.m_nStart == 0 && loopEnd != 0 && n > 0 &&
        static_cast<uint32_t>(n) % loopEnd == 0) {
        m_nFrameSize = static_cast<int32_t>(loopEnd);
        m_nFrames = n / static_cast<int32_t>(loopEnd);
        m_Format.m_nSamplesPerSec = 44100;
        return;
    }
    if (n > 0 && n % 2048 == 0) {
        m_nFrameSize = 2048;
        m_nFrames = n / 2048;
        m_Format.m_nSamplesPerSec = 44100;
        return;
    }
    if (n >= 1 && n <= 4096) {
        m_nFrameSize = n;
        m_nFrames = 1;
    }
}

int CWavReader::GetRootNoteFromFileName() const {
    std::string name = m_szFileName;
    if (name.empty()) return 0;
    int last = 0;
    size_t from = 0;
    for (;;) {
        const size_t dot = name.find('.', from);
        const std::string token = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        last = CStringHelpers::GetMidiNoteNumber(token.c_str(), false);
        if (last > 0) return last;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return last;
}
