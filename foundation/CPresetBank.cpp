// A preset bank file: header, directory and scrambled preset chunks read on demand.
#include "foundation/CPresetBank.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CFileHelpers.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "foundation/CXorTable.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "platform/foundation/CUIHelpers.h"

namespace {

// A bank of the user's folders is opened only when it is a regular file within what its signed
// 32-bit offsets reach: a named pipe there must not hold the library's scan (it is told and left
// as it is).
FILE* OpenBankFile(const char* path) { return CUserFile::OpenOwnStream(path, CUserFile::kMaxBankBytes); }

// Ends every text field of an entry within the field, whatever the file held.
void TerminateTexts(SPresetBankEntry& e) {
    e.m_szName[sizeof e.m_szName - 1] = 0;
    e.m_szId[sizeof e.m_szId - 1] = 0;
    e.m_szAuthor[sizeof e.m_szAuthor - 1] = 0;
    e.m_szCategories[sizeof e.m_szCategories - 1] = 0;
    e.m_szStyles[sizeof e.m_szStyles - 1] = 0;
    e.m_szAttributes[sizeof e.m_szAttributes - 1] = 0;
}

// Must run before the bank name or author is used as a C string, since the header's bytes come
// straight from the file.
void TerminateTexts(SPresetBankHeader& h) {
    h.m_szProduct[sizeof h.m_szProduct - 1] = 0;
    h.m_szBankName[sizeof h.m_szBankName - 1] = 0;
    h.m_szAuthor[sizeof h.m_szAuthor - 1] = 0;
    h.m_szCompany[sizeof h.m_szCompany - 1] = 0;
}

// A version-3 entry (3256 bytes) in the current 3264-byte form.
void ConvertVersion3Entry(const uint8_t* raw, SPresetBankEntry& e) {
    // Only the first 3256 bytes of old are filled, so no field behind them may be read from it.
    // The chunk version and the date are set to fixed values below instead.
    SPresetBankEntry old;
    std::memcpy(&old, raw, SPresetBankEntry::kSizeVersion3);
    std::memset(&e, 0, sizeof e);
    // The limits leave room for the terminator and also stop at the field's end when the file's
    // text has none.
    CStringHelpers::CopyBounded(e.m_szName, old.m_szName, 63);
    CStringHelpers::CopyBounded(e.m_szId, old.m_szId, 31);
    CStringHelpers::CopyBounded(e.m_szAuthor, old.m_szAuthor, 63);
    e.m_nDataOffset = old.m_nDataOffset;
    e.m_nDataLength = old.m_nDataLength;
    e.m_nPresetHash = old.m_nPresetHash;
    std::memcpy(e.m_Extra, old.m_Extra, sizeof e.m_Extra);
    CStringHelpers::CopyBounded(e.m_szCategories, old.m_szCategories, 1023);
    CStringHelpers::CopyBounded(e.m_szStyles, old.m_szStyles, 1023);
    CStringHelpers::CopyBounded(e.m_szAttributes, old.m_szAttributes, 1023);
    e.m_nChunkVersion = 60;
    e.m_nDate = 0;
}

// The comparison is exact in case, and the ending is not required to follow a dot.
bool EndsWith(const char* path, const char* ending) {
    size_t n = std::strlen(path), m = std::strlen(ending);
    return n >= m && std::memcmp(path + n - m, ending, m) == 0;
}

// Leaves the position at the end of the file, so a caller has to seek before it reads. On failure
// it gives -1, which makes DataLiesWithin false for every entry.
int64_t FileSizeOf(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file);
    return size;
}

// The sum is taken in 64 bits: an offset and a length of 2000000000 each would overflow 32 bits,
// but here give 4000000000 and fail the comparison.
bool DataLiesWithin(const SPresetBankEntry& entry, int64_t fileSize) {
    return entry.m_nDataOffset >= 0 && entry.m_nDataLength >= 0 &&
           static_cast<int64_t>(entry.m_nDataOffset) + entry.m_nDataLength <= fileSize;
}

