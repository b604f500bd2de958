// The engine's start-up from a temporary resource tree: every step, each required resource missing, unreadable definitions, the skin list and the migrations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/IEngineLibrary.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CSettings.h"
#include "foundation/CWorkerJobHandlers.h"
#include "library/CLibraryServices.h"
#include "library/CPresetManager.h"
#include "library/CProductMetadata.h"
#include "library/CSkinDefinition.h"
#include "library/CWebService.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/RefusedFiles.h"
#include "support/HeldLock.h"
#include "support/LibraryLeftovers.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestPaths.h"
#include "tests/engine/EngineTestFixture.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/foundation/PresetContainerFixtures.h"

namespace {

const std::string kInstalled = testpaths::TestsSourceDir() + "/../resources";
const char kConfigurationMissing[] = "Tarvex could not find the following configuration file :\n";

bool CopyInstalled(const std::string& relative, const std::string& bundle) {
    return testsupport::WriteTextFile(bundle + "/" + relative, testsupport::ReadTextFile(kInstalled + "/" + relative));
}

std::string SkinLine(const std::string& name, int scale, int version) {
    return "<skin name=\"" + name + "\" scaleFactor=\"" + std::to_string(scale) + "\" chunkVersion=\"" +
           std::to_string(version) + "\">\n</skin>\n";
}

bool Exists(const std::string& path) { return CFileHelpers::FileExists(path.c_str()); }
bool FolderExists(const std::string& path) { return CFileHelpers::DirectoryExists(path.c_str()); }

// A complete installed resource tree in a temporary folder, and the singleton torn down after
// each test the way the app's teardown does it.
class StartUpTest : public enginetest::SingletonTest {
protected:
    void SetUp() override {
        SingletonTest::SetUp();
        m_bundle = m_root.File("Bundle");
        m_caches = m_root.File("Caches");
        m_appGroup = m_root.File("AppGroup");
        for (const char* file : {"OtherResources/ParameterMetadata.xml", "OtherResources/HostParameterIds.txt",
                                 "OtherResources/NoiseModels.dat", "Scales/Chromatic.scl"})
            ASSERT_TRUE(CopyInstalled(file, m_bundle)) << file;
        ASSERT_TRUE(testsupport::WriteTextFile(m_bundle + "/OtherResources/Skins/Blue/interface.xml",
                                               SkinLine("Blue", 100, 61)));
        ASSERT_TRUE(testsupport::WriteTextFile(
            m_bundle + "/OtherResources/TarvexProducts.xml",
            "<?xml version=\"1.0\"?><Catalogue version=\"4\" updateDate=\"2024-03-10\">"
            "<Products><P name=\"Bass Pack\" productCode=\"BP1\" tags=\"Bass\"/></Products></Catalogue>"));
        ASSERT_TRUE(CFileHelpers::CreateFolder((m_bundle + "/Presets").c_str()));
        ASSERT_TRUE(CFileHelpers::CreateFolder((m_bundle + "/Partial Presets").c_str()));
        platform::SetResourceBundleFolder(m_bundle);
    }

    void WriteUserConfig(const std::string& keyLines) {
        ASSERT_TRUE(testsupport::WriteTextFile(m_appGroup + "/Config/MirovelIosConfig.txt",
                                               "Type=Tarvex General Settings\r\nVersion=1.0\r\n" + keyLines));
    }

    CMidiSynthEngine* Start() { return testsupport::StartEngine(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000); }

    static bool HasSearchPath(const std::string& folder) {
        CPresetManager* library = testsupport::LibraryServicesOf().presets;
        for (int i = 0; i < library->GetNumberOfSearchPaths(); ++i)
            if (folder == library->GetSearchPath(i)) return true;
        return false;
    }
    static bool HasPartialSearchPath(const std::string& folder) {
        CPresetManager* library = testsupport::LibraryServicesOf().presets;
        for (int i = 0; i < library->GetNumberOfPartialSearchPaths(); ++i)
            if (folder == library->GetPartialSearchPath(i)) return true;
        return false;
    }

    std::string m_bundle;
    std::string m_caches;
    std::string m_appGroup;
};

TEST_F(StartUpTest, ACompleteTreeRunsEveryStepAndSavesTheSettings) {
    const std::string expansions = m_root.File("Expansions");
    for (const char* pack : {"Pack A", "Pack B"})
        ASSERT_TRUE(CFileHelpers::CreateFolder((expansions + "/" + pack).c_str()));
    WriteUserConfig("Last Version Number=154003\r\nGlobal Midi Mapping 00=mvlm,74,1\r\nExpansions Root Folder=" +
                    expansions + "\r\n");
    CMidiSynthEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();

    for (const char* folder : {"Logs", "WaveformCache", "WavetableCache"})
        EXPECT_TRUE(FolderExists(m_caches + "/" + folder)) << folder;
    for (const char* folder : {"Config", "Presets", "Partial Presets", "Samples", "Waveforms"})
        EXPECT_TRUE(FolderExists(m_appGroup + "/" + folder)) << folder;
    EXPECT_EQ(std::string(CMidiSynthEngine::m_strRootFolder), m_bundle);

    const std::shared_ptr<CLibraryServices> library = CLibraryServices::Of(engine);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->GetNumberOfSkins(), 1);
    EXPECT_STREQ(library->GetSkin(0)->GetFullName(), "Blue-100%");
    EXPECT_NE(CMidiSynthEngine::GetSettings(), nullptr);
    EXPECT_GE(engine->GetNumberOfScales(), 1);
    EXPECT_NE(testsupport::LibraryServicesOf().webService, nullptr);
    ASSERT_NE(testsupport::LibraryServicesOf().catalogue, nullptr);
    EXPECT_EQ(testsupport::LibraryServicesOf().catalogue->GetNumberOfProducts(), 1);
    ASSERT_NE(engine->GetWaveTables(), nullptr);
    EXPECT_GE(engine->GetWaveTables()->GetNumberOfWavetables(), 5);
    EXPECT_EQ(engine->GetNumberOfAnalogEnvelopeModels(), 3);
    EXPECT_GT(engine->GetNumberOfNoiseModels(), 0);
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    ASSERT_NE(metadata->GetMasterChunk(), nullptr);
    EXPECT_EQ(metadata->GetNumberOfHostParameters(), 699);
    EXPECT_EQ(metadata->GetEngine(), engine);
    EXPECT_EQ(engine->GetNumberOfGlobalMidiMappings(), 1);

    // The library searches the factory presets and both partial-preset folders, and its scan
    // wrote the metadata cache.
    ASSERT_NE(testsupport::LibraryServicesOf().presets, nullptr);
    EXPECT_TRUE(HasSearchPath(m_bundle + "/Presets"));
    EXPECT_TRUE(HasPartialSearchPath(m_bundle + "/Partial Presets"));
    EXPECT_TRUE(HasPartialSearchPath(m_appGroup + "/Partial Presets"));
    EXPECT_TRUE(HasSearchPath(expansions));
    ASSERT_EQ(engine->GetNumberOfExpansionFolders(), 2);
    std::vector<std::string> packs = {engine->GetExpansionFolder(0), engine->GetExpansionFolder(1)};
    std::sort(packs.begin(), packs.end());
    EXPECT_EQ(packs, (std::vector<std::string>{expansions + "/Pack A", expansions + "/Pack B"}));
    EXPECT_EQ(engine->GetExpansionFolder(2), nullptr);
    EXPECT_TRUE(Exists(m_appGroup + "/MirovelPresets.xml"));

