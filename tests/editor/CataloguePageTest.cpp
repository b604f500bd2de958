// The catalogue page through the editor controller: the filters and the selected product's texts,
// the news and product links, and the version check against a loopback web service.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CCataloguePage.h"
#include "engine/CEngineInterface.h"
#include "foundation/CStringHelpers.h"
#include "foundation/generated/CommandTags.h"
#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "library/CWebService.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIApplication.h"
#include "support/LibraryServicesFixture.h"
#include "support/LoopbackServer.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/views/UIProductImageList.h"

namespace {

using testsupport::LoopbackHandlerSlot;
using testsupport::LoopbackServer;
using testsupport::SLoopbackRequest;
using testsupport::SLoopbackResponse;

// Four expansions of this synthesizer: two for the platform 2 (osType 3), two for platform 1.
constexpr const char* kCatalogue = R"(<Catalogue version="4" updateDate="2021-01-01"><Products>
<Product name="Alpha" productCode="A1" osType="3" licenseType="3" productGroups="TV1" tags="Pads,Bass" price="9"/>
<Product name="Beta" productCode="B&amp;1 x" osType="3" licenseType="3" productGroups="TV1" tags="Lead"
  productPageLink="https://www.dravoaudio.com/beta"/>
<Product name="Gamma" productCode="G1" osType="1" licenseType="3" productGroups="TV1" tags="Pads"
  description="Warm pads" price="19" numberOfPresets="128" releaseDate="2020-05-01">
  <Demos><Demo name="Intro" url="https://soundcloud.com/dravoaudio/intro"/><Demo name="Outro" url="https://x.invalid/o"/></Demos>
</Product>
<Product name="Delta" productCode="D1" osType="1" licenseType="3" productGroups="TV1" tags="Bass,Keys"/>
</Products><News/></Catalogue>)";

// Its updateDate lies far after the 2021 one of kCatalogue, so it counts as newer. It shares no
// product name with kCatalogue, so a list still built from the old catalogue cannot pass for the
// new one, and both products have osType 3, which the starting platform filter shows.
constexpr const char* kNewerCatalogue = R"(<Catalogue version="4" updateDate="2099-01-01"><Products>
<Product name="Omega" productCode="O1" osType="3" licenseType="3" productGroups="TV1"/>
<Product name="Sigma" productCode="S1" osType="3" licenseType="3" productGroups="TV1"/>
</Products><News/></Catalogue>)";

// A skin with just the controls the catalogue page fills, placed without regard to layout. The
// tests look them up by name, so the names matter and the frames do not.
class CatalogueSkin : public UISkin {
public:
    CatalogueSkin(UIEditorInterface* editor, const SSkinEntry& entry)
        : UISkin(editor, SSkinInfo{entry.name, entry.width, entry.height, false, false, true, ""}) {}
    std::shared_ptr<UIFrame> createView(std::string& error) override {
        // The base class makes the frame first. On failure its null result is passed on with the
        // error text it was given, and no control is added.
        std::shared_ptr<UIFrame> root = UISkin::createView(error);
        if (!root) return root;
        // Three list boxes that differ only in name; the same controller is passed to each.
        for (const char* name : {"_productsListbox", "_productAudioDemosListbox", "_newsListbox"})
            root->addSubview(UIBaseView::Create<UIListbox>(CGRectMake(0, 0, 150, 200), nullptr, nullptr, nullptr,
                                                           _controller, name, nullptr, nullptr, nullptr, nullptr, 18, 2,
                                                           8, 2, false, false));
        for (const char* name : {"_productNameLabel", "_productTagsLabel", "_productReleaseDateLabel",
                                 "_productDescriptionLabel", "_productPriceLabel", "_productPresetsLabel"})
            root->addSubview(UIBaseView::Create<UILabelControl>(CGRectMake(0, 0, 80, 20), nullptr, nullptr, "", false,
                                                                _controller, name));
        root->addSubview(UIBaseView::Create<UIProductImageList>(CGRectMake(0, 0, 200, 250), nullptr, nullptr, nullptr,
                                                                _controller, "_productImage", nullptr, nullptr, nullptr,
                                                                20, 30, 1, nullptr, nullptr));
        return root;
    }
};