// Reads an entry's scrambled data into bytes (room for its length) and unscrambles it there.
bool ReadChunk(FILE* file, const SPresetBankEntry& entry, const uint8_t* keys, uint8_t* bytes) {
    const int32_t offset = entry.m_nDataOffset, size = entry.m_nDataLength;
    if (fseeko(file, offset, SEEK_SET) != 0 || std::fread(bytes, 1, static_cast<size_t>(size), file) != size_t(size))
        return false;
    // The key is chosen by the byte's absolute position in the file, not by its place in the
    // preset: byte 5 of data at offset 1000 uses key 1005 modulo the table length. Data moved to
    // another offset must therefore be scrambled anew. XOR undoes itself, so the same step serves
    // both directions.
    for (int32_t k = 0; k < size; ++k)
        bytes[k] ^= keys[(static_cast<int64_t>(offset) + k) % CXorTable::kBankTableLength];
    return true;
}

// The header's checksum of the file's bytes from 16 up to end: each byte shifted by its distance
// from byte 16 modulo 64, summed; false when the file cannot be read that far.
bool ChecksumUpTo(FILE* file, int64_t end, uint64_t& sum) {
    sum = 0;
    constexpr int64_t kStart = 16;
    if (fseeko(file, kStart, SEEK_SET) != 0) return false;
    // Reads 64 KB at a time, so a large bank is not held in memory for its checksum.
    std::vector<uint8_t> block(size_t(1) << 16);
    for (int64_t at = kStart; at < end;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), end - at));
        if (std::fread(block.data(), 1, want, file) != want) return false;
        // The shift depends on the position in the file, so block borders do not affect the sum.
        // Byte 16 is shifted by 0, byte 79 by 63 and byte 80 by 0 again; the unsigned sum wraps at
        // 64 bits.
        for (size_t k = 0; k < want; ++k) sum += static_cast<uint64_t>(block[k]) << ((at - kStart + int64_t(k)) & 63);
        at += static_cast<int64_t>(want);
    }
    return true;
}

// ""Lead" (2 of 8)"
std::string EntryName(const SPresetBankEntry& entry, int32_t index, int32_t count) {
    return "\"" + std::string(entry.m_szName) + "\" (" + std::to_string(index + 1) + " of " + std::to_string(count) +
           ")";
}

}  // namespace

CPresetBank::CPresetBank(bool) {}

CPresetBank::~CPresetBank() = default;

// Reset also clears m_strError, so the reason is stored after it. An empty reason means the file
// was refused without an explanation.
bool CPresetBank::Refuse(const std::string& why) {
    Reset();
    m_strError = why;
    return false;
}

// Frees entries and decoded presets, so pointers from GetPresetMetadata and GetPresetBinaryData
// end here. m_szPath stays, but without a keystream no preset is read through it.
void CPresetBank::Reset() {
    m_strError.clear();
    m_strWarning.clear();
    m_nBankBytes = 0;
    m_Entries.clear();
    m_DecodedChunks.clear();
    m_NameIndex.clear();
    m_pKeystream.reset();
    m_nSeed = 0;
    m_szDisplayName[0] = 0;
    m_szFileName[0] = 0;
    std::memset(&m_Header, 0, sizeof m_Header);
}

// A null path or another ending returns before Reset, so a bank loaded earlier stays in place.
bool CPresetBank::Load(const char* path) {
    if (!path) return false;
    if (EndsWith(path, "iosb")) return LoadIOSB(path);
    if (EndsWith(path, "tvpb")) return LoadTVBP(path);
    return false;
}

// The file's ending is "tvpb" while the type code inside it is "tvbp"; Write stores the same code.
// The first four bytes are checked before the remainder of the header is read.
bool CPresetBank::LoadTVBP(const char* path) { return LoadFile(path, MakeFourCC("tvbp"), true, false); }

// Reads the whole header before the type is compared, so that the version can still be looked at
// when the type differs.
bool CPresetBank::LoadIOSB(const char* path) { return LoadFile(path, MakeFourCC("iosb"), false, true); }