    EXPECT_EQ(engine->GetPlaybackRate(), 48000);
    EXPECT_EQ(CMidiSynthEngine::m_nBeatsPerMinuteTempo, 120);
    EXPECT_EQ(CMidiSynthEngine::CPUHasSIMDSupport, 1);
    EXPECT_EQ(engine->GetSettingsVersion(), 154004);
    const std::string saved = testsupport::ReadTextFile(m_appGroup + "/Config/MirovelIosConfig.txt");
    EXPECT_NE(saved.find("Last Version Number=154004\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Global Midi Mapping 00=mvlm,74,1\r\n"), std::string::npos) << saved;

    // The definitions' dynamic lists read the skin list and the catalogue's tags.
    tinyxml2::XMLDocument lists;
    ASSERT_EQ(lists.Parse("<L id=\"GlobalSkin\" dynamic=\"true\"/><L id=\"ProductTag\" dynamic=\"true\"/>"),
              tinyxml2::XML_SUCCESS);
    CParameterValueList skins(lists.FirstChildElement(), engine);
    ASSERT_EQ(skins.GetNumberOfElements(), 2);
    EXPECT_STREQ(skins.GetElement(1)->text, "Blue-100%");
    CParameterValueList tags(lists.FirstChildElement()->NextSiblingElement(), engine);
    ASSERT_EQ(tags.GetNumberOfElements(), 2);
    EXPECT_STREQ(tags.GetElement(1)->text, "Bass");

    // A newer downloaded catalogue replaces the installed one on reload.
    ASSERT_TRUE(testsupport::WriteTextFile(
        m_caches + "/TarvexProducts.xml",
        "<?xml version=\"1.0\"?><Catalogue version=\"4\" updateDate=\"2024-05-01\"><Products>"
        "<P name=\"Bass Pack\" productCode=\"BP1\"/><P name=\"Pad Pack\" "
        "productCode=\"PP1\"/></Products></Catalogue>"));
    CLibraryServices::ReloadRunningCatalogue();
    ASSERT_NE(testsupport::LibraryServicesOf().catalogue, nullptr);
    EXPECT_EQ(testsupport::LibraryServicesOf().catalogue->GetNumberOfProducts(), 2);

    // A channel is made at the engine's rate and kept.
    CMidiChannel* channel = engine->NewEffect(ePluginFormatAudioUnit);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(ChannelInterface(channel)->GetRenderContext()->GetSampleRate(), 48000);
    EXPECT_EQ(engine->GetChannel(0), channel);
}

// The owner's library as the engine drives it: each step it is asked for, with the channels the
// engine holds at the teardown's two steps, forwarded to the real services.
class CRecordingLibrary : public IEngineLibrary {
public:
    std::vector<std::string> steps;
    CLibraryServices real;
    CMidiSynthEngine* engine = nullptr;

    void LoadSkins(CMidiSynthEngine* e) override {
        engine = e;
        steps.push_back("skins");
        real.LoadSkins(e);
    }
    void DropCachedFiles() override {
        steps.push_back("drop cached files");
        real.DropCachedFiles();
    }
    void StartWebService(CMidiSynthEngine* e) override {
        steps.push_back("web service");
        real.StartWebService(e);
    }
    void LoadCatalogue() override {
        steps.push_back("catalogue");
        real.LoadCatalogue();
    }
    CWaveTableManager* MakeWaveformManager(CMidiSynthEngine* e) override {
        steps.push_back("waveform manager");
        return real.MakeWaveformManager(e);
    }
    void MakePresetLibrary(CMidiSynthEngine* e, const char* partial, const char* userPartial,
                           const char* expansions) override {
        steps.push_back("preset library");
        real.MakePresetLibrary(e, partial, userPartial, expansions);
    }
    void LoadPresetLibrary(const char* presets) override {
        steps.push_back("presets loaded");
        real.LoadPresetLibrary(presets);
    }
    void StopWebService() override {
        steps.push_back("stop web service with " + std::to_string(engine->GetNumberOfChannels()) + " channel");
        real.StopWebService();
    }
    void ReleaseServices() override {
        steps.push_back("release with " + std::to_string(engine->GetNumberOfChannels()) + " channels");
        real.ReleaseServices();
    }
    bool GetProgramInMidiBank(short bank, short program, SLibraryRecord* record) override {
        return real.GetProgramInMidiBank(bank, program, record);
    }
    int GetNumberOfProgramsInMidiBank(short bank) override { return real.GetNumberOfProgramsInMidiBank(bank); }
    bool FindPresetByName(const char* name, SLibraryRecord* record) override {
        return real.FindPresetByName(name, record);
    }
    void SaveLibraryFiles() override {
        steps.push_back("library files saved");
        real.SaveLibraryFiles();
    }
    CPresetBank* GetPresetBank(const char* path) override { return real.GetPresetBank(path); }
    int GetNumberOfProductTags() override { return real.GetNumberOfProductTags(); }
    const char* GetProductTag(int index) override { return real.GetProductTag(index); }
    int GetNumberOfSkins() const override { return real.GetNumberOfSkins(); }
    const char* GetSkinFullName(int index) const override { return real.GetSkinFullName(index); }
    const char* GetSkinName(int index) const override { return real.GetSkinName(index); }
    int GetSkinScale(int index) const override { return real.GetSkinScale(index); }
};

TEST_F(StartUpTest, TheLibraryIsMadeOnceInTheStartUpsOrderAndFreedByTheTeardown) {
    WriteUserConfig("Last Version Number=154003\r\n");
    const auto library = std::make_shared<CRecordingLibrary>();
    CMidiSynthEngine* engine = CMidiSynthEngine::GetInstance(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000, library);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();
    // A later call joins the running engine and its library; nothing is made again.
    EXPECT_EQ(CMidiSynthEngine::GetInstance(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000,
                                            std::make_shared<CLibraryServices>()),
              engine);
    EXPECT_EQ(engine->Library(), library.get());
    const SLibraryServices& made = library->real.Services();
    EXPECT_NE(made.webService, nullptr);
    EXPECT_NE(made.catalogue, nullptr);
    EXPECT_NE(made.presets, nullptr);
    ASSERT_NE(made.waveforms, nullptr);
    EXPECT_EQ(engine->GetWaveTables(), made.waveforms) << "the DSP code reads the same manager";
    EXPECT_EQ(library->GetNumberOfSkins(), 1);
    ASSERT_NE(engine->NewEffect(ePluginFormatAudioUnit), nullptr);

    CMidiSynthEngine::DeleteInstance();
    const std::vector<std::string> expected = {"skins",
                                               "drop cached files",
                                               "web service",
                                               "catalogue",
                                               "waveform manager",
                                               "preset library",
                                               "presets loaded",
                                               "library files saved",
                                               "stop web service with 1 channel",
                                               "release with 0 channels"};
    EXPECT_EQ(library->steps, expected);
    EXPECT_EQ(made.webService, nullptr);
    EXPECT_EQ(made.catalogue, nullptr);
    EXPECT_EQ(made.presets, nullptr);
    EXPECT_EQ(made.waveforms, nullptr);
    EXPECT_EQ(library.use_count(), 1) << "the engine let its library go";
}

