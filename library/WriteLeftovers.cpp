// The files the program's writes killed before their end leave in the user's folders, known by
// their form alone, and their removal where a scan lists such a folder.
#include "library/WriteLeftovers.h"

#include <unistd.h>

#include <cctype>

#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"

namespace leftovers {

namespace {

constexpr char kCopyingMark[] = ".copying-";

bool IsCopyingName(const std::string& name) {
    const size_t mark = name.rfind(kCopyingMark);
    if (mark == std::string::npos || mark == 0) return false;
    const size_t digits = mark + sizeof kCopyingMark - 1;
    if (digits == name.size()) return false;
    for (size_t i = digits; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

std::string CopyingNameOf(const std::string& to) { return to + kCopyingMark + std::to_string(::getpid()); }

bool IsWriteLeftover(const std::string& name) { return CFileReplacement::IsTemporaryName(name) || IsCopyingName(name); }

void RemoveIn(const std::string& folder) { COwnFolder(folder).RemoveFiles(IsWriteLeftover); }

}  // namespace leftovers
