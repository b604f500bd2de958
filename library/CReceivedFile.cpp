// The checks a file fetched from the cloud passes before it may replace one of the user's files.
#include "library/CReceivedFile.h"

#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/CScalaTuneDefinition.h"
#include "foundation/CPresetBank.h"
#include "foundation/CUserFile.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "library/CCurlRequest.h"
#include "library/CPresetManager.h"

namespace {

// Decides whether a fetched file may take the place of a target name, answering with a reason or
// an empty string. Refusal first reads the head of the file and turns away HTML, then picks a
// check by the target's extension: sounds are judged from the head already read, while presets,
// banks and scales are opened again by path and parsed by their readers. A target with any other
// extension has passed once the HTML test is behind it.
constexpr size_t kHeadBytes = 1024;

bool HasExtension(const char* target, const char* extension) {
    const char* dot = target ? std::strrchr(target, '.') : nullptr;
    // A slash after the last dot means the dot belongs to a folder: "/a.b/file" has no extension.
    // Case is ignored, so "WAV" matches "wav".
    return dot != nullptr && std::strchr(dot, '/') == nullptr && strcasecmp(dot + 1, extension) == 0;
}

bool IsPreset(const char* path) {
    KWChunkDataParser parser;
    parser.SetChunkInfo(MakeFourCC("elck"), false);
    short version = 0;
    char id[64] = {};
    long long hash = 0;
    // A result of 0 means the metadata was read; only then is version compared, so a chunk newer
    // than this program handles is refused too.
    return parser.LoadPresetMetadata(path, &version, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, id,
                                     &hash, nullptr) == 0 &&
           version <= CPresetManager::kMaxChunkVersion;
}

bool IsScale(const char* path) {
    std::vector<char*> lines;
    bool read = CUserFile::ReadLines(path, CUserFile::kMaxScaleBytes, lines) == CUserFile::kOK;
    char description[128] = {};
    int count = 0;
    float cents[CScalaTuneDefinition::kMaxDegrees + 1] = {};
    read = read && CScalaTuneDefinition::ParseScaleLines(lines, description, count, cents) == eScalaLoadOK;
    // The lines are freed whether or not parsing succeeded.
    for (char* line : lines) delete[] line;
    return read;
}

// A sound file begins with its container's marks: "RIFF" with "WAVE", or "FORM" with "AIFF" or "AIFC".
bool IsSound(const unsigned char* head, size_t length, bool aiff) {
    // The two marks occupy bytes 0 to 3 and 8 to 11, so 12 bytes are the least that can be
    // compared.
    if (length < 12) return false;
    if (aiff)
        return std::memcmp(head, "FORM", 4) == 0 &&
               (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

std::string CReceivedFile::Refusal(const char* path, const char* target) {
    if (path == nullptr || target == nullptr) return "not received";
    // The received file is the receiver's own: only the regular file at its name, neither a
    // link there followed nor a named pipe waited on.
    int fd = -1;
    uint64_t size = 0;
    if (CUserFile::OpenAtOwnName(path, UINT64_MAX, fd, size) != CUserFile::kOK) return "not received";
    unsigned char head[kHeadBytes];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    // A failed read gives -1 and is treated as an empty head, which no sound check accepts.
    const size_t length = got > 0 ? static_cast<size_t>(got) : 0;
    if (CCurlRequest::IsHtmlText(reinterpret_cast<const char*>(head), length)) return "an error page came instead";
    bool readable = true;
    // The extension comes from target, since path is only where the download was put. The banks
    // are loaded into temporaries that are dropped at once; only their verdict is kept.
    if (HasExtension(target, "tvpr"))
        readable = IsPreset(path);
    else if (HasExtension(target, "tvpb"))
        readable = CPresetBank().LoadTVBP(path);
    else if (HasExtension(target, "iosb"))
        readable = CPresetBank().LoadIOSB(path);
    else if (HasExtension(target, "wav"))
        readable = IsSound(head, length, false);
    else if (HasExtension(target, "aif") || HasExtension(target, "aiff"))
        readable = IsSound(head, length, true);
    else if (HasExtension(target, "scl"))
        readable = IsScale(path);
    return readable ? std::string() : "not a readable file of its kind";
}
