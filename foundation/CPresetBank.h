// A preset bank file: header, directory and scrambled preset chunks read on demand.
#pragma once

#include <cstdint>
#include <cstdio>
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
    // a bank's offsets reach (CUserFile::kMaxBankBytes). A bank loads whole and checked or not
    // at all, with no entry kept: refused when its header counts more entries than the file
    // holds (a file cut short), or when an entry's data does not lie in the file, is empty, lies
    // in the header or the table, shares bytes with another entry's, or does not read as a whole
    // sound of this synthesizer (KWChunkDataParser::CheckWholePreset). Each entry is read once
    // for that and then dropped: a preset's data is read again when it is asked for.
    bool Load(const char* path);
    bool LoadTVBP(const char* path);
    bool LoadIOSB(const char* path);
    // Why the last load was refused, in words that name the entry ("its preset "Pad" (3 of 8)
    // has no data"); empty when it loaded or when the file is no bank of the kind asked for.
    const std::string& GetError() const { return m_strError; }
    // What the last load found amiss without refusing the bank, in words: "its checksum does not
    // match its contents" (the header's sum, when it holds one, of the bank's bytes from 16 on);
    // empty otherwise.
    const std::string& GetWarning() const { return m_strWarning; }
    // How many of the file's first bytes the bank is made of: its header, its table and its
    // entries' data, to the end of the one that ends last. What a file holds after them belongs
    // to no preset and is left out of a copy.
    int64_t GetBankBytes() const { return m_nBankBytes; }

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
    // Why the loaded entries do not make a whole bank (empty when they do), their data read from
    // file; sets the bank's size and the warning.
    std::string CheckEntries(FILE* file, int64_t tableEnd);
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
    int64_t m_nBankBytes = 0;
    std::string m_strError;
    std::string m_strWarning;
};