class CatalogueController : public BaseViewController {
public:
    // A virtual call made while the base constructor runs cannot reach the makeSkin override
    // below. Calling createSkins here, once the object is a CatalogueController, lets the override
    // take part.
    CatalogueController() { createSkins(); }
    // Null when no view has that name or the view is not a list box. The pointer is borrowed from
    // the view tree and must not be kept past it.
    UIListbox* list(const char* name) const { return dynamic_cast<UIListbox*>(getViewWithName(name).get()); }
    std::string label(const char* name) const {
        // Runs what is waiting on the main queue first, so that a text update posted there is
        // seen. The label must exist, as the cast below is not checked for null.
        DispatchQueue::main().drain();
        return dynamic_cast<UILabelControl*>(getViewWithName(name).get())->getText();
    }
    // Copies the names out of the catalogue's products, so the result stays valid when a version
    // check replaces the catalogue.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (CProduct* product : catalogue().productsList()) names.push_back(product->GetName());
        return names;
    }

protected:
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        return std::make_unique<CatalogueSkin>(this, entry);
    }
};

// Runs the page against a catalogue file of the test's own and a web service on a loopback server.
// Both are put in the shared library services in place of what the unit left there, and TearDown
// puts the saved pointers back.
class CataloguePageTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // The application object is shared, so addresses opened by an earlier test would spoil the
        // exact lists compared here.
        UIApplication::sharedApplication().forgetRequests();
        // The unit and view come first: the catalogue and service saved below are the ones in
        // place once they have started.
        StartUnitThenView(controller);
        ASSERT_NE(controller.getTopView(), nullptr);
        // With the timer stopped, the page moves only when a test calls it or turns the main
        // queue.
        controller.stopTimer();
        m_savedCatalogue = testsupport::LibraryServicesOf().catalogue;
        const std::string path = m_root.File("Catalogue.xml");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // CProductMetadata reads it.
        std::ofstream(path) << kCatalogue;
        testsupport::LibraryServicesOf().catalogue = new CProductMetadata(path.c_str(), "", "", "");
        m_savedService = testsupport::LibraryServicesOf().webService;
        // The server takes its answers through the slot, so a test can assign m_handler later and
        // change them while the server runs.
        m_server = std::make_unique<LoopbackServer>(m_handler.Serve());
        ASSERT_TRUE(m_server->IsRunning());
        m_service = std::make_unique<CWebService>(nullptr);
        m_service->SetEndpoints(m_server->Url("/service").c_str(), m_server->Url("/bucket").c_str());
        testsupport::LibraryServicesOf().webService = m_service.get();
    }
    void TearDown() override {
        // Background work may still use the service and post to the main queue. It is waited for
        // and its results are run before the service, the server and the catalogue go away.
        DispatchGlobalQueue::global().waitUntilIdle(30.0);
        DispatchQueue::main().drain();
        // The shared pointer is put back before m_service is reset, so it never points at a
        // destroyed service.
        testsupport::LibraryServicesOf().webService = m_savedService;
        m_service.reset();
        m_server.reset();
        // Deletes whatever catalogue is in the slot now, not one remembered from SetUp, because a
        // version check may have put another there.
        delete testsupport::LibraryServicesOf().catalogue;
        testsupport::LibraryServicesOf().catalogue = m_savedCatalogue;
        UIApplication::sharedApplication().forgetRequests();
        EditorFixture::TearDown();
    }
    // A control of the page reporting a value, as the skin's would.
    void Report(int tag, float value) {
        // The control is not added to any view: it carries a tag and a value into
        // onControlValueChanged, which is called directly and has finished when Report returns.
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
        control->setControlTag(tag);
        control->setControlValue(value);
        controller.onControlValueChanged(control.get());
    }
    // Names each request by the action in its body, or by its target when it has none. For
    // "action=Ping&x=1", at is 0 and the '&' is at 11, so 11 - 0 - 7 = 4 characters are taken:
    // "Ping". Without a following '&' the count is huge and substr stops at the end of the body.
    std::vector<std::string> Actions() const {
        std::vector<std::string> actions;
        for (const SLoopbackRequest& r : m_server->Requests()) {
            const size_t at = r.body.find("action=");
            actions.push_back(at == std::string::npos ? r.target
                                                      : r.body.substr(at + 7, r.body.find('&', at) - at - 7));
        }
        return actions;
    }

    CatalogueController controller;
    CProductMetadata* m_savedCatalogue = nullptr;
    CWebService* m_savedService = nullptr;
    // Declared before m_server, so it would still exist while the server is destroyed.
    LoopbackHandlerSlot m_handler;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<CWebService> m_service;
};

