// The library's filters: category, style, attribute, author, bank, name and date; record wrappers; upload checks.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "foundation/CFileHelpers.h"

using presetlibrary::PresetLibraryTest;

// A filter is a list of values ended by '%', and one value found anywhere in the text is enough,
// whatever the case: "Pad%" matches "Keypad%". A null or empty filter, or "(All)" alone, matches
// even an empty text, but "(All)%Pad%" does not let "Lead%" through. A filter with no '%' is one
// value, while text left after the last '%' is ignored, so "Pad%Ignored" looks for "Pad" alone.
TEST(PresetManagerValuesTest, ValuesExistInString) {
    struct SCase {
        const char* filter;
        const char* text;
        bool matches;
    } cases[] = {
        {nullptr, "Pad%", true},
        {"", "", true},
        {"(All)", "Pad%", true},
        {"(All)%", "", true},
        {"Bass%Lead%", "Lead%", true},
        {"Bass%Lead%", "Bass\\Sub%", true},
        {"Bass%Lead%", "Pad%", false},
        {"Bass", "Deep Bass%", true},
        {"bass", "BASS%", true},
        {"Pad%", "Keypad%", true},
        {"Pad%Ignored", "Ignored%", false},
        {"Pad%", "", false},
        {"(All)%Pad%", "Lead%", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CPresetManager::ValuesExistInString(c.filter, c.text, '%'), c.matches)
            << (c.filter ? c.filter : "null") << " in " << c.text;
}

namespace {

// Files a small library straight from records, so the presets need no files on disk. The rows
// differ in folder, author, bank and age so that each filter can tell them apart, and Names
// reduces a query to the names it returns.
class FiltersTest : public PresetLibraryTest {
protected:
    void SetUp() override {
        PresetLibraryTest::SetUp();
        const int now = static_cast<int>(time(nullptr));
        CPresetManager& manager = NewManager(false);
        const std::string mine = AppGroup() + "/Presets";
        // The age is in seconds and is taken off the present time: 0, 3, 8 and 40 days put the
        // rows within a day, a week, a month and beyond a month. Three rows lie in the user's own
        // folder, one elsewhere.
        struct SRow {
            std::string path;
            int age;
            const char *categories, *styles, *attributes, *author, *bank;
        } rows[] = {
            {mine + "/Deep Bass.tvpr", 0, "Bass\\Sub%", "Dark%", "Mono%", "tester", "Set A"},
            {mine + "/Sub Line.tvpr", 3 * 86400, "Bass\\Synth Bass%", "Bright%", "Poly%", "AppStore User", "Set A"},
            {mine + "/Keys.tvpr", 8 * 86400, "Keys%", "Dark%", "Mono%", "Other", "Set B"},
            {"/elsewhere/Pad.tvpr", 40 * 86400, "Pad%", "Warm%", "Poly%", "Tester", "Set B"},
        };
        for (const SRow& r : rows)
            manager.AddPreset(61, now - r.age, true, r.path.c_str(), "", 0, r.categories, r.styles, r.attributes,
                              r.author, "", r.bank);
        // A bank preset is given its name separately, since the path names the bank file and not
        // the preset.
        manager.AddBankPreset(61, now, "/banks/B.tvpb", "Bank Bass", "", 0, "Bass%", "", "", "Tester", "", "Set C");
        manager.AddPreset(61, now, false, "/online/Web Pad.tvpr", "", 0, "Pad%", "", "", "Web", "", "");
        // The rows are filed out of name order, while the expected lists below are in name order.
        manager.SortPresets();
        manager.AddFavouritePreset(Find("Keys"));
    }

    std::vector<std::string> Names(const char* category, const char* style, const char* attributes, const char* author,
                                   const char* bank, const char* name, ePresetDateFilter date = ePresetDateFilterNone,
                                   bool local = true) {
        std::vector<PresetMetadata> result;
        Manager().GetPresets(result, category, style, attributes, author, bank, name, date, local);
        std::vector<std::string> names;
        for (size_t i = 0; i < result.size(); ++i) {
            // The index of a wrapper is its position in this result, not in the whole library.
            EXPECT_EQ(result[i].index(), static_cast<int>(i));
            names.push_back(result[i].name());
        }
        return names;
    }
};

using NameList = std::vector<std::string>;

}  // namespace

// Filters of different kinds must all match, while values within one filter are alternatives: "Set
// C%My Favourites%" gives Bank Bass by its bank and Keys by its mark. "My Presets%" leaves out
// Keys, which lies in the user's folder but has another author. A name search still obeys author,
// bank and date: "bass" in "Set A%" within the last day gives Deep Bass, as Sub Line is three days
// old. An unknown date value, 5, filters nothing.
TEST_F(FiltersTest, FilterTable) {
    struct SCase {
        const char *category, *style, *attributes, *author, *bank, *name;
        ePresetDateFilter date;
        NameList expected;
    } cases[] = {
        {nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         ePresetDateFilterNone,
         {"Bank Bass", "Deep Bass", "Keys", "Pad", "Sub Line"}},
        {"(All)%",
         "(All)%",
         "(All)%",
         "(All)%",
         "(All)%",
         "",
         ePresetDateFilterNone,
         {"Bank Bass", "Deep Bass", "Keys", "Pad", "Sub Line"}},
        {"Bass%Pad%",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         ePresetDateFilterNone,
         {"Bank Bass", "Deep Bass", "Pad", "Sub Line"}},
        {"Bass",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         ePresetDateFilterNone,
         {"Bank Bass", "Deep Bass", "Sub Line"}},
        {nullptr, "Dark%", nullptr, nullptr, nullptr, nullptr, ePresetDateFilterNone, {"Deep Bass", "Keys"}},
        {nullptr, nullptr, "Poly%", nullptr, nullptr, nullptr, ePresetDateFilterNone, {"Pad", "Sub Line"}},
        {nullptr,
         nullptr,
         nullptr,
         "Tester%",
         nullptr,
         nullptr,
         ePresetDateFilterNone,
         {"Bank Bass", "Deep Bass", "Pad"}},
        {nullptr, nullptr, nullptr, nullptr, "Set B%", nullptr, ePresetDateFilterNone, {"Keys", "Pad"}},
        {nullptr, nullptr, nullptr, nullptr, "My Favourites%", nullptr, ePresetDateFilterNone, {"Keys"}},
        {nullptr, nullptr, nullptr, nullptr, "My Presets%", nullptr, ePresetDateFilterNone, {"Deep Bass", "Sub Line"}},
        {nullptr,
         nullptr,
         nullptr,
         nullptr,
         "Set C%My Favourites%",
         nullptr,
         ePresetDateFilterNone,
         {"Bank Bass", "Keys"}},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ePresetDateFilterLastDay, {"Bank Bass", "Deep Bass"}},
        {nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         ePresetDateFilterLastWeek,
         {"Bank Bass", "Deep Bass", "Sub Line"}},
        {nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         ePresetDateFilterLastMonth,
         {"Bank Bass", "Deep Bass", "Keys", "Sub Line"}},
        {nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         static_cast<ePresetDateFilter>(5),
         {"Bank Bass", "Deep Bass", "Keys", "Pad", "Sub Line"}},
        // A name search ignores the category, style and attribute filters and looks for whole
        // values and names.
        {"Pad%",
         "Warm%",
         "Poly%",
         nullptr,
         nullptr,
         "bass",
         ePresetDateFilterNone,
         {"Bank Bass", "Deep Bass", "Sub Line"}},
        {nullptr, nullptr, nullptr, nullptr, nullptr, "sub", ePresetDateFilterNone, {"Deep Bass", "Sub Line"}},
        {nullptr, nullptr, nullptr, nullptr, nullptr, "synth bass", ePresetDateFilterNone, {"Sub Line"}},
        {nullptr, nullptr, nullptr, "Other%", nullptr, "dark", ePresetDateFilterNone, {"Keys"}},
        {nullptr, nullptr, nullptr, nullptr, "Set A%", "bass", ePresetDateFilterLastDay, {"Deep Bass"}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Names(c.category, c.style, c.attributes, c.author, c.bank, c.name, c.date), c.expected)
            << (c.category ? c.category : "-") << " / " << (c.bank ? c.bank : "-") << " / " << (c.name ? c.name : "-");
    // The preset filed as not local appears in the online list and in none of the local results
    // above.
    EXPECT_EQ(Names(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ePresetDateFilterNone, false),
              NameList{"Web Pad"});
}

TEST_F(FiltersTest, WrappersCopyTheRecord) {
    std::vector<PresetMetadata> result;
    Manager().GetPresets(result, nullptr, nullptr, nullptr, nullptr, "Set C%", nullptr, ePresetDateFilterNone, true);
    ASSERT_EQ(result.size(), 1u);
    const PresetMetadata& bank = result[0];
    // The path of a bank preset joins its name and its bank file with '@', which tells apart
    // presets that share one file.
    EXPECT_EQ(bank.path(), "Bank Bass@/banks/B.tvpb");
    EXPECT_EQ(bank.bankFile(), "/banks/B.tvpb");
    EXPECT_EQ(bank.bankName(), "Set C");
    EXPECT_EQ(bank.category(), "Bass%");
    EXPECT_EQ(bank.authorName(), "Tester");
    EXPECT_TRUE(bank.isLocal());
    EXPECT_FALSE(bank.isLoaded());
    EXPECT_EQ(bank.hashValue(), static_cast<int>(bank.metadata()->m_nKeyHash));
    // The wrapper copies the fields but still points to the library's own record, so a change can
    // be made through it that the copies do not show.
    EXPECT_EQ(bank.metadata(), Find("Bank Bass"));
    // Later changes of the record are not seen by an existing wrapper.
    Manager().AddFavouritePreset(bank.metadata());
    EXPECT_FALSE(bank.isFavourite());
}

TEST_F(FiltersTest, MyPresetsAndUploadChecks) {
    const std::string mine = AppGroup() + "/Presets";
    // Both folder and author count: Keys has the folder but not the author, Pad the author but not
    // the folder. Bank Bass fails even with "/" as the folder; its path begins with its name, not
    // with a slash.
    EXPECT_TRUE(CPresetManager::IsMyPreset(Find("Deep Bass"), mine.c_str()));
    EXPECT_FALSE(CPresetManager::IsMyPreset(Find("Keys"), mine.c_str()));
    EXPECT_FALSE(CPresetManager::IsMyPreset(Find("Pad"), mine.c_str()));
    EXPECT_FALSE(CPresetManager::IsMyPreset(Find("Bank Bass"), "/"));

    SPresetMetadata* bare = Manager().AddBankPreset(61, 0, "/banks/B.tvpb", "Bare", "", 0, "", "", "", "", "", "");
    SPresetMetadata* noCategory =
        Manager().AddPreset(61, 0, true, (mine + "/NoCat.tvpr").c_str(), "", 0, "%Odd%", "", "", "Me", "", "");
    // The reasons are bits added together: 1 for a preset outside the user's folder, 2 for a
    // missing author, 4 for a missing category. The bare bank preset has all three, 1 + 2 + 4 = 7.
    // "%Odd%" counts as no category because its first value is empty, which gives 4. The author
    // "Me" adds nothing, so here any author will do, unlike in IsMyPreset.
    struct SCase {
        const SPresetMetadata* record;
        int reasons;
    } cases[] = {
        {bare, 7}, {Find("Deep Bass"), 0}, {noCategory, 4}, {Find("Pad"), 1}, {Find("Bank Bass"), 1},
    };
    for (const SCase& c : cases) EXPECT_EQ(Manager().CanUploadPreset(c.record), c.reasons) << c.record->m_szName;
}