TEST_F(StartUpTest, OwnersThatStartTheEngineShareItsLibrary) {
    // The unit and the editor of one process: the second joins the first one's engine and library.
    const std::shared_ptr<CLibraryServices> first =
        CLibraryServices::Start(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000);
    const std::shared_ptr<CLibraryServices> second =
        CLibraryServices::Start(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(CLibraryServices::Of(CMidiSynthEngine::m_pInstance), first);
    EXPECT_EQ(CMidiSynthEngine::m_nReferences.load(), 2);
    ASSERT_NE(first->Services().presets, nullptr);
    EXPECT_EQ(second->Services().presets, first->Services().presets);
    CMidiSynthEngine::DeleteInstance();
    EXPECT_EQ(CLibraryServices::Of(CMidiSynthEngine::m_pInstance), nullptr);
    EXPECT_EQ(first->Services().presets, nullptr) << "the engine's teardown freed the preset library";

    // An engine started without a library runs on without one: an owner gets none.
    ASSERT_NE(CMidiSynthEngine::GetInstance(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000, nullptr), nullptr);
    EXPECT_EQ(CLibraryServices::Start(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000), nullptr);
    EXPECT_EQ(CMidiSynthEngine::m_nReferences.load(), 2);
    EXPECT_EQ(CMidiSynthEngine::m_pInstance->GetWaveTables(), nullptr);
}

TEST_F(StartUpTest, TheWorkerRunsTheEngineJobsAndChannelsPostToIt) {
    CMidiSynthEngine* engine = Start();
    ASSERT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();
    const std::string config = m_appGroup + "/Config/MirovelIosConfig.txt";

    // A global MIDI learn's save is a job of the running worker.
    engine->AddGlobalMidiMapping(0, 20, 3);
    ASSERT_TRUE(engine->GetWorkerThread()->GetMessageQueue()->WriteMessage(eUIMessageSaveGlobalMidiMappings));
    bool saved = false;
    for (int wait = 0; wait < 500 && !saved; ++wait) {
        saved = testsupport::ReadTextFile(config).find("Global Midi Mapping 00=mvlm,20,3\r\n") != std::string::npos;
        if (!saved) usleep(10000);
    }
    EXPECT_TRUE(saved) << testsupport::ReadTextFile(config);

    // A channel's program change goes to the engine's worker queue.
    CMidiChannel* channel = engine->NewEffect(ePluginFormatAudioUnit);
    ASSERT_NE(channel, nullptr);
    engine->GetWorkerThread()->Join();
    ChannelInterface(channel)->SetMidiProgram(5);
    SMessageQueueSlot* job = engine->GetWorkerThread()->GetMessageQueue()->ReadNextMessage();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->type, eUIMessageProgramChange);
    EXPECT_EQ(job->payload.programChange.channel, channel);
    EXPECT_EQ(job->payload.programChange.program, 5);
}

// A bank at the top of the user's "Presets" stays there and listed at the first start and at a
// start after the cache folder was cleared, and a bank an earlier start moved into the cache
// comes back and is listed.
TEST_F(StartUpTest, TheUsersBanksStayWhereTheUserPutThemAndStayListed) {
    const std::string presets = m_appGroup + "/Presets";
    fixtures::BankImage image;
    image.bankName = "My Bank";
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    image.presets.push_back({"Bank Lead", "", fixtures::SerializeChunk(codec, "Bank Lead"), "Lead%", 0});
    ASSERT_TRUE(CFileHelpers::CreateFolder(presets.c_str()));
    ASSERT_TRUE(fixtures::WriteBytes(presets + "/My Bank.tvpb", image.Build()));
    const auto listed = [](const char* name) {
        return testsupport::LibraryServicesOf().presets->FindPresetByName(name, true) != nullptr;
    };
    const auto start = [this] {
        CMidiSynthEngine::DeleteInstance();
        ASSERT_NE(Start(), nullptr);
        EXPECT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();
    };

    start();  // the first start
    EXPECT_TRUE(Exists(presets + "/My Bank.tvpb"));
    EXPECT_TRUE(listed("Bank Lead"));
    EXPECT_FALSE(FolderExists(m_caches + "/Presets"));

    std::error_code ec;
    std::filesystem::remove_all(m_caches, ec);
    start();  // after the cache went
    EXPECT_TRUE(Exists(presets + "/My Bank.tvpb"));
    EXPECT_TRUE(listed("Bank Lead"));

    // What an earlier start left in the cache is back in the user's folder and listed.
    image.bankName = "Moved Bank";
    image.presets.front() = {"Moved Lead", "", fixtures::SerializeChunk(codec, "Moved Lead"), "Lead%", 0};
    ASSERT_TRUE(CFileHelpers::CreateFolder((m_caches + "/Presets").c_str()));
    ASSERT_TRUE(fixtures::WriteBytes(m_caches + "/Presets/Moved Bank.tvpb", image.Build()));
    start();
    EXPECT_TRUE(Exists(presets + "/Moved Bank.tvpb"));
    EXPECT_FALSE(FolderExists(m_caches + "/Presets"));
    EXPECT_TRUE(listed("Moved Lead"));
    EXPECT_TRUE(listed("Bank Lead"));
}

// Two copies of the program on one user's folders (a second build, a moved install): each start
// lists its own factory presets once, whichever copy ran before.
TEST_F(StartUpTest, TwoCopiesOfTheProgramListOneFactoryLibrary) {
    namespace fs = std::filesystem;
    fs::copy(kInstalled + "/Presets/Bass", m_bundle + "/Presets/Bass");
    fs::copy_file(kInstalled + "/Presets/Factory Sequences.tvpb", m_bundle + "/Presets/Factory Sequences.tvpb");
    const std::string second = m_root.File("Second copy");
    fs::copy(m_bundle, second, fs::copy_options::recursive);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(m_bundle + "/Presets/Bass")) files += entry.is_regular_file();
    ASSERT_GT(files, 1u);
    // The listed records of a start: how many, and whether all lie in the copy that started.
    const auto start = [this](const std::string& bundle, size_t& count) {
        CMidiSynthEngine::DeleteInstance();
        platform::SetResourceBundleFolder(bundle);
        ASSERT_NE(Start(), nullptr);
        count = 0;
        for (const SPresetMetadata* record : testsupport::LibraryServicesOf().presets->GetLocalPresets()) {
            const std::string path = record->m_szBankFile[0] != '\0' ? record->m_szBankFile : record->m_szPath;
            EXPECT_EQ(path.rfind(bundle + "/Presets/", 0), 0u) << path;
            ++count;
        }
    };
    size_t first = 0, other = 0, again = 0;
    start(m_bundle, first);
    EXPECT_GT(first, files) << "the bank's sounds with the files";
    start(second, other);
    EXPECT_EQ(other, first);
    start(m_bundle, again);
    EXPECT_EQ(again, first);
}

