// The editor's catalogue page: the filtered product list with the selected product's texts,
// audio demos and pictures, the news links, and the automatic version check.
#include "editor/CCataloguePage.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "editor/CStandaloneHost.h"
#include "editor/EditorContext.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CStringHelpers.h"
#include "foundation/generated/CommandTags.h"
#include "library/CAudioDemo.h"
#include "library/CLibraryServices.h"
#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "library/CProductNews.h"
#include "library/CWebService.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/uikit/UIApplication.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/views/UIProductImageList.h"

namespace {

// Fills the catalogue views from the library services and turns the user's choices there into
// filters, selections and opened web pages. The filters decide a list of product pointers that the
// catalogue owns; the list box, the picture strip and the selected index all refer to positions in
// it, so they are refreshed together whenever it is rebuilt. Picture downloads and the version
// check wait on other threads and come back through the context's main poster. A check that brings
// a new catalogue swaps it in first and then rebuilds the list, which drops the old pointers.
constexpr const char* kNewsReferrer = "Mirovel iOS";
// The longest address handed on, as the encoder's buffer holds it.
constexpr int kMaxAddress = 1023;
constexpr int kPingSeconds = 3;

// Null for a missing view as well as for one of another kind, so callers need a single test.
UIListbox* ListOf(UIView* view) { return dynamic_cast<UIListbox*>(view); }

// A layout without this label is no error: the text is dropped.
void SetLabel(UIView* view, const std::string& text) {
    if (auto* label = dynamic_cast<UILabelControl*>(view)) {
        label->setText(text);
        label->setNeedsDisplay();
    }
}

// Library texts may be null, and building a std::string from null is undefined.
const char* TextOr(const char* text) { return text != nullptr ? text : ""; }

// The address through the shared encoder (spaces and a second "?"), cut to what it holds.
std::string Encoded(const std::string& address) {
    char out[kMaxAddress + 1] = {};
    CCommonHelpers::EncodeUrlString(address.c_str(), out, sizeof out);
    return out;
}

// Addresses that came out empty, such as a demo's missing link, end here.
void OpenWebPage(const std::string& address) {
    if (!address.empty()) UIApplication::sharedApplication().openURL(address);
}

// A product picture download's finish, found through its ticket by the transfer worker; the
// job carries only the ticket's number.
std::mutex gPictureLock;
// Guarded by gPictureLock, as is the next number: the main side enters tickets while a transfer
// thread takes them out.
std::unordered_map<uintptr_t, std::function<void()>> gPictureTickets;
// Starts at 1, so number 0, which would be a null context, is not handed out.
uintptr_t gNextPictureTicket = 1;

void OnPictureDownloaded(void* context) {
    std::function<void()> finished;
    {
        std::lock_guard<std::mutex> guard(gPictureLock);
        // A ticket is used once: it is erased below, and a number no longer in the table is
        // ignored.
        auto it = gPictureTickets.find(reinterpret_cast<uintptr_t>(context));
        if (it == gPictureTickets.end()) return;
        finished = std::move(it->second);
        gPictureTickets.erase(it);
    }
    // Called after the lock is released, so the table is not held during the callback. The finish
    // is told nothing of success or failure.
    if (finished) finished();
}

}  // namespace

// True means the tag belongs to this page, not that something changed: a news row that opens
// nothing still returns true.
bool CCataloguePage::runCommand(int tag, int whole) {
    switch (tag) {
        case CommandTag::kNews: gotoSelectedNews(whole); return true;
        case CommandTag::kProductList:
        case CommandTag::kProductImage: setCurrentProduct(whole); return true;
        case CommandTag::kAudioDemo: setCurrentAudioDemo(whole); return true;
        case CommandTag::kProductTag: setProductTagFilter(whole); return true;
        case CommandTag::kProductPlatform: setProductPlatform(whole); return true;
        case CommandTag::kProductType: setProductType(whole); return true;
        case CommandTag::kProductGroup: setProductGroup(whole); return true;
        default: return false;
    }
}

// ---- The product list and its filters ----

void CCataloguePage::loadProducts() {
    // Emptied even when there is no catalogue, so the page then shows no products rather than
    // stale ones.
    _productsList.clear();
    if (CProductMetadata* catalogue = _context.services().catalogue)
        catalogue->GetProducts(_productsList, _strProductTagFilter.c_str(), _nProductPlatformFilter,
                               _nProductTypeFilter, _nProductGroupFilter);
    if (UIListbox* list = ListOf(_context.namedView("_productsListbox"))) {
        list->clearItems();
        // Row i stands for _productsList[i], which lets setCurrentProduct use one index for the
        // box, the strip and the list. The row's value is a hash of the product code.
        for (CProduct* product : _productsList)
            list->addItem(
                TextOr(product->GetName()),
                static_cast<int64_t>(CStringHelpers::GetHashCodeLowercase64(TextOr(product->GetProductCode()))));
    }
    if (auto* strip = dynamic_cast<UIProductImageList*>(_context.namedView("_productImage")))
        strip->setDataSource(&_productsList, 0);
    // With an empty list this only blanks the texts and demos, since index 0 fails the range check
    // there.
    setCurrentProduct(0);
}

