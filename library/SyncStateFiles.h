// The files the cloud sync keeps in its state folder: read and written only as regular files at their own names.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/foundation/COwnFolder.h"

namespace tinyxml2 {
class XMLDocument;
}

// A link at one of the sync's own names would lead its writes into another file, a named pipe
// would hold the run and the app's quit, a file of gigabytes would be read whole: each is read
// without waiting, only as a regular file at its name within a bound, and written only there, a
// link or a second name of another file there replaced as a name.
namespace syncstate {

// The most a state list is read. The listing the web service takes in is held to 32 MB, and the
// listing stored from it writes no more of an object than the bucket sent; a device's list of as
// many files (a path up to 4 KB each) is of the same order: twice that leaves room for both.
constexpr uint64_t kMaxListBytes = uint64_t(64) << 20;

// What is at a path, in words: "a file", "a folder", "a link to a file", "a named pipe"...
using platform::KindOf;

enum class eRead { Missing, Read, Unread, Damaged };
// The XML document at path: Missing when nothing is there; Unread, with why in words (without
// the path), when what is there is no regular file at the name (a link is not followed) or is
// larger than kMaxListBytes; Damaged, with why, when it is one and does not parse.
eRead ReadXml(const std::string& path, tinyxml2::XMLDocument& document, std::string& why);
// The same for a file the caller has just made and written itself (a download's page), read only
// while its name still holds that very file: own is the file as the caller made it (its device
// and inode count). Another file that came to the name since (a second name of a user's file, a
// copy) is Unread as well, neither read nor taken for the caller's.
eRead ReadXml(const std::string& path, tinyxml2::XMLDocument& document, std::string& why, const struct stat& own);
// The document written at path in one piece, at the name itself (CFileReplacement::ReplaceOwn):
// a link there, wherever it leads, and a hard link are replaced as names, never written through;
// a folder, a named pipe, a device or a socket there is left as it is. False with why.
bool WriteXml(const std::string& path, const tinyxml2::XMLDocument& document, std::string& why);
// Removes what is at path when it is a regular file or a link (the link itself, never what it
// leads to); whether nothing is there now (a folder, a pipe, a device or a socket stays).
bool RemoveOwn(const std::string& path);

}  // namespace syncstate