// Reads the header, then the table, then has CheckEntries test the data, and returns true only at
// the end. Every refusal closes the file and goes through Refuse, which leaves an empty bank with
// a reason or an empty string.
bool CPresetBank::LoadFile(const char* path, int32_t typeCode, bool readTypeFirst, bool isIosb) {
    Reset();
    if (!path) return false;
    CStringHelpers::CopyBounded(m_szPath, path, kMaxPathLength);
    CUserFile::EResult opened = CUserFile::kOK;
    FILE* file = CUserFile::OpenStream(m_szPath, CUserFile::kMaxBankBytes, opened);
    if (!file) return Refuse(CUserFile::Describe(opened, m_szPath, CUserFile::kMaxBankBytes));

    // A file shorter than its header is refused whatever its first bytes say.
    uint8_t* header = reinterpret_cast<uint8_t*>(&m_Header);
    const std::string cutInHeader = "the file ends inside its header";
    bool typeMatches;
    if (readTypeFirst) {
        if (std::fread(header, 1, 4, file) != 4 || m_Header.m_nType != typeCode) {
            std::fclose(file);
            // A file of another type is turned down without a reason, whereas one with the right
            // type that ends early gets a reason below.
            return Refuse(std::string());
        }
        typeMatches = true;
        if (std::fread(header + 4, 1, SPresetBankHeader::kSize - 4, file) != SPresetBankHeader::kSize - 4) {
            std::fclose(file);
            return Refuse(cutInHeader);
        }
    } else {
        if (std::fread(header, 1, SPresetBankHeader::kSize, file) != SPresetBankHeader::kSize) {
            std::fclose(file);
            return Refuse(std::string());
        }
        typeMatches = m_Header.m_nType == typeCode;
        // A foreign type with a version below 5 is simply not such a bank. From version 5 on it is
        // reported as saved by a later version instead.
        if (!typeMatches && m_Header.m_nVersion < 5) {
            std::fclose(file);
            return Refuse(std::string());
        }
    }
    TerminateTexts(m_Header);
    CFileHelpers::GetFileName(m_szPath, m_szFileName, false, sizeof m_szFileName);
    m_nBankBytes = SPresetBankHeader::kSize;

    if (m_Header.m_nVersion >= 5 || !typeMatches) {
        // The message is cut to 255 characters.
        std::string message = isIosb ? "The following preset bank file is saved with a higher version of Tarvex and "
                                       "therefore can not be loaded: \n"
                                     : "The following preset bank file is saved with a higher version of Mirovel and "
                                       "therefore can not be loaded: \n";
        message += m_szPath;
        if (message.size() > 255) message.resize(255);
        CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, message.c_str(), eMessageBoxButtonsOK,
                                   eMessageBoxTypeQuestion);
        std::fclose(file);
        return Refuse("it is saved by a later version");
    }
    if (m_Header.m_nNumberOfPresets < 0) {
        std::fclose(file);
        return Refuse("its header lists a negative number of presets");
    }

    // The entries are read checked whole before the bank is taken: the keystream comes first.
    m_nSeed = CStringHelpers::ConvertHexValuesToInt(m_Header.m_Seed);
    m_pKeystream.reset(CXorTable::Create(static_cast<int32_t>(m_nSeed), CXorTable::kBankTableLength));
    const uint32_t version = m_Header.m_nVersion;
    if (version == 3 || version == 4) {
        const size_t entrySize = version == 4 ? SPresetBankEntry::kSize : SPresetBankEntry::kSizeVersion3;
        // A bank is taken whole or not at all: a file cut short (a copy or a download that
        // stopped) must not list presets that cannot be opened, so every entry its header counts
        // must be in the file, and so must each entry's data.
        const int64_t fileSize = FileSizeOf(file);
        const int64_t claimed = m_Header.m_nNumberOfPresets;
        // Counts the whole entries that fit behind the header: 10000 bytes there hold 10000 / 3264
        // = 3 entries of version 4. A file size of -1 gives 0.
        const int64_t held =
            fileSize > SPresetBankHeader::kSize ? (fileSize - SPresetBankHeader::kSize) / entrySize : 0;
        // Tested before the vectors are reserved, so a header cannot ask for memory beyond
        // kMaxPresets entries.
        if (claimed > kMaxPresets) {
            std::fclose(file);
            return Refuse("its header lists " + std::to_string(claimed) + " presets, more than a bank holds (" +
                          std::to_string(kMaxPresets) + ")");
        }
        if (held < claimed) {
            std::fclose(file);
            return Refuse("the file ends inside its table of presets: it holds " + std::to_string(held) + " of the " +
                          std::to_string(claimed) + " entries its header lists");
        }
        const int32_t count = static_cast<int32_t>(claimed);
        // FileSizeOf left the position at the end of the file.
        if (fseeko(file, SPresetBankHeader::kSize, SEEK_SET) != 0) {
            std::fclose(file);
            return Refuse("the file cannot be read");
        }
        m_Entries.reserve(count);
        m_DecodedChunks.reserve(count);
        uint8_t raw[SPresetBankEntry::kSize];
        for (int32_t i = 0; i < count; ++i) {
            // A version-3 entry fills 3256 of the 3264 bytes; clearing keeps the previous entry's
            // tail out of the remaining ones.
            std::memset(raw, 0, sizeof raw);
            if (std::fread(raw, 1, entrySize, file) != entrySize) {
                std::fclose(file);
                return Refuse("the file cannot be read");
            }
            auto entry = std::make_unique<SPresetBankEntry>();
            if (version == 4) {
                std::memcpy(entry.get(), raw, sizeof(SPresetBankEntry));
                TerminateTexts(*entry);
            } else {
                ConvertVersion3Entry(raw, *entry);
            }
            // Has to hold for every entry before CheckEntries runs, which adds and reads these
            // offsets and lengths without testing them for negative values.
            if (!DataLiesWithin(*entry, fileSize)) {
                std::fclose(file);
                const bool past = entry->m_nDataOffset >= 0 && entry->m_nDataLength >= 0;
                return Refuse((past ? "the file ends inside the data of its preset "
                                    : "the table gives no place in the file for its preset ") +
                              EntryName(*entry, i, count));
            }
            // The hash ignores case. When two presets share a name, the later one is found by name
            // and the earlier one by index alone.
            m_NameIndex[CStringHelpers::GetHashCodeLowercase(entry->m_szName)] = i;
            m_Entries.push_back(std::move(entry));
            // Runs parallel to m_Entries; an empty slot means the preset has not been decoded yet.
            m_DecodedChunks.emplace_back();
        }
        // Needs the file still open and the keystream in place, because each preset is read and
        // unscrambled here.
        const std::string damage =
            CheckEntries(file, SPresetBankHeader::kSize + static_cast<int64_t>(entrySize) * count);
        if (!damage.empty()) {
            std::fclose(file);
            return Refuse(damage);
        }
        // The entries in memory now have the version-4 form, so the header is raised to match
        // them.
        if (version == 3 && !isIosb) m_Header.m_nVersion = 4;
    }

    // A bank name that repeats the first entry's author shows without it.
    CStringHelpers::CopyBounded(m_szDisplayName, m_Header.m_szBankName, 63);
    if (!m_Entries.empty()) {
        const char* author = m_Entries[0]->m_szAuthor;
        // The additional 1 skips the character after the author: with author "Abc", the bank name
        // "Abc Leads" has cut = 4 and shows as "Leads". A bank named just "Abc" is not longer than
        // 4 and keeps its name.
        const size_t cut = std::strlen(author) + 1;
        if (CStringHelpers::ContainsSubstring(m_Header.m_szBankName, author, false) &&
            std::strlen(m_Header.m_szBankName) > cut) {
            CStringHelpers::CopyBounded(m_szDisplayName, m_Header.m_szBankName + cut, 63);
        }
    }

    std::fclose(file);
    return true;
}

