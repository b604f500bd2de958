// The settings store: hand-edited files, exact bytes written, items, numbers, removal, load and save results, limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CSettings.h"
#include "support/TestSupport.h"

using testsupport::ReadTextFile;
using testsupport::TempFolder;
using testsupport::WriteTextFile;

namespace {

// The store is large (256 slots of 4 KB); keep it off the stack.
std::unique_ptr<CSettings> MakeSettings(const char* path = nullptr, const char* type = "Tarvex General Settings") {
    // The arguments go in as type, start version and path. The version is held as major * 256 +
    // minor, so 256 means 1.0, and a null path leaves the store without a file of its own.
    return std::make_unique<CSettings>(type, 256, path);
}

// Collects the items of one key by asking for index 0, 1, 2 and so on until GetSetting returns
// null. The texts are copied, so the result stays valid when the store changes later. An absent
// key and a key without items both give an empty vector, so tests that must tell them apart also
// call FindKeyIndex.
std::vector<std::string> Items(const CSettings& settings, const char* name) {
    std::vector<std::string> items;
    for (int i = 0;; ++i) {
        const char* item = settings.GetSetting(name, i);
        if (item == nullptr) break;
        items.emplace_back(item);
    }
    return items;
}

using Strings = std::vector<std::string>;

}  // namespace

