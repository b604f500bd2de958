// One product of the maker's catalogue: texts, prices, sale, links, audio demos and upgrades.
#include "library/CProduct.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/CStringHelpers.h"
#include "library/CAudioDemo.h"
#include "library/CProductUpgrade.h"
#include "library/XmlText.h"

namespace {

const char kStoreAppLinkPrefix[] = "https://apps.apple.com/app/id";

char* CopyAttribute(const tinyxml2::XMLElement* element, const char* name) {
    return CStringHelpers::CopyString(element->Attribute(name));
}

// A decimal attribute; 0 when absent or not a number, clamped to the 32-bit range.
long long ReadInteger(const tinyxml2::XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return 0;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return value;
}

// A YYYY-MM-DD attribute as YYYYMMDD; 0 when absent or malformed.
int32_t ReadDate(const tinyxml2::XMLElement* element, const char* name) {
    return CStringHelpers::ParseTimeString(element->Attribute(name));
}

using xmltext::ChildAt;

void Replace(char*& field, const char* text) {
    delete[] field;
    field = CStringHelpers::CopyString(text);
}

}  // namespace

CProduct::CProduct(const tinyxml2::XMLElement* element, int today, const char* pictureFolder)
    : m_nNumberOfPresets(0),
      m_nOSType(0),
      m_nProductKind(0),
      m_strFileName(nullptr),
      m_strName(nullptr),
      m_strDescription(nullptr),
      m_strPrice(nullptr),
      m_strAuthors(nullptr),
      m_strTags(nullptr),
      m_strProductGroups(nullptr),
      m_strProductCode(nullptr),
      m_strRelatedProductCode(nullptr),
      m_strBundleProductCodes(nullptr),
      m_strImageURL(nullptr),
      m_strPageURL(nullptr),
      m_strBuyURL(nullptr),
      m_strDownloadURL(nullptr),
      m_strSalePrice(nullptr),
      m_strSaleDescription(nullptr),
      m_strReleaseDate(nullptr),
      m_nReleaseDate(0),
      m_nSaleStart(0),
      m_nSaleEnd(0),
      m_bOnSale(false),
      m_bPictureDownloading(false),
      m_bNKSContentInstalled(false) {
    if (!element) return;
    m_strName = CopyAttribute(element, "name");
    m_strFileName =
        element->Attribute("fileName") ? CopyAttribute(element, "fileName") : CStringHelpers::CopyString(m_strName);
    m_strDescription = CopyAttribute(element, "description");
    m_strAuthors = CopyAttribute(element, "authors");
    m_strTags = CopyAttribute(element, "tags");
    m_strPrice = CopyAttribute(element, "price");
    m_strProductGroups = CopyAttribute(element, "productGroups");
    m_strProductCode = CopyAttribute(element, "productCode");
    m_strPageURL = CopyAttribute(element, "productPageLink");
    m_strBuyURL = CopyAttribute(element, "productBuyLink");
    m_strDownloadURL = CopyAttribute(element, "productDownloadLink");
    long long presets = ReadInteger(element, "numberOfPresets");
    m_nNumberOfPresets = presets > 0 ? static_cast<uint32_t>(presets) : 0;
    m_strBundleProductCodes = CopyAttribute(element, "bundleProductCodes");
    m_strSalePrice = CopyAttribute(element, "salePrice");
    m_strSaleDescription = CopyAttribute(element, "saleDescription");
    m_nSaleStart = ReadDate(element, "saleStartDate");
    m_nSaleEnd = ReadDate(element, "saleEndDate");
    m_strReleaseDate = CopyAttribute(element, "releaseDate");
    m_nReleaseDate = ReadDate(element, "releaseDate");
    m_nProductKind = static_cast<int32_t>(ReadInteger(element, "licenseType"));
    m_nOSType = static_cast<int32_t>(ReadInteger(element, "osType"));
    m_strRelatedProductCode = CopyAttribute(element, "relatedProduct");

    const char* image = element->Attribute("productImageLink");
    if (image && *image) {
        m_strImageURL = CStringHelpers::CopyString(image);
    } else if (image && pictureFolder && *pictureFolder && m_strProductCode) {
        std::string address = std::string(pictureFolder) + m_strProductCode + ".png";
        m_strImageURL = CStringHelpers::CopyString(address.c_str());
    }

    m_bOnSale = today > 0 && m_nSaleStart > 0 && m_nSaleEnd > 0 && m_nSaleStart <= today && today < m_nSaleEnd;

    // A store product's page, buy and download links all become its store link.
    if (m_nOSType > 2 && m_strPageURL) {
        const char* id = std::strstr(m_strPageURL, "/id");
        if (id) {
            id += 3;
            size_t length = std::strcspn(id, "?");
            bool digits = length > 0 && length <= 20;
            for (size_t i = 0; digits && i < length; ++i) digits = id[i] >= '0' && id[i] <= '9';
            if (digits) {
                std::string identifier(id, length);
                char link[96];
                GetStoreAppLink(identifier.c_str(), link, sizeof link);
                Replace(m_strPageURL, link);
                Replace(m_strBuyURL, link);
                Replace(m_strDownloadURL, link);
            }
        }
    }

    if (const tinyxml2::XMLElement* demos = ChildAt(element, 0)) {
        for (const tinyxml2::XMLElement* d = demos->FirstChildElement(); d; d = d->NextSiblingElement())
            m_AudioDemos.push_back(new CAudioDemo(d->Attribute("name"), d->Attribute("description"),
                                                  d->Attribute("authors"), d->Attribute("styles"),
                                                  d->Attribute("url")));
    }
    if (const tinyxml2::XMLElement* upgrades = ChildAt(element, 1)) {
        for (const tinyxml2::XMLElement* u = upgrades->FirstChildElement(); u; u = u->NextSiblingElement())
            m_Upgrades.push_back(new CProductUpgrade(this, u->Attribute("fromProductCode"),
                                                     u->Attribute("upgradePrice"), u->Attribute("salePrice"),
                                                     u->Attribute("upgradeType"), u->Attribute("upgradeCouponCode")));
    }
}