TEST_F(CataloguePageTest, TheFiltersRebuildOnlyOnAChangeAndSelectTheFirstProduct) {
    controller.catalogue().loadProducts();
    EXPECT_EQ(controller.listed(), (std::vector<std::string>{"Alpha", "Beta"}));
    UIListbox* products = controller.list("_productsListbox");
    ASSERT_EQ(products->numberOfItems(), 2);
    EXPECT_STREQ(products->getItemTextAtIndex(1), "Beta");
    // A row's value is a hash of the product code, not its position. The file's "&amp;" has been
    // decoded by then, so the hashed text is "B&1 x".
    EXPECT_EQ(static_cast<uint64_t>(products->getItemValueAtIndex(1)), CStringHelpers::GetHashCodeLowercase64("B&1 x"));

    Report(CommandTag::kProductList, 1);  // the product list
    EXPECT_EQ(controller.catalogue().selectedProduct(), 1);
    EXPECT_EQ(controller.label("_productNameLabel"), "Beta");
    // The same platform: no rebuild, the selection stays.
    Report(CommandTag::kProductPlatform, 2);
    EXPECT_EQ(controller.catalogue().selectedProduct(), 1);
    // Another: rebuilt with the first product selected.
    Report(CommandTag::kProductPlatform, 1);
    EXPECT_EQ(controller.listed(), (std::vector<std::string>{"Gamma", "Delta"}));
    EXPECT_EQ(controller.catalogue().selectedProduct(), 0);
    EXPECT_EQ(controller.label("_productNameLabel"), "Gamma");
    auto* strip = dynamic_cast<UIProductImageList*>(controller.getViewWithName("_productImage").get());
    ASSERT_NE(strip, nullptr);
    // Two products are listed, so the strip's highest index is 1.
    EXPECT_EQ(strip->getMaxValue(), 1);
    EXPECT_EQ(strip->getProductIndex(), 0);

    // Tag 1 is the first of the sorted tags (Bass), tag 0 every product.
    Report(CommandTag::kProductTag, 1);
    // Sorted, the tags of Gamma and Delta are Bass, Keys and Pads. Index 0 stands for all
    // products, so 1 is Bass, which Delta has and Gamma does not.
    EXPECT_EQ(controller.catalogue().productTagFilter(), "Bass");
    EXPECT_EQ(controller.listed(), std::vector<std::string>{"Delta"});
    Report(CommandTag::kProductTag, 0);
    EXPECT_EQ(controller.listed(), (std::vector<std::string>{"Gamma", "Delta"}));
    // Type 1 (not an expansion) and group 1 (TV2) leave nothing; every label is then empty.
    Report(CommandTag::kProductType, 1);
    EXPECT_TRUE(controller.listed().empty());
    EXPECT_EQ(controller.label("_productNameLabel"), "");
    // The type goes back to expansions before the group is changed; otherwise the empty list
    // checked next could still come from the type filter.
    Report(CommandTag::kProductType, 2);
    Report(CommandTag::kProductGroup, 1);
    EXPECT_TRUE(controller.listed().empty());
    Report(CommandTag::kProductGroup, 2);
    // Both products return once the last filter is undone, so the filters hide entries without
    // dropping them from the catalogue.
    EXPECT_EQ(controller.listed().size(), 2u);
}