// A hand-edited file: comments, blank lines, LF / CR LF / lone CR line ends, blanks around
// names and items, lines that are not entries, a repeated key.
TEST(CSettingsTest, ReadsAHandEditedFile) {
    TempFolder folder;
    const std::string path = folder.File("config.txt");
    // The literals join into one text, and each piece covers one reading rule. The mixed line ends
    // are deliberate: "A = x , y" ends in a lone CR, so "=z" must be seen as a separate line and
    // not as part of the item y.
    const std::string fixture =
        "Type=General\r\n"
        "Version=1.5\n"
        "' A = commented out\r\n"
        "\r\n"
        "A = x , y\r"  // lone CR ends the line
        "=z\n"
        "B\r\n"
        "   \n"
        "Gaps=a,,b\r\n"
        "Empty=\r\n"
        " Padded  =   1  ,  two words  \n"
        "Later=first\r\n"
        "Eq=k=v,w\r\n"
        "Later= second , third\r\n"
        " Type=not the type\r\n"
        "Last=no line end";
    ASSERT_TRUE(WriteTextFile(path, fixture));

    // The path given here is the one LoadSettings(nullptr) falls back on. The type "Before"
    // differs from the file's, so the check for "General" can only pass if the Type line was
    // applied.
    auto settings = MakeSettings(path.c_str(), "Before");
    ASSERT_EQ(settings->LoadSettings(nullptr), 0);

    EXPECT_STREQ(settings->GetType(), "General");
    // 1.5 is stored as 1 * 256 + 5 = 261.
    EXPECT_EQ(settings->GetVersion(), 261);

    // Everything before the = belongs to the name, blanks included, while the items around the
    // comma are trimmed to "x" and "y".
    EXPECT_EQ(Items(*settings, "A "), (Strings{"x", "y"})) << "the name keeps its blank";
    // No entry may come from a name without its blank, a line without =, a line with nothing
    // before the =, a line of blanks, or a line that starts with an apostrophe.
    EXPECT_EQ(settings->FindKeyIndex("A"), -1);
    EXPECT_EQ(settings->FindKeyIndex("B"), -1);
    EXPECT_EQ(settings->FindKeyIndex(""), -1);
    EXPECT_EQ(settings->FindKeyIndex("   "), -1);
    EXPECT_EQ(settings->FindKeyIndex("' A "), -1);
    EXPECT_EQ(Items(*settings, "Gaps"), (Strings{"a"})) << "the list ends at the first empty item";
    // A key with nothing after the = still exists and takes a place, but it has no item 0.
    // Presence and content therefore need separate checks.
    EXPECT_GE(settings->FindKeyIndex("Empty"), 0);
    EXPECT_EQ(settings->GetSetting("Empty"), nullptr);
    EXPECT_EQ(Items(*settings, " Padded  "), (Strings{"1", "two words"}));
    EXPECT_EQ(Items(*settings, "Eq"), (Strings{"k=v", "w"})) << "the name ends at the first =";
    // The second "Later" line replaces the items of the first and does not add to them.
    EXPECT_EQ(Items(*settings, "Later"), (Strings{"second", "third"}));
    // The leading blank makes this an ordinary key. Only a line whose name is exactly "Type" sets
    // the type, which is why GetType still gives "General".
    EXPECT_EQ(Items(*settings, " Type"), (Strings{"not the type"}));
    EXPECT_EQ(Items(*settings, "Last"), (Strings{"no line end"}));

    // Keys in order of first appearance; the repeated key kept its first place.
    const char* order[] = {"A ", "Gaps", "Empty", " Padded  ", "Later", "Eq", " Type", "Last"};
    // "Later" comes before "Eq" because its first line stands above "Eq" in the file, although its
    // final items come from a line below.
    EXPECT_EQ(settings->GetNumberOfKeys(), 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(settings->FindKeyIndex(order[k]), k) << order[k];
}

// Each case starts from version 256 and type "Kept", so a value that the file does not mention
// shows up as unchanged.
TEST(CSettingsTest, VersionAndTypeLines) {
    struct Case {
        const char* file;
        int version;
        const char* type;
    };
    const std::string longType(100, 't');
    // The case table holds only a pointer into this string, so the string must be a named variable
    // that outlives the loop.
    const std::string longTypeLine = "Type=" + longType + "\n";
    // In the clamped case the sum is 2147483647 * 256 + 2147483647 = 2147483647 * 257. The LL
    // suffix keeps that product in 64 bits, and its low 32 bits are 2147483391, the version
    // expected. Blanks around the two numbers are skipped, so " 3 . 12" gives 780, and text
    // without digits gives 0.
    const Case cases[] = {
        {"Version=2\n", 512, "Kept"},  // no "." gives minor 0
        {"Version=1.0\n", 256, "Kept"},
        {"Version=0.7\r\n", 7, "Kept"},
        {"Version= 3 . 12\n", 3 * 256 + 12, "Kept"},
        {"Version=junk\n", 0, "Kept"},
        {"Type=\n", 256, ""},
        {longTypeLine.c_str(), 256, nullptr},  // cut to 63 characters
        // Both parts clamped to the int range, the sum wrapped to 32 bits.
        {"Version=99999999999.99999999999\n", static_cast<int>(static_cast<uint32_t>(INT_MAX * 257LL)), "Kept"},
        {"Other=1\n", 256, "Kept"},  // neither line: both keep their values
    };
    TempFolder folder;
    const std::string path = folder.File("v.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteTextFile(path, c.file));
        // A store reused between cases would carry over the version and type of the previous file,
        // because loading keeps them when the lines are missing.
        auto settings = MakeSettings(nullptr, "Kept");
        ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
        EXPECT_EQ(settings->GetVersion(), c.version);
        // A null type marks the case with the long name, where the first 63 of the 100 characters
        // must remain. The temporary from substr lives until the comparison has finished.
        EXPECT_STREQ(settings->GetType(), c.type != nullptr ? c.type : longType.substr(0, 63).c_str());
        // The two header lines are taken out of the key list. If they were also kept as keys, a
        // save would write them a second time below the header.
        EXPECT_EQ(settings->FindKeyIndex("Version"), -1);
        EXPECT_EQ(settings->FindKeyIndex("Type"), -1);
    }
}

TEST(CSettingsTest, WritesExactBytes) {
    TempFolder folder;
    const std::string in = folder.File("in.txt");
    const std::string out = folder.File("out.txt");

    auto fresh = MakeSettings();
    // Without keys the file still gets its two header lines, with 256 written back as "1.0" and
    // each line ended by CR LF.
    ASSERT_EQ(fresh->SaveSettings(out.c_str()), 0);
    EXPECT_EQ(ReadTextFile(out), "Type=Tarvex General Settings\r\nVersion=1.0\r\n");

    // The input has bare LF ends, so the CR LF in the expected output shows that the writer uses
    // its own line ends and not those of the file it loaded.
    ASSERT_TRUE(WriteTextFile(in, "Type=General\nVersion=1.5\nA=x,y\n"));
    auto settings = MakeSettings();
    ASSERT_EQ(settings->LoadSettings(in.c_str()), 0);
    // An empty text creates a key without items, which is written as "Empty=" and so survives the
    // next load.
    settings->SetSetting("Empty", "");
    settings->SetSetting("Number", -42);
    // Float values become text with two decimals at the moment they are set: 0.5 is stored as
    // "0.50" and 1.0 as "1.00".
    settings->DefaultSetting("Half", 0.5f);
    settings->DefaultSetting("Quarter", 0.25f);
    settings->DefaultSetting("One", 1.0f);
    // Trimming takes the blanks around each item but not those inside, so " a b ,c " is written as
    // "a b,c".
    settings->SetSetting("Spaced", " a b ,c ");
    settings->SetSetting("A", "x , y");  // set again: keeps its first place
    ASSERT_EQ(settings->SaveSettings(out.c_str()), 0);
    // The lines follow the order in which the keys were first set, and the loaded key comes first.
    EXPECT_EQ(ReadTextFile(out),
              "Type=General\r\n"
              "Version=1.5\r\n"
              "A=x,y\r\n"
              "Empty=\r\n"
              "Number=-42\r\n"
              "Half=0.50\r\n"
              "Quarter=0.25\r\n"
              "One=1.00\r\n"
              "Spaced=a b,c\r\n");

    // A second save replaces the file rather than appending to it.
    settings->ResetSettings();
    ASSERT_EQ(settings->SaveSettings(nullptr), 0) << "the path of the last save is kept";
    // The reset dropped the keys but not the type and version, and the null path led to out.txt:
    // the earlier save had replaced the path stored by loading in.txt.
    EXPECT_EQ(ReadTextFile(out), "Type=General\r\nVersion=1.5\r\n");
}

TEST(CSettingsTest, RoundTripKeepsEveryKeyAndTheBytes) {
    TempFolder folder;
    const std::string first = folder.File("first.txt");
    const std::string second = folder.File("second.txt");

    auto settings = MakeSettings();
    settings->SetSetting("Hardware Sample Rate", 44100);
    // The text is split at its commas into ten items, and saving joins them again with a plain
    // comma.
    settings->SetSetting("Easy 5", "Attack,o1va,o2va,o3va,o1fa,o2fa,o3fa,f1fa,f2fa,f3fa");
    settings->SetSetting("Default Preset", "ARP Multisaw");
    settings->SetSetting("No Items", "");
    std::string many;
    // Builds "0,1,...,127" with no comma at the end. 128 is the largest number of items a key can
    // hold, so one more would be lost in the round trip.
    for (int i = 0; i < 128; ++i) many.append(i ? "," : "").append(std::to_string(i));
    settings->SetSetting("Many", many.c_str());
    // A slot filled to its last byte: "F" + NUL and one item of 4093 characters + NUL.
    const std::string full(4093, 'f');
    // The count is 1 + 1 + 4093 + 1 = 4096 bytes, the whole slot. In the file, "F=" and the item
    // make 4095 characters, which is also the most that one read takes, so this key tests both
    // limits at once.
    settings->SetSetting("F", full.c_str());
    // Checked before saving, so that a later mismatch points to the file and not to the store.
    ASSERT_EQ(Items(*settings, "F"), (Strings{full}));
    ASSERT_EQ(settings->SaveSettings(first.c_str()), 0);

    // The different start type proves that "Tarvex General Settings" is read from the file and is
    // not left over from construction.
    auto loaded = MakeSettings(nullptr, "Other");
    ASSERT_EQ(loaded->LoadSettings(first.c_str()), 0);
    EXPECT_STREQ(loaded->GetType(), "Tarvex General Settings");
    EXPECT_EQ(loaded->GetVersion(), 256);
    EXPECT_EQ(loaded->GetSettingInt("Hardware Sample Rate"), 44100);
    EXPECT_EQ(Items(*loaded, "Easy 5").size(), 10u);
    EXPECT_EQ(Items(*loaded, "Many"), Items(*settings, "Many"));
    EXPECT_EQ(Items(*loaded, "F"), (Strings{full}));
    // It was the fourth key set, so index 3 shows that a key without items keeps its place through
    // the file.
    EXPECT_EQ(loaded->FindKeyIndex("No Items"), 3);

    ASSERT_EQ(loaded->SaveSettings(second.c_str()), 0);
    // Equal bytes mean that loading and saving again changes nothing: neither order, number texts,
    // separators nor line ends drift from one session to the next.
    EXPECT_EQ(ReadTextFile(first), ReadTextFile(second));
}

TEST(CSettingsTest, ItemsAndDefaults) {
    auto settings = MakeSettings();
    settings->SetSetting("Two", "a,b");
    EXPECT_STREQ(settings->GetSetting("Two"), "a");
    // Indexes start at 0, and an index below 0 or past the last item gives null, not a
    // neighbouring text.
    EXPECT_STREQ(settings->GetSetting("Two", 1), "b");
    EXPECT_EQ(settings->GetSetting("Two", 2), nullptr);
    EXPECT_EQ(settings->GetSetting("Two", 5), nullptr);
    EXPECT_EQ(settings->GetSetting("Two", -1), nullptr);
    EXPECT_EQ(settings->GetSetting("two"), nullptr) << "names are compared exactly";
    EXPECT_EQ(settings->GetSetting("Absent"), nullptr);
    EXPECT_EQ(settings->GetSetting(nullptr), nullptr);

    settings->SetSetting("K", "");
    EXPECT_EQ(settings->FindKeyIndex("K"), 1);
    EXPECT_EQ(settings->GetSetting("K"), nullptr);
    // A default is applied when the key has no items, not only when the key is absent. "K" exists
    // but is empty here, so it receives "3".
    settings->DefaultSetting("K", "3");
    EXPECT_STREQ(settings->GetSetting("K"), "3");
    // The text, integer and float forms are each tried against a key that has an item, and none of
    // them may overwrite it.
    settings->DefaultSetting("K", "4");
    settings->DefaultSetting("K", 5);
    settings->DefaultSetting("K", 6.0f);
    EXPECT_STREQ(settings->GetSetting("K"), "3") << "a key with items keeps them";
    settings->DefaultSetting("I", 101);
    EXPECT_EQ(settings->GetSettingInt("I"), 101);
    settings->DefaultSetting("Max Filter Resonance", 200.0f);
    EXPECT_STREQ(settings->GetSetting("Max Filter Resonance"), "200.00");
    EXPECT_EQ(settings->FindKeyIndex("I"), 2) << "a default on a new key takes the next place";

    // Ignored calls.
    const int keys = settings->GetNumberOfKeys();
    // Missing names, missing values and the name "(null)" must neither add a key nor fail. A null
    // value differs from an empty text: the empty text creates a key, null does nothing.
    settings->SetSetting(nullptr, "x");
    settings->SetSetting("N", static_cast<const char*>(nullptr));
    settings->SetSetting("(null)", "x");
    settings->SetSettings("N", nullptr);
    settings->SetSettings(nullptr, nullptr);
    settings->DefaultSetting("(null)", 1);
    settings->RemoveSetting("Absent");
    settings->RemoveSetting(nullptr);
    // The count is compared with the one taken before the calls, so a key created by mistake is
    // noticed, whatever its name.
    EXPECT_EQ(settings->GetNumberOfKeys(), keys);

    // Items up to the first null or empty one.
    const char* items[] = {"p", "q", "", "r", nullptr};
    // The list ends at "", so "r" is never reached although it stands before the null.
    settings->SetSettings("List", items);
    EXPECT_EQ(Items(*settings, "List"), (Strings{"p", "q"}));

    // A key set from its own items (the texts point into the key's slot).
    settings->SetSetting("Two", settings->GetSetting("Two", 1));
    // The source text "b" lies in the slot that is being rewritten. The store has to take the text
    // over before it clears or refills the slot, or the key would end up empty or garbled.
    EXPECT_EQ(Items(*settings, "Two"), (Strings{"b"}));
    // The pointers are in swapped order. Writing "q" straight to the front of the slot would
    // destroy "p" before it is read, so only a store that copies the items first gives {"q", "p"}.
    const char* own[] = {settings->GetSetting("List", 1), settings->GetSetting("List", 0), nullptr};
    settings->SetSettings("List", own);
    EXPECT_EQ(Items(*settings, "List"), (Strings{"q", "p"}));
}

TEST(CSettingsTest, NumbersFromItems) {
    struct Case {
        const char* text;
        int integer;
        float number;
    };
    // Reading stops at the first character that does not belong to the number, and text without a
    // number gives 0. The integer form stops at "." and "e", so "1e3" is 1 as an integer but 1000
    // as a float. Integers out of range are clamped to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"440", 440, 440.0f},
        {"12abc", 12, 12.0f},
        {"-7", -7, -7.0f},
        {"+3.75", 3, 3.75f},
        {"0.5", 0, 0.5f},
        {"abc", 0, 0.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
        {"1e3,2", 1, 1000.0f},
    };
    auto settings = MakeSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text goes through the normal splitting, so "1e3,2" becomes two items and the number
        // functions read the first.
        settings->SetSetting("N", c.text);
        EXPECT_EQ(settings->GetSettingInt("N"), c.integer);
        EXPECT_FLOAT_EQ(settings->GetSettingFloat("N"), c.number);
    }
    // A key without items and an absent key both read as 0, so a caller cannot tell them from a
    // stored "0" by the number alone.
    settings->SetSetting("N", "");
    EXPECT_EQ(settings->GetSettingInt("N"), 0);
    EXPECT_EQ(settings->GetSettingFloat("N"), 0.0f);
    EXPECT_EQ(settings->GetSettingInt("Absent"), 0);
    EXPECT_EQ(settings->GetSettingFloat("Absent"), 0.0f);
}

