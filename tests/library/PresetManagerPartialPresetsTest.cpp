// Partial presets: the files of each group's folder and its sub-folders, listed once per load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "foundation/CParameterMetadata.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;

namespace {

// Parameter metadata with 34 group definitions ("Group 0" to "Group 33", folders "G0" to
// "G33") besides the master definition.
class PartialPresetsTest : public PresetLibraryTest {
protected:
    void SetUp() override {
        PresetLibraryTest::SetUp();
        std::string chunks;
        // Two groups more than the 32 that get lists, so that "Group 32" and "Group 33" fall
        // beyond the limit.
        for (int k = 0; k < 34; ++k)
            chunks += "<C" + std::to_string(k) + " name=\"Group " + std::to_string(k) + "\" category=\"c\" path=\"G" +
                      std::to_string(k) +
                      "\"><Parameter id=\"p\" name=\"P\" isDiscrete=\"true\" defaultValue=\"0\"/></C" +
                      std::to_string(k) + ">";
        const std::string xml =
            "<Metadata version=\"61\"><ParameterDisplayTypes/><ParameterValueLists/><ParameterChunks>" + chunks +
            "</ParameterChunks><Parameters><Parameter id=\"mv\" name=\"Volume\" isDiscrete=\"false\" "
            "defaultValue=\"100\"/></Parameters></Metadata>";
        const std::string path = m_root.File("ParameterMetadata.xml");
        testsupport::WriteTextFile(path, xml);
        ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(path.c_str(), nullptr), 1);
    }
    // The metadata is a single shared instance, so it is emptied here. Otherwise the 34 groups
    // would still be there for later tests.
    void TearDown() override {
        CParameterMetadata::GetInstance()->Clear();
        PresetLibraryTest::TearDown();
    }
};

}  // namespace

TEST_F(PartialPresetsTest, FilesOfEachGroupFolderAndItsSubFolders) {
    const std::string first = m_root.File("Partial");
    const std::string second = m_root.File("Partial2");
    // The extension is matched without regard to case, so a.TVPP counts, while skip.tvpr is a
    // whole preset and does not. Sub-folders are read one level down: Soft is listed, Soft/Deeper
    // is not.
    for (const std::string& file : {first + "/G1/b.tvpp", first + "/G1/a.TVPP", first + "/G1/skip.tvpr",
                                    first + "/G1/Soft/s.tvpp", first + "/G1/Soft/Deeper/no.tvpp", second + "/G1/c.tvpp",
                                    first + "/G31/last.tvpp", first + "/G32/beyond.tvpp"})
        testsupport::WriteTextFile(file, "x");
    CPresetManager& manager = NewManager(false);
    manager.AddPartialPresetSearchPath(first.c_str());
    manager.AddPartialPresetSearchPath(second.c_str());
    manager.LoadPresets();

    const std::vector<std::string>* group1 = manager.FindPartialPresets("Group 1");
    ASSERT_NE(group1, nullptr);
    // Within a search path the folder's own files come first, sorted by name, then those of its
    // sub-folders with "?" and the sub-folder's name appended. The second search path follows as a
    // whole.
    EXPECT_EQ(*group1, (std::vector<std::string>{first + "/G1/a.TVPP", first + "/G1/b.tvpp",
                                                 first + "/G1/Soft/s.tvpp?Soft", second + "/G1/c.tvpp"}));
    // Group 31 is the last of the 32, counted from 0.
    ASSERT_NE(manager.FindPartialPresets("Group 31"), nullptr);
    EXPECT_EQ(manager.FindPartialPresets("Group 31")->size(), 1u);
    ASSERT_NE(manager.FindPartialPresets("Group 0"), nullptr);
    // A group without any files has an empty list, which differs from the null of a group that has
    // no list at all.
    EXPECT_TRUE(manager.FindPartialPresets("Group 0")->empty());
    // Only 32 groups have partial preset lists.
    EXPECT_EQ(manager.FindPartialPresets("Group 32"), nullptr);
    EXPECT_EQ(manager.FindPartialPresets("Group 33"), nullptr);
    EXPECT_EQ(manager.FindPartialPresets("Master"), nullptr);
    EXPECT_EQ(manager.FindPartialPresets("group 1"), nullptr) << "names are compared with case";

    // A second load lists every file once.
    manager.LoadPresets();
    // The lists are rebuilt and not appended to; otherwise the four files would be eight.
    EXPECT_EQ(manager.FindPartialPresets("Group 1")->size(), 4u);
}
