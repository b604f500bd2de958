// The choice of presets for the public online library and the keys of what goes up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/COnlineLibrary.h"
#include "library/SPresetMetadata.h"

namespace {

// No trailing slash, so a plain prefix test would also match "/docsX"; several cases below depend
// on that.
constexpr const char* kRoot = "/docs";

// The record starts zeroed and each copy stops one byte short of its field, so the strings stay
// terminated; longer text is cut silently.
SPresetMetadata Preset(const std::string& path, const char* categories, const char* author) {
    SPresetMetadata record{};
    std::strncpy(record.m_szPath, path.c_str(), sizeof record.m_szPath - 1);
    std::strncpy(record.m_szCategories, categories, sizeof record.m_szCategories - 1);
    std::strncpy(record.m_szAuthor, author, sizeof record.m_szAuthor - 1);
    return record;
}

// Passes pointers into the caller's vector, which must stay alive and unchanged until the call
// returns. Order is kept, and with currentOnly the first record is the one chosen.
COnlineLibrary::SChoice Choose(const std::vector<SPresetMetadata>& records, bool currentOnly,
                               const std::string& user = "Ann") {
    std::vector<const SPresetMetadata*> offered;
    for (const SPresetMetadata& r : records) offered.push_back(&r);
    return COnlineLibrary::ChooseUploads(offered, currentOnly, kRoot, user);
}

// Three of nine records pass. Foreign fails on its author and Blank on a category list with
// nothing before "%". Sibling merely shares the letters of the root, Inside has the root in the
// middle of its path, Escape climbs out through "..", and the last path has "Name@" before the
// root.
TEST(OnlineLibraryChoice, AllPresetsTakeOnlyOwnCategorisedFilesBelowThePresetsFolder) {
    const std::vector<SPresetMetadata> records = {
        Preset("/docs/Presets/A.tvpr", "Pad%", "Ann"),
        Preset("/docs/Presets/Bank/B.tvpr", "Bass%", "Ann"),
        Preset("/docs/Presets/C#1.tvpr", "Lead%", "Ann"),
        Preset("/docs/Presets/Foreign.tvpr", "Pad%", "Bob"),
        Preset("/docs/Presets/Blank.tvpr", "%", "Ann"),
        Preset("/docsX/Presets/Sibling.tvpr", "Pad%", "Ann"),
        Preset("/elsewhere/docs/Presets/Inside.tvpr", "Pad%", "Ann"),
        Preset("/docs/Presets/../Escape.tvpr", "Pad%", "Ann"),
        Preset("Name@/docs/Presets/Bank.tvpb", "Pad%", "Ann"),
    };
    const COnlineLibrary::SChoice choice = Choose(records, false);
    EXPECT_EQ(choice.message, "");
    EXPECT_EQ(choice.question, "Are you sure you want to upload these presets to the online user library?");
    // Paths keep the offered order and their "#"; that character is replaced only when the upload
    // key is built.
    EXPECT_EQ(choice.paths, (std::vector<std::string>{"/docs/Presets/A.tvpr", "/docs/Presets/Bank/B.tvpr",
                                                      "/docs/Presets/C#1.tvpr"}));
    // One left asks about one.
    EXPECT_EQ(Choose({records[0], records[3]}, false).question,
              "Are you sure you want to upload this preset to the online user library?");
}

// The reasons have a rank: location first, then blank categories, then author. In "blank beats
// foreign" both records have the wrong author, yet the one without categories decides the message.
TEST(OnlineLibraryChoice, RefusalsSayWhyAndTheCurrentPresetsAuthorIsCheckedToo) {
    struct SCase {
        const char* name;
        std::vector<SPresetMetadata> records;
        bool currentOnly;
        std::string user;
        const char* message;
    };
    const char* folder = "No presets were uploaded. Please make sure there are presets under Mirovel's Presets folder.";
    const char* blank = "No presets were uploaded. Please make sure preset instrument types is not blank.";
    const char* foreign =
        "No presets were uploaded. Please make sure author name is the same as the registered user name.";
    // Two cases are easy to misread. "%Pad%" counts as blank although a type follows, because the
    // entry before the first "%" is empty. An empty author with an empty user name are equal
    // strings but still no match, so a missing user name cannot claim unsigned presets.
    const SCase cases[] = {
        {"empty list", {}, false, "Ann", folder},
        {"outside only", {Preset("/tmp/A.tvpr", "Pad%", "Ann")}, false, "Ann", folder},
        {"blank beats foreign",
         {Preset("/docs/Presets/A.tvpr", "", "Bob"), Preset("/docs/Presets/B.tvpr", "Pad%", "Bob")},
         false,
         "Ann",
         blank},
        {"foreign only", {Preset("/docs/Presets/A.tvpr", "Pad%", "Bob")}, false, "Ann", foreign},
        {"no author", {Preset("/docs/Presets/A.tvpr", "Pad%", "")}, false, "Ann", foreign},
        {"no user name matches nobody", {Preset("/docs/Presets/A.tvpr", "Pad%", "")}, false, "", foreign},
        {"current outside", {Preset("/docs/Other/A.tvpr", "Pad%", "Ann")}, true, "Ann", folder},
        {"current blank", {Preset("/docs/Presets/A.tvpr", "%Pad%", "Ann")}, true, "Ann", blank},
        {"current foreign", {Preset("/docs/Presets/A.tvpr", "Pad%", "Bob")}, true, "Ann", foreign},
    };
    // The case name is added to each check, since the loop would otherwise report the same line
    // for all of them.
    for (const SCase& c : cases) {
        const COnlineLibrary::SChoice choice = Choose(c.records, c.currentOnly, c.user);
        EXPECT_EQ(choice.message, c.message) << c.name;
        // A refusal carries a message alone: no paths and no question, so there is nothing to
        // confirm.
        EXPECT_TRUE(choice.paths.empty()) << c.name;
        EXPECT_EQ(choice.question, "") << c.name;
    }
    // The current preset alone is asked about, whatever else is offered.
    const COnlineLibrary::SChoice current =
        Choose({Preset("/docs/Presets/A.tvpr", "Pad%", "Ann"), Preset("/docs/Presets/B.tvpr", "Pad%", "Ann")}, true);
    // Both presets would qualify, so the second is left out only because of currentOnly, and the
    // question turns singular.
    EXPECT_EQ(current.paths, std::vector<std::string>{"/docs/Presets/A.tvpr"});
    EXPECT_EQ(current.question, "Are you sure you want to upload this preset to the online user library?");
}

// A key is the path with the root replaced by "OnlineLibrary/Mirovel". On the way "#" becomes "$"
// and a backslash becomes a slash, so "/docs/Waveforms/My Saw#2.wav" ends in "Waveforms/My
// Saw$2.wav". The root itself, with or without a slash, names no file and gives no key.
TEST(OnlineLibraryChoice, KeysComeOnlyFromFilesBelowTheRoot) {
    struct SCase {
        const char* path;
        const char* key;  // null: refused
    } cases[] = {
        {"/docs/Presets/A.tvpr", "OnlineLibrary/Mirovel/Presets/A.tvpr"},
        {"/docs/Waveforms/My Saw#2.wav", "OnlineLibrary/Mirovel/Waveforms/My Saw$2.wav"},
        {"/docs/Presets\\Win.tvpr", "OnlineLibrary/Mirovel/Presets/Win.tvpr"},
        {"/docsX/Presets/A.tvpr", nullptr},
        {"/docs", nullptr},
        {"/docs/", nullptr},
        {"/docs/Presets/../../etc/passwd", nullptr},
        {"/other/docs/Presets/A.tvpr", nullptr},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a key from an earlier pass cannot hide one wrongly set or left
        // unset.
        std::string key;
        EXPECT_EQ(COnlineLibrary::UploadKey(kRoot, c.path, key), c.key != nullptr) << c.path;
        EXPECT_EQ(key, c.key ? c.key : "") << c.path;
    }
    std::string key;
    // An empty root is a prefix of every path, so it has to be refused outright instead of letting
    // any file through.
    EXPECT_FALSE(COnlineLibrary::UploadKey("", "/docs/Presets/A.tvpr", key));
}

}  // namespace
