// The files of the program's own folders that a start found there and would not read, and the folders it would not clean: told once a process, by name and in words.
#pragma once

#include <string>
#include <vector>

namespace platform {

// A named pipe, a device or a folder in place of a file a start reads (its settings, lists,
// indexes and caches, the user defaults) would hold a plain read until something wrote to it;
// such a file is left as it is, the start goes on without it, and the reader records it here.
// The engine's start-up warnings carry the records to the app's terminal, the plug-ins' host log
// and the render tool's warnings. Any thread.
void TellRefusedFile(const std::string& path, const std::string& reason);
// Each told once, in the order told: "the file PATH was not read: REASON; it is left as it is".
std::vector<std::string> RefusedFiles();
// A folder the program cleans that stands at its name as something else than a folder of its
// own (a link to a folder of the user's): its sentence (COwnFolder::Refusal), told among the
// same records once a process. Any thread.
void TellKeptFolder(const std::string& sentence);
// Forgets them (the tests' fresh folders).
void ForgetRefusedFiles();

// The reason told for a named pipe, a device, a socket or a folder in place of such a file.
inline constexpr const char kNotARegularFile[] = "it is not a regular file (a named pipe, a device or a folder)";

}  // namespace platform