// Returns an empty string when the entries pass, else the reason for LoadFile to refuse with. It
// also sets m_nBankBytes and, for a checksum mismatch, m_strWarning. The cheap tests on the table
// come first, the reading of every preset after them.
std::string CPresetBank::CheckEntries(FILE* file, int64_t tableEnd) {
    const int32_t count = GetNumberOfPresets();
    // Each entry's data lies after the header and the table, holds something, and no more than a
    // preset can be.
    m_nBankBytes = tableEnd;
    for (int32_t i = 0; i < count; ++i) {
        const SPresetBankEntry& entry = *m_Entries[i];
        if (entry.m_nDataLength == 0) return "its preset " + EntryName(entry, i, count) + " has no data";
        if (entry.m_nDataOffset < tableEnd)
            return "the data of its preset " + EntryName(entry, i, count) + " lies inside " +
                   (entry.m_nDataOffset < SPresetBankHeader::kSize ? "the file's header" : "its table of presets");
        if (static_cast<uint64_t>(entry.m_nDataLength) > CUserFile::kMaxPresetBytes)
            return "its preset " + EntryName(entry, i, count) + " is too large to be a preset";
        // Ends up as the farthest byte any entry reaches: data at 50000 with length 200 raises it
        // to 50200. Bytes behind that are not part of the bank and stay out of the checksum.
        m_nBankBytes = std::max(m_nBankBytes, static_cast<int64_t>(entry.m_nDataOffset) + entry.m_nDataLength);
    }
    // No two entries share a byte: in the order of their offsets, each ends before the next begins.
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        // The index breaks ties, so entries with equal offsets have a definite order. Such entries
        // always overlap, since empty ones were refused above.
        return std::pair(m_Entries[a]->m_nDataOffset, a) < std::pair(m_Entries[b]->m_nDataOffset, b);
    });
    // Comparing neighbours is enough: if each ends no later than the next begins, no pair further
    // apart can overlap. Data from 50000 to 50200 may be followed by data at 50200 but not at
    // 50199.
    for (size_t k = 1; k < order.size(); ++k) {
        const SPresetBankEntry& before = *m_Entries[order[k - 1]];
        const SPresetBankEntry& after = *m_Entries[order[k]];
        if (static_cast<int64_t>(before.m_nDataOffset) + before.m_nDataLength > after.m_nDataOffset) {
            // The message names the preset with the lower index first, whatever the order of their
            // data.
            const int32_t first = std::min(order[k - 1], order[k]), second = std::max(order[k - 1], order[k]);
            return "the data of its presets " + EntryName(*m_Entries[first], first, count) + " and " +
                   EntryName(*m_Entries[second], second, count) + " overlap";
        }
    }
    // Every entry reads as a whole sound of this synthesizer, so that none is listed that fails
    // only when it is chosen.
    KWChunkDataParser codec;
    // One buffer serves all presets in turn and nothing decoded is kept; GetPresetBinaryData reads
    // a preset again when it is wanted.
    for (int32_t i = 0; i < count; ++i) {
        const SPresetBankEntry& entry = *m_Entries[i];
        if (!codec.ReserveChunkBuffer(entry.m_nDataLength) ||
            !ReadChunk(file, entry, m_pKeystream.get(), reinterpret_cast<uint8_t*>(codec.GetChunkBuffer())))
            return "the file cannot be read";
        if (const std::string why = codec.CheckWholePreset(entry.m_nDataLength); !why.empty())
            return "its preset " + EntryName(entry, i, count) + " is " + why;
    }
    // Banks written elsewhere may sum other bytes, or leave the field empty: a mismatch is told,
    // never refused, once every entry reads.
    uint64_t sum = 0;
    if (!ChecksumUpTo(file, m_nBankBytes, sum)) return "the file cannot be read";
    // 0 counts as a field left empty and gives no warning.
    if (m_Header.m_nChecksum != 0 && sum != m_Header.m_nChecksum)
        m_strWarning = "its checksum does not match its contents";
    return std::string();
}

