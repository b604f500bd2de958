// The maker's product catalogue with its news, tags and the list of installed NKS content.
#pragma once

#include <string>
#include <vector>

#include "foundation/CMyStringList.h"

class CProduct;
class CProductNews;

class CProductMetadata {
public:
    // Configuration key of the address that a product picture's file name is appended to
    // when the catalogue leaves the picture address empty (empty by default).
    static constexpr const char* kPictureFolderSetting = "Product Pictures Address";
    // The catalogue's cache and the list of installed expansions, in the cache folder.
    static constexpr const char* kCatalogueFile = "TarvexProducts.xml";
    static constexpr const char* kNKSFile = "NKSProducts.txt";
    // The folder of the products' pictures, in the downloads folder (those downloaded) and in
    // the installed resources.
    static constexpr const char* kPicturesFolder = "Products";

    // Loads the newer of the installed catalogue (resources' "OtherResources") and the
    // downloaded one (cache folder), then the installed NKS content list.
    CProductMetadata();
    // The same with the three files and the picture address given.
    CProductMetadata(const char* installedPath, const char* downloadedPath, const char* nksPath,
                     const char* pictureFolder);
    // Saves the NKS content list (unless no catalogue could be read).
    ~CProductMetadata();
    CProductMetadata(const CProductMetadata&) = delete;
    CProductMetadata& operator=(const CProductMetadata&) = delete;

    // ownName: the downloaded catalogue, the program's own, read only at its own name (a link
    // there is taken for no catalogue); the installed one is read wherever a link leads.
    static bool ReadHeaderFromXmlFile(const char* path, int& version, int& updateDate, bool ownName = false);
    // Whether a downloaded file (read at its own name) is a catalogue this program reads: XML
    // whose root element gives a version from 1 to the newest it knows. A download that is not
    // is never stored.
    static bool IsCatalogueFile(const char* path);
    bool LoadProductsFromXmlFile(const char* path, bool ownName = false);
    void LoadNKSProducts();
    bool SaveNKSProducts();

    // Products in catalogue order that pass the four filters (see the catalogue page).
    void GetProducts(std::vector<CProduct*>& out, const char* tag, int platform, int type, int group) const;
    CProduct* GetProductByCode(const char* code) const;
    CProduct* GetProductByName(const char* name) const;

    int GetNumberOfTags() const { return m_Tags.Count(); }
    const char* GetTag(int index) const;

    int GetVersion() const { return m_nVersion; }
    int GetNumberOfProducts() const { return static_cast<int>(m_Products.size()); }
    CProduct* GetProduct(int index) const;
    int GetNumberOfNews() const { return static_cast<int>(m_News.size()); }
    CProductNews* GetNews(int index) const;
    // Fills list (emptied first) with the news whose window holds today (YYYYMMDD, both ends
    // included; 0: the local date), in catalogue order; their number.
    int GetCurrentNews(std::vector<CProductNews*>& list, int32_t today = 0) const;

private:
    void Load(const char* installedPath, const char* downloadedPath);

    int m_nVersion;
    // Whether a catalogue file was read; the NKS list is rewritten only then.
    bool m_bLoaded;
    std::vector<CProduct*> m_Products;
    std::vector<CProductNews*> m_News;
    CMyStringList m_Tags;
    std::string m_strNKSPath;
    std::string m_strPictureFolder;
};
