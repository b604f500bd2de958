#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "PresetLibraryFixture.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;
using presetlibrary::SPresetTexts;

namespace {

std::vector<std::string> AttributeNames(const tinyxml2::XMLElement* element) {
    std::vector<std::string> names;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
    return names;
}

SPresetTexts Texts(const std::string& categories, const std::string& bank = "") {
    SPresetTexts t;
    t.categories = categories;
    t.styles = "Warm%";
    t.attributes = "Mono%";
    t.author = "Ann";
    t.company = "Co";
    t.bank = bank;
    return t;
}

}  // namespace

TEST_F(PresetLibraryTest, CacheFileLayout) {
    SPresetTexts hashed = Texts("Lead%", "Given");
    hashed.hash = -5;
    const std::string given = WritePreset("Given.tvpr", hashed);
    const std::string folder = WritePreset("FolderBank/Pad/Cloud.tvpr", Texts("Keys%"));
    const std::string bank = WriteBank("Banks/Factory.tvpb", Bank("Factory Presets", {"B1"}));
    NewManager().LoadPresets();

    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(CPresetManager::GetPresetMetadataPath().c_str()), tinyxml2::XML_SUCCESS);
    const std::string text = testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath());
    EXPECT_EQ(text.rfind("<TarvexPresets>", 0), 0u) << "no XML declaration";
    const tinyxml2::XMLElement* root = document.RootElement();
    ASSERT_STREQ(root->Name(), "TarvexPresets");
    const tinyxml2::XMLElement* banks = root->FirstChildElement();
    ASSERT_STREQ(banks->Name(), "Banks");
    EXPECT_STREQ(banks->FirstChildElement("Bank")->Attribute("path"), bank.c_str());
    const tinyxml2::XMLElement* presets = banks->NextSiblingElement();
    ASSERT_STREQ(presets->Name(), "Presets");

    std::vector<const tinyxml2::XMLElement*> elements;
    for (auto* e = presets->FirstChildElement("Preset"); e; e = e->NextSiblingElement("Preset")) elements.push_back(e);
    ASSERT_EQ(elements.size(), 2u) << "bank presets are not written";
    const tinyxml2::XMLElement* cloud = elements[0];
    const tinyxml2::XMLElement* givenElement = elements[1];
    EXPECT_EQ(AttributeNames(cloud),
              (std::vector<std::string>{"id", "name", "path", "attributes", "styles", "categories", "author", "company",
                                        "lastModifiedDate", "chunkVersion", "bank", "presetHash"}));
    EXPECT_STREQ(cloud->Attribute("path"), folder.c_str());
    EXPECT_STREQ(cloud->Attribute("name"), "Cloud");
    EXPECT_STREQ(cloud->Attribute("categories"), "Keys%Pad%");
    EXPECT_STREQ(cloud->Attribute("bank"), "") << "a folder bank is not stored";
    EXPECT_STREQ(cloud->Attribute("chunkVersion"), "61");
    EXPECT_STREQ(cloud->Attribute("presetHash"), "0");
    EXPECT_STREQ(givenElement->Attribute("path"), given.c_str());
    EXPECT_STREQ(givenElement->Attribute("bank"), "Given");
    EXPECT_STREQ(givenElement->Attribute("presetHash"), "-5");
    EXPECT_EQ(givenElement->Attribute("lastModifiedDate"),
              std::to_string(CFileHelpers::GetFileLastWriteTime(given.c_str())));
}

