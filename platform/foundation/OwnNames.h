// The names the program gives its own files while it writes them, which a clean-up knows from any file of the user's.
#pragma once

#include <cstddef>
#include <string>

// A write that is killed leaves the file it was writing under a name of its own (a file written
// beside its destination, a copy from another file system, a download, a staged file, a
// package's unpacking). Such a name carries a token: eight random letters and a check of them
// and of the rest of the name, eleven letters computed under a key of this installation's (a
// file of the program's own in the app group's folder, made at the first write of any of its
// processes, read only as a regular file at its name). A clean-up removes a file only where its
// name carries such a token: the user's files keep their names, whatever they look like, since
// none of them was given a check under the key. Where the key cannot be had (no app group
// folder yet, something else at the key's name), the process makes its names under a key of its
// own, which its clean-ups know and no later process does: its leftovers then stay.
namespace ownnames {

// The letters of a token: eight random, eleven of the check.
inline constexpr size_t kTokenLetters = 19;
// The key's file in the app group's folder.
inline constexpr const char kKeyFile[] = "MirovelNameKey.bin";

// A name made afresh beside path (the whole path): its last part, cut short (never inside a
// character of several bytes) where the whole would not fit its folder's limit on names, then
// mark, a token and ending.
std::string Beside(const std::string& path, const char* mark, const char* ending = "");
// Whether name (a name in a folder, no path) is what Beside gives with mark and ending under
// this installation's key (or this process's own); stem then the part before mark.
bool Carries(const std::string& name, const char* mark, const char* ending = "", std::string* stem = nullptr);

}  // namespace ownnames
