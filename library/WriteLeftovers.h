// The files the program's writes killed before their end leave in the user's folders, known by the token of the program's own their names carry, and their removal where a scan lists such a folder.
#pragma once

#include <string>

namespace leftovers {

// The name a file from another file system is copied under beside to until it is linked there:
// to (cut short where the whole would not fit), ".copying-" and a token of the program's own
// (ownnames::Beside). The whole path.
std::string CopyingNameOf(const std::string& to);
// Whether name is one a write of the program's made, which a write killed before its end leaves:
// a save's temporary file (CFileReplacement::IsTemporaryName) or a copy's (CopyingNameOf), its
// token this installation's. Such a file is its writer's while it writes (COwnFolder::CWriting)
// and no file of the user's to list; a name that only looks like one (the user's, or one an older
// version wrote) is the user's.
bool IsWriteLeftover(const std::string& name);
// Removes the regular files of those names directly in folder, unless a writer of the program's
// holds it (COwnFolder::RemoveFiles), without a word: the folder is the user's, and one that is
// no folder at its own name (a link) keeps them.
void RemoveIn(const std::string& folder);

}  // namespace leftovers
