// The product catalogue: which file is loaded, products, tags, filters, sales, news and the NKS list.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CCommonHelpers.h"
#include "library/CAudioDemo.h"
#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "library/CProductNews.h"
#include "platform/foundation/CUIHelpers.h"
#include "support/TestSupport.h"

using testsupport::ReadTextFile;
using testsupport::TempFolder;
using testsupport::WriteTextFile;

namespace {

// The local date that many days from today, as YYYY-MM-DD.
std::string DateFromToday(int days) {
    // The step is taken in seconds and only then turned into a calendar date, so month and year
    // ends carry over by themselves.
    std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&t, &local);
    // The text takes ten characters and a terminator, so 16 bytes are enough.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The header is pasted in as raw attributes, so a test can drop updateDate or change the version.
// With no news the News element is left out altogether, not written empty.
std::string Catalogue(const std::string& products, const std::string& news = "",
                      const std::string& header = "version=\"4\" updateDate=\"2024-03-10\"") {
    return "<?xml version=\"1.0\"?><Catalogue " + header + "><Products>" + products + "</Products>" +
           (news.empty() ? "" : "<News>" + news + "</News>") + "</Catalogue>";
}

// Each test gets a fresh fixture and so a folder of its own. Catalogues are locals of the test
// body and are destroyed before that folder, which matters because a catalogue can still write its
// NKS list when it goes.
class ProductMetadataTest : public ::testing::Test {
protected:
    // The messages are kept in static state, so without this a test could read one left by an
    // earlier test in the same process.
    void SetUp() override { CUIHelpers::ClearMessages(); }

    // The installed file is rewritten on each call, the downloaded one only when text is given: a
    // second call without it in the same test would still find the earlier download. The last
    // constructor argument is the prefix from which picture addresses are built.
    std::unique_ptr<CProductMetadata> Load(const std::string& installed, const std::string& downloaded = "") {
        WriteTextFile(m_folder.File("installed.xml"), installed);
        if (!downloaded.empty()) WriteTextFile(m_folder.File("downloaded.xml"), downloaded);
        return std::make_unique<CProductMetadata>(m_folder.File("installed.xml").c_str(),
                                                  m_folder.File("downloaded.xml").c_str(), NksPath().c_str(),
                                                  "https://pictures.example/square/");
    }
    std::string NksPath() const { return m_folder.File("NKSProducts.txt"); }

    TempFolder m_folder;
};

}  // namespace

// Both files hold the same product code, so the name alone tells which file was loaded. The
// download must be strictly later: 2024-03-11 beats 2024-03-10, while an equal date, an earlier
// one or none at all keeps the installed file.
TEST_F(ProductMetadataTest, DownloadedCatalogueIsUsedOnlyWhenNewer) {
    const std::string installed =
        Catalogue("<P name=\"Installed\" productCode=\"A\"/>", "", "version=\"4\" updateDate=\"2024-03-10\"");
    struct Case {
        const char* header;
        const char* expected;
    } cases[] = {
        {"version=\"4\" updateDate=\"2024-03-11\"", "Downloaded"},
        {"version=\"4\" updateDate=\"2024-03-10\"", "Installed"},
        {"version=\"4\" updateDate=\"2023-12-31\"", "Installed"},
        {"version=\"4\"", "Installed"},
    };
    for (const Case& c : cases) {
        auto catalogue = Load(installed, Catalogue("<P name=\"Downloaded\" productCode=\"A\"/>", "", c.header));
        ASSERT_EQ(catalogue->GetNumberOfProducts(), 1) << c.header;
        EXPECT_STREQ(catalogue->GetProduct(0)->GetName(), c.expected) << c.header;
    }
    // A downloaded file that does not parse leaves the installed one in charge.
    auto catalogue = Load(installed, "<Catalogue updateDate=\"2030-01-01\"");
    // The broken download carries a later date, 2030-01-01, so it is the failed parse and not the
    // date that decides here.
    ASSERT_EQ(catalogue->GetNumberOfProducts(), 1);
    EXPECT_STREQ(catalogue->GetProduct(0)->GetName(), "Installed");
}

