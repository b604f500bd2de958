// The files of the program's own folders that a start found there and would not read, the folders it would not clean and those it could not make: told once a process, by name and in words.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {

// What was done with a refused file, as told after its reason.
inline constexpr const char kLeftAsItIs[] = "it is left as it is";
// A file of gigabytes at a name the program keeps for a file of its own (a cache, an index, a
// list: read only at its own name) is no file of the program's: the name is taken back as a link
// there would be, the file removed (a second name of it keeps its bytes).
inline constexpr const char kRemovedFromOwnName[] =
    "it is at a name the app keeps for a file of its own, and is removed";

// A named pipe, a device or a folder in place of a file a start reads (its settings, lists,
// indexes and caches, the user defaults) would hold a plain read until something wrote to it;
// such a file is left as it is, the start goes on without it, and the reader records it here.
// The engine's start-up warnings carry the records to the app's terminal, the plug-ins' host log
// and the render tool's warnings. Any thread.
void TellRefusedFile(const std::string& path, const std::string& reason);
// The same with what was done with it (fate) where that is not kLeftAsItIs.
void TellRefusedFile(const std::string& path, const std::string& reason, const char* fate);
// Each told once, in the order told: "the file PATH was not read: REASON; FATE".
std::vector<std::string> RefusedFiles();
// A folder the program cleans that stands at its name as something else than a folder of its
// own (a link to a folder of the user's): its sentence (COwnFolder::Refusal), told among the
// same records once a process. Any thread.
void TellKeptFolder(const std::string& sentence);
// A cache or log folder a start could not make or write into (a link that leads nowhere in its
// place): its sentence (its path and what stands there), told among the same records once a
// process; the sound plays without it. A clean-up of that path tells nothing more of it. Any thread.
void TellUnmadeFolder(const std::string& path, const std::string& sentence);
// Their sentences, in the order told, for a program with a window to show there too.
std::vector<std::string> UnmadeFolders();
// Whether a start told the folder at path as one it could not make.
bool IsToldUnmade(const std::string& path);
// A folder whose lock another process held past a writer's short wait (COwnFolder::CWriting):
// what the program writes there is not written while it is held; told among the same records
// once a process. Any thread.
void TellHeldFolder(const std::string& folder);
// Forgets them, and the files kept unread (the tests' fresh folders).
void ForgetRefusedFiles();

// A regular file a reader of the user's files (the settings, favourites, the last sound, the
// library's presets and banks, the user defaults) would not read for its size may be the user's:
// told as left as it is, it is kept so for the rest of the process, no writer of the user's files
// writing over it (CFileReplacement refuses), as long as the name holds those very bytes (the
// same file, of the same size and time). info: the file as its reader found it. Any thread.
void KeepUnread(const struct stat& info);
bool IsKeptUnread(const struct stat& info);

// The reason told for a named pipe, a device, a socket or a folder in place of such a file.
inline constexpr const char kNotARegularFile[] = "it is not a regular file (a named pipe, a device or a folder)";

}  // namespace platform
