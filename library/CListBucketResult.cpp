// A snapshot of the cloud bucket's objects under a prefix, read from the bucket's XML listing.
#include "library/CListBucketResult.h"

#include <strings.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>

#include "foundation/CStringHelpers.h"
#include "library/CCloudKey.h"
#include "library/CompareSnapshots.h"
#include "library/SyncStateFiles.h"
#include "library/XmlText.h"

namespace {

using xmltext::TextOf;

}  // namespace

CListBucketResult::CListBucketResult() = default;

CListBucketResult::CListBucketResult(const char* path, const char* expectedPrefix, CSnapshotSteps* steps) {
    m_bComplete = Read(path, expectedPrefix, steps);
    if (!m_bComplete) Clear();
}

CListBucketResult::~CListBucketResult() { Clear(); }

void CListBucketResult::Clear() {
    m_Files.Clear();
    m_RefusedKeys.clear();
    m_strName[0] = m_strPrefix[0] = m_strMarker[0] = 0;
}

bool CListBucketResult::CheckListingPage(const tinyxml2::XMLDocument& page, const char* expectedPrefix, bool& truncated,
                                         std::string& next) {
    bool continuation = false;
    return CheckListingPage(page, expectedPrefix, truncated, next, continuation);
}

bool CListBucketResult::CheckListingPage(const tinyxml2::XMLDocument& page, const char* expectedPrefix, bool& truncated,
                                         std::string& next, bool& continuation) {
    truncated = false;
    continuation = false;
    next.clear();
    if (page.Error()) return false;
    const tinyxml2::XMLElement* root = page.RootElement();
    if (root == nullptr || std::strcmp(root->Name(), "ListBucketResult") != 0) return false;
    // A second document after the listing, or a second prefix inside it, makes it two
    // listings in one: which of them counts would be a guess.
    if (root->NextSiblingElement() != nullptr) return false;
    const tinyxml2::XMLElement* prefix = root->FirstChildElement("Prefix");
    if (prefix && prefix->NextSiblingElement("Prefix")) return false;
    if (expectedPrefix != nullptr && (prefix == nullptr || std::strcmp(TextOf(prefix), expectedPrefix) != 0))
        return false;
    if (const tinyxml2::XMLElement* flag = root->FirstChildElement("IsTruncated")) {
        const char* text = TextOf(flag);
        if (strcasecmp(text, "true") == 0)
            truncated = true;
        else if (strcasecmp(text, "false") != 0)
            return false;
    }
    if (!truncated) return true;
    // A page that asks for itself again would never end.
    if (const tinyxml2::XMLElement* token = root->FirstChildElement("NextContinuationToken")) {
        continuation = true;
        next = TextOf(token);
        return !next.empty() && next != TextOf(root->FirstChildElement("ContinuationToken"));
    }
    next = TextOf(root->FirstChildElement("NextMarker"));
    if (next.empty()) {
        for (const tinyxml2::XMLElement* e = root->LastChildElement("Contents"); e && next.empty();
             e = e->PreviousSiblingElement("Contents"))
            next = TextOf(e->FirstChildElement("Key"));
    }
    return !next.empty() && next != TextOf(root->FirstChildElement("Marker"));
}

void CListBucketResult::AppendListingPage(tinyxml2::XMLDocument& first, const tinyxml2::XMLDocument& page) {
    tinyxml2::XMLElement* whole = first.RootElement();
    const tinyxml2::XMLElement* part = page.RootElement();
    if (whole == nullptr || part == nullptr) return;
    // The marks that more pages follow are taken out once, when the first page is appended to,
    // and noted on its element: the pages after it add only their objects, so that a listing of
    // many pages is joined in time that grows with it, not with its pages times its objects.
    static char marksTakenOut;
    if (whole->GetUserData() != &marksTakenOut) {
        for (tinyxml2::XMLElement* e = whole->FirstChildElement(); e != nullptr;) {
            tinyxml2::XMLElement* next = e->NextSiblingElement();
            for (const char* name : {"IsTruncated", "NextMarker", "NextContinuationToken"})
                if (std::strcmp(e->Name(), name) == 0) {
                    whole->DeleteChild(e);
                    break;
                }
            e = next;
        }
        whole->SetUserData(&marksTakenOut);
    }
    for (const tinyxml2::XMLElement* e = part->FirstChildElement("Contents"); e; e = e->NextSiblingElement("Contents"))
        whole->InsertEndChild(e->DeepClone(&first));
}