TEST_F(StartUpTest, TheTeardownFreesEveryPartSoThatAnotherEngineCanStart) {
    CMidiSynthEngine* first = Start();
    ASSERT_NE(first->NewEffect(ePluginFormatAudioUnit), nullptr);
    const std::shared_ptr<CLibraryServices> library = CLibraryServices::Of(first);
    ASSERT_NE(library, nullptr);
    CMidiSynthEngine::DeleteInstance();
    EXPECT_EQ(CMidiSynthEngine::m_pInstance, nullptr);
    EXPECT_EQ(CMidiSynthEngine::m_nReferences.load(), 0);
    for (const void* part : {static_cast<const void*>(library->Services().webService),
                             static_cast<const void*>(library->Services().catalogue),
                             static_cast<const void*>(library->Services().waveforms),
                             static_cast<const void*>(library->Services().presets),
                             static_cast<const void*>(CMidiSynthEngine::GetSettings())})
        EXPECT_EQ(part, nullptr);
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetMasterChunk(), nullptr) << "the definitions went with it";

    CMidiSynthEngine* second = Start();
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();
    EXPECT_EQ(CMidiSynthEngine::m_nReferences.load(), 1);
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetEngine(), second);
    EXPECT_EQ(second->GetNumberOfChannels(), 0);
    EXPECT_NE(second->NewEffect(ePluginFormatAudioUnit), nullptr);
}

// A second start-up over the same user files, as a render that only reads them would run:
// what the first wrote is replaced (a new file renamed over it), never truncated and rewritten,
// and what did not change is not written at all.
TEST_F(StartUpTest, AStartUpThatChangesNothingLeavesTheUserFilesItSavedAsTheyWere) {
    const std::string files[] = {m_appGroup + "/Config/MirovelIosConfig.txt", m_appGroup + "/MirovelPresets.xml",
                                 m_appGroup + "/FavouritePresets.txt"};
    struct stat before[3]{};
    ASSERT_NE(Start(), nullptr);
    CMidiSynthEngine::ReleaseInstance();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(stat(files[i].c_str(), &before[i]), 0) << files[i];
    // A reader that opened the settings before a save that does change them still reads the
    // whole old file.
    const std::string old = testsupport::ReadTextFile(files[0]);
    const int reader = open(files[0].c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    ASSERT_NE(Start(), nullptr);
    CMidiSynthEngine::ReleaseInstance();
    for (int i = 0; i < 3; ++i) {
        struct stat after {};
        ASSERT_EQ(stat(files[i].c_str(), &after), 0) << files[i];
        EXPECT_EQ(after.st_ino, before[i].st_ino) << files[i] << " was written again";
        EXPECT_EQ(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << files[i];
    }

    ASSERT_NE(Start(), nullptr);
    CMidiSynthEngine::GetSettings()->SetSetting("A Key Of Its Own", "1");
    CMidiSynthEngine::ReleaseInstance();
    struct stat changed {};
    ASSERT_EQ(stat(files[0].c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before[0].st_ino) << "a changed file is a new file";
    std::string seen(old.size() + 1, '\0');
    EXPECT_EQ(pread(reader, seen.data(), seen.size(), 0), static_cast<ssize_t>(old.size()));
    seen.resize(old.size());
    EXPECT_EQ(seen, old);
    close(reader);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_appGroup))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(StartUpTest, TheWebServiceStaysUntilTheRequestsUnderWayHaveEnded) {
    const std::shared_ptr<CLibraryServices> library = CLibraryServices::Of(Start());
    ASSERT_NE(library, nullptr);
    CWebService* service = library->Services().webService;
    ASSERT_NE(service, nullptr);
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    // A request that is still reading its answer when the engine is released.
    DispatchGlobalQueue::global().async([service, &started, &finished] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char error[64];
        service->GetLastErrorMessage(error, sizeof error);
        finished = true;
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CMidiSynthEngine::DeleteInstance();
    EXPECT_TRUE(finished) << "the service went while a request used it";
    EXPECT_EQ(library->Services().webService, nullptr);
}

// The checkout's installed resources: empty skins and factory presets folders and an empty
// catalogue start the whole engine without a message.
using InstalledResourcesTest = enginetest::SingletonTest;

TEST_F(InstalledResourcesTest, StartTheWholeEngine) {
    CMidiSynthEngine* engine = testsupport::StartEngine(eHostTypeUnknown, 1, 0, ePlatformiPad, 44100);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();
    EXPECT_NE(testsupport::LibraryServicesOf().presets, nullptr);
    ASSERT_NE(testsupport::LibraryServicesOf().catalogue, nullptr);
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetNumberOfHostParameters(), 699);
    EXPECT_NE(engine->NewEffect(ePluginFormatAudioUnit), nullptr);
}

// Each required resource missing in turn ends the start-up with its message.
struct SMissingResource {
    const char* what;
    const char* path;  // below the bundle
    bool folder;
    const char* message;
    bool definitionsLoaded;
    int hostParameters;
};

void PrintTo(const SMissingResource& c, std::ostream* out) { *out << c.what; }

class MissingResourceTest : public StartUpTest, public ::testing::WithParamInterface<SMissingResource> {};

TEST_P(MissingResourceTest, EndsTheStartUpWithItsMessage) {
    const SMissingResource& c = GetParam();
    const std::string path = m_bundle + "/" + c.path;
    ASSERT_TRUE(std::filesystem::remove_all(path) > 0);
    CMidiSynthEngine* engine = Start();
    ASSERT_NE(engine, nullptr);

    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), std::string(c.message) + path);
    // What comes before the check is there, what comes after is not.
    EXPECT_NE(testsupport::LibraryServicesOf().webService, nullptr);
    EXPECT_NE(engine->GetWaveTables(), nullptr);
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetMasterChunk() != nullptr, c.definitionsLoaded);
    EXPECT_EQ(engine->GetNumberOfAnalogEnvelopeModels(), c.definitionsLoaded ? 3 : 0);
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetNumberOfHostParameters(), c.hostParameters);
    EXPECT_EQ(testsupport::LibraryServicesOf().presets, nullptr);
    EXPECT_EQ(engine->GetPlaybackRate(), 44100) << "the rate is stored only by a full start-up";
    EXPECT_NE(engine->GetSettingsVersion(), 154004);
    EXPECT_FALSE(Exists(m_appGroup + "/Config/MirovelIosConfig.txt")) << "nothing was saved";
}

INSTANTIATE_TEST_SUITE_P(
    EachInTurn, MissingResourceTest,
    ::testing::Values(
        SMissingResource{"Definitions", "OtherResources/ParameterMetadata.xml", false, kConfigurationMissing, false, 0},
        SMissingResource{"HostIds", "OtherResources/HostParameterIds.txt", false, kConfigurationMissing, true, 0},
        SMissingResource{"FactoryPresets", "Presets", true, "Tarvex could not find the factory presets folder :\n",
                         true, 699}),
    [](const ::testing::TestParamInfo<SMissingResource>& info) { return std::string(info.param.what); });

// A cache or log folder that cannot be made, as a cache moved to a RAM disk that a reboot
// cleared leaves it: what is planted where, and what the start says (ROOT the test's folder).
struct SUnmadeFolder {
    const char* what;
    // Below the test's folder: the name planted, as a link to nothing ("nowhere"), a link to the
    // file "a file", or that file itself.
    const char* planted;
    enum EPlant { kLinkToNothing, kLinkToFile, kFile } plant;
    const char* said;
};

