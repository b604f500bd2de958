// The editor's catalogue page: the filtered product list with the selected product's texts,
// audio demos and pictures, the news links, and the automatic version check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CProduct;
class IEditorContext;

class CCataloguePage {
public:
    // The maker's news redirect page; "?newsId=" and the rest follow.
    static constexpr const char* kNewsPageAddress = "https://www.dravoaudio.com/news/redirect";

    explicit CCataloguePage(IEditorContext& context) : _context(context) {}
    CCataloguePage(const CCataloguePage&) = delete;
    CCataloguePage& operator=(const CCataloguePage&) = delete;

    // The page's command tags (the value a whole number); false for any other tag.
    bool runCommand(int tag, int value);
    // The catalogue's products through the four filters into the product list, the list box
    // and the picture strip; the first product selected.
    void loadProducts();
    // Each stores its filter and rebuilds the list only when the value changed.
    void setProductType(int value);
    void setProductPlatform(int value);
    void setProductGroup(int value);
    // 0 clears the tag filter, n takes tag n - 1 of the sorted tag list; then the list is rebuilt.
    void setProductTagFilter(int value);
    // The index in the product list of the product with that code; 0 when none has it.
    int getProductIndex(const char* code) const;
    void setCurrentProduct(int index);
    void setCurrentAudioDemo(int index);
    void goToProductPage();
    void gotoSelectedNews(int index);
    // The app fills the news list with the received notifications, then the catalogue's current
    // news; the extension does nothing.
    void loadNews();
    // Pings off the main thread and, when due, downloads the newest catalogue; the catalogue is
    // swapped and the product list rebuilt on the main queue. False when a check is under way.
    bool automaticVersionCheck();
    bool isVersionCheckRunning() const { return _versionCheckRunning; }
    // Due when the engine started more than the interval after the last check.
    static bool isVersionCheckDue(int type, int64_t startTime, int64_t lastCheck, int intervalDays);
    // The sentence added to an expansion's description, by its whole groups text and platform;
    // empty for the rest.
    static const char* compatibilityText(const char* groups, int platform);
    std::string getProductPictureFolder(bool downloaded) const;
    bool downloadProductPicture(const std::string& url, const std::string& path, std::function<void()> finished);

    const std::vector<CProduct*>& productsList() const { return _productsList; }
    int selectedProduct() const { return _nSelectedProduct; }
    int selectedAudioDemo() const { return _nSelectedAudioDemo; }
    const std::string& productTagFilter() const { return _strProductTagFilter; }
    // The filters the settings show: category, platform, type and group.
    int productFilter() const { return _nProductFilter; }
    int productPlatformFilter() const { return _nProductPlatformFilter; }
    int productTypeFilter() const { return _nProductTypeFilter; }
    int productGroupFilter() const { return _nProductGroupFilter; }

private:
    void finishVersionCheck(bool replaced, int64_t now, bool available, int lastCheck);

    IEditorContext& _context;
    int _nProductFilter = 0, _nProductPlatformFilter = 2, _nProductTypeFilter = 2, _nProductGroupFilter = 2;
    int _nSelectedProduct = 0, _nSelectedAudioDemo = -1;
    std::string _strProductTagFilter;
    std::vector<CProduct*> _productsList;
    bool _versionCheckRunning = false;
};
