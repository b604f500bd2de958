// Which bucket keys may become paths on the device: the one check for every reader of bucket
// listings.
#include "library/CCloudKey.h"

#include <cstring>

#include "foundation/CFileHelpers.h"

bool CCloudKey::IsUsableKey(const char* prefix, const char* key) {
    if (prefix == nullptr || key == nullptr) return false;
    const size_t keyLength = strnlen(key, kMaxKeyLength + 1);
    if (keyLength > static_cast<size_t>(kMaxKeyLength)) return false;
    const size_t prefixLength = std::strlen(prefix);
    if (keyLength <= prefixLength + 1 || std::strncmp(key, prefix, prefixLength) != 0 || key[prefixLength] != '/')
        return false;
    // The prefix is ours, but the listing brings the key: it is checked whole.
    for (size_t i = 0; i < prefixLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    const char* part = key + prefixLength + 1;
    const char* end = key + keyLength;
    // One trailing "/" marks a folder; its parts are checked like a file's.
    if (end[-1] == '/') --end;
    for (const char* p = part;; ++p) {
        if (p == end || *p == '/') {
            if (!CFileHelpers::IsSafeNameComponent(part, static_cast<size_t>(p - part))) return false;
            if (p == end) break;
            part = p + 1;
        }
    }
    return true;
}
