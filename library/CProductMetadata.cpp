// The maker's product catalogue with its news, tags and the list of installed NKS content.
#include "library/CProductMetadata.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/CEngineGlobals.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "library/CProduct.h"
#include "library/CProductNews.h"
#include "library/XmlText.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/CUIHelpers.h"

namespace {

// Builds the product catalogue in memory from XML and carries the marks for installed NKS content
// from one run to the next. Both constructors set their paths and then call Load, which compares
// the header dates of two candidate files, parses one of them in full and last applies the saved
// code list to the products just read. Lookups and filters hand out pointers to objects that the
// catalogue owns and deletes with itself. The destructor writes the marks back only if a file was
// accepted, so m_bLoaded ties the first step to the last.
constexpr int kNewestReadableVersion = 4;

std::string LocationOf(eSettingTypes kind, const char* name) {
    char folder[512] = {};
    CEngineGlobals::GetPath(folder, 511, kind);
    return std::string(folder) + "/" + name;
}

// Gives 0 for a missing attribute, for text without leading digits and for a number outside int.
// Text after the digits is ignored: "12abc" gives 12, while "3000000000" fits long long but not
// int and gives 0.
int ReadInt(const tinyxml2::XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

using xmltext::ChildAt;

void Report(const std::string& text) {
    CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, text.c_str(), eMessageBoxButtonsOK,
                               eMessageBoxTypeQuestion);
}

// A null text contains nothing, so callers can pass optional product texts without checking them
// first.
bool Contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

}  // namespace

CProductMetadata::CProductMetadata() : m_nVersion(0), m_bLoaded(false) {
    m_strNKSPath = LocationOf(eSettingCacheFolder, kNKSFile);
    if (CSettings* settings = CEngineGlobals::GetSettings()) {
        const char* folder = settings->GetSetting(kPictureFolderSetting);
        if (folder) m_strPictureFolder = folder;
    }
    // Load comes last because it uses both members set above: the picture folder goes into every
    // CProduct it creates, and an empty NKS path would make it skip the list.
    Load(LocationOf(eSettingOtherResourcesFolder, kCatalogueFile).c_str(),
         LocationOf(eSettingCacheFolder, kCatalogueFile).c_str());
}

CProductMetadata::CProductMetadata(const char* installedPath, const char* downloadedPath, const char* nksPath,
                                   const char* pictureFolder)
    : m_nVersion(0),
      m_bLoaded(false),
      m_strNKSPath(nksPath ? nksPath : ""),
      m_strPictureFolder(pictureFolder ? pictureFolder : "") {
    Load(installedPath, downloadedPath);
}

CProductMetadata::~CProductMetadata() {
    // A catalogue that could not be read knows no product: saving would wipe the list.
    if (m_bLoaded) SaveNKSProducts();
    // The products go only after the save, which reads their codes and marks.
    for (CProduct* p : m_Products) delete p;
    for (CProductNews* n : m_News) delete n;
}

void CProductMetadata::Load(const char* installedPath, const char* downloadedPath) {
    int installedVersion = 0, installedDate = 0, downloadedVersion = 0, downloadedDate = 0;
    if (installedPath && !ReadHeaderFromXmlFile(installedPath, installedVersion, installedDate)) installedDate = 0;
    // The downloaded file has to be strictly newer: with both dated 20240110 the installed one is
    // used, with 20240111 the downloaded one. An installed file that cannot be read counts as date
    // 0, so any readable download with a date above 0 wins.
    bool useDownloaded = downloadedPath && CFileHelpers::FileExists(downloadedPath) &&
                         ReadHeaderFromXmlFile(downloadedPath, downloadedVersion, downloadedDate, true) &&
                         downloadedDate > installedDate;
    if (useDownloaded)
        LoadProductsFromXmlFile(downloadedPath, true);
    else if (installedPath)
        LoadProductsFromXmlFile(installedPath);
    // The list can only mark products that already exist, so it is read after the catalogue.
    LoadNKSProducts();
}