TEST_F(CataloguePageTest, AnExpansionShowsItsTextsDemosAndCompatibility) {
    // No loadProducts call comes before this: a change of platform builds the list and selects the
    // first product by itself.
    controller.catalogue().setProductPlatform(1);
    EXPECT_EQ(controller.label("_productNameLabel"), "Gamma");
    // The label joins the catalogue's description with the compatibility sentence for group TV1 on
    // platform 1, the same text as in the table below.
    EXPECT_EQ(controller.label("_productDescriptionLabel"),
              "Warm pads\n\nThis bank is compatible with Mirovel, Mirovel iOS and Mirovel iPhone.");
    EXPECT_EQ(controller.label("_productTagsLabel"), "Pads");
    EXPECT_EQ(controller.label("_productPriceLabel"), "19");
    EXPECT_EQ(controller.label("_productPresetsLabel"), "128");
    EXPECT_EQ(controller.label("_productReleaseDateLabel"), "2020-05-01");
    UIListbox* demos = controller.list("_productAudioDemosListbox");
    ASSERT_EQ(demos->numberOfItems(), 2);
    EXPECT_STREQ(demos->getItemTextAtIndex(1), "Outro");
    // A demo's row carries its position as its value, unlike a product's row, which carries a
    // hash.
    EXPECT_EQ(demos->getItemValueAtIndex(1), 1);

    Report(CommandTag::kAudioDemo, 0);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
              std::vector<std::string>{"https://soundcloud.com/dravoaudio/intro"});
    // Two demos make 0 and 1 the valid positions. One below and one above must be ignored, so the
    // count of opened addresses stays at 1.
    for (int index : {-1, 2}) controller.catalogue().setCurrentAudioDemo(index);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);

    struct SCase {
        const char* groups;
        int platform;
        const char* text;
    } cases[] = {
        {"TV2", 1, "\n\nThis bank is compatible with Tarvex, Tarvex Player and Tarvex Player iOS"},
        {"TQZ", 3, "\n\nThis bank is compatible with Tarvex Player iOS"},
        {"TV1", 1, "\n\nThis bank is compatible with Mirovel, Mirovel iOS and Mirovel iPhone."},
        {"TV1", 2, "\n\nThis bank is compatible with Mirovel iOS"},
        {"TV1", 3, "\n\nThis bank is compatible with Mirovel iOS"},
        {"TV1,TV2", 1, ""},
        {"TVK", 1, ""},
        {nullptr, 1, ""},
    };
    // The combined "TV1,TV2", the unlisted group and null all give an empty string, never null, so
    // the caller can append the result as it is. The failure message replaces a null group with ""
    // because streaming a null character pointer is undefined.
    for (const SCase& c : cases)
        EXPECT_STREQ(CCataloguePage::compatibilityText(c.groups, c.platform), c.text) << (c.groups ? c.groups : "");
}