// The bank keeps ownership; the pointer is valid until the next Reset or load.
SPresetBankEntry* CPresetBank::GetPresetMetadata(int index) {
    if (index < 0 || index >= GetNumberOfPresets()) return nullptr;
    return m_Entries[index].get();
}

int CPresetBank::FindIndex(const char* name) const {
    if (!name) return -1;
    auto it = m_NameIndex.find(CStringHelpers::GetHashCodeLowercase(name));
    return it == m_NameIndex.end() ? -1 : it->second;
}

// Decodes a preset on first use and keeps it in m_DecodedChunks, so later calls do not touch the
// file. The bank owns the returned bytes, which are unscrambled.
uint8_t* CPresetBank::GetPresetBinaryData(int index, int32_t* length) {
    if (index < 0 || index >= GetNumberOfPresets() || !m_pKeystream) return nullptr;
    const SPresetBankEntry& entry = *m_Entries[index];
    // Written before the data is read, so a length can be set although the call returns null; the
    // pointer decides.
    if (length) *length = entry.m_nDataLength;
    if (m_DecodedChunks[index]) return m_DecodedChunks[index].get();

    const int32_t offset = entry.m_nDataOffset;
    const int32_t size = entry.m_nDataLength;
    if (offset < 0 || size < 0) return nullptr;
    FILE* file = OpenBankFile(m_szPath);
    if (!file) return nullptr;
    // The file is opened anew for each first read and may have changed since the bank was loaded,
    // so its present size is tested again.
    if (!DataLiesWithin(entry, FileSizeOf(file))) {
        std::fclose(file);
        return nullptr;
    }
    auto data = std::make_unique<uint8_t[]>(std::max<size_t>(1, static_cast<size_t>(size)));
    const bool read = ReadChunk(file, entry, m_pKeystream.get(), data.get());
    std::fclose(file);
    if (!read) return nullptr;
    // Stored only after a complete read; a failed read leaves the slot empty, and the next call
    // tries again.
    m_DecodedChunks[index] = std::move(data);
    return m_DecodedChunks[index].get();
}