void PrintTo(const SUnmadeFolder& c, std::ostream* out) { *out << c.what; }

class UnmadeFolderTest : public StartUpTest, public ::testing::WithParamInterface<SUnmadeFolder> {
protected:
    void TearDown() override {
        platform::ForgetRefusedFiles();
        StartUpTest::TearDown();
    }
};

// The start goes through without the folder (the library, the settings saved), a note on a
// channel sounds, and the folder is told once among the start's messages, in words that name its
// path and what stands there, with no message box; nothing is made through the link, and the
// file stays as it was.
TEST_P(UnmadeFolderTest, TheEngineStartsAndPlaysAndTellsTheFolderOnce) {
    const SUnmadeFolder& c = GetParam();
    platform::ForgetRefusedFiles();
    // The cache folder below a folder of its own, so that the folder above it can be planted too.
    platform::SetFolder(platform::FolderKind::Caches, m_root.File("cache/mirovel"));
    const std::string planted = m_root.File(c.planted);
    const std::string file = m_root.File("a file");
    std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
    if (c.plant != SUnmadeFolder::kLinkToNothing) {
        ASSERT_TRUE(testsupport::WriteTextFile(c.plant == SUnmadeFolder::kFile ? planted : file, "the user's\n"));
    }
    const std::string target = c.plant == SUnmadeFolder::kLinkToFile ? file : m_root.File("nowhere");
    if (c.plant != SUnmadeFolder::kFile) {
        ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    }

    CMidiSynthEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0) << CUIHelpers::GetLastMessageText();
    EXPECT_NE(testsupport::LibraryServicesOf().presets, nullptr);
    EXPECT_EQ(engine->GetPlaybackRate(), 48000);
    EXPECT_TRUE(Exists(m_appGroup + "/Config/MirovelIosConfig.txt")) << "the settings were saved";

    std::string said = c.said;
    for (size_t at; (at = said.find("ROOT")) != std::string::npos;) said.replace(at, 4, m_root.Path());
    const std::vector<std::string> warnings = engine->GetStartUpWarnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), said), 1) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warnings.size(), 1u) << "told once: " << ::testing::PrintToString(warnings);
    EXPECT_EQ(platform::UnmadeFolders(), std::vector<std::string>{said});

    CChannelInterface* channel = ChannelInterface(engine->NewEffect(ePluginFormatAudioUnit));
    ASSERT_NE(channel, nullptr);
    int block = 0, sub = 0;
    channel->CalculateBufferSize(512, &block, &sub);
    ASSERT_TRUE(channel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
    channel->StartPlayback(true, true, true);
    MidiPacket note = testpackets::Packet(0x90, 60, 100);
    std::vector<float> left(512), right(512);
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b) {
        ASSERT_TRUE(channel->ProcessMidiMessagesAndRenderAudio(b == 0 ? &note : nullptr, b == 0 ? 1 : 0, nullptr,
                                                               nullptr, left.data(), right.data(), 512));
        for (float sample : left) peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.05f);

    EXPECT_FALSE(std::filesystem::exists(m_root.File("nowhere"))) << "nothing was made through the link";
    if (c.plant != SUnmadeFolder::kLinkToNothing) {
        EXPECT_EQ(testsupport::ReadTextFile(c.plant == SUnmadeFolder::kFile ? planted : file), "the user's\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnmadeFolderTest,
    ::testing::Values(
        SUnmadeFolder{"CacheLinkToNothing", "cache/mirovel", SUnmadeFolder::kLinkToNothing,
                      "the cache folder ROOT/cache/mirovel could not be made: it is a link that leads nowhere (to "
                      "ROOT/nowhere); the sound plays, and what would be kept there is made again at each start"},
        SUnmadeFolder{"CacheLinkToAFile", "cache/mirovel", SUnmadeFolder::kLinkToFile,
                      "the cache folder ROOT/cache/mirovel could not be made: it is a link to a file (to ROOT/a "
                      "file); the sound plays, and what would be kept there is made again at each start"},
        SUnmadeFolder{"FolderAboveTheCacheLinkToNothing", "cache", SUnmadeFolder::kLinkToNothing,
                      "the cache folder ROOT/cache/mirovel could not be made: ROOT/cache is a link that leads nowhere "
                      "(to ROOT/nowhere); the sound plays, and what would be kept there is made again at each start"},
        SUnmadeFolder{"LogsLinkToNothing", "cache/mirovel/Logs", SUnmadeFolder::kLinkToNothing,
                      "the log folder ROOT/cache/mirovel/Logs could not be made: it is a link that leads nowhere (to "
                      "ROOT/nowhere); the sound plays, and no log is written"},
        SUnmadeFolder{"LogsAFile", "cache/mirovel/Logs", SUnmadeFolder::kFile,
                      "the log folder ROOT/cache/mirovel/Logs could not be made: it is a file; the sound plays, and "
                      "no log is written"},
        SUnmadeFolder{"WaveformCacheAFile", "cache/mirovel/WaveformCache", SUnmadeFolder::kFile,
                      "the cache folder ROOT/cache/mirovel/WaveformCache could not be made: it is a file; the sound "
                      "plays, and what would be kept there is made again at each start"}),
    [](const ::testing::TestParamInfo<SUnmadeFolder>& info) { return std::string(info.param.what); });

// A folder whose lock another process holds the whole start through (one stopped inside its
// clean-up): the start goes on without the files it writes there, tells it, and a later start
// with the lock free writes them.
struct SHeldFolder {
    const char* what;
    bool caches;  // else the app group's folder
    std::vector<std::string> written;
};

void PrintTo(const SHeldFolder& c, std::ostream* out) { *out << c.what; }

class HeldFolderTest : public StartUpTest, public ::testing::WithParamInterface<SHeldFolder> {
protected:
    void TearDown() override {
        platform::ForgetRefusedFiles();
        StartUpTest::TearDown();
    }
};

TEST_P(HeldFolderTest, AStartBesideItGoesOnWithoutItsFilesThereAndALaterStartWritesThem) {
    const SHeldFolder& c = GetParam();
    const std::string folder = c.caches ? m_caches : m_appGroup;
    ASSERT_NE(Start(), nullptr);
    CMidiSynthEngine::ReleaseInstance();
    for (const std::string& name : c.written) {
        ASSERT_TRUE(Exists(folder + "/" + name)) << name;
        ASSERT_TRUE(std::filesystem::remove(folder + "/" + name));
    }
    platform::ForgetRefusedFiles();
    {
        testsupport::HeldLock held(folder);
        ASSERT_TRUE(held.Holding());
        CMidiSynthEngine* engine = Start();
        ASSERT_NE(engine, nullptr);
        EXPECT_NE(testsupport::LibraryServicesOf().presets, nullptr);
        EXPECT_EQ(engine->GetPlaybackRate(), 48000);
        for (const std::string& name : c.written) EXPECT_FALSE(Exists(folder + "/" + name)) << name;
        const std::vector<std::string> warnings = engine->GetStartUpWarnings();
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [&folder](const std::string& warning) {
                                    return warning.rfind("another process holds the folder " + folder + " locked", 0) ==
                                           0;
                                }),
                  1)
            << ::testing::PrintToString(warnings);
        CMidiSynthEngine::ReleaseInstance();
    }
    ASSERT_NE(Start(), nullptr);
    CMidiSynthEngine::ReleaseInstance();
    for (const std::string& name : c.written) EXPECT_TRUE(Exists(folder + "/" + name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, HeldFolderTest,
    ::testing::Values(
        SHeldFolder{"Caches", true, {"MirovelFactoryWaveforms.xml", "MirovelUserWaveforms.xml", "NKSProducts.txt"}},
        SHeldFolder{"AppGroup", false, {"MirovelPresets.xml", "FavouritePresets.txt"}}),
    [](const ::testing::TestParamInfo<SHeldFolder>& info) { return std::string(info.param.what); });

TEST_F(StartUpTest, AMissingSkinsFolderIsReportedAndTheStartUpGoesOn) {
    const std::string skins = m_bundle + "/OtherResources/Skins";
    ASSERT_TRUE(std::filesystem::remove_all(skins) > 0);
    CMidiSynthEngine* engine = Start();
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), "Tarvex could not find the skins folder :\n" + skins);
    EXPECT_EQ(CLibraryServices::Of(engine)->GetNumberOfSkins(), 0);
    EXPECT_NE(testsupport::LibraryServicesOf().presets, nullptr);
    EXPECT_EQ(engine->GetPlaybackRate(), 48000);
}