TEST_F(ProductMetadataTest, HeaderIsReadFromTheRoot) {
    WriteTextFile(m_folder.File("h.xml"), Catalogue("", "", "version=\"3\" updateDate=\"2019-05-01\""));
    // Neither value can come from the header, so the checks below prove that both were written.
    int version = -1, date = -1;
    EXPECT_TRUE(CProductMetadata::ReadHeaderFromXmlFile(m_folder.File("h.xml").c_str(), version, date));
    EXPECT_EQ(version, 3);
    // Dates are held as one decimal number, year * 10000 + month * 100 + day: 2019-05-01 gives
    // 20190501. Plain integer comparison therefore orders them by time.
    EXPECT_EQ(date, 20190501);
    EXPECT_FALSE(CProductMetadata::ReadHeaderFromXmlFile(m_folder.File("missing.xml").c_str(), version, date));
}

// Version 4 loads in the other tests and 5 is refused here. A refused catalogue is still a usable
// object with no products, and the reason reaches the user only through the message.
TEST_F(ProductMetadataTest, UnreadableOrNewerVersionIsRefusedWithItsMessage) {
    auto catalogue =
        Load(Catalogue("<P name=\"X\" productCode=\"X\"/>", "", "version=\"5\" updateDate=\"2024-01-01\""));
    EXPECT_EQ(catalogue->GetNumberOfProducts(), 0);
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), "Incorrect products metadata file version: \n" +
                                                    m_folder.File("installed.xml") + "\nPlease reinstall Mirovel iOS");

    // The XML breaks off before its closing tags. Messages are not cleared between the two loads,
    // so the text below also shows that the second message took the place of the first.
    catalogue = Load("<Catalogue><Products>");
    EXPECT_EQ(catalogue->GetNumberOfProducts(), 0);
    EXPECT_EQ(CUIHelpers::GetLastMessageText(),
              "Could not read products metadata file: \n" + m_folder.File("installed.xml"));
}