CProduct::~CProduct() {
    for (CAudioDemo* d : m_AudioDemos) delete d;
    for (CProductUpgrade* u : m_Upgrades) delete u;
    for (char* text :
         {m_strFileName, m_strName, m_strDescription, m_strPrice, m_strAuthors, m_strTags, m_strProductGroups,
          m_strProductCode, m_strRelatedProductCode, m_strBundleProductCodes, m_strImageURL, m_strPageURL, m_strBuyURL,
          m_strDownloadURL, m_strSalePrice, m_strSaleDescription, m_strReleaseDate})
        delete[] text;
}

int CProduct::GetProductPlatform() const {
    if (m_nOSType < 3) return 1;
    return m_nOSType == 3 ? 2 : 3;
}

CAudioDemo* CProduct::GetAudioDemo(int index) const {
    if (index < 0 || index >= static_cast<int>(m_AudioDemos.size())) return nullptr;
    return m_AudioDemos[static_cast<size_t>(index)];
}

CProductUpgrade* CProduct::GetUpgrade(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Upgrades.size())) return nullptr;
    return m_Upgrades[static_cast<size_t>(index)];
}

const char* CProduct::GetCurrentPrice() const { return m_bOnSale ? m_strSalePrice : m_strPrice; }

void CProduct::GetCurrentDescription(char* out, int limit, bool withoutSale) const {
    if (!out || limit < 0) return;
    std::string text;
    if (!withoutSale && m_bOnSale && m_strSaleDescription && *m_strSaleDescription) {
        text = m_strSaleDescription;
        text += "\\n\\n";
    }
    if (m_strDescription) text += m_strDescription;
    CStringHelpers::CopyBounded(out, text.c_str(), static_cast<size_t>(limit));
}

void CProduct::GetStoreAppLink(const char* identifier, char* out, int size) {
    if (!out || size <= 0) return;
    std::string link = std::string(kStoreAppLinkPrefix) + (identifier ? identifier : "");
    CStringHelpers::CopyBounded(out, link.c_str(), static_cast<size_t>(size - 1));
}
