// Builders for the byte images of preset chunks, bank files and sample archives used by tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CXorTable.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/SArchiveHeader.h"
#include "foundation/SPresetBankEntry.h"
#include "foundation/SPresetBankHeader.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline void AppendLE(Bytes& b, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutLE(Bytes& b, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A chunk written byte by byte, so that tests can also write what no writer would.
class RawChunk {
public:
    RawChunk(int32_t maker = MakeFourCC("drvo"), int32_t product = MakeFourCC("tv1p"),
             int32_t type = MakeFourCC("tv1t"), int32_t id = MakeFourCC("elck"), const std::string& name = "") {
        m_bytes.assign(56, 0);
        PutLE(m_bytes, 4, 1, 4);
        PutLE(m_bytes, 8, static_cast<uint32_t>(maker), 4);
        PutLE(m_bytes, 12, static_cast<uint32_t>(product), 4);
        PutLE(m_bytes, 16, static_cast<uint32_t>(type), 4);
        PutLE(m_bytes, 20, static_cast<uint32_t>(id), 4);
        m_bytes[24] = static_cast<uint8_t>(name.size());
        std::memcpy(m_bytes.data() + 25, name.data(), name.size());
        Raw({1, 1, 1, 1});
    }
    RawChunk& Raw(std::initializer_list<uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    // letter, "_", key, NUL, zeros to a multiple of 4 from offset 56.
    RawChunk& Key(char letter, const std::string& key) {
        m_bytes.push_back(static_cast<uint8_t>(letter));
        m_bytes.push_back('_');
        m_bytes.insert(m_bytes.end(), key.begin(), key.end());
        m_bytes.push_back(0);
        Pad();
        return *this;
    }
    RawChunk& Int16(int16_t v) {
        AppendLE(m_bytes, static_cast<uint16_t>(v), 2);
        AppendLE(m_bytes, 0, 2);
        return *this;
    }
    RawChunk& Int32(int32_t v) {
        AppendLE(m_bytes, static_cast<uint32_t>(v), 4);
        return *this;
    }
    RawChunk& Int64(int64_t v) {
        AppendLE(m_bytes, static_cast<uint64_t>(v), 8);
        return *this;
    }
    RawChunk& Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        AppendLE(m_bytes, bits, 4);
        return *this;
    }
    // uint16 length (as stated, may differ from the data), the data, zeros to a multiple of 4.
    RawChunk& Data(uint16_t statedLength, const std::string& data) {
        AppendLE(m_bytes, statedLength, 2);
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        Pad();
        return *this;
    }
    // Writes the total size (the bytes so far, or the total given) and returns the image.
    Bytes Finish() const { return Finish(static_cast<int32_t>(m_bytes.size())); }
    Bytes Finish(int32_t total) const {
        Bytes out = m_bytes;
        PutLE(out, 0, static_cast<uint32_t>(total), 4);
        return out;
    }

private:
    void Pad() {
        while ((m_bytes.size() - 56) % 4 != 0) m_bytes.push_back(0);
    }
    Bytes m_bytes;
};

// The chunk a saving channel makes from a codec's table: its header, then GetChunkData.
inline Bytes SerializeChunk(KWChunkDataParser& codec, const std::string& name = "Init",
                            int32_t type = MakeFourCC("tv1t")) {
    Bytes out(static_cast<size_t>(codec.GetChunkSize()), 0xEE);
    std::memset(out.data(), 0, 56);
    RawChunk header(MakeFourCC("drvo"), MakeFourCC("tv1p"), type, MakeFourCC("elck"), name);
    Bytes h = header.Finish();
    std::memcpy(out.data() + 4, h.data() + 4, 52);
    codec.GetChunkData(reinterpret_cast<SPlugInChunk*>(out.data()), static_cast<int32_t>(out.size()));
    return out;
}

// A partial preset of oscillator 1 that holds its level's cell alone, as the edit button's
// partial presets are filed.
inline Bytes OscillatorLevelPartial(int16_t levelCell, const std::string& name = "Level") {
    KWChunkDataParser partial;
    partial.AddInt16("VERS", 61);
    partial.AddInt16("GRPn", 1);
    partial.AddChar("GRP0", "x");
    partial.AddInt16("xo1vl", levelCell);
    return SerializeChunk(partial, name, MakeFourCC("tvpp"));
}