uint8_t* CPresetBank::GetPresetBinaryData(const char* name, int32_t* length) {
    int index = FindIndex(name);
    if (index < 0) return nullptr;
    return GetPresetBinaryData(index, length);
}

// Builds the bank as one block of header, table and scrambled data. On success the caller owns the
// image, which was allocated with new[], and has to release it with delete[].
bool CPresetBank::CopyDataToMemory(uint8_t** image, int32_t* size) {
    if (!image || !size || !m_pKeystream) return false;
    *image = nullptr;
    *size = 0;
    const int64_t count = GetNumberOfPresets();
    // Every entry's data must lie within the file, and the image within 2 GB, before anything
    // is read or allocated.
    FILE* file = OpenBankFile(m_szPath);
    if (!file) return false;
    const int64_t fileSize = FileSizeOf(file);
    std::fclose(file);
    int64_t total = SPresetBankHeader::kSize + SPresetBankEntry::kSize * count;
    for (int64_t i = 0; i < count; ++i) {
        const SPresetBankEntry& entry = *m_Entries[i];
        if (!DataLiesWithin(entry, fileSize)) return false;
        total += entry.m_nDataLength;
    }
    // The size is handed back as a signed 32-bit value.
    if (total > INT32_MAX) return false;
    // Fills every slot of m_DecodedChunks beforehand, so the copy loop below can use them without
    // a null test.
    for (int64_t i = 0; i < count; ++i) {
        if (!GetPresetBinaryData(static_cast<int>(i))) return false;
    }

    auto out = std::make_unique<uint8_t[]>(static_cast<size_t>(total));
    std::memcpy(out.get(), &m_Header, SPresetBankHeader::kSize);
    int64_t position = SPresetBankHeader::kSize;
    // Leaves position at the first byte behind the table, where the data loop carries on.
    for (int64_t i = 0; i < count; ++i, position += SPresetBankEntry::kSize) {
        std::memcpy(out.get() + position, m_Entries[i].get(), SPresetBankEntry::kSize);
    }
    std::unique_ptr<uint8_t[]> keystream(CXorTable::Create(static_cast<int32_t>(m_nSeed), CXorTable::kBankTableLength));
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* chunk = m_DecodedChunks[i].get();
        const int32_t length = m_Entries[i]->m_nDataLength;
        for (int32_t k = 0; k < length; ++k, ++position) {
            out[position] = chunk[k] ^ keystream[position % CXorTable::kBankTableLength];
        }
    }
    *image = out.release();
    *size = static_cast<int32_t>(total);
    return true;
}

