// The files the program's writes killed before their end leave in the user's folders, known by their form alone, and their removal where a scan lists such a folder.
#pragma once

#include <string>

namespace leftovers {

// The name a file from another file system is copied under beside to until it is linked there:
// to, ".copying-" and the process's number.
std::string CopyingNameOf(const std::string& to);
// Whether name is of a form that a write of the program's killed before its end leaves: a save's
// temporary file (CFileReplacement::IsTemporaryName) or a copy's (CopyingNameOf). Such a file is
// its writer's while it writes (COwnFolder::CWriting) and no file of the user's to list.
bool IsWriteLeftover(const std::string& name);
// Removes the regular files of those forms directly in folder, unless a writer of the program's
// holds it (COwnFolder::RemoveFiles), without a word: the folder is the user's, and one that is
// no folder at its own name (a link) keeps them.
void RemoveIn(const std::string& folder);

}  // namespace leftovers
