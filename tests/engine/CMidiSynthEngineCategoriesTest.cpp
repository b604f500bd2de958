// The engine's preset categories: the tree from the setting or a file, older texts converted, added attributes saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CMidiSynthEngine.h"
#include "foundation/CMyStringList.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using enginetest::EngineTest;

// Each test loads settings into the fixture's engine, then either reads the engine's string lists
// or sends text through MapPresetCategoryToNKS. Two text forms meet here. Lists hold one name per
// entry, while preset texts join names with a percent sign after each. The converter needs the
// loaded settings, because the old category names it reads come from there, so LoadSettings or
// LoadWith runs before Convert.
class CategoriesTest : public EngineTest {
protected:
    // Keeps the list's own order, so comparing the result checks sorting as well as content.
    static std::vector<std::string> Strings(const CMyStringList* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->Count(); ++i) out.push_back(list->GetString(i));
        return out;
    }

    // Converts with buffers of 1024 characters, as the preset readers pass them.
    std::pair<std::string, std::string> Convert(int chunkVersion, const std::string& category,
                                                const std::string& attributes) {
        char categoryText[1024];
        char attributeText[1024];
        // The text goes in as an argument, not as the format, because its percent separators would
        // otherwise be read as conversions.
        snprintf(categoryText, sizeof(categoryText), "%s", category.c_str());
        snprintf(attributeText, sizeof(attributeText), "%s", attributes.c_str());
        // Both buffers are input and output. The limit of 1023 leaves the last of the 1024 bytes
        // for the terminator.
        Engine().MapPresetCategoryToNKS(categoryText, attributeText, chunkVersion, 1023);
        return {categoryText, attributeText};
    }
};

// In this form a subcategory starts with a backslash and belongs to the nearest earlier entry
// without one. Entries 1 to 10 are thus under Bass, and entry 11 opens the next category.
TEST_F(CategoriesTest, DefaultCategoryTreeFromTheSetting) {
    Engine().LoadSettings();
    std::vector<std::string> categories = Strings(Engine().GetPresetCategories());
    ASSERT_EQ(181u, categories.size());
    EXPECT_EQ("Bass", categories[0]);
    EXPECT_EQ("\\Analog Bass", categories[1]);
    EXPECT_EQ("\\Upright Bass", categories[10]);
    EXPECT_EQ("Bowed Strings", categories[11]);
    EXPECT_EQ("\\Vocoded", categories.back());
    // A subcategory name that two top-level categories share is listed under both.
    auto plucked = std::find(categories.begin(), categories.end(), "Plucked Strings");
    // Must stop the test on failure, since the next line reads the entry after the one found.
    ASSERT_NE(categories.end(), plucked);
    EXPECT_EQ("\\Banjo", *(plucked + 1));
    auto piano = std::find(categories.begin(), categories.end(), "Piano/Keys");
    ASSERT_NE(categories.end(), piano);
    EXPECT_EQ("\\Banjo", *(piano + 1));

    EXPECT_EQ(22, Engine().GetOldPresetCategories()->Count());
    EXPECT_STREQ("Arpeggiated", Engine().GetOldPresetCategories()->GetString(0));
    EXPECT_EQ(53, Engine().GetPresetAttributes()->Count());
    EXPECT_EQ(49, Engine().GetPresetStyles()->Count());
    EXPECT_STREQ("Trap", Engine().GetPresetStyles()->GetString(48));
}

// A file gives full paths instead of leading backslashes and replaces the default tree. Bass and
// Synth Pad have no line of their own, yet each appears once ahead of its children. The blank line
// adds nothing.
TEST_F(CategoriesTest, CategoryFileIsSortedIntoATree) {
    testsupport::WriteTextFile(m_resources + "/OtherResources/NKSCategories.txt",
                               "Synth Pad\\Airy\r\nBass\\Sub\r\nVocal\r\n\r\nBass\\Analog\r\nSynth Pad\\Basic\r\n");
    Engine().LoadSettings();
    std::vector<std::string> expected = {
        "Bass", "Bass\\Analog", "Bass\\Sub", "Synth Pad", "Synth Pad\\Airy", "Synth Pad\\Basic", "Vocal"};
    EXPECT_EQ(expected, Strings(Engine().GetPresetCategories()));
}