TEST(CSettingsTest, RemovingAKeyMovesTheLaterOnesUp) {
    TempFolder folder;
    const std::string path = folder.File("r.txt");
    auto settings = MakeSettings();
    settings->SetSetting("First", "1");
    settings->SetSetting("Second", "2,two");
    settings->SetSetting("Third", "3");
    // This pointer is kept across the removal below, to check that removing one key does not move
    // the texts of another.
    const char* second = settings->GetSetting("Second", 1);

    settings->RemoveSetting("First");
    EXPECT_EQ(settings->GetNumberOfKeys(), 2);
    EXPECT_EQ(settings->FindKeyIndex("First"), -1);
    // Each key after the removed one moves up by one: "Second" goes from 1 to 0 and "Third" from 2
    // to 1. An index obtained before a removal must therefore be looked up again.
    EXPECT_EQ(settings->FindKeyIndex("Second"), 0);
    EXPECT_EQ(settings->FindKeyIndex("Third"), 1);
    EXPECT_EQ(Items(*settings, "Second"), (Strings{"2", "two"}));
    EXPECT_EQ(Items(*settings, "Third"), (Strings{"3"}));
    // Only the order of the keys changes, not the memory that holds their items. Closing the gap
    // by moving slot contents would break callers that hold a text.
    EXPECT_STREQ(second, "two") << "texts of other keys stay where they were";

    settings->SetSetting("Fourth", "4");
    // Setting a removed name again makes a new key at the end and does not bring back its old
    // place, and the saved file shows the same order.
    settings->SetSetting("First", "again");
    EXPECT_EQ(settings->FindKeyIndex("Fourth"), 2);
    EXPECT_EQ(settings->FindKeyIndex("First"), 3);
    ASSERT_EQ(settings->SaveSettings(path.c_str()), 0);
    EXPECT_EQ(ReadTextFile(path),
              "Type=Tarvex General Settings\r\nVersion=1.0\r\n"
              "Second=2,two\r\nThird=3\r\nFourth=4\r\nFirst=again\r\n");

    settings->ResetSettings();
    // A reset empties the key list and hides the old items, but the type stays as it was.
    EXPECT_EQ(settings->GetNumberOfKeys(), 0);
    EXPECT_EQ(settings->GetSetting("Second"), nullptr);
    EXPECT_STREQ(settings->GetType(), "Tarvex General Settings");
}