void CCataloguePage::setProductType(int value) {
    // The filter starts at 2, so choosing 2 on a fresh page returns here without loading; the
    // first fill has to come from loadProducts.
    if (value == _nProductTypeFilter) return;
    _nProductTypeFilter = value;
    loadProducts();
}

void CCataloguePage::setProductPlatform(int value) {
    if (value == _nProductPlatformFilter) return;
    _nProductPlatformFilter = value;
    loadProducts();
}

void CCataloguePage::setProductGroup(int value) {
    if (value == _nProductGroupFilter) return;
    _nProductGroupFilter = value;
    loadProducts();
}

// Unlike the other filters this one rebuilds on every call, even for the same tag.
void CCataloguePage::setProductTagFilter(int value) {
    _strProductTagFilter.clear();
    CProductMetadata* catalogue = _context.services().catalogue;
    // With 5 tags, value 3 takes GetTag(2); 6, a negative value or a missing catalogue leaves the
    // filter empty, just as 0 does.
    if (value > 0 && catalogue != nullptr && value <= catalogue->GetNumberOfTags()) {
        _strProductTagFilter = TextOr(catalogue->GetTag(value - 1));
        // Cut by bytes: a 70-byte tag is passed on as its first 63.
        if (_strProductTagFilter.size() > 63) _strProductTagFilter.resize(63);
    }
    loadProducts();
}

// The comparison is exact, case included. Since 0 is also the first product's index, the result
// cannot tell "first" from "not found".
int CCataloguePage::getProductIndex(const char* code) const {
    if (code == nullptr) return 0;
    for (size_t i = 0; i < _productsList.size(); ++i)
        if (std::strcmp(TextOr(_productsList[i]->GetProductCode()), code) == 0) return static_cast<int>(i);
    return 0;
}

const char* CCataloguePage::compatibilityText(const char* groups, int platform) {
    // The whole text must match: "TV1" gives a sentence, a text naming two groups gives none. The
    // platform matters for "TV1" alone, where values other than 1, 2 and 3 give the empty text.
    const std::string g = TextOr(groups);
    if (g == "TV2") return "\n\nThis bank is compatible with Tarvex, Tarvex Player and Tarvex Player iOS";
    if (g == "TQZ") return "\n\nThis bank is compatible with Tarvex Player iOS";
    if (g == "TV1" && platform == 1) return "\n\nThis bank is compatible with Mirovel, Mirovel iOS and Mirovel iPhone.";
    if (g == "TV1" && (platform == 2 || platform == 3)) return "\n\nThis bank is compatible with Mirovel iOS";
    return "";
}

void CCataloguePage::setCurrentProduct(int index) {
    // A demo index only has meaning within its product, so it is reset with every product change.
    _nSelectedAudioDemo = -1;
    // Stored before the range check, so it can lie outside the list; methods that use it to reach
    // a product check it again.
    _nSelectedProduct = index;
    UIListbox* demos = ListOf(_context.namedView("_productAudioDemosListbox"));
    if (demos != nullptr) demos->clearItems();
    for (const char* name : {"_productNameLabel", "_productTagsLabel", "_productReleaseDateLabel",
                             "_productDescriptionLabel", "_productPriceLabel", "_productPresetsLabel"})
        SetLabel(_context.namedView(name), "");
    // Everything was blanked above, so an index out of range leaves an empty page instead of the
    // previous product's texts.
    if (index < 0 || _productsList.empty() || static_cast<size_t>(index) >= _productsList.size()) return;

    CProduct* product = _productsList[static_cast<size_t>(index)];
    if (auto* strip = dynamic_cast<UIProductImageList*>(_context.namedView("_productImage")))
        strip->setControlValue(static_cast<float>(index));
    SetLabel(_context.namedView("_productTagsLabel"), TextOr(product->GetTags()));
    SetLabel(_context.namedView("_productNameLabel"), TextOr(product->GetName()));
    if (UIListbox* list = ListOf(_context.namedView("_productsListbox"))) list->setSelectedIndex(index);
    SetLabel(_context.namedView("_productReleaseDateLabel"), TextOr(product->GetReleaseDate()));

    // One byte more than the limit passed below, and zeroed, so the text stays terminated.
    char description[1024] = {};
    product->GetCurrentDescription(description, 1023, true);
    std::string text = description;
    if (product->isExpansion()) text += compatibilityText(product->GetProductGroups(), product->GetProductPlatform());
    SetLabel(_context.namedView("_productDescriptionLabel"), text);
    SetLabel(_context.namedView("_productPriceLabel"), TextOr(product->GetCurrentPrice()));
    SetLabel(_context.namedView("_productPresetsLabel"), std::to_string(product->GetNumberOfPresets()));

    // The row's value keeps the demo's own index, because null demos are skipped: if demo 1 is
    // null, demos 0 and 2 take rows 0 and 1.
    if (demos != nullptr)
        for (int i = 0; i < product->GetNumberOfAudioDemos(); ++i)
            if (CAudioDemo* demo = product->GetAudioDemo(i)) demos->addItem(TextOr(demo->GetName()), i);
}

