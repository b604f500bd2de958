// The files the program's writes killed before their end leave in the user's folders, known by
// the token of the program's own their names carry, and their removal where a scan lists such a
// folder.
#include "library/WriteLeftovers.h"

#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/OwnNames.h"

namespace leftovers {

namespace {

constexpr char kCopyingMark[] = ".copying-";

}  // namespace

std::string CopyingNameOf(const std::string& to) { return ownnames::Beside(to, kCopyingMark); }

bool IsWriteLeftover(const std::string& name) {
    return CFileReplacement::IsTemporaryName(name) || ownnames::Carries(name, kCopyingMark);
}

void RemoveIn(const std::string& folder) { COwnFolder(folder).RemoveFiles(IsWriteLeftover); }

}  // namespace leftovers