// The results are 0 for success, 1 when the file cannot be used and 2 when there is no path,
// neither given nor stored. An empty path counts as none, just like null.
TEST(CSettingsTest, LoadAndSaveResults) {
    TempFolder folder;
    const std::string path = folder.File("s.txt");
    ASSERT_TRUE(WriteTextFile(path, "Type=File\nVersion=2.1\nA=1\n"));

    auto noPath = MakeSettings();
    noPath->SetSetting("Kept", "1");
    EXPECT_EQ(noPath->SaveSettings(nullptr), 2);
    EXPECT_EQ(noPath->SaveSettings(""), 2);
    EXPECT_EQ(noPath->LoadSettings(nullptr), 2);
    EXPECT_EQ(noPath->LoadSettings(""), 2);

    // A failed load has emptied the keys but keeps type, version and the stored path.
    auto settings = MakeSettings(path.c_str(), "Mine");
    settings->SetSetting("Old", "1");
    EXPECT_EQ(settings->LoadSettings(folder.File("missing.txt").c_str()), 1);
    // "Old" is gone although nothing was loaded, so a caller that wants to keep its values after a
    // failure must save or copy them first.
    EXPECT_EQ(settings->GetNumberOfKeys(), 0);
    EXPECT_STREQ(settings->GetType(), "Mine");
    EXPECT_EQ(settings->GetVersion(), 256);
    EXPECT_STREQ(settings->GetPath(), path.c_str());
    // On Linux a folder can often be opened for reading and fails only at the read, so testing the
    // open alone would not be enough to return 1 here.
    EXPECT_EQ(settings->LoadSettings(folder.Path().c_str()), 1) << "a folder is not a settings file";

    // A path too long to keep is refused rather than cut to some other file's name.
    const std::string longPath = folder.File(std::string(600, 'p'));
    EXPECT_EQ(settings->SaveSettings(longPath.c_str()), 1);
    EXPECT_EQ(settings->LoadSettings(longPath.c_str()), 1);
    // Neither refused call may touch the stored path. Otherwise a later call with null would go to
    // a file that was never loaded or saved.
    EXPECT_STREQ(settings->GetPath(), path.c_str());

    // The parent folders do not exist, and saving reports that with 1 instead of creating them.
    // The path of the failed save is not kept either.
    EXPECT_EQ(settings->SaveSettings(folder.File("no/such/folder.txt").c_str()), 1);
    EXPECT_STREQ(settings->GetPath(), path.c_str());

    // With null the store goes back to the path from its construction, which came through the
    // failures above unchanged.
    ASSERT_EQ(settings->LoadSettings(nullptr), 0);
    EXPECT_STREQ(settings->GetType(), "File");
    EXPECT_EQ(settings->GetVersion(), 2 * 256 + 1);
    EXPECT_EQ(Items(*settings, "A"), (Strings{"1"}));

    // Loading empties the keys first.
    const std::string other = folder.File("other.txt");
    ASSERT_TRUE(WriteTextFile(other, "B=2\n"));
    ASSERT_EQ(settings->LoadSettings(other.c_str()), 0);
    // "A" came from the file loaded just before, so its absence shows that keys from two files are
    // not merged.
    EXPECT_EQ(settings->FindKeyIndex("A"), -1);
    EXPECT_EQ(Items(*settings, "B"), (Strings{"2"}));
    EXPECT_STREQ(settings->GetPath(), other.c_str()) << "the path of a successful load is kept";
}

