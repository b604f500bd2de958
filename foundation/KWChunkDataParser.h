// The preset chunk codec: a table of tagged key/value entries read from and written to chunks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SPlugInChunk.h"

// Entry types of the table; the letters are those of the byte format.
enum eChunkEntryTypes {
    eChunkEntryUnknown = 0,  // an unrecognised letter: no value field, never found
    eChunkEntryFloat = 1,    // "f", read only, kept as its integer part
    eChunkEntryInt32 = 2,    // "l", read only
    eChunkEntryDouble = 3,   // "d", read only, kept as its 8 bytes
    eChunkEntryInt16 = 4,    // "s"
    eChunkEntryChar = 5,     // "c"
    eChunkEntryBinary = 6,   // "b"
    eChunkEntryInt64 = 7,    // "i"
};

// Body layout (offsets from the chunk's start; all integers little-endian):
//   56  the entry marker 01 01 01 01
//   60  entries, each starting at a multiple of 4 counted from 56:
//       key field   letter, "_", key, NUL, zero filler to a multiple of 4: (k + 6) & ~3 bytes
//       value field "s" int16 + 2 filler bytes (4); "i"/"d" 8 bytes; "l"/"f" 4 bytes;
//                   "c"/"b" uint16 length n, n bytes, filler: (n + 5) & ~3 bytes
// A chunk holding only AddInt16("VERS", 61) is 56 + 4 + 8 + 4 = 72 bytes.
//
// Result codes: 0 done; -1 maker code differs; -2 not an accepted chunk (product code or chunk
// id differs, marker missing, header or entries malformed or cut short); -5 the file cannot be
// read or holds less than a header; -444 an allocation failed while decoding.
class KWChunkDataParser {
public:
    static constexpr int32_t kInitialBufferSize = 65536;
    static constexpr int32_t kMaxDataLength = 32767;  // "c" and "b" lengths are read as int16
    static constexpr int32_t kMaxKeyFieldText = 255;
    static constexpr int kMaxProductCodes = 4;

    KWChunkDataParser();
    virtual ~KWChunkDataParser();
    KWChunkDataParser(const KWChunkDataParser&) = delete;
    KWChunkDataParser& operator=(const KWChunkDataParser&) = delete;

    // Empties the table and releases every entry buffer; version 1, data size 0.
    void Clear(bool unused = false);

    // Add a new entry, or replace the value of an existing one (which keeps its position and
    // its first type). AddChar and AddBinary refuse (false, table unchanged) data of 32768
    // bytes or more, which the format cannot carry.
    void AddInt16(const char* key, int16_t value);
    void AddInt64(const char* key, long long value);
    bool AddChar(const char* key, const char* text);
    bool AddBinary(const char* key, const void* data, int32_t length);

    // True and the value when an entry of that key and type exists; otherwise false and the
    // output unchanged.
    bool FindInt16(const char* key, short* value) const;
    bool FindInt64(const char* key, long long* value) const;
    // Writes an empty text first, then for a "c" entry at most size - 1 characters and a NUL.
    // A size of 0 or less writes nothing and gives false.
    bool FindChar(const char* key, char* buffer, int size) const;
    // Copies a "b" entry's bytes; false (nothing copied) when the entry is longer than the
    // destination's size.
    bool FindBinary(const char* key, void* destination, int32_t destinationSize) const;

    // The size of the body (marker and entries) the table serialises to, and with the header.
    // Only "b", "c", "i" and "s" entries with non-empty keys are written.
    int32_t GetChunkDataSize() const;
    int32_t GetChunkSize() const;
    // Writes the marker, the entries and the total size into a chunk whose header offsets 4
    // to 55 the caller has written. 0 done; -1 (nothing written) when capacity, the bytes the
    // chunk's buffer holds, is below GetChunkSize.
    int GetChunkData(SPlugInChunk* chunk, int32_t capacity);

