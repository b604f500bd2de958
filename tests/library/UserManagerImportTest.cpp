// Installing downloaded product packages: banks (checked whole, copied as their own bytes), sample archives, NKS content, failures and unsafe names.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWaveTableManagerHost.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/PresetContainerFixtures.h"
#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "library/CUserManager.h"
#include "platform/foundation/CFileReplacement.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

using testsupport::ReadTextFile;
using testsupport::WriteTextFile;
using testsupport::WriteZip;
namespace fs = std::filesystem;

namespace {

// A bank of one whole sound named name, of the kind the extension names, as the reader takes it.
std::string BankOf(const std::string& name, bool iosb = false) {
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    fixtures::BankImage image;
    image.type = iosb ? MakeFourCC("iosb") : MakeFourCC("tvbp");
    image.bankName = name;
    image.presets.push_back({name, "", fixtures::SerializeChunk(codec, name)});
    const fixtures::Bytes bytes = image.Build();
    return std::string(bytes.begin(), bytes.end());
}

class FolderHost : public CWaveTableManagerHost {
public:
    void GetLocation(char* buffer, int maxLength, eSettingTypes kind) const override {
        CEngineGlobals::GetPath(buffer, maxLength, kind);
    }
    CSettings* GetSettingsFile() const override { return nullptr; }
    int GetSettingsVersion() const override { return 0; }
    const char* GetExpansionsRootFolder() const override { return ""; }
    const char* GetUserName() const override { return ""; }
};

class UserManagerImportTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        const std::string catalogue = m_root.File("catalogue.xml");
        WriteTextFile(
            catalogue,
            "<?xml version=\"1.0\"?><Catalogue version=\"4\" updateDate=\"2024-03-10\"><Products>"
            "<P name=\"Deep Bass\" productCode=\"EXP1\" productGroups=\"TV1\" licenseType=\"3\" osType=\"1\"/>"
            "<P name=\"Escape\" productCode=\"../../outside\"/>"
            "<P name=\"App Pack\" productCode=\"com.mirovel.apppack\"/>"
            "</Products></Catalogue>");
        m_catalogue = std::make_unique<CProductMetadata>(catalogue.c_str(), m_root.File("none.xml").c_str(),
                                                         NksList().c_str(), "https://pictures.example/");
        m_waveforms = std::make_unique<CWaveTableManager>(&m_host);
        m_user = std::make_unique<CUserManager>(m_catalogue.get(), m_waveforms.get());
    }
    void TearDown() override {
        m_user.reset();
        m_waveforms.reset();
        m_catalogue.reset();
        PlatformTest::TearDown();
    }

    static std::string Location(eSettingTypes kind) {
        char path[512] = {};
        CEngineGlobals::GetPath(path, 511, kind);
        return path;
    }
    std::string Presets() const { return Location(eSettingAppGroupFolder) + "/Presets"; }
    std::string Downloads() const { return Location(eSettingDownloadsFolder); }
    // The folders an install of EXP1 unpacks into (of names it makes) that stand in the downloads
    // folder.
    std::vector<std::string> UnpackFolders() const {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Downloads(), error))
            if (CFileReplacement::IsTemporaryNameOf(entry.path().filename().string(), "EXP1") && !entry.is_symlink())
                found.push_back(entry.path().string());
        return found;
    }
    std::string NksList() const { return m_root.File("NKSProducts.txt"); }
    std::string Package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = m_root.File("incoming/" + name);
        fs::create_directories(m_root.File("incoming"));
        EXPECT_TRUE(WriteZip(path, entries));
        return path;
    }

    FolderHost m_host;
    std::unique_ptr<CProductMetadata> m_catalogue;
    std::unique_ptr<CWaveTableManager> m_waveforms;
    std::unique_ptr<CUserManager> m_user;
};

}  // namespace

TEST_F(UserManagerImportTest, BanksAndArchivesGoToThePresetsFolder) {
    const std::string package = Package("Deep Bass.zip", {{"Deep Bass.tvpb", BankOf("bank")},
                                                          {"Deep Bass.tvar", "archive"},
                                                          {"Other.tvpb", BankOf("other")},
                                                          {"readme.txt", "r"},
                                                          {"Old.iosb", BankOf("app bank", true)}});
    // What an earlier attempt killed before its end left in its unpack folder is not installed,
    // and goes; a folder of the package's name that the app did not make (an older version's, or
    // the user's) is neither installed nor removed.
    const std::string earlier = CFileReplacement::TemporaryPathBeside(Downloads() + "/EXP1");
    ASSERT_TRUE(WriteTextFile(earlier + "/Stale.tvpb", "stale"));
    ASSERT_TRUE(WriteTextFile(Downloads() + "/EXP1/Older.tvpb", "the user's"));
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_STREQ(m_user->GetErrorText(), "");
    EXPECT_EQ(ReadTextFile(Presets() + "/Deep Bass.tvpb"), BankOf("bank"));
    EXPECT_EQ(ReadTextFile(Presets() + "/Other.tvpb"), BankOf("other"));
    EXPECT_EQ(ReadTextFile(Presets() + "/Deep Bass.tvar"), "archive");
    EXPECT_FALSE(fs::exists(Presets() + "/Stale.tvpb"));
    EXPECT_FALSE(fs::exists(Presets() + "/Old.iosb"));
    EXPECT_FALSE(fs::exists(Presets() + "/readme.txt"));
    EXPECT_EQ(m_waveforms->GetNumberOfArchives(), 1);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(UnpackFolders(), std::vector<std::string>{}) << "none left, the earlier one gone";
    EXPECT_FALSE(fs::exists(Presets() + "/Older.tvpb"));
    EXPECT_EQ(ReadTextFile(Downloads() + "/EXP1/Older.tvpb"), "the user's");
}