void CCataloguePage::setCurrentAudioDemo(int index) {
    // Recorded first, so selectedAudioDemo() reports the choice even when no page is opened.
    _nSelectedAudioDemo = index;
    if (_nSelectedProduct < 0 || static_cast<size_t>(_nSelectedProduct) >= _productsList.size()) return;
    CProduct* product = _productsList[static_cast<size_t>(_nSelectedProduct)];
    if (index < 0 || index >= product->GetNumberOfAudioDemos()) return;
    if (CAudioDemo* demo = product->GetAudioDemo(index)) OpenWebPage(Encoded(TextOr(demo->GetSoundCloudURL())));
}

void CCataloguePage::goToProductPage() {
    if (_nSelectedProduct < 0 || static_cast<size_t>(_nSelectedProduct) >= _productsList.size()) return;
    CProduct* product = _productsList[static_cast<size_t>(_nSelectedProduct)];
    const char* page = product->GetProductPageURL();
    if (page == nullptr || *page == 0) return;
    // Only the plugin text is used; the other buffers are there because the call fills all five.
    char platform[256] = {}, application[256] = {}, plugin[256] = {}, unused[256] = {}, version[256] = {};
    CUIHelpers::GetPluginDetails(platform, application, plugin, unused, version, 255);
    // The values come from the catalogue and the bundle: encoded, they cannot add fields.
    const std::string address = std::string(page) +
                                "?productcode=" + CCommonHelpers::PercentEncode(TextOr(product->GetProductCode())) +
                                "&referrer=" + CCommonHelpers::PercentEncode(plugin);
    // The referrer comes last, so an address over the length limit loses its end before the
    // product code is touched.
    OpenWebPage(Encoded(address));
}

void CCataloguePage::gotoSelectedNews(int index) {
    CWebService* service = _context.services().webService;
    if (index < 0 || service == nullptr || !service->IsServerAvailable()) return;
    UIListbox* list = ListOf(_context.namedView("_newsListbox"));
    if (list == nullptr) return;
    const int64_t id = list->getItemValueAtIndex(index);
    // Notification rows were added with value 0 and so open nothing; only catalogue news carries
    // an id to link to.
    if (id <= 0) return;
    const std::string address = std::string(kNewsPageAddress) + "?newsId=" + std::to_string(id) +
                                "&referrer=" + CCommonHelpers::PercentEncode(kNewsReferrer);
    OpenWebPage(Encoded(address));
}

void CCataloguePage::loadNews() {
    // The extension shows no news.
    if (_context.isAudioUnit()) return;
    UIListbox* list = ListOf(_context.namedView("_newsListbox"));
    if (list == nullptr) return;
    // Filled anew each time, so a list opened twice does not list everything twice.
    list->clearItems();
    // The value 0 marks these rows as having no page, which gotoSelectedNews relies on.
    if (CStandaloneHost* app = _context.appHost())
        for (const std::string& item : app->notificationHistory()) list->addItem(item.c_str(), 0);
    CProductMetadata* catalogue = _context.services().catalogue;
    if (catalogue == nullptr) return;
    std::vector<CProductNews*> current;
    catalogue->GetCurrentNews(current);
    for (CProductNews* news : current) list->addItem(TextOr(news->GetTitle()), news->GetId());
}

// ---- Product pictures ----

std::string CCataloguePage::getProductPictureFolder(bool downloaded) const {
    char folder[512] = {};
    CEngineGlobals::GetPath(folder, 511, downloaded ? eSettingDownloadsFolder : eSettingOtherResourcesFolder);
    // Without a folder the result is empty, not a path starting at the root.
    if (folder[0] == 0) return {};
    return std::string(folder) + "/" + CProductMetadata::kPicturesFolder;
}