// Definitions that do not load give their message and leave the engine without channels.
struct SBadDefinitions {
    const char* what;
    const char* contents;
    const char* message;
};

void PrintTo(const SBadDefinitions& c, std::ostream* out) { *out << c.what; }

class BadDefinitionsTest : public StartUpTest, public ::testing::WithParamInterface<SBadDefinitions> {};

TEST_P(BadDefinitionsTest, NoChannelIsCreatedAndTheMessageIsRecorded) {
    const SBadDefinitions& c = GetParam();
    const std::string path = m_bundle + "/OtherResources/ParameterMetadata.xml";
    ASSERT_TRUE(testsupport::WriteTextFile(path, c.contents));
    WriteUserConfig("Global Midi Mapping 00=mvlm,74,1\r\n");
    CMidiSynthEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    EXPECT_EQ(CUIHelpers::GetLastMessageText().rfind(std::string(c.message) + path, 0), 0u)
        << CUIHelpers::GetLastMessageText();
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetMasterChunk(), nullptr);
    EXPECT_EQ(CParameterMetadata::GetInstance()->GetNumberOfHostParameters(), 0);

    EXPECT_EQ(engine->NewEffect(ePluginFormatAudioUnit), nullptr);
    EXPECT_EQ(engine->GetNumberOfChannels(), 0);
    // The start-up ends there: no library, no rate, and no save that would drop the global
    // MIDI mappings the engine could not resolve.
    EXPECT_EQ(testsupport::LibraryServicesOf().presets, nullptr);
    EXPECT_EQ(engine->GetPlaybackRate(), 44100);
    EXPECT_EQ(engine->GetNumberOfGlobalMidiMappings(), 0);
    const std::string config = testsupport::ReadTextFile(m_appGroup + "/Config/MirovelIosConfig.txt");
    EXPECT_NE(config.find("Global Midi Mapping 00=mvlm,74,1"), std::string::npos) << config;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDefinitionsTest,
                         ::testing::Values(SBadDefinitions{"Unreadable", "<ParameterMetadata version=\"61\"><unclosed",
                                                           "Could not read parameter metadata file: \n"},
                                           SBadDefinitions{"WrongVersion", "<ParameterMetadata version=\"60\"/>",
                                                           "Incorrect parameter metadata file version: \n"}),
                         [](const ::testing::TestParamInfo<SBadDefinitions>& info) {
                             return std::string(info.param.what);
                         });

// The folders a start cleans or moves files out of, below the cache folder, each with the names
// of files a start would take from its own folder of that name.
struct SCleanedFolder {
    const char* name;
    std::vector<std::string> taken;
};

const SCleanedFolder kCleanedFolders[] = {
    {"WavetableCache", {"entry.bin"}},         {"WaveformCache", {"entry.bin"}},
    {"Presets", {"A.tvpb", "B.tvar"}},         {"OnlineLibrary", {"Presets/Bass/One.tvpr", "Samples/Kick.wav"}},
    {"NKS Presets", {"Bass.nksf.tmp-AbC123"}},
};

struct SStartOverLink {
    const SCleanedFolder* folder;
    bool upgrade;  // a start after an older version
};

std::vector<SStartOverLink> StartsOverLinks() {
    std::vector<SStartOverLink> cases;
    for (const SCleanedFolder& folder : kCleanedFolders)
        for (bool upgrade : {false, true}) cases.push_back({&folder, upgrade});
    return cases;
}

class CleanedFolderLinkTest : public StartUpTest, public ::testing::WithParamInterface<SStartOverLink> {};

// A link at one of the folders a start cleans, to a folder of the user's that holds files and a
// subfolder (some of them of names the start takes from its own folder), is the user's: the start
// and the one after an older version leave every file byte for byte and say what stands there;
// once the link is moved away the next start makes the folder its own again and says nothing.
TEST_P(CleanedFolderLinkTest, AStartLeavesAFolderOfTheUsersLinkedAtACleanedFolderAndTellsIt) {
    const SStartOverLink& c = GetParam();
    const testsupport::UsersFolder users(m_root.File("users"), c.folder->taken);
    ASSERT_TRUE(users.Made());
    const std::string link = m_caches + "/" + c.folder->name;
    ASSERT_TRUE(CFileHelpers::CreateFolder(m_caches.c_str()));
    ASSERT_EQ(::symlink(users.Path().c_str(), link.c_str()), 0);
    const std::string told = link +
                             " is a link to a folder, where the program keeps files of its own: it is taken as yours, "
                             "and nothing in it is removed";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        WriteUserConfig(c.upgrade ? "Last Version Number=154003\r\n" : "Last Version Number=154004\r\n");
        platform::ForgetRefusedFiles();
        CMidiSynthEngine* engine = Start();
        ASSERT_NE(engine, nullptr);
        const std::vector<std::string> warnings = engine->GetStartUpWarnings();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), told), 1);
        CMidiSynthEngine::ReleaseInstance();
        EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    ASSERT_TRUE(std::filesystem::remove(link));
    platform::ForgetRefusedFiles();
    CMidiSynthEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    for (const std::string& warning : engine->GetStartUpWarnings())
        EXPECT_EQ(warning.find(link), std::string::npos) << warning;
    EXPECT_EQ(users.Entries(), users.Written());
}

INSTANTIATE_TEST_SUITE_P(Folders, CleanedFolderLinkTest, ::testing::ValuesIn(StartsOverLinks()), [](const auto& info) {
    std::string name = info.param.folder->name;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name + (info.param.upgrade ? "Upgrade" : "Start");
});