TEST_F(CataloguePageTest, NewsAndProductLinksCarryTheirValuesEncoded) {
    UIListbox* news = controller.list("_newsListbox");
    // The rows are added by hand: the value is the news id that goes into the address, and 0 marks
    // a row with nothing to open.
    news->addItem("A new bank", 57);
    news->addItem("Nothing to open", 0);
    DispatchQueue::main().drain();
    Report(CommandTag::kNews, 0);
    Report(CommandTag::kNews, 1);
    controller.catalogue().gotoSelectedNews(-1);
    // Three selections, one address: row 0 opens with id 57, while the row of value 0 and the
    // index -1 open nothing.
    EXPECT_EQ(
        UIApplication::sharedApplication().openedURLs(),
        std::vector<std::string>{std::string(CCataloguePage::kNewsPageAddress) + "?newsId=57&referrer=Mirovel%20iOS"});

    // A code that holds "&" and a space cannot add a field to the address.
    controller.catalogue().loadProducts();
    // Product 1 is Beta, which has both a page link and a code with characters that need encoding.
    controller.catalogue().setCurrentProduct(1);
    controller.catalogue().goToProductPage();
    ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), 2u);
    const std::string page = UIApplication::sharedApplication().openedURLs()[1];
    // rfind with position 0 tests for a prefix. In the code "B&1 x" the "&" becomes %26 and the
    // space %20; what follows "referrer=" is left unchecked.
    EXPECT_EQ(page.rfind("https://www.dravoaudio.com/beta?productcode=B%261%20x&referrer=", 0), 0u) << page;
    // Without a page link nothing opens.
    controller.catalogue().setCurrentProduct(0);
    controller.catalogue().goToProductPage();
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 2u);

    // Without the service no news opens.
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("", 500); };
    // The 500 answer to this ping marks the service as unavailable, which the next line confirms
    // before the news is tried.
    m_service->PingServer(3);
    ASSERT_FALSE(m_service->IsServerAvailable());
    // The same row opened an address earlier in this test, so the unchanged count of 2 comes from
    // the service's state and not from the row.
    Report(CommandTag::kNews, 0);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 2u);
}

// Adds a server that answers pings with "Success" and any other request with the newer catalogue,
// and an engine set to weekly checks. Each test then sets only the time of the last check.
class VersionCheckTest : public CataloguePageTest {
protected:
    void SetUp() override {
        CataloguePageTest::SetUp();
        m_handler = [](const SLoopbackRequest& r) {
            if (r.body.find("action=Ping") != std::string::npos) return SLoopbackResponse::Text("Success");
            return SLoopbackResponse::Text(kNewerCatalogue);
        };
        engine = controller.getEngine();
        ASSERT_NE(engine, nullptr);
        // Taken once, so that the ages the tests build from it and the times they compare have the
        // same base.
        now = static_cast<int64_t>(std::time(nullptr));
        engine->SetStartTime(now);
        engine->SetVersionCheckType(2);
    }
    // Runs a check to its end, turning the main queue meanwhile.
    void Check() {
        // A refused start ends this helper, not the calling test. A caller's later checks would
        // then fail on the missing requests.
        ASSERT_TRUE(controller.automaticVersionCheck());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The check needs both sides: its background part runs on the global queue and its results
        // on the main queue, which moves only when drained here. Waiting 5 ms at a time keeps the
        // loop from spinning, and the 30 seconds bound a check that hangs.
        while (controller.catalogue().isVersionCheckRunning() && std::chrono::steady_clock::now() < limit) {
            DispatchQueue::main().drain();
            DispatchGlobalQueue::global().waitUntilIdle(0.005);
        }
        ASSERT_FALSE(controller.catalogue().isVersionCheckRunning());
    }
    CEngineInterface* engine = nullptr;
    int64_t now = 0;
};