// Bad input stays within the store's fixed buffers: extra keys, items, bytes and characters
// are dropped as described on each line.
TEST(CSettingsTest, LimitsOfTheStore) {
    auto settings = MakeSettings();
    // Keys 0 to 255 fill the 256 slots, and the remaining 44 calls are dropped without disturbing
    // those already stored.
    for (int i = 0; i < 300; ++i) settings->SetSetting(std::string("Key ").append(std::to_string(i)).c_str(), i);
    EXPECT_EQ(settings->GetNumberOfKeys(), 256);
    EXPECT_EQ(settings->FindKeyIndex("Key 255"), 255);
    EXPECT_EQ(settings->FindKeyIndex("Key 256"), -1) << "a 257th key is ignored";
    settings->SetSetting("Key 7", "changed");
    EXPECT_STREQ(settings->GetSetting("Key 7"), "changed") << "a full store still updates its keys";
    // Removing one key frees its slot for a new name. The other 255 keys move up to 0 to 254, so
    // "Key 256" gets index 255.
    settings->RemoveSetting("Key 0");
    settings->SetSetting("Key 256", "in");
    EXPECT_EQ(settings->FindKeyIndex("Key 256"), 255);
    settings->ResetSettings();

    // At most 128 items.
    std::string many;
    // Makes 200 items, i0 to i199, of which the first 128 are kept, so the last one is i127.
    for (int i = 0; i < 200; ++i) many.append("i").append(std::to_string(i)).append(",");
    settings->SetSetting("Many", many.c_str());
    const Strings items = Items(*settings, "Many");
    ASSERT_EQ(items.size(), 128u);
    EXPECT_EQ(items.back(), "i127");

    // The items that no longer fit in the 4096-byte area after the name are dropped, from the
    // first that does not fit, so the item indexes keep their meaning.
    const std::string name(96, 'n');   // 97 bytes with NUL
    const std::string big(1999, 'b');  // 2000 bytes with NUL
    // The name and the first item take 97 + 2000 = 2097 bytes. The second item would bring that to
    // 4097, one byte too many. "small" would still fit, but it is dropped too, because it would
    // otherwise slide to index 1.
    const std::string text = big + "," + big + ",small";
    settings->SetSetting(name.c_str(), text.c_str());
    EXPECT_EQ(Items(*settings, name.c_str()), (Strings{big}));
    const std::string exact(1998, 'e');  // 97 + 2000 + 1999 = 4096 bytes exactly
    settings->SetSetting(name.c_str(), (big + "," + exact).c_str());
    EXPECT_EQ(Items(*settings, name.c_str()), (Strings{big, exact}));

    // A text longer than 4095 characters is cut before it is split.
    const std::string longText = "a," + std::string(4090, ' ') + "bcdefg";
    settings->SetSetting("L", longText.c_str());
    // The two characters "a," and 4090 blanks make 4092, which leaves room for three more before
    // the cut at 4095, so "bcdefg" becomes "bcd". The blanks are trimmed after the split.
    EXPECT_EQ(Items(*settings, "L"), (Strings{"a", "bcd"}));

    // A one-item text of 4095 characters cannot fit after a name: the key has no items.
    settings->SetSetting("X", std::string(4095, 'x').c_str());
    // "X" needs 2 bytes with its NUL and the item 4096, together 4098. The item is dropped, but
    // the key is still created.
    EXPECT_GE(settings->FindKeyIndex("X"), 0);
    EXPECT_EQ(settings->GetSetting("X"), nullptr);

    // Names longer than one line of the file can hold are ignored.
    const int keys = settings->GetNumberOfKeys();
    // A name of 4095 characters plus its = would be 4096, one more than a single read of the file
    // takes, so such a key could not be read back.
    settings->SetSetting(std::string(4095, 'k').c_str(), "v");
    settings->SetSetting(std::string(100000, 'k').c_str(), "v");
    EXPECT_EQ(settings->GetNumberOfKeys(), keys);
    // 4094 characters and the = make exactly 4095, so the name is accepted. With its NUL it fills
    // 4095 of the 4096 bytes, and the last byte cannot hold "v" with a NUL of its own.
    settings->SetSetting(std::string(4094, 'k').c_str(), "v");
    EXPECT_EQ(settings->GetNumberOfKeys(), keys + 1);
    EXPECT_EQ(settings->GetSetting(std::string(4094, 'k').c_str()), nullptr) << "no room left for items";
}