bool CListBucketResult::Read(const char* path, const char* expectedPrefix, CSnapshotSteps* steps) {
    if (path == nullptr) return false;
    tinyxml2::XMLDocument document;
    if (syncstate::ReadXml(path, document, m_strUnread) != syncstate::eRead::Read) return false;
    bool truncated = false;
    std::string nextMarker;
    if (!CheckListingPage(document, expectedPrefix, truncated, nextMarker) || truncated) {
        m_strUnread = "it is no whole listing of this cloud folder";
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // Every key is checked against the listing's one prefix, wherever the document places it
    // among the objects.
    if (const tinyxml2::XMLElement* prefix = root->FirstChildElement("Prefix"))
        CStringHelpers::CopyBounded(m_strPrefix, TextOf(prefix), sizeof m_strPrefix - 1);
    std::unordered_set<std::string> keys;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!CSnapshotSteps::Step(steps)) return false;
        const char* name = e->Name();
        if (std::strcmp(name, "Name") == 0) {
            CStringHelpers::CopyBounded(m_strName, TextOf(e), sizeof m_strName - 1);
            for (char* p = m_strName; *p; ++p)
                if (*p == '$') *p = '#';
        } else if (std::strcmp(name, "Marker") == 0) {
            CStringHelpers::CopyBounded(m_strMarker, TextOf(e), sizeof m_strMarker - 1);
        } else if (std::strcmp(name, "Contents") == 0) {
            // A key that could leave the user's folder, or that a path field would cut, is
            // left out; the other objects still count.
            const char* key = TextOf(e->FirstChildElement("Key"));
            if (!CCloudKey::IsUsableKey(m_strPrefix, key)) {
                // Told where it lies in the user's folder; another folder's key is no file of theirs.
                const size_t prefixLength = std::strlen(m_strPrefix);
                if (std::strncmp(key, m_strPrefix, prefixLength) == 0 && key[prefixLength] == '/')
                    m_RefusedKeys.emplace_back(key);
                continue;
            }
            // A bucket lists a key once; a repeated one means pages that overlap, and the
            // comparison would take the second copy for a new file.
            if (!keys.insert(key).second) {
                m_strUnread = "it lists an object twice";
                return false;
            }
            m_Files.Add(new CBucketFile(m_strPrefix, e));
        }
    }
    return true;
}

CBucketFile* CListBucketResult::AddFile(const char* key, int32_t size, int64_t lastModified, const char* md5) {
    return m_Files.Add(new CBucketFile(m_strPrefix, key, size, lastModified, md5));
}

bool CListBucketResult::SaveListing(const char* path, std::string* why) const {
    if (path == nullptr) {
        if (why != nullptr) *why = "no file name was given";
        return false;
    }
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("ListBucketResult");
    document.InsertEndChild(root);
    const auto add = [&document](tinyxml2::XMLElement* parent, const char* name, const char* text) {
        tinyxml2::XMLElement* element = document.NewElement(name);
        element->SetText(text);
        parent->InsertEndChild(element);
    };
    add(root, "Name", m_strName);
    add(root, "Prefix", m_strPrefix);
    add(root, "Marker", "");
    add(root, "IsTruncated", "false");
    for (const CBucketFile* file : m_Files) {
        const eFileStatus status = file->GetFileStatus();
        if (status == eFileStatusDeleted || status == eFileStatusDeleteQueued) continue;
        tinyxml2::XMLElement* contents = document.NewElement("Contents");
        root->InsertEndChild(contents);
        add(contents, "Key", file->GetPath());
        add(contents, "MetaGeneration", std::to_string(file->GetMetaGeneration()).c_str());
        const std::time_t time = static_cast<std::time_t>(file->GetLastModified());
        std::tm utc{};
        gmtime_r(&time, &utc);
        char text[32] = {};
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
        add(contents, "LastModified", text);
        // Quoted, a tag reads back as at most 32 characters: a longer one is written bare.
        const std::string tag = file->GetMD5Hash();
        const bool quoted = tag.size() <= 32 && tag.find('"') == std::string::npos;
        add(contents, "ETag", (quoted ? "\"" + tag + "\"" : tag).c_str());
        add(contents, "Size", std::to_string(file->GetSize()).c_str());
    }
    std::string error;
    const bool written = syncstate::WriteXml(path, document, error);
    if (why != nullptr) *why = error;
    return written;
}

bool CListBucketResult::CompareWithPreviousState(const CListBucketResult& previous, CSnapshotSteps* steps) {
    return CompareSnapshots(
        *this, previous,
        [this](const CBucketFile& gone) {
            return AddFile(gone.GetPath(), gone.GetSize(), gone.GetLastModified(), gone.GetMD5Hash());
        },
        steps);
}