TEST_F(ProductMetadataTest, ProductAttributesDemosAndDuplicates) {
    // Four products with different gaps: a full one, one repeating its code, one with a store
    // link, and one with a negative preset count and a link that only resembles a store link.
    auto catalogue = Load(
        Catalogue("<P name=\"Pads Vol 1\" fileName=\"PadsVol1\" description=\"Line one\\nLine two\" authors=\"Ann\""
                  " tags=\"Pads,Bass,Pads\" price=\"9.99\" productGroups=\"TV1\" productCode=\"TVX1\" licenseType=\"3\""
                  " osType=\"1\" numberOfPresets=\"128\" releaseDate=\"2021-06-01\" relatedProduct=\"TV1\""
                  " productImageLink=\"\" productPageLink=\"https://maker.example/pads\">"
                  "<Demos><D name=\"Demo 1\" url=\"https://audio.example/1\"/><D name=\"Demo 2\"/></Demos>"
                  "<Upgrades><U fromProductCode=\"TVX0\" upgradePrice=\"5\"/></Upgrades></P>"
                  "<P name=\"Second\" productCode=\"TVX1\"/>"
                  "<P name=\"Synth\" productCode=\"TV1\" licenseType=\"1\" osType=\"4\""
                  " productPageLink=\"https://store.example/app/mirovel/id1234567?mt=8\"/>"
                  "<P name=\"Odd\" productCode=\"ODD\" osType=\"3\" numberOfPresets=\"-4\" "
                  "productPageLink=\"https://x/idabc\"/>"));
    ASSERT_EQ(catalogue->GetNumberOfProducts(), 3);  // the second TVX1 is dropped

    CProduct* pads = catalogue->GetProductByCode("TVX1");
    ASSERT_NE(pads, nullptr);
    EXPECT_STREQ(pads->GetName(), "Pads Vol 1");
    EXPECT_STREQ(pads->GetFileName(), "PadsVol1");
    // The catalogue holds a backslash followed by the letter n, not a line break, and the getter
    // hands those two characters on unchanged.
    EXPECT_STREQ(pads->GetDescription(), "Line one\\nLine two");
    EXPECT_EQ(pads->GetNumberOfPresets(), 128u);
    EXPECT_STREQ(pads->GetReleaseDate(), "2021-06-01");
    EXPECT_EQ(pads->GetReleaseDateValue(), 20210601);
    // licenseType 3 makes an expansion, which is reported as product type 2; licenseType 1 is
    // reported as type 1 further down.
    EXPECT_TRUE(pads->isExpansion());
    EXPECT_EQ(pads->GetProductType(), 2);
    // The platform is not the raw osType: in this test 1 gives 1, 3 gives 2 and 4 gives 3.
    EXPECT_EQ(pads->GetProductPlatform(), 1);
    EXPECT_STREQ(pads->GetRelatedProductCode(), "TV1");
    // The productImageLink attribute is present but empty, so the address is built as prefix,
    // product code and ".png". Leaving the attribute out gives null instead, as the synth shows.
    EXPECT_STREQ(pads->GetProductImageURL(), "https://pictures.example/square/TVX1.png");
    EXPECT_STREQ(pads->GetProductPageURL(), "https://maker.example/pads");
    ASSERT_EQ(pads->GetNumberOfAudioDemos(), 2);
    EXPECT_STREQ(pads->GetAudioDemo(0)->GetSoundCloudURL(), "https://audio.example/1");
    // A demo without a url still counts and keeps its index; only its address is null. Callers
    // must check the address as well as the demo.
    EXPECT_EQ(pads->GetAudioDemo(1)->GetSoundCloudURL(), nullptr);
    EXPECT_EQ(pads->GetAudioDemo(2), nullptr);
    EXPECT_EQ(pads->GetAudioDemo(-1), nullptr);
    EXPECT_EQ(pads->GetNumberOfUpgrades(), 1);

    CProduct* synth = catalogue->GetProductByCode("TV1");
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->GetProductType(), 1);
    EXPECT_EQ(synth->GetProductPlatform(), 3);
    EXPECT_EQ(synth->GetProductImageURL(), nullptr);  // no attribute: no address
    // The digits after "/id" are taken and a short store address is built from them, dropping the
    // rest of the path and "?mt=8". The page, buy and download addresses all come out the same.
    EXPECT_STREQ(synth->GetProductPageURL(), "https://apps.apple.com/app/id1234567");
    EXPECT_STREQ(synth->GetProductBuyURL(), "https://apps.apple.com/app/id1234567");
    EXPECT_STREQ(synth->GetProductDownloadURL(), "https://apps.apple.com/app/id1234567");
    EXPECT_STREQ(synth->GetFileName(), "Synth");  // the name stands in for a missing file name

    CProduct* odd = catalogue->GetProductByCode("ODD");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetProductPlatform(), 2);
    // The getter is unsigned, so -4 has to be brought to 0 rather than wrap to a huge count.
    EXPECT_EQ(odd->GetNumberOfPresets(), 0u);
    EXPECT_STREQ(odd->GetProductPageURL(), "https://x/idabc");  // no store identifier

    // One lookup accepts either the file name or the display name. Both this and the lookup by
    // code are case-sensitive.
    EXPECT_EQ(catalogue->GetProductByName("PadsVol1"), pads);
    EXPECT_EQ(catalogue->GetProductByName("Pads Vol 1"), pads);
    EXPECT_EQ(catalogue->GetProductByName("pads vol 1"), nullptr);
    EXPECT_EQ(catalogue->GetProductByCode("tvx1"), nullptr);
}

TEST_F(ProductMetadataTest, TagsAreDistinctAndSorted) {
    auto catalogue =
        Load(Catalogue("<P productCode=\"A\" tags=\"Pads,Bass,Pads\"/>"
                       "<P productCode=\"B\" tags=\"Keys, Bass\"/>"
                       "<P productCode=\"C\"/>"));
    std::vector<std::string> tags;
    for (int i = 0; i < catalogue->GetNumberOfTags(); ++i) tags.push_back(catalogue->GetTag(i));
    // Tags are split at commas without trimming, so "Keys, Bass" yields "Keys" and " Bass", and
    // the latter is distinct from "Bass". It sorts first because a space comes before the letters.
    EXPECT_EQ(tags, (std::vector<std::string>{" Bass", "Bass", "Keys", "Pads"}));
    // Valid indexes are 0 to 3; one past the end gives null.
    EXPECT_EQ(catalogue->GetTag(4), nullptr);
}