TEST(CSettingsTest, LimitsOfTheFileReader) {
    TempFolder folder;
    const std::string path = folder.File("limits.txt");

    // 300 keys and a line of 200 items.
    std::string file = "Items=";
    // The comma after the last item leaves an empty piece at the end of the line, which is beyond
    // the 128 items kept in any case.
    for (int i = 0; i < 200; ++i) file += std::to_string(i) + ",";
    file += "\r\n";
    for (int i = 0; i < 300; ++i)
        file.append("K").append(std::to_string(i)).append("=").append(std::to_string(i)).append("\r\n");
    ASSERT_TRUE(WriteTextFile(path, file));
    auto settings = MakeSettings();
    ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
    EXPECT_EQ(settings->GetNumberOfKeys(), 256);
    EXPECT_EQ(Items(*settings, "Items").size(), 128u);
    // "Items" takes the first slot, so 255 numbered keys fit, K0 to K254, and K255 is the first to
    // be refused.
    EXPECT_EQ(settings->GetSettingInt("K254"), 254);
    EXPECT_EQ(settings->FindKeyIndex("K255"), -1);

    // A line longer than one read continues as the next read: the rest of it is read as a
    // line of its own.
    const std::string value(4093, 'a');
    // "K=" and 4093 characters fill one read of 4095, so "Tail=1" arrives in the next read and
    // becomes a key. The run of 20000 z is cut into several reads as well, but none of them has an
    // =, so they add nothing. "End=3" has no line end and must still count.
    ASSERT_TRUE(WriteTextFile(path, "K=" + value + "Tail=1\r\nNext=2\r\n" + std::string(20000, 'z') + "\nEnd=3"));
    ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
    EXPECT_EQ(Items(*settings, "K"), (Strings{value}));
    EXPECT_EQ(Items(*settings, "Tail"), (Strings{"1"}));
    EXPECT_EQ(Items(*settings, "Next"), (Strings{"2"}));
    EXPECT_EQ(Items(*settings, "End"), (Strings{"3"}));
    // Four keys also means that neither the pieces of z nor the keys of the previous file are left
    // in the store.
    EXPECT_EQ(settings->GetNumberOfKeys(), 4);

    // A CR LF split across the end of a full read still ends one line only.
    ASSERT_TRUE(WriteTextFile(path, "K=" + value + "\r\nNext=2\r\n"));
    ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
    EXPECT_EQ(Items(*settings, "K"), (Strings{value}));
    EXPECT_EQ(Items(*settings, "Next"), (Strings{"2"}));
    // The read is full before the CR LF, so the line end is left for the next read. It may not be
    // stored as a key or swallow "Next".
    EXPECT_EQ(settings->GetNumberOfKeys(), 2);
}

