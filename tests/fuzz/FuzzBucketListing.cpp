// Reads arbitrary bytes as a listing of the cloud bucket and checks that what it keeps can become paths below the prefix.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzTempFile.h"
#include "library/CCloudKey.h"
#include "library/CListBucketResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = WriteFuzzFile("CloudFilesList.xml", data, size);
    // Once as the listing of a known prefix, once taking whatever prefix it names.
    for (const char* expected : {"Users/u/Mirovel", static_cast<const char*>(nullptr)}) {
        CListBucketResult listing(path.c_str(), expected);
        if (!listing.IsComplete() && listing.GetNumberOfFiles() != 0) __builtin_trap();
        if (expected && listing.IsComplete() && std::strcmp(listing.GetPrefix(), expected) != 0) __builtin_trap();
        if (strnlen(listing.GetName(), 256) > 255 || strnlen(listing.GetMarker(), 512) > 511) __builtin_trap();
        for (int i = 0; i < listing.GetNumberOfFiles(); ++i) {
            const CBucketFile* file = listing.GetFile(i);
            if (!CCloudKey::IsUsableKey(listing.GetPrefix(), file->GetPath())) __builtin_trap();
            const char* relative = file->GetRelativePath();
            if (relative[0] != '/' || std::strstr(relative, "/../") || std::strchr(relative, '\\')) __builtin_trap();
            if (strnlen(file->GetMD5Hash(), 256) > 255 || file->GetSize() < 0) __builtin_trap();
            if (listing.GetFile(file->GetPath()) == nullptr) __builtin_trap();
        }
        // What was left out is told only for the listing's own folder, and only when refused.
        for (const std::string& key : listing.RefusedKeys())
            if (CCloudKey::IsUsableKey(listing.GetPrefix(), key.c_str()) ||
                key.compare(0, std::strlen(listing.GetPrefix()), listing.GetPrefix()) != 0)
                __builtin_trap();
        CListBucketResult previous(path.c_str(), expected);
        listing.CompareWithPreviousState(previous);
        for (int i = 0; i < listing.GetNumberOfFiles(); ++i)
            if (listing.GetFile(i)->GetFileStatus() != eFileStatusUnchanged &&
                listing.GetFile(i)->GetFileStatus() != eFileStatusChanged)
                __builtin_trap();
    }
    return 0;
}