// Both outputs are written only on success; on failure they keep the caller's values, so callers
// set them to 0 first.
bool CProductMetadata::ReadHeaderFromXmlFile(const char* path, int& version, int& updateDate, bool ownName) {
    if (!path) return false;
    tinyxml2::XMLDocument document;
    if (!(ownName ? CFileHelpers::LoadOwnXmlFile(path, document) : CFileHelpers::LoadXmlFile(path, document)))
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) return false;
    version = ReadInt(root, "version");
    updateDate = CStringHelpers::ParseTimeString(root->Attribute("updateDate"));
    return true;
}

bool CProductMetadata::IsCatalogueFile(const char* path) {
    int version = 0, updateDate = 0;
    // A root without a readable version gives 0 and is refused here by the lower bound;
    // LoadProductsFromXmlFile checks only the upper one.
    return ReadHeaderFromXmlFile(path, version, updateDate, true) && version >= 1 && version <= kNewestReadableVersion;
}

bool CProductMetadata::LoadProductsFromXmlFile(const char* path, bool ownName) {
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    if (path && (ownName ? CFileHelpers::LoadOwnXmlFile(path, document) : CFileHelpers::LoadXmlFile(path, document)))
        root = document.RootElement();
    if (!root) {
        Report(std::string("Could not read products metadata file: \n") + (path ? path : ""));
        return false;
    }
    int version = root->Attribute("version") ? ReadInt(root, "version") : 0;
    if (version > kNewestReadableVersion) {
        Report(std::string("Incorrect products metadata file version: \n") + path + "\nPlease reinstall Mirovel iOS");
        return false;
    }
    // Set only after the file has passed both checks. A refused file leaves m_bLoaded as it was,
    // which keeps the destructor from rewriting the NKS list.
    m_nVersion = version;
    m_bLoaded = true;

    const int today = CCommonHelpers::GetDate();
    // Products and news are found by their place under the root, first and second child, not by
    // element name, so their order in the file matters.
    if (const tinyxml2::XMLElement* products = ChildAt(root, 0)) {
        for (const tinyxml2::XMLElement* e = products->FirstChildElement(); e; e = e->NextSiblingElement()) {
            CProduct* product = new CProduct(e, today, m_strPictureFolder.c_str());
            // Tags are gathered before the check for a repeated code, so the tags of a product
            // dropped below still enter the tag list.
            if (const char* tags = product->GetTags()) {
                // Items as written, without trimming; each at most 63 characters.
                const char* start = tags;
                // Cuts the text at each comma and skips empty items: "Bass,,Lead" gives "Bass" and
                // "Lead". The last item has no comma after it and ends the loop.
                for (;;) {
                    const char* end = std::strchr(start, ',');
                    size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
                    if (length > 0) {
                        char item[64];
                        size_t n = length < 63 ? length : 63;
                        std::memcpy(item, start, n);
                        item[n] = 0;
                        if (m_Tags.IndexOf(item) < 0) m_Tags.Add(item, false, false);
                    }
                    if (!end) break;
                    start = end + 1;
                }
            }
            const char* code = product->GetProductCode();
            // The new product is not in m_Products yet, so a match is always an earlier one.
            // Products without a code are never compared and are all kept.
            if (code && GetProductByCode(code)) {
                delete product;  // the first product of a code wins
                continue;
            }
            m_Products.push_back(product);
        }
    }
    // Sorted once all tags are in; GetTag indexes refer to this sorted order.
    m_Tags.Sort();

    if (const tinyxml2::XMLElement* news = ChildAt(root, 1)) {
        for (const tinyxml2::XMLElement* e = news->FirstChildElement(); e; e = e->NextSiblingElement())
            m_News.push_back(
                new CProductNews(ReadInt(e, "id"), CStringHelpers::ParseTimeString(e->Attribute("startDate")),
                                 CStringHelpers::ParseTimeString(e->Attribute("endDate")), e->Attribute("title"),
                                 e->Attribute("link"), e->Attribute("relatedProductCodes")));
    }
    return true;
}