TEST(CSettingsTest, BinaryGarbageLoadsSafely) {
    TempFolder folder;
    const std::string path = folder.File("garbage.txt");
    std::string garbage;
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed start value and a multiply-and-add step with wraparound give the same bytes on
        // each run, so a failure can be repeated.
        state = state * 196314165u + 907633515u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        garbage += static_cast<char>(state >> 24);
    }
    // The length 16 is needed because the text contains a NUL, and without it the string would end
    // after "A=1". The leading line feed closes the last line of garbage, so "A" starts a line of
    // its own.
    garbage += std::string("\nA=1\0hidden\nB=2\n", 16);
    ASSERT_TRUE(WriteTextFile(path, garbage));

    auto settings = MakeSettings();
    ASSERT_EQ(settings->LoadSettings(path.c_str()), 0);
    // A full store would ignore "A" and "B", and the checks below would then fail for the wrong
    // reason.
    EXPECT_LT(settings->GetNumberOfKeys(), 256) << "the garbage must leave room for the last keys";
    EXPECT_EQ(Items(*settings, "A"), (Strings{"1"})) << "a NUL ends the text of its line";
    EXPECT_EQ(settings->GetSettingInt("B"), 2);

    // Whatever was read can be written and read back.
    const std::string out = folder.File("out.txt");
    ASSERT_EQ(settings->SaveSettings(out.c_str()), 0);
    auto again = MakeSettings();
    ASSERT_EQ(again->LoadSettings(out.c_str()), 0);
    // Only the number of keys is compared. A name that was written in a form that reads back
    // differently, or not at all, would normally change it.
    EXPECT_EQ(again->GetNumberOfKeys(), settings->GetNumberOfKeys());
}
