// Bank presets in the library: records named by their bank, version three banks, refused files, damaged banks at every start, online folders skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PresetLibraryFixture.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CPresetBank.h"
#include "support/TestSupport.h"

using presetlibrary::PresetLibraryTest;

TEST_F(PresetLibraryTest, BankPresetsBecomeLocalRecordsNamedByTheirBank) {
    fixtures::BankImage image = Bank("Factory Presets", {"Lead 1", "Lead 2", "Lead 3"});
    image.author = "Header Author";
    image.company = "Header Co";
    image.presets[0].author = "Entry Author";
    image.presets[1].hash = -7;
    const std::string path = WriteBank("Factory.tvpb", image);
    CPresetManager& manager = NewManager(false);

    CPresetBank* bank = manager.GetBank(path.c_str());
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(manager.GetBank(path.c_str()), bank) << "loaded once";
    EXPECT_EQ(manager.GetNumberOfBanks(), 1);
    // Found by its header name and by its file name, whatever folder the path names.
    EXPECT_EQ(manager.GetBank("/elsewhere/Factory Presets.tvpb"), bank);
    EXPECT_EQ(manager.GetBank("/elsewhere/Factory.iosb"), bank);
    EXPECT_EQ(manager.GetBank("/elsewhere/Missing.tvpb"), nullptr);
    EXPECT_EQ(manager.GetNumberOfBanks(), 1);

    ASSERT_EQ(manager.GetLocalPresets().size(), 3u);
    const SPresetMetadata* first = manager.GetLocalPresets()[0];
    EXPECT_EQ(std::string(first->m_szPath), "Lead 1@" + path);
    EXPECT_EQ(std::string(first->m_szBankFile), path);
    EXPECT_STREQ(first->m_szAuthor, "Entry Author");
    EXPECT_STREQ(manager.GetLocalPresets()[1]->m_szAuthor, "Header Author");
    EXPECT_EQ(manager.GetLocalPresets()[1]->m_nPresetHash, -7);
    EXPECT_STREQ(first->m_szCompany, "Header Co");
    EXPECT_STREQ(first->m_szBankName, "Factory Presets");
    EXPECT_STREQ(first->m_szId, "id-Lead 1");
    EXPECT_EQ(first->m_nChunkVersion, 61);
    EXPECT_EQ(first->m_nDate, 1600000000);
    EXPECT_TRUE(first->m_bIsLocal);
    EXPECT_FALSE(first->m_bBankFromFolders);
    EXPECT_EQ(manager.GetBanks(true).IndexOf("My Presets"), -1) << "bank presets do not add the pseudo-bank";
    EXPECT_GE(manager.GetBanks(true).IndexOf("Factory Presets"), 0);

    // The Audio Unit's factory presets, numbered in list order.
    const std::vector<AUAudioUnitPreset> factory = manager.GetAudioUnitFactoryPresets();
    ASSERT_EQ(factory.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(factory[i].number, i);
        EXPECT_EQ(factory[i].name, "Lead " + std::to_string(i + 1));
    }
}

TEST_F(PresetLibraryTest, VersionThreeBanksAndRefusedFiles) {
    fixtures::BankImage old = Bank("Old", {"Ancient"});
    old.version = 3;
    const std::string oldPath = WriteBank("Old.tvpb", old);
    fixtures::BankImage wrongType = Bank("Wrong", {"X"});
    wrongType.type = MakeFourCC("tvbx");
    const std::string wrongPath = WriteBank("Wrong.tvpb", wrongType);
    fixtures::WriteBytes(m_library + "/Short.tvpb", {1, 2, 3});

    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    const SPresetMetadata* ancient = Find("Ancient");
    ASSERT_NE(ancient, nullptr);
    EXPECT_EQ(ancient->m_nChunkVersion, 60);
    EXPECT_EQ(ancient->m_nDate, CFileHelpers::GetFileLastWriteTime(oldPath.c_str()));
    EXPECT_EQ(manager.GetBank(wrongPath.c_str()), nullptr);
    EXPECT_EQ(manager.GetBank((m_library + "/Short.tvpb").c_str()), nullptr);
    EXPECT_EQ(manager.GetNumberOfBanks(), 1);
    // The stem key of a bank preset is its name and the bank's file stem.
    EXPECT_EQ(manager.FindPresetByHash(Hash("Ancient@Old"), true), ancient);
}

TEST_F(PresetLibraryTest, BanksInFoldersNamedOnlinePresetsAreNotLoaded) {
    WriteBank("OnlinePresets/Web.tvpb", Bank("Web", {"W"}));
    CPresetManager& manager = NewManager();
    manager.LoadPresets();
    EXPECT_EQ(manager.GetNumberOfBanks(), 0);
    EXPECT_EQ(Find("W"), nullptr);
}

TEST(PresetManagerXorTableTest, ForwardsToTheBankKeystream) {
    std::unique_ptr<unsigned char[]> table(CPresetManager::CreateXorTable(0x01020304, 4096));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0x04);
    EXPECT_EQ(table[3], 0x01);
    const uint32_t second = 0x01020304u * 1664525u + 1013904223u;
    EXPECT_EQ(table[4], second & 0xFF);
}

// Every start reads each bank checked whole, the one the scan finds and the one the cache of the
// last start names alike: a bank damaged inside lists none of its presets, and a program of a MIDI
// bank that names one of them finds no bank to read it from.
TEST_F(PresetLibraryTest, ABankDamagedInsideListsNothingAtAnyStart) {
    const fixtures::BankImage good = Bank("Good", {"Good One", "Good Two"});
    WriteBank("Good.tvpb", good);
    const auto damaged = [](fixtures::BankImage image) {
        fixtures::Bytes bytes = image.Build();
        fixtures::PutLE(bytes, 412 + 3264 + 164, 0, 4);  // the second entry of length 0
        return bytes;
    };
    const std::string found = m_library + "/Found.tvpb";
    ASSERT_TRUE(fixtures::WriteBytes(found, damaged(Bank("Found", {"Found One", "Found Two"}))));
    const std::string later = WriteBank("Later.tvpb", Bank("Later", {"Later One", "Later Two"}));

    NewManager().LoadPresets();
    EXPECT_NE(Find("Good Two"), nullptr);
    EXPECT_EQ(Find("Found One"), nullptr);
    EXPECT_EQ(Manager().GetBank(found.c_str()), nullptr);
    ASSERT_NE(Find("Later One"), nullptr);
    ASSERT_NE(testsupport::ReadTextFile(CPresetManager::GetPresetMetadataPath()).find(later), std::string::npos)
        << "the cache names the bank";

    // Damaged after the start that cached it: the next start lists none of it.
    ASSERT_TRUE(fixtures::WriteBytes(later, damaged(Bank("Later", {"Later One", "Later Two"}))));
    NewManager().LoadPresets();
    EXPECT_NE(Find("Good One"), nullptr);
    EXPECT_EQ(Find("Later One"), nullptr);
    EXPECT_EQ(Find("Later Two"), nullptr);
    EXPECT_EQ(Manager().GetBank(later.c_str()), nullptr);
    EXPECT_EQ(Manager().GetNumberOfBanks(), 1);
}