TEST_F(CategoriesTest, ConversionsOfOlderCategoryTexts) {
    Engine().LoadSettings();
    // The version picks the conversion. 0 and 60 translate the old flat names, 61 renames within
    // the newer tree, and 62 changes nothing. So Lead% becomes Synth Lead% at 60 but stays Lead%
    // at 61. Names match by case, and unknown ones vanish. A category may also add an attribute
    // after the existing ones: at 61, Airy Pad turns Phase Mod%LoFi% into FM%Lo-Fi% and then
    // appends Airy%.
    const struct {
        int version;
        const char* category;
        const char* attributes;
        const char* expectedCategory;
        const char* expectedAttributes;
    } cases[] = {
        {60, "Lead%Pad%", "", "Synth Lead%Synth Pad%", ""},
        {60, "Chords%", "", "Synth Misc%", "Chord%"},
        {60, "Chords%", "Analog%", "Synth Misc%", "Analog%Chord%"},
        {60, "Keys%Piano%", "", "Piano/Keys%", ""},
        {60, "Lead%Nonsense%Pad", "", "Synth Lead%", ""},
        {60, "Nonsense%Other%", "Dry%", "", "Dry%"},
        {60, "lead%", "", "", ""},
        {0, "Arpeggiated%Vocal%", "", "Synth Misc\\Melodic Sequences%Vocal\\Synth Choir%", "Arpeggiated%"},
        {61, "Synth Pad\\Airy Pad%", "Phase Mod%LoFi%", "Synth Pad%", "FM%Lo-Fi%Airy%"},
        {61, "Bass\\Analog Bass%", "", "Bass\\Synth%", "Analog%"},
        {61, "Bass%", "", "Bass\\Synth%", ""},
        {61, "Piano / Keys%", "", "Piano/Keys%", ""},
        {61, "Drums\\Ride%", "", "Drums\\Ride Bell%", ""},
        {61, "Lead%", "Phase Mod%", "Lead%", "FM%"},
        {62, "Synth Pad\\Airy Pad%", "Phase Mod%LoFi%", "Synth Pad\\Airy Pad%", "Phase Mod%LoFi%"},
    };
    for (const auto& c : cases) {
        auto [category, attributes] = Convert(c.version, c.category, c.attributes);
        EXPECT_EQ(c.expectedCategory, category) << c.version << " " << c.category;
        EXPECT_EQ(c.expectedAttributes, attributes) << c.version << " " << c.category;
    }
}

