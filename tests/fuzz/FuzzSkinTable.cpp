// Reads arbitrary bytes as the table of skins and checks that a table read keeps its rows within
// their bounds and a refused one says why and holds nothing.
#include <cstdint>
#include <string>

#include "FuzzTempFile.h"
#include "library/CSkinTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = WriteFuzzFile(CSkinTable::kFileName, data, size);
    CSkinTable table;
    std::string error;
    if (!table.Load(path, error)) {
        if (error.empty() || !table.GetRows().empty()) __builtin_trap();
        return 0;
    }
    for (const SSkinTableRow& row : table.GetRows()) {
        if (row.skin.name.empty() || row.skin.name.size() > CSkinTable::kMaxNameLength) __builtin_trap();
        if (row.skin.width <= 0 || row.skin.width > CSkinTable::kMaxPoints || row.skin.height <= 0 ||
            row.skin.height > CSkinTable::kMaxPoints)
            __builtin_trap();
        if (table.GetList(row.device, row.list).empty()) __builtin_trap();
    }
    return 0;
}
