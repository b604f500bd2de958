// Skin definitions read from the first line of a skin's "interface.xml", and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/CSkinDefinition.h"
#include "support/TestSupport.h"

namespace {

// Each test writes a skin file of its own, loads it into CSkinDefinition and checks the getters.
// Name, scale and chunk version come from the attributes of the first line, and the full name is
// put together from the name and the scale. A second load into the same object has to replace what
// the first one left, even when it fails. The last test hands the definitions to CSortable::Sort,
// which orders them through pointers to their common base.
class SkinDefinitionTest : public ::testing::Test {
protected:
    std::string Write(const std::string& contents) { return m_files.Write(contents); }
    testsupport::NumberedFiles m_files{"interface", ".xml"};
};

TEST_F(SkinDefinitionTest, TheFirstLineGivesNameScaleAndChunkVersion) {
    CSkinDefinition skin(
        Write("<skin chunkVersion=\"61\" name=\"Blue\" scaleFactor=\"150\">\n<view/>\n</skin>\n").c_str());
    EXPECT_STREQ(skin.GetSkinName(), "Blue");
    // The full name is the name, a dash, the scale and a percent sign.
    EXPECT_STREQ(skin.GetFullName(), "Blue-150%");
    EXPECT_EQ(skin.GetSkinScale(), 150);
    EXPECT_EQ(skin.GetSkinChunkVersion(), 61);
    CSkinDefinition copy(skin);
    EXPECT_STREQ(copy.GetFullName(), "Blue-150%");
    EXPECT_EQ(copy.GetSkinChunkVersion(), 61);
}

TEST_F(SkinDefinitionTest, OnlyTheFirstLineIsRead) {
    CSkinDefinition skin(
        Write("<skin name=\"Blue\">\n<attributes scaleFactor=\"150\" chunkVersion=\"61\"/>\n").c_str());
    EXPECT_STREQ(skin.GetSkinName(), "Blue");
    // With no scale on the first line nothing stands between the dash and the percent sign, while
    // the number reads as 0.
    EXPECT_STREQ(skin.GetFullName(), "Blue-%");
    EXPECT_EQ(skin.GetSkinScale(), 0);
    EXPECT_EQ(skin.GetSkinChunkVersion(), 0);
    // A first line longer than 1022 characters is cut there.
    CSkinDefinition longLine(Write("<skin name=\"Long\"" + std::string(1100, ' ') + "chunkVersion=\"61\">\n").c_str());
    EXPECT_STREQ(longLine.GetSkinName(), "Long");
    // The attribute starts after 17 + 1100 = 1117 characters, past the cut, so it is lost although
    // it stands on the first line.
    EXPECT_EQ(longLine.GetSkinChunkVersion(), 0);
}

TEST_F(SkinDefinitionTest, AFileThatCannotBeOpenedLeavesTheDefinitionEmpty) {
    CSkinDefinition skin(Write("<skin name=\"Blue\" scaleFactor=\"100\" chunkVersion=\"61\">\n").c_str());
    // The same object was loaded well just before, so the empty values below show that a failed
    // load clears the old ones.
    EXPECT_EQ(skin.LoadXml(m_files.Folder().File("missing.xml").c_str()), 0);
    EXPECT_STREQ(skin.GetSkinName(), "");
    EXPECT_STREQ(skin.GetFullName(), "");
    EXPECT_EQ(skin.GetSkinScale(), 0);
    EXPECT_EQ(skin.GetSkinChunkVersion(), 0);
    // Values too long for the fields are cut to 63 characters.
    const std::string name(80, 'n');
    EXPECT_EQ(skin.LoadXml(Write("<skin name=\"" + name + "\" scaleFactor=\"x\">\n").c_str()), 1);
    EXPECT_EQ(std::string(skin.GetSkinName()), name.substr(0, 63));
    // The full name is cut by itself as well: 80 letters and "-x%" would make 83 characters.
    EXPECT_EQ(std::string(skin.GetFullName()).size(), 63u);
    EXPECT_EQ(skin.GetSkinScale(), 0) << "a scale that is not a number reads as 0";
}

TEST_F(SkinDefinitionTest, SortsByNameThenSmallerScaleFirst) {
    CSkinDefinition blue150(Write("<skin name=\"Blue\" scaleFactor=\"150\" chunkVersion=\"61\">\n").c_str());
    CSkinDefinition blue100(Write("<skin name=\"Blue\" scaleFactor=\"100\" chunkVersion=\"61\">\n").c_str());
    CSkinDefinition amber(Write("<skin name=\"Amber\" scaleFactor=\"300\" chunkVersion=\"61\">\n").c_str());
    EXPECT_LT(blue100.CompareTo(&blue150), 0);
    EXPECT_GT(blue150.CompareTo(&blue100), 0);
    EXPECT_EQ(blue100.CompareTo(&blue100), 0);
    std::vector<CSortable*> list = {&blue150, &amber, &blue100};
    CSortable::Sort(list, 0, -999);
    // Amber comes first in spite of its scale of 300: the scale decides only between equal names.
    EXPECT_EQ(list[0], &amber);
    EXPECT_EQ(list[1], &blue100);
    EXPECT_EQ(list[2], &blue150);
}

}  // namespace