TEST_F(UserManagerImportTest, AnArchiveAlreadyPresentIsReplacedButNotLoadedAgain) {
    ASSERT_TRUE(WriteTextFile(Presets() + "/Deep Bass.tvar", "old archive"));
    const std::string package =
        Package("EXP1.zip", {{"Deep Bass.tvpb", BankOf("bank")}, {"Deep Bass.tvar", "new archive"}});
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_EQ(ReadTextFile(Presets() + "/Deep Bass.tvar"), "new archive");
    EXPECT_EQ(m_waveforms->GetNumberOfArchives(), 0);
}

TEST_F(UserManagerImportTest, AppBanksAreTakenFromTheAppsOwnProducts) {
    const std::string package = Package("App Pack.zip", {{"Old.iosb", BankOf("app bank", true)}});
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_EQ(ReadTextFile(Presets() + "/Old.iosb"), BankOf("app bank", true));
}

TEST_F(UserManagerImportTest, NksContentOfAKnownProductIsMarkedInstalled) {
    const std::string package = Package("EXP1-nks.zip", {{"Bass.nksf", "nks"}});
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_EQ(ReadTextFile(Location(eSettingCacheFolder) + "/NKS Presets/Bass.nksf"), "nks");
    EXPECT_TRUE(m_catalogue->GetProductByCode("EXP1")->isNKSContentInstalled());
    EXPECT_EQ(ReadTextFile(NksList()), "EXP1\r\n");
    EXPECT_FALSE(fs::exists(package));

    const std::string unknown = Package("Nobody-nks.zip", {{"x.nksf", "nks"}});
    EXPECT_FALSE(m_user->ImportPresetBank(unknown.c_str()));
    EXPECT_STREQ(m_user->GetErrorText(), "");
    EXPECT_TRUE(fs::exists(unknown));
}