// Header and entries come by value because their offsets, lengths, type, version and count are
// rewritten here; the caller's own stay unchanged. The chunks are passed unscrambled, and each
// must hold at least one byte for LoadFile to accept the bank.
bool CPresetBank::Write(const char* path, SPresetBankHeader header, std::vector<SPresetBankEntry> entries,
                        const std::vector<std::vector<uint8_t>>& chunks) {
    if (path == nullptr || entries.size() != chunks.size() || entries.size() > static_cast<size_t>(kMaxPresets))
        return false;
    const int64_t count = static_cast<int64_t>(entries.size());
    int64_t position = SPresetBankHeader::kSize + SPresetBankEntry::kSize * count;
    for (int64_t i = 0; i < count; ++i) {
        // The data is packed without gaps behind the table, which meets the order and overlap
        // rules of CheckEntries. If the table ends at T, chunks of 100 and 50 bytes get the
        // offsets T and T + 100, and the image is T + 150 bytes long.
        entries[i].m_nDataOffset = static_cast<int32_t>(position);
        entries[i].m_nDataLength = static_cast<int32_t>(chunks[i].size());
        position += static_cast<int64_t>(chunks[i].size());
        // Tested after every chunk, so the next offset fits its signed 32-bit field.
        if (position > INT32_MAX) return false;
    }
    header.m_nType = MakeFourCC("tvbp");
    header.m_nVersion = 4;
    header.m_nChecksum = 0;
    header.m_nNumberOfPresets = static_cast<int32_t>(count);
    std::vector<uint8_t> image(static_cast<size_t>(position));
    std::memcpy(image.data(), &header, SPresetBankHeader::kSize);
    for (int64_t i = 0; i < count; ++i)
        std::memcpy(image.data() + SPresetBankHeader::kSize + SPresetBankEntry::kSize * i, &entries[i],
                    SPresetBankEntry::kSize);
    // The keys come from the seed in the header being written, the same field LoadFile reads to
    // undo the scrambling.
    std::unique_ptr<uint8_t[]> keystream(CXorTable::Create(
        static_cast<int32_t>(CStringHelpers::ConvertHexValuesToInt(header.m_Seed)), CXorTable::kBankTableLength));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t offset = entries[i].m_nDataOffset;
        for (size_t k = 0; k < chunks[i].size(); ++k) {
            const int64_t at = offset + static_cast<int64_t>(k);
            // Uses the absolute position as ReadChunk does, so both pick the same key for a byte.
            image[static_cast<size_t>(at)] = chunks[i][k] ^ keystream[at % CXorTable::kBankTableLength];
        }
    }
    // The checksum covers everything after itself, the same sum the file helper takes.
    uint64_t sum = 0;
    // Must run after the scrambling, since ChecksumUpTo sums the bytes as they stand in the file.
    // The last chunk ends with the image, so both cover the same range.
    for (size_t k = 16; k < image.size(); ++k) sum += static_cast<uint64_t>(image[k]) << ((k - 16) & 63);
    // Patched into the image because the header was already copied there with a checksum of 0.
    std::memcpy(image.data() + offsetof(SPresetBankHeader, m_nChecksum), &sum, sizeof sum);

    return CFileHelpers::ReplaceFile(path, image.data(), image.size());
}
