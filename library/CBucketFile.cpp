// One object of the cloud bucket in a listing snapshot: key, path below the prefix, digest, time,
// size and its links.
#include "library/CBucketFile.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/CStringHelpers.h"
#include "library/XmlText.h"

namespace {

using xmltext::TextOf;

// strtoll gives 0 where no number leads and saturates on overflow; the clamp then keeps 0 to
// INT32_MAX, so "-5" becomes 0 and "3000000000" becomes 2147483647.
int32_t ReadDecimal(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, 0, INT32_MAX));
}

}  // namespace

CBucketFile::CBucketFile(const char* prefix, const char* key, int32_t size, int64_t lastModified, const char* md5)
    : m_nLastModified(lastModified), m_nSize(size) {
    SetKey(prefix, key);
    CStringHelpers::CopyBounded(m_strMD5Hash, md5, 63);
}

CBucketFile::CBucketFile(const char* prefix, const tinyxml2::XMLElement* contents) {
    SetKey(prefix, TextOf(contents ? contents->FirstChildElement("Key") : nullptr));
    if (contents == nullptr) return;
    // A child element that is missing leaves its member at the class default: 0, or an empty
    // digest.
    if (const tinyxml2::XMLElement* e = contents->FirstChildElement("MetaGeneration"))
        m_nMetaGeneration = ReadDecimal(TextOf(e));
    if (const tinyxml2::XMLElement* e = contents->FirstChildElement("LastModified"))
        m_nLastModified = CStringHelpers::ParseLongTimeString(TextOf(e));
    if (const tinyxml2::XMLElement* e = contents->FirstChildElement("ETag")) ReadETag(TextOf(e), m_strMD5Hash);
    if (const tinyxml2::XMLElement* e = contents->FirstChildElement("Size")) m_nSize = ReadDecimal(TextOf(e));
}

// The file status stays as it was, so callers such as ForgetObjectChange set it themselves.
void CBucketFile::Update(int32_t size, int64_t lastModified, const char* md5) {
    m_nSize = size;
    m_nLastModified = lastModified;
    CStringHelpers::CopyBounded(m_strMD5Hash, md5, 63);
}

void CBucketFile::ReadETag(const char* text, char* out) {
    out[0] = 0;
    if (text == nullptr) return;
    if (text[0] != '"') {
        CStringHelpers::CopyBounded(out, text, 255);
        return;
    }
    // Counting stops at 32, a closing quote or the terminator, so a short or unclosed tag is not
    // read past its end.
    size_t length = 0;
    while (length < 32 && text[1 + length] != 0 && text[1 + length] != '"') ++length;
    std::memcpy(out, text + 1, length);
    out[length] = 0;
}

void CBucketFile::SetKey(const char* prefix, const char* key) {
    m_strPrefix = prefix ? prefix : "";
    m_strPath = key ? key : "";
    // The prefix is cut by length, not compared: "user" and "user/Scales/a.scl" leave
    // "/Scales/a.scl", leading slash included. A key shorter than the prefix leaves this path
    // empty.
    if (m_strPath.size() >= m_strPrefix.size()) m_strRelativePath = m_strPath.substr(m_strPrefix.size());
    const char* slash = std::strrchr(m_strRelativePath.c_str(), '/');
    // Judged by the last part's name alone: "/Presets/Bass" and "/Presets/Bass/" count as folders,
    // "/Presets/a.tvpr" does not. DownloadNewObjects skips folders.
    m_bFolder = slash != nullptr && std::strchr(slash + 1, '.') == nullptr;
}