    // Decodes the chunk into the table, reading no more than bytesHeld bytes of it (nor more
    // than its header's total). 0, -2 or -444; after -2 or -444 the table holds the entries
    // decoded before the fault. With metadataOnly only "b", "c", "i" entries and the "s"
    // entries whose keys begin with "VERS" or "NKSV" carry their values.
    int LoadChunk(const SPlugInChunk* chunk, bool metadataOnly, int32_t bytesHeld);
    // Why the first size bytes of the chunk buffer are no whole sound of this synthesizer, in
    // words that follow its name ("too short to be a preset (40 bytes)"); empty when they are
    // one, the table then holding all its entries. A whole sound is at most a preset file's size
    // (CUserFile::kMaxPresetBytes), carries the maker's code, a product code and a whole sound's
    // type the unit's state takes ("tv1p" or the older "t1pr", "tv1t" or "t1pl") and the chunk
    // id, states a total within the bytes, and its entries decode.
    std::string CheckWholePreset(int32_t size);
    // Reads a chunk file into the chunk buffer (never more than the file holds) and, with
    // decode, decodes it. 0, -1, -2, -5, or -444 from decoding. A file that is not a regular
    // one, or is larger than any preset (CUserFile::kMaxPresetBytes), is -5 and never read.
    int LoadChunkFromFile(const char* path, bool decode, bool metadataOnly);
    // The words at offsets 8, 12, 16 and 20 of a chunk file (all 0 first). 0 or -5.
    static int GetChunkFileHeader(const char* path, int32_t* maker, int32_t* product, int32_t* type, int32_t* id);
    // The library fields of a preset file. version and presetId are required, the others may
    // be null. 0 or a LoadChunkFromFile code (outputs untouched then).
    int LoadPresetMetadata(const char* path, short* version, char* categories1, char* categories2, char* attributes,
                           char* author, char* company, char* bank, char* description, char* presetId,
                           long long* presetHash, short* nksVersion);
    // The chunk id that LoadChunkFromFile requires at offset 20, and a flag the codec keeps.
    void SetChunkInfo(int32_t chunkId, bool flag);

    // The codec's own chunk buffer, which loads fill and saves may write into.
    SPlugInChunk* GetChunkBuffer() { return reinterpret_cast<SPlugInChunk*>(m_pChunkBuffer.get()); }
    int32_t GetChunkBufferCapacity() const { return m_nChunkBufferCapacity; }
    // Makes the chunk buffer hold at least size bytes; a larger buffer replaces it (its contents
    // are not kept). False for a negative size.
    bool ReserveChunkBuffer(int32_t size);

    int32_t GetVersion() const { return m_nVersion; }
    int32_t GetDataSize() const { return m_nDataSize; }
    int32_t GetProductCode() const { return m_nProductCode; }
    int32_t GetChunkId() const { return m_nChunkId; }
    bool GetChunkFlag() const { return m_bChunkFlag; }

    // The table in entry order.
    int32_t GetNumberOfEntries() const { return static_cast<int32_t>(m_Keys.size()); }
    const std::string& GetEntryKey(int32_t index) const { return m_Keys[index]; }
    int32_t GetEntryType(int32_t index) const { return m_Types[index]; }
    int64_t GetEntryValue(int32_t index) const { return m_Values[index]; }

private:
    struct SEntryBuffer {
        std::unique_ptr<uint8_t[]> m_pData;
        int32_t m_nCapacity = 0;
    };

    int32_t FindEntry(std::string_view key) const;
    void EnterEntry(std::string_view key, int32_t type, int64_t value, const uint8_t* data, int32_t length);
    static void StoreInBuffer(SEntryBuffer& buffer, const uint8_t* data, int32_t length, bool terminate);
    int DecodeEntries(const uint8_t* body, int32_t bodySize, bool metadataOnly);
    static bool IsPresetField(std::string_view key);

    std::unique_ptr<uint8_t[]> m_pChunkBuffer;
    int32_t m_nChunkBufferCapacity = 0;
    int32_t m_nMakerCode;
    int32_t m_nNumberOfProductCodes;
    int32_t m_nProductCodes[kMaxProductCodes];
    int32_t m_nChunkType;
    int32_t m_nChunkId;
    bool m_bChunkFlag = false;
    int32_t m_nVersion = 1;
    int32_t m_nDataSize = 0;
    int32_t m_nProductCode = 0;
    // Set while LoadPresetMetadata decodes: only the entries it reads are tabled.
    bool m_bPresetFieldsOnly = false;

    std::map<std::string, int32_t, std::less<>> m_KeyIndex;
    std::vector<std::string> m_Keys;
    std::vector<int64_t> m_Values;
    std::vector<int32_t> m_Types;
    std::vector<int32_t> m_CharSlots;
    std::vector<SEntryBuffer> m_CharBuffers;
    std::vector<int32_t> m_BinarySlots;
    std::vector<SEntryBuffer> m_BinaryBuffers;
};
