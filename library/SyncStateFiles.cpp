// The files the cloud sync keeps in its state folder: read and written only as regular files at
// their own names.
#include "library/SyncStateFiles.h"

#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/CUserFile.h"
#include "platform/foundation/CFileReplacement.h"

namespace syncstate {

namespace {

// ReadXml, where own (when given) is the file the caller made at the name.
eRead ReadXmlAt(const std::string& path, tinyxml2::XMLDocument& document, std::string& why, const struct stat* own) {
    why.clear();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return eRead::Missing;
    int fd = -1;
    uint64_t size = 0;
    const CUserFile::EResult opened = CUserFile::OpenAtOwnName(path.c_str(), kMaxListBytes, fd, size);
    // What is there and is no regular file is told as what it is (a socket refuses the open
    // itself rather than opening as something else).
    if (opened != CUserFile::kOK && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        why = "it is " + KindOf(path, info.st_mode) + ", not a file of the sync's own";
        return eRead::Unread;
    }
    if (opened != CUserFile::kOK) {
        const std::string described = CUserFile::Describe(opened, path.c_str(), kMaxListBytes);
        why = described.substr(std::min(described.size(), path.size() + 2));
        return eRead::Unread;
    }
    if (own != nullptr && (::fstat(fd, &info) != 0 || info.st_dev != own->st_dev || info.st_ino != own->st_ino)) {
        ::close(fd);
        why = "another file came to its name in place of the one written there";
        return eRead::Unread;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    std::string error;
    const bool read = CUserFile::ReadAt(fd, 0, bytes.data(), bytes.size(), path.c_str(), error);
    ::close(fd);
    if (!read) {
        why = error.substr(std::min(error.size(), path.size() + 2));
        return eRead::Unread;
    }
    if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        why = "it is no whole XML document";
        return eRead::Damaged;
    }
    return eRead::Read;
}

}  // namespace

eRead ReadXml(const std::string& path, tinyxml2::XMLDocument& document, std::string& why) {
    return ReadXmlAt(path, document, why, nullptr);
}

eRead ReadXml(const std::string& path, tinyxml2::XMLDocument& document, std::string& why, const struct stat& own) {
    return ReadXmlAt(path, document, why, &own);
}

bool WriteXml(const std::string& path, const tinyxml2::XMLDocument& document, std::string& why) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    return CFileReplacement::ReplaceOwn(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1), why);
}

bool RemoveOwn(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    return (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) && (::unlink(path.c_str()) == 0 || errno == ENOENT);
}

}  // namespace syncstate
