// The built-in tables' levels kept in a file of the cache folder, so that a start of the same
// program reads them back instead of making them again.
#include "dsp/oscillators/CBuiltInLevelCache.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "foundation/CUserFile.h"
#include "platform/foundation/CFileReplacement.h"

namespace {

const char kMagic[8] = {'M', 'R', 'V', 'L', 'V', 'L', 'S', '1'};

struct SHeader {
    char magic[8];
    uint64_t key;
    uint64_t tables;
    uint64_t floats;
    uint64_t sum;
};

uint64_t Fnv(const void* data, size_t size, uint64_t hash = 14695981039346656037ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The GNU build identity note of the program itself (the first object listed).
int FindBuildId(dl_phdr_info* info, size_t, void* out) {
    auto* key = static_cast<uint64_t*>(out);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        const unsigned char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            const unsigned char* desc = name + ((note.n_namesz + 3u) & ~3u);
            const unsigned char* next = desc + ((note.n_descsz + 3u) & ~3u);
            if (next > end) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                note.n_descsz > 0) {
                *key = Fnv(desc, note.n_descsz);
                return 1;
            }
            at = next;
        }
    }
    return 1;  // only the program itself
}

}  // namespace

CBuiltInLevelCache::CBuiltInLevelCache(std::string path, const std::vector<CPeriodicWaveTable*>& tables,
                                       int32_t storageFloats)
    : m_Path(std::move(path)), m_Tables(tables), m_nStorageFloats(storageFloats > 0 ? storageFloats : 0) {}

uint64_t CBuiltInLevelCache::GetProgramKey() {
    static const uint64_t key = [] {
        uint64_t found = 0;
        dl_iterate_phdr(FindBuildId, &found);
        return found;
    }();
    return key;
}

uint64_t CBuiltInLevelCache::Key() const {
    const uint64_t program = GetProgramKey();
    if (program == 0) return 0;
    uint64_t key = Fnv(&program, sizeof program);
    key = Fnv(&m_nStorageFloats, sizeof m_nStorageFloats, key);
    for (const CPeriodicWaveTable* table : m_Tables) {
        key = Fnv(&table->m_nChecksumA, sizeof table->m_nChecksumA, key);
        key = Fnv(&table->m_nChecksumB, sizeof table->m_nChecksumB, key);
        key = Fnv(&table->m_nLastLevel, sizeof table->m_nLastLevel, key);
    }
    return key == 0 ? 1 : key;
}

bool CBuiltInLevelCache::Read() {
    m_Levels.clear();
    const uint64_t key = Key();
    if (key == 0 || m_Path.empty() || m_Tables.empty() || m_nStorageFloats == 0) return false;
    // Read only at its own name: a link there is no cache (the write replaces it), and a named
    // pipe or a folder there is told and left as it is; the levels are then made afresh.
    FILE* file = CUserFile::OpenOwnNameStream(m_Path.c_str(), CUserFile::kMaxOwnListBytes);
    if (file == nullptr) return false;
    SHeader header{};
    const size_t floats = m_Tables.size() * m_nStorageFloats;
    bool ok = std::fread(&header, sizeof header, 1, file) == 1 && std::memcmp(header.magic, kMagic, 8) == 0 &&
              header.key == key && header.tables == m_Tables.size() && header.floats == m_nStorageFloats;
    if (ok) {
        m_Levels.resize(floats);
        ok = std::fread(m_Levels.data(), sizeof(float), floats, file) == floats && std::fgetc(file) == EOF &&
             Fnv(m_Levels.data(), floats * sizeof(float)) == header.sum;
    }
    std::fclose(file);
    if (!ok) m_Levels.clear();
    return ok;
}

const float* CBuiltInLevelCache::GetLevels(size_t i) const {
    return i < m_Tables.size() && !m_Levels.empty() ? m_Levels.data() + i * m_nStorageFloats : nullptr;
}

void CBuiltInLevelCache::Write() const {
    const uint64_t key = Key();
    if (key == 0 || m_Path.empty() || m_Tables.empty() || m_nStorageFloats == 0) return;
    for (const CPeriodicWaveTable* table : m_Tables)
        if (table->m_pLevels == nullptr || !table->IsLoaded()) return;
    SHeader header{};
    std::memcpy(header.magic, kMagic, 8);
    header.key = key;
    header.tables = m_Tables.size();
    header.floats = m_nStorageFloats;
    uint64_t sum = 14695981039346656037ull;
    for (const CPeriodicWaveTable* table : m_Tables) sum = Fnv(table->m_pLevels, m_nStorageFloats * sizeof(float), sum);
    header.sum = sum;
    // Written beside the file under a name of its own and then put in its place, at its own name:
    // a link there is replaced itself, never written through.
    CFileReplacement file;
    std::string error;
    if (!file.Open(m_Path, CFileReplacement::eOthers::Own, error)) return;
    bool ok = std::fwrite(&header, sizeof header, 1, file.File()) == 1;
    for (const CPeriodicWaveTable* table : m_Tables)
        ok = ok && std::fwrite(table->m_pLevels, sizeof(float), m_nStorageFloats, file.File()) == m_nStorageFloats;
    if (ok) file.Commit(error);
}