struct BankPreset {
    std::string name;
    std::string author;
    Bytes chunk;
    std::string categories = "Lead%";
    int64_t hash = 0;
};

// A bank image laid out as its writer does: header, directory, chunks in directory order.
struct BankImage {
    int32_t type = MakeFourCC("tvbp");
    uint32_t version = 4;
    uint8_t seed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string bankName = "Factory";
    std::string author = "Maker";
    std::string company = "Company";
    std::vector<BankPreset> presets;
    std::optional<int32_t> count;  // the header's count when not the number of presets

    uint32_t Seed() const {
        uint32_t v = 0;
        for (int j = 0; j < 4; ++j) v |= ((16u * seed[2 * j] + seed[2 * j + 1]) & 0xFFu) << (24 - 8 * j);
        return v;
    }

    Bytes Build() const {
        const size_t entrySize = version == 3 ? SPresetBankEntry::kSizeVersion3 : SPresetBankEntry::kSize;
        SPresetBankHeader h{};
        h.m_nType = type;
        h.m_nVersion = version;
        h.m_nNumberOfPresets = count.value_or(static_cast<int32_t>(presets.size()));
        std::memcpy(h.m_Seed, seed, 8);
        std::strncpy(h.m_szProduct, "Mirovel", 63);
        std::strncpy(h.m_szBankName, bankName.c_str(), 63);
        std::strncpy(h.m_szAuthor, author.c_str(), 63);
        std::strncpy(h.m_szCompany, company.c_str(), 63);
        Bytes out(sizeof h);
        std::memcpy(out.data(), &h, sizeof h);
        int64_t offset = static_cast<int64_t>(sizeof h + entrySize * presets.size());
        for (const BankPreset& p : presets) {
            SPresetBankEntry e{};
            std::strncpy(e.m_szName, p.name.c_str(), 63);
            std::strncpy(e.m_szId, ("id-" + p.name).c_str(), 31);
            std::strncpy(e.m_szAuthor, p.author.c_str(), 63);
            e.m_nDataOffset = static_cast<int32_t>(offset);
            e.m_nDataLength = static_cast<int32_t>(p.chunk.size());
            e.m_nPresetHash = p.hash;
            std::strncpy(e.m_szCategories, p.categories.c_str(), 1023);
            e.m_nChunkVersion = 61;
            e.m_nDate = 1600000000;
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&e);
            out.insert(out.end(), raw, raw + entrySize);
            offset += static_cast<int64_t>(p.chunk.size());
        }
        uint8_t keys[4096];
        CXorTable::Fill(keys, static_cast<int32_t>(Seed()), 4096);
        for (const BankPreset& p : presets) {
            for (uint8_t b : p.chunk) {
                out.push_back(b ^ keys[out.size() % 4096]);
            }
        }
        return out;
    }
};

struct ArchiveFile {
    std::string name;
    uint32_t size;
    int32_t kind = 1;
    uint8_t flag = 0;
};

// An archive image: header, directory, then each entry's bytes (filled with its index).
struct ArchiveImage {
    int32_t magic = MakeFourCC("TVAR");
    int32_t version = 2;
    std::string product = "TV1";
    std::vector<ArchiveFile> files;
    std::optional<int32_t> count;  // the header's count when not the number of files

    Bytes Build() const {
        SArchiveHeader h{};
        h.m_nMagic = magic;
        h.m_nVersion = version;
        std::strncpy(h.m_szProduct, product.c_str(), 131);
        h.m_nNumberOfFiles = count.value_or(static_cast<int32_t>(files.size()));
        Bytes out(sizeof h);
        std::memcpy(out.data(), &h, sizeof h);
        for (const ArchiveFile& f : files) {
            uint8_t entry[204] = {};
            std::strncpy(reinterpret_cast<char*>(entry), f.name.c_str(), 191);
            std::memcpy(entry + 192, &f.size, 4);
            std::memcpy(entry + 196, &f.kind, 4);
            entry[200] = f.flag;
            out.insert(out.end(), entry, entry + 204);
        }
        for (size_t i = 0; i < files.size(); ++i) out.insert(out.end(), files[i].size, static_cast<uint8_t>(i));
        return out;
    }
};

}  // namespace fixtures