TEST_F(ProductMetadataTest, FiltersCombine) {
    auto catalogue =
        Load(Catalogue("<P productCode=\"E1\" tags=\"Pads\" productGroups=\"TV1\" licenseType=\"3\" osType=\"1\"/>"
                       "<P productCode=\"E2\" tags=\"Bass\" productGroups=\"TV1,TV2\" licenseType=\"3\" osType=\"3\"/>"
                       "<P productCode=\"K1\" productGroups=\"TVK\" licenseType=\"1\" osType=\"4\"/>"
                       "<P productCode=\"Q1\" tags=\"Lead\" productGroups=\"TQZ\" licenseType=\"2\" osType=\"1\"/>"));
    // Zero, or a null or empty tag, switches a filter off, and the filters that are on must all
    // match. From the rows, type 1 takes licenseType 1 and 2 and type 2 takes 3; group 1 selects
    // TV2, group 2 TV1, group 3 both TVK and TQZ, and group 4 nothing here.
    struct Case {
        const char* tag;
        int platform, type, group;
        std::vector<std::string> codes;
    } cases[] = {
        {nullptr, 0, 0, 0, {"E1", "E2", "K1", "Q1"}},
        {"", 0, 0, 0, {"E1", "E2", "K1", "Q1"}},
        {"Pads", 0, 0, 0, {"E1", "K1"}},  // a product without tags passes every tag
        {"pads", 0, 0, 0, {"K1"}},
        {nullptr, 1, 0, 0, {"E1", "Q1"}},
        {nullptr, 2, 0, 0, {"E2"}},
        {nullptr, 3, 0, 0, {"K1"}},
        {nullptr, 0, 1, 0, {"K1", "Q1"}},
        {nullptr, 0, 2, 0, {"E1", "E2"}},
        {nullptr, 0, 0, 1, {"E2"}},
        {nullptr, 0, 0, 2, {"E1", "E2"}},
        {nullptr, 0, 0, 3, {"K1", "Q1"}},
        {nullptr, 0, 0, 4, {}},
        {"Bass", 2, 2, 1, {"E2"}},
    };
    for (const Case& c : cases) {
        // The vector starts with a null entry to prove that GetProducts empties it first; if the
        // entry stayed, the loop below would dereference it.
        std::vector<CProduct*> out{nullptr};
        catalogue->GetProducts(out, c.tag, c.platform, c.type, c.group);
        std::vector<std::string> codes;
        for (CProduct* p : out) codes.push_back(p->GetProductCode());
        // A null tag is replaced by text because streaming a null char pointer is undefined.
        EXPECT_EQ(codes, c.codes) << (c.tag ? c.tag : "null") << " " << c.platform << c.type << c.group;
    }
}

TEST_F(ProductMetadataTest, SaleRunsFromItsStartUpToTheDayBeforeItsEnd) {
    // The sale is judged against the current day, so its dates have to be relative to today; fixed
    // ones would age.
    const std::string y = DateFromToday(-1), t = DateFromToday(0), m = DateFromToday(1);
    auto product = [](const char* code, const std::string& start, const std::string& end) {
        return "<P productCode=\"" + std::string(code) +
               "\" price=\"10\" salePrice=\"5\" description=\"Body\""
               " saleDescription=\"Half price\" saleStartDate=\"" +
               start + "\" saleEndDate=\"" + end + "\"/>";
    };
    // The two edges are ENDS, whose end date is today and whose sale is already over, and STARTS,
    // whose sale begins today and already counts.
    auto catalogue = Load(Catalogue(product("RUN", y, m) + product("ENDS", y, t) + product("STARTS", t, m) +
                                    product("LATER", m, DateFromToday(5)) + product("NONE", "", "")));
    struct Case {
        const char* code;
        bool onSale;
    } cases[] = {{"RUN", true}, {"ENDS", false}, {"STARTS", true}, {"LATER", false}, {"NONE", false}};
    for (const Case& c : cases) {
        CProduct* p = catalogue->GetProductByCode(c.code);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->IsOnSale(), c.onSale) << c.code;
        EXPECT_STREQ(p->GetCurrentPrice(), c.onSale ? "5" : "10") << c.code;
        char text[64];
        // The length passed is the number of characters without the terminator, hence one less
        // than the buffer. The last argument, when true, leaves the sale text out even during a
        // sale.
        p->GetCurrentDescription(text, 63, false);
        EXPECT_STREQ(text, c.onSale ? "Half price\\n\\nBody" : "Body") << c.code;
        p->GetCurrentDescription(text, 63, true);
        EXPECT_STREQ(text, "Body");
    }
    char cut[8];
    // Seven characters and the terminator exactly fill the eight bytes: "Half price" is cut to
    // "Half pr".
    catalogue->GetProductByCode("RUN")->GetCurrentDescription(cut, 7, false);
    EXPECT_STREQ(cut, "Half pr");
}

