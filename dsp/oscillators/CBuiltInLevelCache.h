// The built-in tables' levels kept in a file of the cache folder, so that a start of the same program reads them back instead of making them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPeriodicWaveTable;

// The file holds the level storage of each built-in table as the program made it. It is read
// back only by the very program that wrote it (its build identity is part of the key, with
// each table's checksums and the storage size), and only whole: any other file, a short one or
// one whose contents do not match their check sum is ignored and the levels are made as
// before. A program without a build identity keeps no such file.
class CBuiltInLevelCache {
public:
    CBuiltInLevelCache(std::string path, const std::vector<CPeriodicWaveTable*>& tables, int32_t storageFloats);

    // True when the file holds the levels of these tables for this program.
    bool Read();
    // Table i's levels after a successful Read.
    const float* GetLevels(size_t i) const;
    // Writes the tables' present storage in one step (a reader sees the old file or the new).
    void Write() const;

    // A hash of the running program's build identity, 0 when it has none.
    static uint64_t GetProgramKey();

private:
    uint64_t Key() const;

    std::string m_Path;
    std::vector<CPeriodicWaveTable*> m_Tables;
    size_t m_nStorageFloats;
    std::vector<float> m_Levels;
};