TEST_F(UserManagerImportTest, FailuresKeepThePackageAndSayWhy) {
    struct Case {
        const char* name;
        std::string package;
        bool result;
        const char* error;
    };
    const std::string unreadable = m_root.File("incoming/Broken.zip");
    WriteTextFile(unreadable, "not a zip");
    const Case cases[] = {
        {"unreadable zip", unreadable, false, "Unzip of downloaded file failed"},
        {"no banks", Package("Empty Pack.zip", {{"readme.txt", "r"}}), false, ""},
        {"product code that would leave the downloads folder", Package("Escape.zip", {{"a.tvpb", "a"}}), false,
         "Unzip of downloaded file failed"},
        {"package name that is no folder name", Package("...zip", {{"a.tvpb", "a"}}), false,
         "Unzip of downloaded file failed"},
        // Squeezed far past what presets and samples shrink to: refused before a byte is
        // written into the downloads folder.
        {"package that unpacks to far more than it holds",
         Package("Bomb.zip", {{"Bomb.tvpb", "b"}, {"Bomb.tvar", std::string(40 << 20, 'z')}}), false,
         "Unzip of downloaded file failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, m_user->ImportPresetBank(c.package.c_str()));
        EXPECT_STREQ(m_user->GetErrorText(), c.error);
        EXPECT_TRUE(fs::exists(c.package));
    }
    EXPECT_FALSE(fs::exists(m_root.File("outside")));
    EXPECT_FALSE(fs::exists(Presets() + "/a.tvpb"));
    EXPECT_FALSE(fs::exists(Presets() + "/Bomb.tvpb"));
    EXPECT_FALSE(fs::exists(Downloads() + "/Bomb")) << "nothing was left in the downloads folder";
}

TEST_F(UserManagerImportTest, ABankThatCannotBeStoredLeavesTheOthersInstalled) {
    // A bank whose name in the presets folder is a file its owner made read-only: that bank
    // fails and the file stays as it was; the other one is stored.
    const std::string blocked = "Kept.tvpb";
    ASSERT_TRUE(WriteTextFile(Presets() + "/" + blocked, "the owner's"));
    fs::permissions(Presets() + "/" + blocked, fs::perms(0444));
    const std::string package = Package("EXP1.zip", {{blocked, BankOf("b")}, {"Free.tvpb", BankOf("f")}});
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_STREQ(m_user->GetErrorText(), "Can not save preset bank file in presets folder");
    EXPECT_EQ(ReadTextFile(Presets() + "/Free.tvpb"), BankOf("f"));
    EXPECT_EQ(ReadTextFile(Presets() + "/" + blocked), "the owner's");
    EXPECT_EQ(fs::status(Presets() + "/" + blocked).permissions(), fs::perms(0444));
}

TEST_F(UserManagerImportTest, EntriesThatWouldLeaveTheUnpackFolderWriteNothing) {
    const std::string package = Package(
        "EXP1.zip",
        {{"../evil.tvpb", "e"}, {"/abs.tvpb", "a"}, {"sub/../../evil2.tvpb", "e2"}, {"good.tvpb", BankOf("g")}});
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_EQ(ReadTextFile(Presets() + "/good.tvpb"), BankOf("g"));
    for (const std::string& path : {Downloads() + "/evil.tvpb", Downloads() + "/evil2.tvpb", Presets() + "/evil.tvpb",
                                    Presets() + "/evil2.tvpb", Presets() + "/abs.tvpb", std::string("/abs.tvpb")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fs::exists(path));
    }
}

// The downloads folder and a package's unpack folder are the app's own only while each is a folder
// at its own name: with a link at either to a folder of the user's (holding an earlier attempt's
// files and files of the package's names), the install neither empties nor writes into it, says
// what stands there and keeps the package; once the link is moved away it installs.
TEST_F(UserManagerImportTest, ALinkAtTheDownloadsOrTheUnpackFolderKeepsAllItLeadsTo) {
    struct SCase {
        const char* name;
        std::string link;
        std::string inside;  // where the user's folder holds what the unpack folder would
        bool installs;       // the link is at no folder the install makes or removes
    };
    const SCase cases[] = {
        {"downloads", Downloads(), "EXP1/", false},
        {"an older version's unpack folder", Downloads() + "/EXP1", "", true},
        {"an earlier install's unpack folder", CFileReplacement::TemporaryPathBeside(Downloads() + "/EXP1"), "", true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = Package("EXP1.zip", {{"Deep Bass.tvpb", BankOf("bank")}});
        const testsupport::UsersFolder users(m_root.File(std::string("users-") + std::to_string(&c - cases)),
                                             {c.inside + "Stale.tvpb", c.inside + "Deep Bass.tvpb"});
        ASSERT_TRUE(users.Made());
        fs::remove_all(Downloads());
        fs::create_directories(fs::path(c.link).parent_path());
        ASSERT_EQ(::symlink(users.Path().c_str(), c.link.c_str()), 0);
        EXPECT_EQ(m_user->ImportPresetBank(package.c_str()), c.installs);
        if (!c.installs) {
            EXPECT_EQ(std::string(m_user->GetErrorText()),
                      std::string(CUserManager::kUnzipFailed) + ": " + c.link +
                          " is a link to a folder, where the program keeps files of its own: it is taken as yours, "
                          "and nothing in it is removed");
            EXPECT_FALSE(fs::exists(Presets() + "/Deep Bass.tvpb"));
            EXPECT_TRUE(fs::exists(package));
            ASSERT_TRUE(fs::remove(c.link));
            EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
        } else {
            EXPECT_TRUE(fs::is_symlink(c.link));
        }
        EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
        EXPECT_FALSE(fs::exists(Presets() + "/Stale.tvpb"));
        EXPECT_EQ(ReadTextFile(Presets() + "/Deep Bass.tvpb"), BankOf("bank"));
        EXPECT_EQ(UnpackFolders(), std::vector<std::string>{});
        fs::remove(Presets() + "/Deep Bass.tvpb");
    }
}

// A package's banks come in checked whole as every bank does: a damaged one is not stored (its
// reason told), the others are; one padded after its last preset is stored as its own bytes.
TEST_F(UserManagerImportTest, ADamagedBankOfAPackageIsNotStoredAndAPaddedOneIsStoredAsItsOwnBytes) {
    std::string damaged = BankOf("damaged");
    std::memset(damaged.data() + 412 + 164, 0, 4);  // its entry of length 0
    const std::string padded = BankOf("padded");
    const std::string package =
        Package("EXP1.zip", {{"Damaged.tvpb", damaged}, {"Padded.tvpb", padded + std::string(1 << 16, '\0')}});
    EXPECT_TRUE(m_user->ImportPresetBank(package.c_str()));
    EXPECT_STREQ(m_user->GetErrorText(),
                 "The preset bank file \"Damaged.tvpb\" is not one the app reads: its preset \"damaged\" (1 of 1) has "
                 "no data");
    EXPECT_FALSE(fs::exists(Presets() + "/Damaged.tvpb"));
    EXPECT_EQ(ReadTextFile(Presets() + "/Padded.tvpb"), padded);
    EXPECT_EQ(UnpackFolders(), std::vector<std::string>{});
}