void CProductMetadata::LoadNKSProducts() {
    if (m_strNKSPath.empty() || !CFileHelpers::FileExists(m_strNKSPath.c_str())) return;
    std::vector<char*> lines;
    CUserFile::ReadOwnNameLines(m_strNKSPath.c_str(), CUserFile::kMaxOwnListBytes, lines);
    for (char* line : lines) {
        // Codes the catalogue does not know are passed over, and the next save leaves them out,
        // since it writes only from m_Products. Each line is freed here whether it matched or not.
        if (CProduct* product = GetProductByCode(line)) product->setNKSContentInstalled(true);
        delete[] line;
    }
}

bool CProductMetadata::SaveNKSProducts() {
    if (m_strNKSPath.empty()) return false;
    std::string text;
    for (const CProduct* p : m_Products) {
        // Only marked expansions of platform 1 in group "TV1" are written; a mark on another
        // product lasts only as long as this object.
        if (p->isNKSContentInstalled() && p->isExpansion() && p->GetProductPlatform() == 1 &&
            Contains(p->GetProductGroups(), "TV1") && p->GetProductCode()) {
            text += p->GetProductCode();
            text += "\r\n";
        }
    }
    // A cache of the program's own, replaced in one piece at its own name only: a link there is
    // replaced itself, never written through; a named pipe or a folder is left to its owner and
    // the cache is not written.
    std::string error;
    return CFileReplacement::ReplaceOwn(m_strNKSPath, text.data(), text.size(), error);
}

void CProductMetadata::GetProducts(std::vector<CProduct*>& out, const char* tag, int platform, int type,
                                   int group) const {
    out.clear();
    for (CProduct* p : m_Products) {
        const char* tags = p->GetTags();
        // An empty or null tag switches this filter off, and a product without tags passes
        // whatever tag is asked for. For platform and type, 0 means no restriction.
        if (tag && *tag && tags && *tags && !Contains(tags, tag)) continue;
        if (platform != 0 && p->GetProductPlatform() != platform) continue;
        if (type != 0 && p->GetProductType() != type) continue;
        const char* groups = p->GetProductGroups();
        bool inGroup = false;
        switch (group) {
            case 0: inGroup = true; break;
            case 1: inGroup = Contains(groups, "TV2"); break;
            case 2: inGroup = Contains(groups, "TV1"); break;
            case 3: inGroup = Contains(groups, "TVK") || Contains(groups, "TQZ"); break;
            // An unknown group number yields an empty result, not the whole catalogue.
            default: inGroup = false; break;
        }
        if (inGroup) out.push_back(p);
    }
}

CProduct* CProductMetadata::GetProductByCode(const char* code) const {
    if (!code) return nullptr;
    for (CProduct* p : m_Products)
        if (p->GetProductCode() && std::strcmp(p->GetProductCode(), code) == 0) return p;
    return nullptr;
}

CProduct* CProductMetadata::GetProductByName(const char* name) const {
    if (!name) return nullptr;
    // Two full passes, so a display name anywhere in the catalogue beats a file name that matches
    // an earlier product.
    for (CProduct* p : m_Products)
        if (p->GetName() && std::strcmp(p->GetName(), name) == 0) return p;
    for (CProduct* p : m_Products)
        if (p->GetFileName() && std::strcmp(p->GetFileName(), name) == 0) return p;
    return nullptr;
}

const char* CProductMetadata::GetTag(int index) const {
    if (index < 0 || index >= m_Tags.Count()) return nullptr;
    return m_Tags.GetString(index);
}

CProduct* CProductMetadata::GetProduct(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Products.size())) return nullptr;
    return m_Products[static_cast<size_t>(index)];
}

CProductNews* CProductMetadata::GetNews(int index) const {
    if (index < 0 || index >= static_cast<int>(m_News.size())) return nullptr;
    return m_News[static_cast<size_t>(index)];
}

int CProductMetadata::GetCurrentNews(std::vector<CProductNews*>& list, int32_t today) const {
    list.clear();
    if (today == 0) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 gives 2024 * 10000 + 3 * 100 +
        // 5 = 20240305. Numbers of this form compare in date order, so the window test below needs
        // no calendar arithmetic.
        today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    }
    for (CProductNews* news : m_News) {
        if (news && news->GetStartDate() <= today && today <= news->GetEndDate()) list.push_back(news);
    }
    return static_cast<int>(list.size());
}