TEST_F(ProductMetadataTest, NewsItemsInFileOrder) {
    auto catalogue = Load(Catalogue("<P productCode=\"A\"/>",
                                    "<N id=\"7\" title=\"New pack\" link=\"https://maker.example/n7\""
                                    " relatedProductCodes=\"A,B\" startDate=\"2024-01-02\" endDate=\"2024-02-03\"/>"
                                    "<N id=\"x\"/>"));
    ASSERT_EQ(catalogue->GetNumberOfNews(), 2);
    CProductNews* first = catalogue->GetNews(0);
    EXPECT_EQ(first->GetId(), 7);
    EXPECT_EQ(first->GetStartDate(), 20240102);
    EXPECT_EQ(first->GetEndDate(), 20240203);
    EXPECT_STREQ(first->GetTitle(), "New pack");
    EXPECT_STREQ(first->GetLink(), "https://maker.example/n7");
    EXPECT_STREQ(first->GetRelatedProductCodes(), "A,B");
    // An id that is not a number becomes 0 and the item is kept, so ids need not be unique or
    // meaningful.
    EXPECT_EQ(catalogue->GetNews(1)->GetId(), 0);
    EXPECT_EQ(catalogue->GetNews(1)->GetTitle(), nullptr);
    EXPECT_EQ(catalogue->GetNews(2), nullptr);

    // The temporary catalogue lives until the end of this statement, long enough for the call.
    EXPECT_EQ(Load(Catalogue("<P productCode=\"A\"/>"))->GetNumberOfNews(), 0);
}

TEST_F(ProductMetadataTest, NksListIsReadAndWrittenWithCrLf) {
    const std::string products =
        "<P productCode=\"EXP1\" productGroups=\"TV1\" licenseType=\"3\" osType=\"1\"/>"
        "<P productCode=\"EXP2\" productGroups=\"TV1,TV2\" licenseType=\"3\" osType=\"2\"/>"
        "<P productCode=\"EXP3\" productGroups=\"TV2\" licenseType=\"3\" osType=\"1\"/>"
        "<P productCode=\"APP\" productGroups=\"TV1\" licenseType=\"1\" osType=\"1\"/>"
        "<P productCode=\"EXP4\" productGroups=\"TV1\" licenseType=\"3\" osType=\"3\"/>";
    // The reader has to cope with CR LF and bare LF endings, a code that is not in the catalogue,
    // and a product that is no expansion.
    WriteTextFile(NksPath(), "EXP1\r\nEXP2\nUNKNOWN\r\nAPP\r\n");
    {
        // The inner scope matters: no save is called here, so the list is written when the
        // catalogue is destroyed, and the file can only be checked after the brace.
        auto catalogue = Load(Catalogue(products));
        EXPECT_TRUE(catalogue->GetProductByCode("EXP1")->isNKSContentInstalled());
        EXPECT_TRUE(catalogue->GetProductByCode("EXP2")->isNKSContentInstalled());
        EXPECT_TRUE(catalogue->GetProductByCode("APP")->isNKSContentInstalled());
        EXPECT_FALSE(catalogue->GetProductByCode("EXP3")->isNKSContentInstalled());
        // Neither mark reaches the file: EXP3 belongs to TV2 only, and EXP4 is in TV1 but its
        // osType 3 means platform 2. APP is dropped as well, being no expansion although it was
        // read as installed.
        catalogue->GetProductByCode("EXP3")->setNKSContentInstalled(true);
        catalogue->GetProductByCode("EXP4")->setNKSContentInstalled(true);
    }
    // Only installed TV1 expansions of platform 1 are kept, each line ended by CR LF.
    EXPECT_EQ(ReadTextFile(NksPath()), "EXP1\r\nEXP2\r\n");
}