// In the folders a start cleans, as folders of its own, a user's file copied in stays at every
// start; a write of the program's own files killed before its rename, or a download killed
// before it was whole, leaves a temporary file of a name the write made (with this
// installation's token) that the next start removes, and only that: a name merely like it (as an
// older version named its files, or with another token) stays. In the user's preset folders,
// which the library lists at the start, a save's temporary file and a copy's go too, and every
// file of the user's stays whatever its name looks like.
TEST_F(StartUpTest, AStartRemovesTheLeftoversOfItsOwnWritesAndNoFileOfTheUsers) {
    const std::string pictures = CEngineGlobals::GetPath(eSettingDownloadsFolder) + "/Products";
    platform::GetFolder(platform::FolderKind::AppGroupContainer);
    const auto killed = [](const std::string& path) { return CFileReplacement::TemporaryPathBeside(path); };
    const std::vector<std::string> leftovers = {
        killed(m_caches + "/MirovelBuiltInLevels.bin"), killed(m_caches + "/MirovelFactoryWaveforms.xml"),
        killed(m_caches + "/MirovelUserWaveforms.xml"), killed(m_caches + "/TarvexProducts.xml"),
        killed(m_caches + "/NKSProducts.txt"),          killed(m_appGroup + "/MirovelPresets.xml"),
        killed(m_appGroup + "/SentCrashLogs.txt"),      killed(m_appGroup + "/FavouritePresets.txt"),
        killed(m_appGroup + "/LastUsedPreset.tvpr"),    killed(m_appGroup + "/Config/MirovelIosConfig.txt"),
        killed(m_caches + "/NKS Presets/Bass.nksf"),    killed(pictures + "/bp1.png"),
        killed(m_appGroup + "/Presets/Pad.tvpr"),       killed(m_appGroup + "/Presets/Sub/Lead.tvpr")};
    std::vector<std::string> users = {m_caches + "/notes.txt",
                                      m_caches + "/Other.xml.tmp-AbC123",
                                      m_caches + "/MirovelBuiltInLevels.bin.tmp-AbC123",
                                      m_caches + "/TarvexProducts.xml.tmp",
                                      m_caches + "/NKS Presets/Bass.nksf.tmp-Jj7Kk8",
                                      killed(m_caches + "/Other.xml"),
                                      m_appGroup + "/notes.txt",
                                      m_appGroup + "/MirovelPresets.xml.tmp",
                                      m_appGroup + "/MirovelPresets.xml.tmp-Tt5Yy6",
                                      m_appGroup + "/Config/notes.txt",
                                      m_appGroup + "/Config/MirovelIosConfig.txt.tmp-Gg5Hh6",
                                      pictures + "/notes.txt",
                                      pictures + "/bp1.png",
                                      pictures + "/bp1.png.tmp",
                                      m_appGroup + "/Presets/Pad.tvpr.tmp-Ll9Mm0"};
    for (const SCleanedFolder& folder : kCleanedFolders) users.push_back(m_caches + "/" + folder.name + "/notes.txt");
    for (const std::string& file : leftovers) ASSERT_TRUE(testsupport::WriteTextFile(file, "cut short"));
    for (const std::string& file : users) ASSERT_TRUE(testsupport::WriteTextFile(file, "the user's " + file));
    const testsupport::LibraryLeftovers library(m_appGroup);
    ASSERT_TRUE(library.Made());
    for (const char* version : {"154004", "154003"}) {
        SCOPED_TRACE(version);
        WriteUserConfig(std::string("Last Version Number=") + version + "\r\n");
        ASSERT_NE(Start(), nullptr);
        CMidiSynthEngine::ReleaseInstance();
        for (const std::string& file : leftovers) EXPECT_FALSE(Exists(file)) << file;
        for (const std::string& file : users) EXPECT_EQ(testsupport::ReadTextFile(file), "the user's " + file);
        EXPECT_EQ(library.Lookalikes(), library.Planted()) << "byte for byte as they were";
        EXPECT_EQ(library.LeftoversStanding(), std::vector<std::string>{});
        for (const std::string& file : leftovers) ASSERT_TRUE(testsupport::WriteTextFile(file, "cut short"));
    }
}

// An older version's folder the start moves files out of is read down its folders through their
// descriptors: a link inside it to a folder of the user's keeps every file there, and the
// program's own files in the folders within it come back to the library.
TEST_F(StartUpTest, AStartMovesNothingOutThroughALinkInsideAnOlderVersionsFolder) {
    const testsupport::UsersFolder users(m_root.File("users"), {"One.tvpr", "Kick.wav"});
    ASSERT_TRUE(users.Made());
    const std::string old = m_caches + "/OnlineLibrary";
    ASSERT_TRUE(testsupport::WriteTextFile(old + "/Presets/Bass/Own.tvpr", "moved back"));
    ASSERT_EQ(::symlink(users.Path().c_str(), (old + "/Presets/Linked").c_str()), 0);
    WriteUserConfig("Last Version Number=154004\r\n");
    ASSERT_NE(Start(), nullptr);
    CMidiSynthEngine::ReleaseInstance();
    const std::string library = CEngineGlobals::GetPath(eSettingOnlineLibraryFolder);
    EXPECT_EQ(testsupport::ReadTextFile(library + "/Presets/Bass/Own.tvpr"), "moved back");
    EXPECT_FALSE(Exists(library + "/Presets/Linked"));
    EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
    EXPECT_TRUE(std::filesystem::is_symlink(old + "/Presets/Linked"));
}

// "Last Version Number" below 154004 drops the cached catalogue and preset metadata. The
// factory presets are left out so that nothing writes the caches again afterwards.
struct SVersionCase {
    const char* what;
    const char* keyLines;
    bool deleted;
};

void PrintTo(const SVersionCase& c, std::ostream* out) { *out << c.what; }

class VersionMigrationTest : public StartUpTest, public ::testing::WithParamInterface<SVersionCase> {};

TEST_P(VersionMigrationTest, OlderSettingsDeleteTheCachedCatalogueFiles) {
    const SVersionCase& c = GetParam();
    ASSERT_TRUE(std::filesystem::remove_all(m_bundle + "/Presets") > 0);
    WriteUserConfig(c.keyLines);
    const std::vector<std::string> cached = {m_appGroup + "/TarvexProducts.xml", m_caches + "/TarvexProducts.xml",
                                             m_appGroup + "/MirovelPresets.xml"};
    for (const std::string& file : cached) ASSERT_TRUE(testsupport::WriteTextFile(file, "cached"));
    ASSERT_NE(Start(), nullptr);
    for (const std::string& file : cached) EXPECT_EQ(Exists(file), !c.deleted) << file;
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionMigrationTest,
                         ::testing::Values(SVersionCase{"Older", "Last Version Number=154003\r\n", true},
                                           SVersionCase{"Current", "Last Version Number=154004\r\n", false},
                                           SVersionCase{"Absent", "", false}),
                         [](const ::testing::TestParamInfo<SVersionCase>& info) {
                             return std::string(info.param.what);
                         });

// The start-up operations on an engine built without its start-up (folders in a temporary tree).
class StartUpOperationsTest : public enginetest::EngineTest {
protected:
    void WriteSkin(const std::string& folder, const std::string& contents) {
        ASSERT_TRUE(
            testsupport::WriteTextFile(m_resources + "/OtherResources/Skins/" + folder + "/interface.xml", contents));
    }
    std::string Caches() const { return CMidiSynthEngine::AllDocumentsFolder; }
    std::string AppGroup() const { return CMidiSynthEngine::UserDocumentsFolder; }
};