TEST_F(CategoriesTest, ConversionStaysWithinTheCallersBuffers) {
    Engine().LoadSettings();
    const int maxLength = 40;
    // The guard directly follows the text, so a write past the 40 characters and their terminator
    // changes a '#'.
    struct SGuarded {
        char text[41];
        char guard[64];
    };
    SGuarded category;
    SGuarded attributes;
    memset(&category, '#', sizeof(category));
    memset(&attributes, '#', sizeof(attributes));
    // Doubled percent signs print as one. The category text is 39 characters and the attributes
    // 35, so both inputs fit and only the converted text can outgrow the limit.
    snprintf(category.text, sizeof(category.text), "Arpeggiated%%Chords%%Vocal%%Strings%%Bells%%");
    snprintf(attributes.text, sizeof(attributes.text), "Additive%%Aftertouch%%Analog%%Digital%%");
    Engine().MapPresetCategoryToNKS(category.text, attributes.text, 60, maxLength);
    EXPECT_LE(strlen(category.text), static_cast<size_t>(maxLength));
    EXPECT_LE(strlen(attributes.text), static_cast<size_t>(maxLength));
    // The first item takes 29 characters and the second 11, which is exactly 40, so the later
    // categories find no room.
    EXPECT_EQ(0, strncmp(category.text, "Synth Misc\\Melodic Sequences%Synth Misc%", maxLength));
    for (char c : category.guard) ASSERT_EQ('#', c);
    for (char c : attributes.guard) ASSERT_EQ('#', c);

    snprintf(category.text, sizeof(category.text), "Soundscapes\\Insanity Glide/Pitch Mod%%");
    // Only the text is rewritten; the guards keep their '#' from the fill above. The 35 characters
    // leave five for anything the conversion adds.
    snprintf(attributes.text, sizeof(attributes.text), "Additive%%Aftertouch%%Analog%%Digital%%");
    Engine().MapPresetCategoryToNKS(category.text, attributes.text, 61, maxLength);
    EXPECT_EQ("Soundscapes\\Insanity%", std::string(category.text));
    EXPECT_LE(strlen(attributes.text), static_cast<size_t>(maxLength));
    for (char c : attributes.guard) ASSERT_EQ('#', c);
}

// The setting lists 24 names, two more than the default 22. Extra and More are known old
// categories without a conversion, and Pad after them must still convert.
TEST_F(CategoriesTest, OldCategoriesBeyondTheConversionTableAreDropped) {
    LoadWith(
        "Preset Categories Old=Arpeggiated%Bass%Bells%Brass%Chords%Drums%Guitar%FX%Flute%Keys%Lead%Organ%Pad%"
        "Piano%Percussion%Pluck%Reed%Rhythm%Strings%Sequence%Synth%Vocal%Extra%More\r\n");
    EXPECT_EQ(24, Engine().GetOldPresetCategories()->Count());
    auto [category, attributes] = Convert(60, "Extra%More%Pad%", "");
    EXPECT_EQ("Synth Pad%", category);
    EXPECT_EQ("", attributes);
}

TEST_F(CategoriesTest, AddedAttributesAndStylesAreSortedAndSaved) {
    Engine().LoadSettings();
    EXPECT_TRUE(Engine().AddPresetAttribute("Bright"));
    // Adding a name twice succeeds without a second entry, which is why the count goes from 53 to
    // 54 only.
    EXPECT_TRUE(Engine().AddPresetAttribute("Bright"));
    EXPECT_TRUE(Engine().AddPresetStyle("Ambient Dub"));
    EXPECT_FALSE(Engine().AddPresetAttribute(nullptr));
    EXPECT_EQ(54, Engine().GetPresetAttributes()->Count());
    int bright = Engine().GetPresetAttributes()->IndexOf("Bright");
    // The next line reads the entry before this one, so index 0 would not do.
    ASSERT_GT(bright, 0);
    EXPECT_STREQ("AudioFX", Engine().GetPresetAttributes()->GetString(bright - 1));
    ASSERT_TRUE(Engine().SaveConfig());

    std::string file = testsupport::ReadTextFile(UserConfigPath());
    // The leading line break ties the match to the start of a line, so the whole key name is
    // compared.
    EXPECT_NE(std::string::npos, file.find("\r\nPreset Attributes New=Additive%Aftertouch%"));
    EXPECT_NE(std::string::npos, file.find("%AudioFX%Bright%Chord%"));
    EXPECT_NE(std::string::npos, file.find("\r\nPreset Styles New=Acid%Ambient%Ambient Dub%Baroque%"));

    // A new engine has only the saved file to take the added names from.
    RebuildEngine();
    Engine().LoadSettings();
    EXPECT_GE(Engine().GetPresetAttributes()->IndexOf("Bright"), 0);
    EXPECT_GE(Engine().GetPresetStyles()->IndexOf("Ambient Dub"), 0);
}

}  // namespace