TEST_F(ProductMetadataTest, UnreadableCatalogueKeepsTheNksList) {
    WriteTextFile(NksPath(), "EXP1\r\n");
    { auto catalogue = Load("not xml"); }
    // With no products loaded there is nothing to write back, and saving that would wipe the
    // user's installed marks. The list must outlive a catalogue that failed to load.
    EXPECT_EQ(ReadTextFile(NksPath()), "EXP1\r\n");
}

TEST_F(ProductMetadataTest, ALinkOrAHardLinkAtTheNksListsNameIsReplacedAndTheFileItNamesKept) {
    // The list is a cache of the program's own, written at its own name: a link there is replaced
    // as a name, never written through, and a hard link's other name keeps what it held.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a hard link" : "a link");
        const std::string users = m_folder.File("users-notes.txt");
        WriteTextFile(users, "the user's own\n");
        ::unlink(NksPath().c_str());
        // Both calls fail if the name already exists, and the first round leaves a regular file
        // there, which is why the name is removed beforehand.
        ASSERT_EQ(hard ? ::link(users.c_str(), NksPath().c_str()) : ::symlink(users.c_str(), NksPath().c_str()), 0);
        {
            auto catalogue =
                Load(Catalogue("<P productCode=\"EXP1\" productGroups=\"TV1\" licenseType=\"3\" osType=\"1\"/>"));
            catalogue->GetProductByCode("EXP1")->setNKSContentInstalled(true);
            // The save is called outright to check its result. The checks on the files come after
            // the scope, so they also cover whatever the destructor writes.
            EXPECT_TRUE(catalogue->SaveNKSProducts());
        }
        EXPECT_EQ(ReadTextFile(users), "the user's own\n");
        struct stat info {};
        // lstat looks at the name itself; stat would follow a surviving link and report the
        // regular file behind it. The link count of 1 rules out a name still shared with the
        // user's file.
        ASSERT_EQ(::lstat(NksPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1);
        EXPECT_EQ(ReadTextFile(NksPath()), "EXP1\r\n");
    }
}

TEST_F(ProductMetadataTest, CurrentNewsIncludeBothEndsOfTheirWindow) {
    auto catalogue = Load(Catalogue("",
                                    "<N id=\"1\" title=\"March\" startDate=\"2026-03-01\" endDate=\"2026-03-31\"/>"
                                    "<N id=\"2\" title=\"Open\" endDate=\"2026-12-31\"/>"
                                    "<N id=\"3\" title=\"No end\" startDate=\"2026-01-01\"/>"));
    // The first item runs from 20260301 to 20260331, both days included. The second has no start
    // and counts as already begun, while the third has no end and is never listed.
    struct Case {
        int32_t today;
        std::vector<int> ids;
    } cases[] = {
        {20260228, {2}}, {20260301, {1, 2}}, {20260315, {1, 2}}, {20260331, {1, 2}}, {20260401, {2}},
    };
    for (const Case& c : cases) {
        std::vector<CProductNews*> list(3, nullptr);  // emptied before it is filled
        EXPECT_EQ(catalogue->GetCurrentNews(list, c.today), static_cast<int>(c.ids.size())) << c.today;
        std::vector<int> ids;
        for (CProductNews* news : list) ids.push_back(news->GetId());
        EXPECT_EQ(ids, c.ids) << c.today;
    }
    // Without a date: the local day.
    auto today = Load(Catalogue(
        "", "<N id=\"4\" title=\"Now\" startDate=\"" + DateFromToday(0) + "\" endDate=\"" + DateFromToday(0) + "\"/>"));
    std::vector<CProductNews*> list;
    // Start and end are both today, so the item is found only if both ends are included and the
    // default date is the local one.
    EXPECT_EQ(today->GetCurrentNews(list), 1);
}
