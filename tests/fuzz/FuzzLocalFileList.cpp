// Reads arbitrary bytes as the saved snapshot of the device's files, and writes and reads it back.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzTempFile.h"
#include "library/CLocalFileList.h"

// Loads the input as a list, checks its records, takes them through a save and a second load, and
// last compares the list with another load of the same file. A load that fails must leave the list
// empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = WriteFuzzFile("LocalFilesList.xml", data, size);
    CLocalFileList list("");
    const bool read = list.LoadFilesList(path.c_str());
    if (!read && list.GetNumberOfFiles() != 0) __builtin_trap();
    for (int i = 0; i < list.GetNumberOfFiles(); ++i) {
        const CLocalFile* file = list.GetFile(i);
        // The scan stops one past the limit, so text that is too long or lacks its NUL is caught
        // without reading on: a hash may give 63, but 64 traps.
        if (strnlen(file->GetPath(), CLocalFile::kMaxPathLength + 1) > CLocalFile::kMaxPathLength ||
            strnlen(file->GetMD5Hash(), 64) > 63 || file->GetFileSize() < 0)
            __builtin_trap();
        if (strnlen(file->GetRelativePath(), CLocalFile::kMaxPathLength + 1) > CLocalFile::kMaxPathLength)
            __builtin_trap();
    }
    // What was read is written and read again with the same records.
    const std::string again = path + ".again";
    // A save that fails only skips the round trip. Records are matched by index, so their order
    // must survive too.
    if (read && list.SaveFilesList(again.c_str())) {
        CLocalFileList copy("");
        if (!copy.LoadFilesList(again.c_str()) || copy.GetNumberOfFiles() != list.GetNumberOfFiles()) __builtin_trap();
        for (int i = 0; i < copy.GetNumberOfFiles(); ++i)
            if (std::strcmp(copy.GetFile(i)->GetPath(), list.GetFile(i)->GetPath()) != 0 ||
                std::strcmp(copy.GetFile(i)->GetMD5Hash(), list.GetFile(i)->GetMD5Hash()) != 0 ||
                copy.GetFile(i)->GetFileSize() != list.GetFile(i)->GetFileSize())
                __builtin_trap();
    }
    CLocalFileList previous("");
    // The result is ignored, so the comparison also runs after a failed load.
    previous.LoadFilesList(path.c_str());
    list.CompareWithPreviousState(previous);
    return 0;
}
