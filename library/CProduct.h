// One product of the maker's catalogue: texts, prices, sale, links, audio demos and upgrades.
#pragma once

#include <cstdint>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class CAudioDemo;
class CProductUpgrade;

class CProduct {
public:
    // Reads the product's attributes, its audio demos (first child) and upgrade offers (second
    // child). today is the local date as YYYYMMDD (0 when unknown: no sale); pictureFolder is
    // the address that a present but empty "productImageLink" is completed from (may be null).
    CProduct(const tinyxml2::XMLElement* element, int today, const char* pictureFolder);
    ~CProduct();
    CProduct(const CProduct&) = delete;
    CProduct& operator=(const CProduct&) = delete;

    const char* GetName() const { return m_strName; }
    const char* GetFileName() const { return m_strFileName; }
    const char* GetDescription() const { return m_strDescription; }
    const char* GetAuthors() const { return m_strAuthors; }
    const char* GetPrice() const { return m_strPrice; }
    const char* GetTags() const { return m_strTags; }
    const char* GetProductGroups() const { return m_strProductGroups; }
    const char* GetProductCode() const { return m_strProductCode; }
    const char* GetRelatedProductCode() const { return m_strRelatedProductCode; }
    const char* GetBundleProductCodes() const { return m_strBundleProductCodes; }
    const char* GetProductImageURL() const { return m_strImageURL; }
    const char* GetProductPageURL() const { return m_strPageURL; }
    const char* GetProductBuyURL() const { return m_strBuyURL; }
    const char* GetProductDownloadURL() const { return m_strDownloadURL; }
    const char* GetSalePrice() const { return m_strSalePrice; }
    const char* GetSaleDescription() const { return m_strSaleDescription; }
    const char* GetReleaseDate() const { return m_strReleaseDate; }
    int32_t GetReleaseDateValue() const { return m_nReleaseDate; }
    int32_t GetSaleStartDate() const { return m_nSaleStart; }
    int32_t GetSaleEndDate() const { return m_nSaleEnd; }
    uint32_t GetNumberOfPresets() const { return m_nNumberOfPresets; }
    // 1, 2 or 3 from the "osType" attribute.
    int GetProductPlatform() const;
    // 1 below product kind 3, otherwise 2.
    int GetProductType() const { return m_nProductKind < 3 ? 1 : 2; }
    bool isExpansion() const { return m_nProductKind == 3; }
    bool IsOnSale() const { return m_bOnSale; }
    bool isNKSContentInstalled() const { return m_bNKSContentInstalled; }
    void setNKSContentInstalled(bool installed) { m_bNKSContentInstalled = installed; }
    bool IsImageDownloading() const { return m_bPictureDownloading; }
    void SetImageDownloading(bool downloading) { m_bPictureDownloading = downloading; }

    int GetNumberOfAudioDemos() const { return static_cast<int>(m_AudioDemos.size()); }
    CAudioDemo* GetAudioDemo(int index) const;
    int GetNumberOfUpgrades() const { return static_cast<int>(m_Upgrades.size()); }
    CProductUpgrade* GetUpgrade(int index) const;

    // The sale price while on sale, else the price.
    const char* GetCurrentPrice() const;
    // The description (after the sale text while on sale, unless withoutSale); out holds limit
    // characters and the end mark.
    void GetCurrentDescription(char* out, int limit, bool withoutSale) const;

    // The store's app link for a store identifier (digits only).
    static void GetStoreAppLink(const char* identifier, char* out, int size);

private:
    std::vector<CAudioDemo*> m_AudioDemos;
    std::vector<CProductUpgrade*> m_Upgrades;
    uint32_t m_nNumberOfPresets;
    int32_t m_nOSType;
    int32_t m_nProductKind;
    char* m_strFileName;
    char* m_strName;
    char* m_strDescription;
    char* m_strPrice;
    char* m_strAuthors;
    char* m_strTags;
    char* m_strProductGroups;
    char* m_strProductCode;
    char* m_strRelatedProductCode;
    char* m_strBundleProductCodes;
    char* m_strImageURL;
    char* m_strPageURL;
    char* m_strBuyURL;
    char* m_strDownloadURL;
    char* m_strSalePrice;
    char* m_strSaleDescription;
    char* m_strReleaseDate;
    int32_t m_nReleaseDate;
    int32_t m_nSaleStart;
    int32_t m_nSaleEnd;
    bool m_bOnSale;
    bool m_bPictureDownloading;
    bool m_bNKSContentInstalled;
};