TEST_F(PresetLibraryTest, CacheWithoutBanksOrPresets) {
    NewManager(false).LoadPresets();
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(CPresetManager::GetPresetMetadataPath().c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = document.RootElement();
    EXPECT_EQ(root->FirstChildElement("Banks"), nullptr);
    ASSERT_NE(root->FirstChildElement("Presets"), nullptr);
    EXPECT_EQ(root->FirstChildElement("Presets")->FirstChildElement(), nullptr);
}

TEST_F(PresetLibraryTest, CachedFilesKeepTheirMetadataUntilARebuild) {
    const std::string changing = WritePreset("Folder/Changing.tvpr", Texts("Lead%"));
    const std::string going = WritePreset("Folder/Going.tvpr", Texts("Lead%"));
    SPresetTexts hashed = Texts("Lead%", "Mine");
    hashed.hash = -5;
    WritePreset("Folder/Hashed.tvpr", hashed);
    NewManager().LoadPresets();

    // Changed, deleted and new files after the cache was written.
    WritePreset("Folder/Changing.tvpr", Texts("Pad%"));
    CFileHelpers::DeleteExistingFile(going.c_str());
    WritePreset("Folder/New.tvpr", Texts("Keys%"));

    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    EXPECT_STREQ(Find("Changing")->m_szCategories, "Lead%") << "the cached metadata is kept";
    EXPECT_STREQ(Find("Changing")->m_szBankName, "Folder") << "the folder bank is derived again";
    EXPECT_TRUE(Find("Changing")->m_bBankFromFolders);
    EXPECT_EQ(Find("Going"), nullptr);
    EXPECT_STREQ(Find("New")->m_szCategories, "Keys%");
    EXPECT_EQ(Find("Hashed")->m_nPresetHash, -5);
    EXPECT_STREQ(Find("Hashed")->m_szBankName, "Mine");
    EXPECT_EQ(testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath()).find("Going.tvpr"), std::string::npos);

    manager.RebuildPresetMetadata();
    EXPECT_STREQ(Find("Changing")->m_szCategories, "Pad%");
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"Changing", "Hashed", "New"}));
}

TEST_F(PresetLibraryTest, ForcedRebuildIgnoresTheCacheOnce) {
    WritePreset("Changing.tvpr", Texts("Lead%"));
    NewManager().LoadPresets();
    WritePreset("Changing.tvpr", Texts("Pad%"));
    CMidiSynthEngine::GetSettings()->SetSetting("Force Rebuilding of Presets", 1);
    NewManager().LoadPresets();
    EXPECT_STREQ(Find("Changing")->m_szCategories, "Pad%");
    EXPECT_EQ(CMidiSynthEngine::GetSettings()->GetSettingInt("Force Rebuilding of Presets"), 0);
}

TEST_F(PresetLibraryTest, CacheOfAnOlderEngineVersionIsNotRead) {
    WritePreset("Changing.tvpr", Texts("Lead%"));
    NewManager().LoadPresets();
    WritePreset("Changing.tvpr", Texts("Pad%"));
    Engine().SetSettingsVersion(154003);
    NewManager().LoadPresets();
    EXPECT_STREQ(Find("Changing")->m_szCategories, "Pad%");
}

TEST_F(PresetLibraryTest, CacheReaderDefaultsAndBrokenFiles) {
    const std::string a = WritePreset("A.tvpr", Texts("Pad%"));
    const std::string b = WritePreset("B.tvpr", Texts("Pad%"));
    const std::string cache = CPresetManager::GetPresetMetadataPath();
    testsupport::WriteTextFile(cache,
                               "<Whatever><Banks><Bank path=\"/no/such.tvpb\"/><Bank/></Banks><Presets>"
                               "<Preset path=\"" +
                                   a +
                                   "\" categories=\"Lead%\"/>"
                                   "<Preset path=\"" +
                                   a +
                                   "\" categories=\"Keys%\"/>"
                                   "<Preset path=\"/gone/C.tvpr\"/><Preset/>"
                                   "<P path=\"" +
                                   b +
                                   "\" lastModifiedDate=\"77\" chunkVersion=\"99999999999\"/>"
                                   "</Presets></Whatever>");
    CPresetManager& manager = NewManager(false);
    EXPECT_EQ(manager.LoadPresetMetadata(), 1);
    ASSERT_EQ(manager.GetLocalPresets().size(), 2u);
    const SPresetMetadata* first = manager.GetLocalPresets()[0];
    EXPECT_STREQ(first->m_szCategories, "Lead%");
    EXPECT_EQ(first->m_nChunkVersion, 60);
    EXPECT_EQ(first->m_nPresetHash, 0);
    EXPECT_EQ(first->m_nDate, CFileHelpers::GetFileLastWriteTime(a.c_str()));
    const SPresetMetadata* second = manager.GetLocalPresets()[1];
    EXPECT_EQ(second->m_nDate, 77);
    EXPECT_EQ(second->m_nChunkVersion, INT32_MAX);
    EXPECT_EQ(manager.GetNumberOfBanks(), 0);

    testsupport::WriteTextFile(cache, "<TarvexPresets><Presets>");
    EXPECT_EQ(NewManager(false).LoadPresetMetadata(), 0);
    CFileHelpers::DeleteExistingFile(cache.c_str());
    EXPECT_EQ(NewManager(false).LoadPresetMetadata(), 0);
}
