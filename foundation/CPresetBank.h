// A preset bank file: header, directory and scrambled preset chunks read on demand.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SPresetBankEntry.h"
#include "foundation/SPresetBankHeader.h"

// File layout (little-endian): the 412-byte SPresetBankHeader, N directory entries (3264 bytes
// in format version 4, 3256 in version 3), then the chunks, each at its entry's data offset.
// A chunk byte at file position P is stored XORed with byte P mod 4096 of the keystream made
// from the header's seed (CXorTable). Type codes are stored as FourCC integers, so a "tvpb"
// file begins with the bytes "pbvt" and an "iosb" file with "bsoi".
class CPresetBank {
public:
    // A corrupt count cannot make the directory larger than this (about 27 MB of entries).
    static constexpr int32_t kMaxPresets = 8192;
    static constexpr int32_t kMaxPathLength = 511;

    explicit CPresetBank(bool unused = false);
    ~CPresetBank();
    CPresetBank(const CPresetBank&) = delete;
    CPresetBank& operator=(const CPresetBank&) = delete;

    // By the path's last four characters, exact case: "iosb" LoadIOSB, "tvpb" LoadTVBP; any
    // other path gives false, and so does a file that is not a regular one or is larger than
    // a bank's offsets reach (CUserFile::kMaxBankBytes). A bank loads whole or not at all: one
    // whose header counts more entries than the file holds, or an entry whose data does not lie
    // in the file, is refused (a file cut short), with no entry kept.
    bool Load(const char* path);
    bool LoadTVBP(const char* path);
    bool LoadIOSB(const char* path);
    // Why the last load was refused, in words ("the file ends inside ..."); empty when it loaded
    // or when the file is no bank of the kind asked for at all.
    const std::string& GetError() const { return m_strError; }

    // Writes a new bank file in format version 4: the header (its type, version, count and
    // checksum filled in here), one entry per chunk (its data offset and length filled in),
    // then each chunk scrambled at its file position with the header's seed. The file appears
    // whole or not at all; false when it cannot be written or would exceed 2 GB.
    static bool Write(const char* path, SPresetBankHeader header, std::vector<SPresetBankEntry> entries,
                      const std::vector<std::vector<uint8_t>>& chunks);

    int GetNumberOfPresets() const { return static_cast<int>(m_Entries.size()); }
    // The entry at index; null outside 0 to GetNumberOfPresets() - 1.
    SPresetBankEntry* GetPresetMetadata(int index);
    // Position of the entry with the same lower-case name hash, or -1.
    int FindIndex(const char* name) const;
    // The entry's unscrambled chunk, read on first request and then kept (owned by the bank);
    // length receives the entry's data length. Null when the index is outside the bank or the
    // entry's data does not lie within the bank file.
    uint8_t* GetPresetBinaryData(int index, int32_t* length = nullptr);
    uint8_t* GetPresetBinaryData(const char* name, int32_t* length = nullptr);
    // A new image of the whole bank (the caller frees it with delete[]): the held header and
    // entries, then every chunk scrambled at its position in the image. False, with no image,
    // when a chunk cannot be read or the image would exceed 2 GB.
    bool CopyDataToMemory(uint8_t** image, int32_t* size);

    const SPresetBankHeader& GetHeader() const { return m_Header; }
    const char* GetPath() const { return m_szPath; }
    const char* GetDisplayName() const { return m_szDisplayName; }
    const char* GetFileName() const { return m_szFileName; }
    uint32_t GetSeed() const { return m_nSeed; }

private:
    bool LoadFile(const char* path, int32_t typeCode, bool readTypeFirst, bool isIosb);
    // Drops what was read and keeps why; false.
    bool Refuse(const std::string& why);
    void Reset();

    char m_szPath[kMaxPathLength + 1] = {};
    char m_szDisplayName[64] = {};
    char m_szFileName[kMaxPathLength + 1] = {};
    SPresetBankHeader m_Header = {};
    std::vector<std::unique_ptr<SPresetBankEntry>> m_Entries;
    std::vector<std::unique_ptr<uint8_t[]>> m_DecodedChunks;
    std::map<uint32_t, int32_t> m_NameIndex;
    std::unique_ptr<uint8_t[]> m_pKeystream;
    uint32_t m_nSeed = 0;
    std::string m_strError;
};