// False means the download was not queued, and then the finish is not called; the caller has to go
// on without it.
bool CCataloguePage::downloadProductPicture(const std::string& url, const std::string& path,
                                            std::function<void()> finished) {
    CWebService* service = _context.services().webService;
    if (service == nullptr || url.empty() || path.empty()) return false;
    // The finish runs on the main queue, and only while this controller lives.
    const IEditorContext::MainPoster post = _context.mainPoster();
    uintptr_t number;
    {
        std::lock_guard<std::mutex> guard(gPictureLock);
        number = gNextPictureTicket++;
        // Entered before the job is queued: a transfer that ends at once already finds its ticket.
        gPictureTickets[number] = [post, finished = std::move(finished)] {
            post([finished] {
                if (finished) finished();
            });
        };
    }
    // Called without gPictureLock held, since the completion takes that same lock.
    if (service->DownloadFileQueued(url.c_str(), path.c_str(), nullptr, reinterpret_cast<void*>(number),
                                    &OnPictureDownloaded))
        return true;
    std::lock_guard<std::mutex> guard(gPictureLock);
    // A refused job has no completion to remove its ticket, so it is taken out here.
    gPictureTickets.erase(number);
    return false;
}

// ---- The version check ----

bool CCataloguePage::isVersionCheckDue(int type, int64_t startTime, int64_t lastCheck, int intervalDays) {
    if (type == 0) return false;
    // Strictly more than the interval: at one day, 86400 seconds is not yet due and 86401 is. A
    // last check of 0 makes practically any start time due. The cast comes before the
    // multiplication because 30000 days in seconds would overflow a 32-bit int.
    return startTime - lastCheck > static_cast<int64_t>(intervalDays) * 86400;
}

bool CCataloguePage::automaticVersionCheck() {
    CEngineInterface* engine = _context.engine();
    CWebService* service = _context.services().webService;
    if (engine == nullptr || service == nullptr || _versionCheckRunning) return false;
    // Read and written on the main thread only, so it needs no lock. Both ways out of the task
    // below post its reset; without that, no later check could start.
    _versionCheckRunning = true;
    // What the check reads of the engine is taken here; the engine is written on the main queue.
    const int type = engine->GetVersionCheckType();
    const int lastCheck = engine->GetLastVersionCheckTime();
    const bool due = isVersionCheckDue(type, engine->GetStartTime(), lastCheck, engine->GetVersionCheckIntervalDays());
    const IEditorContext::MainPoster post = _context.mainPoster();
    // The ping and the download wait on the network: never on the main thread. The page is
    // reached only from the posted tasks, which run while the controller that owns it lives.
    DispatchGlobalQueue::global().async([this, service, post, type, due, lastCheck] {
        // Pinged even when no check is due. The result is not used here; IsServerAvailable is
        // asked afterwards.
        service->PingServer(kPingSeconds);
        // Type 0 ends here even with no earlier check, so finishVersionCheck does not switch it to
        // type 1.
        if (type == 0 || !due) {
            post([this] { _versionCheckRunning = false; });
            return;
        }
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        // std::time gives -1 on failure; that counts as unavailable, so nothing is downloaded and
        // no bad time is stored.
        const bool available = now >= 1 && service->IsServerAvailable();
        bool replaced = false;
        if (available) replaced = service->DownloadLatestProductsMetadata() == CWebService::kResultSuccess;
        post([this, replaced, now, available, lastCheck] { finishVersionCheck(replaced, now, available, lastCheck); });
    });
    return true;
}

void CCataloguePage::finishVersionCheck(bool replaced, int64_t now, bool available, int lastCheck) {
    // Cleared before the engine is tested, so a missing engine does not block later checks.
    _versionCheckRunning = false;
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr) return;
    // The first check ever turns the checks daily.
    if (lastCheck == 0) engine->SetVersionCheckType(1);
    if (replaced) {
        // The products of the list belong to the catalogue being replaced: the list is rebuilt
        // from the new one before anything reads it again.
        CLibraryServices::ReloadRunningCatalogue();
        loadProducts();
        loadNews();
    }
    // Reaching the server is what counts as a check: after a failed download the next attempt
    // still waits for the interval.
    if (available) engine->SetLastVersionCheckTime(static_cast<int>(now));
    // Saved after a first check even without a server, because the type changed above. The time
    // then stays 0, so the next check is due again.
    if (available || lastCheck == 0) _context.saveGlobalSettings();
}