TEST_F(VersionCheckTest, AWeeklyCheckRunsAfterEightDaysNotSixAndRebuildsTheList) {
    controller.catalogue().loadProducts();
    ASSERT_EQ(controller.listed(), (std::vector<std::string>{"Alpha", "Beta"}));
    // Six days are 518400 seconds, less than the week's 604800, so the check stops after its ping
    // and leaves the stored time alone. Eight days are 691200 seconds and past it.
    engine->SetLastVersionCheckTime(static_cast<int>(now - 6 * 86400));
    Check();
    EXPECT_EQ(Actions(), std::vector<std::string>{"Ping"});
    EXPECT_EQ(engine->GetLastVersionCheckTime(), static_cast<int>(now - 6 * 86400));
    EXPECT_EQ(controller.listed(), (std::vector<std::string>{"Alpha", "Beta"}));

    // Forgets the first check's ping, so the next comparison covers the second check alone.
    m_server->ClearRequests();
    engine->SetLastVersionCheckTime(static_cast<int>(now - 8 * 86400));
    Check();
    EXPECT_EQ(Actions(), (std::vector<std::string>{"Ping", "DownloadResourceFile"}));
    // At least now and not equal to it, because the check stores its time some moments after SetUp
    // read the clock.
    EXPECT_GE(engine->GetLastVersionCheckTime(), static_cast<int>(now));
    EXPECT_EQ(engine->GetVersionCheckType(), 2);
    // The list points into the new catalogue, never into the one it replaced.
    EXPECT_EQ(controller.listed(), (std::vector<std::string>{"Omega", "Sigma"}));
    ASSERT_EQ(controller.catalogue().productsList().size(), 2u);
    // Compares addresses, not names: the list must hold the very objects of the catalogue now in
    // the library services, since the old ones are gone.
    EXPECT_EQ(controller.catalogue().productsList()[0], testsupport::LibraryServicesOf().catalogue->GetProduct(0));
    EXPECT_EQ(controller.label("_productNameLabel"), "Omega");
    EXPECT_STREQ(controller.list("_productsListbox")->getItemTextAtIndex(1), "Sigma");
}

TEST_F(VersionCheckTest, TheFirstCheckRunsAtOnceAndTurnsDailyAndTypeNeverOnlyPings) {
    // Zero stands for no check so far, so the download follows at once although the type is
    // weekly. Afterwards the type has gone from 2 to 1, with an interval of one day.
    engine->SetLastVersionCheckTime(0);
    Check();
    EXPECT_EQ(Actions(), (std::vector<std::string>{"Ping", "DownloadResourceFile"}));
    EXPECT_EQ(engine->GetVersionCheckType(), 1);
    EXPECT_EQ(engine->GetVersionCheckIntervalDays(), 1);

    m_server->ClearRequests();
    // Type 0 switches the download off. Even 100 days after the last check, the ping is the only
    // request.
    engine->SetVersionCheckType(0);
    engine->SetLastVersionCheckTime(static_cast<int>(now - 100 * 86400));
    Check();
    EXPECT_EQ(Actions(), std::vector<std::string>{"Ping"});
}

TEST_F(VersionCheckTest, ThePingWaitsThreeSecondsOffTheMainThread) {
    m_handler = [](const SLoopbackRequest&) {
        SLoopbackResponse stalled = SLoopbackResponse::Text("Success");
        // Far longer than the ping's own wait, so only that wait can end the check in time.
        stalled.stallMilliseconds = 60000;
        return stalled;
    };
    // Eight days make the check due, so the missing download at the end is owed to the unanswered
    // ping and not to the interval.
    engine->SetLastVersionCheckTime(static_cast<int>(now - 8 * 86400));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(controller.automaticVersionCheck());
    // The main thread is back while the ping still waits, and a second check is refused meanwhile.
    EXPECT_TRUE(controller.catalogue().isVersionCheckRunning());
    EXPECT_FALSE(controller.automaticVersionCheck());
    // The 50 second limit lies below the 60 second stall, so the late answer cannot be what ends
    // this loop.
    while (controller.catalogue().isVersionCheckRunning() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(50)) {
        DispatchQueue::main().drain();
        DispatchGlobalQueue::global().waitUntilIdle(0.005);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At least the ping's three seconds, and ended by them rather than by the stalled answer,
    // however slowly a loaded machine runs the check.
    EXPECT_GE(seconds, 2.5);
    EXPECT_LT(seconds, 40.0);
    // Unanswered: nothing downloaded, nothing stored.
    EXPECT_EQ(Actions(), std::vector<std::string>{"Ping"});
    // The old time is kept, so the check is still due and can be tried again.
    EXPECT_EQ(engine->GetLastVersionCheckTime(), static_cast<int>(now - 8 * 86400));
}

}  // namespace