TEST_F(StartUpOperationsTest, TheSkinListKeepsSkinsAboveChunkVersion60SortedByNameAndScale) {
    WriteSkin("B150", SkinLine("Blue", 150, 61));
    WriteSkin("B100", SkinLine("Blue", 100, 62));
    WriteSkin("Alpha", SkinLine("Alpha", 200, 61));
    WriteSkin("Old", SkinLine("Older", 100, 60));
    ASSERT_TRUE(CFileHelpers::CreateFolder((m_resources + "/OtherResources/Skins/NoDefinition").c_str()));
    CLibraryServices library;
    library.LoadSkins(&Engine());
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0);
    ASSERT_EQ(library.GetNumberOfSkins(), 3);
    EXPECT_STREQ(library.GetSkin(0)->GetFullName(), "Alpha-200%");
    EXPECT_STREQ(library.GetSkin(1)->GetFullName(), "Blue-100%");
    EXPECT_STREQ(library.GetSkin(2)->GetFullName(), "Blue-150%");
    EXPECT_EQ(library.GetSkin(3), nullptr);
    EXPECT_EQ(library.GetSkin(-1), nullptr);
}

TEST_F(StartUpOperationsTest, WithoutASkinsFolderTheListStaysAsItWas) {
    CLibraryServices library;
    library.LoadSkins(&Engine());
    EXPECT_EQ(library.GetNumberOfSkins(), 0);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
    EXPECT_EQ(CUIHelpers::GetLastMessageText(),
              "Tarvex could not find the skins folder :\n" + m_resources + "/OtherResources/Skins");
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
}

// Banks and archives that earlier starts moved into the cache folder come back into the user's
// "Presets" once: beside a bank the user has put there since under a free name, not at all when
// the user's is the same file; other files of that folder stay where they are.
TEST_F(StartUpOperationsTest, BanksAnEarlierStartMovedIntoTheCacheComeBackOnce) {
    const std::string presets = AppGroup() + "/Presets";
    const std::string moved = Caches() + "/Presets";
    for (const char* file : {"A.tvpb", "B.tvar", "Same.tvpb", "Taken.tvpb"})
        ASSERT_TRUE(testsupport::WriteTextFile(moved + "/" + file, std::string("cached ") + file));
    ASSERT_TRUE(testsupport::WriteTextFile(presets + "/Same.tvpb", "cached Same.tvpb"));
    ASSERT_TRUE(testsupport::WriteTextFile(presets + "/Taken.tvpb", "the user's own"));
    ASSERT_TRUE(testsupport::WriteTextFile(presets + "/Kept.tvpb", "kept"));
    CMidiSynthEngine::MovePresetBanksToPublicDocumentsFolder();
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/A.tvpb"), "cached A.tvpb");
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/B.tvar"), "cached B.tvar");
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/Same.tvpb"), "cached Same.tvpb");
    EXPECT_FALSE(Exists(presets + "/Same 2.tvpb")) << "the same bank is not kept twice";
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/Taken.tvpb"), "the user's own");
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/Taken 2.tvpb"), "cached Taken.tvpb");
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/Kept.tvpb"), "kept");
    EXPECT_FALSE(FolderExists(moved)) << "the emptied folder goes";

    // Once back, nothing moves either way again; a folder still holding other files stays.
    ASSERT_TRUE(testsupport::WriteTextFile(moved + "/notes.txt", "notes"));
    ASSERT_TRUE(testsupport::WriteTextFile(moved + "/C.tvpb", "cached C.tvpb"));
    CMidiSynthEngine::MovePresetBanksToPublicDocumentsFolder();
    CMidiSynthEngine::MovePresetBanksToPublicDocumentsFolder();
    EXPECT_EQ(testsupport::ReadTextFile(presets + "/C.tvpb"), "cached C.tvpb");
    EXPECT_FALSE(Exists(presets + "/C 2.tvpb"));
    EXPECT_TRUE(Exists(moved + "/notes.txt"));
    EXPECT_FALSE(Exists(presets + "/notes.txt"));
    for (const char* file : {"A.tvpb", "B.tvar", "Taken.tvpb", "Kept.tvpb"})
        EXPECT_TRUE(Exists(presets + "/" + file)) << file;
}

TEST_F(StartUpOperationsTest, TheOnlineLibraryStaysWhereItIsReadAndAnEarlierMoveComesBack) {
    // The library's own folder is never emptied, whatever else exists.
    const std::string live = AppGroup() + "/OnlineLibrary";
    const std::string moved = Caches() + "/OnlineLibrary";
    ASSERT_TRUE(testsupport::WriteTextFile(live + "/Presets/Bass/Kept.tvpr", "kept"));
    ASSERT_TRUE(testsupport::WriteTextFile(AppGroup() + "/CloudSync/PublicCloudFilesList.xml", "list"));
    CMidiSynthEngine::MoveOnlineLibraryToPublicDocumentsFolder();
    EXPECT_EQ(testsupport::ReadTextFile(live + "/Presets/Bass/Kept.tvpr"), "kept");
    EXPECT_EQ(testsupport::ReadTextFile(AppGroup() + "/CloudSync/PublicCloudFilesList.xml"), "list");
    EXPECT_FALSE(Exists(moved));

    // What an earlier start moved away comes back with its folder tree; a copy the mirror has
    // written since is the newer one and stays, and other kinds of files are left.
    for (const char* file : {"Presets/Bass/One.tvpr", "Presets/Bass/Deep/Two.tvpr", "Samples/Kick.wav",
                             "Samples/Snare.aif", "Samples/notes.txt", "Presets/Bass/Kept.tvpr"})
        ASSERT_TRUE(testsupport::WriteTextFile(moved + "/" + file, std::string("old ") + file));
    CMidiSynthEngine::MoveOnlineLibraryToPublicDocumentsFolder();
    for (const char* file :
         {"Presets/Bass/One.tvpr", "Presets/Bass/Deep/Two.tvpr", "Samples/Kick.wav", "Samples/Snare.aif"}) {
        EXPECT_EQ(testsupport::ReadTextFile(live + "/" + file), std::string("old ") + file);
        EXPECT_FALSE(Exists(moved + "/" + file)) << file;
    }
    EXPECT_EQ(testsupport::ReadTextFile(live + "/Presets/Bass/Kept.tvpr"), "kept");
    EXPECT_TRUE(Exists(moved + "/Samples/notes.txt")) << "other files stay";
    EXPECT_FALSE(Exists(live + "/Samples/notes.txt"));
}

TEST_F(StartUpOperationsTest, SaveSettingsSkipsWhatTheStartUpDidNotCreate) {
    // No settings object and no library: nothing to save, nothing written.
    Engine().SaveSettings();
    EXPECT_FALSE(Exists(UserConfigPath()));
    // Settings without a library: the configuration alone is saved.
    Engine().LoadSettings();
    Engine().SaveSettings();
    EXPECT_NE(testsupport::ReadTextFile(UserConfigPath()).find("Last Version Number="), std::string::npos);
    EXPECT_FALSE(Exists(AppGroup() + "/FavouritePresets.txt"));
}

}  // namespace
