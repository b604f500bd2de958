// The shared engine: one engine counted across calls and workers, start-up without resources, channels, allocator.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CEnginePresetServices.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CTarvexWorkerThread.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/LibraryServicesFixture.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using enginetest::SingletonTest;

// The second call differs from the first in version, platform and rate on purpose: had it started
// anything of its own, one of the checks on the first call's values would fail.
TEST_F(SingletonTest, LaterCallsReturnTheSameEngineAndAreCounted) {
    // A bundle with a configuration and no parameter metadata.
    const std::string bundle = m_root.File("Bundle");
    // The size 3 differs from the 2 an engine has without a configuration, so reading 3 back later
    // proves that this file was loaded.
    ASSERT_TRUE(testsupport::WriteTextFile(bundle + "/Config/MirovelIosConfig.txt",
                                           "Type=Tarvex General Settings\r\nVersion=1.0\r\nEngine Buffer Size=3\r\n"));
    platform::SetResourceBundleFolder(bundle);
    CMidiSynthEngine* first = testsupport::StartEngine(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000);
    CMidiSynthEngine* second = testsupport::StartEngine(eHostTypeUnknown, 2, 5, ePlatformiPhone, 96000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Both calls count although start-up stopped early, so a reference stands for a call and not
    // for a completed start-up.
    EXPECT_EQ(CMidiSynthEngine::m_nReferences.load(), 2);
    EXPECT_EQ(CMidiSynthEngine::m_HostPlatform, ePlatformiPad);
    EXPECT_EQ(CMidiSynthEngine::m_HostVersionMajor, 1);
    EXPECT_EQ(CMidiSynthEngine::m_pInstance, first);
    // Start-up stops at the missing metadata with its message, after the settings and before
    // the sample rate is stored.
    EXPECT_NE(CMidiSynthEngine::GetSettings(), nullptr);
    EXPECT_EQ(first->GetEngineBufferSize(), 3);
    // The folders are made before the metadata check, so they exist even though this start-up does
    // not complete.
    EXPECT_TRUE(
        CFileHelpers::DirectoryExists((std::string(CMidiSynthEngine::UserDocumentsFolder) + "/Config").c_str()));
    EXPECT_TRUE(CFileHelpers::DirectoryExists((std::string(CMidiSynthEngine::AllDocumentsFolder) + "/Logs").c_str()));
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    const std::string text = CUIHelpers::GetLastMessageText();
    // With the start position 0, rfind can match only at the beginning, which makes this a "starts
    // with" test. The folder in the middle of the message is temporary, so only the opening and
    // the tail of the path are compared.
    EXPECT_EQ(text.rfind("Tarvex could not find the following configuration file :\n", 0), 0u) << text;
    EXPECT_NE(text.find("/OtherResources/ParameterMetadata.xml"), std::string::npos) << text;
    // Neither 48000 nor 96000 was taken over: the engine still has its default rate.
    EXPECT_EQ(first->GetPlaybackRate(), 44100);
    // The live preset reaches this engine through the registered services.
    EXPECT_NE(dynamic_cast<CEnginePresetServices*>(CPresetEngineServices::Get()), nullptr);
}

TEST_F(SingletonTest, WorkersReadTheCountWhileCallsChangeIt) {
    // Every worker reads the count on its idle passes (a few times a second) while this thread
    // starts the engine and counts calls; the ThreadSanitizer build reports any race. (The
    // engine is released once the worker is gone, as its own workers are before its parts.)
    platform::SetResourceBundleFolder(m_root.File("no-such-bundle"));
    // Registering before Start keeps this call from overlapping the worker's passes.
    CMidiSynthEngine::RegisterJobHandlers();
    CTarvexWorkerThread worker;
    worker.Start();
    int calls = 0;
    // The window has to be long enough to meet idle passes that come only a few times a second; a
    // steady clock keeps its length independent of changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(450);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_NE(testsupport::StartEngine(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000), nullptr);
        ++calls;
    }
    worker.Join();
    // The first call counts like the later ones, so the total equals the calls exactly, provided
    // the test began with a count of zero.
    EXPECT_EQ(CMidiSynthEngine::m_nReferences.load(), calls);
}

TEST_F(SingletonTest, WithoutTheResourceBundleTheEngineKeepsItsDefaultsSilently) {
    platform::SetResourceBundleFolder(m_root.File("no-such-bundle"));
    CMidiSynthEngine* engine = testsupport::StartEngine(eHostTypeUnknown, 1, 0, ePlatformiPad, 48000);
    ASSERT_NE(engine, nullptr);
    // An absent bundle is silent, unlike a bundle that lacks its metadata, which gives a message.
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0);
    EXPECT_EQ(CMidiSynthEngine::GetSettings(), nullptr);
    EXPECT_EQ(engine->GetEngineBufferSize(), 2);
    EXPECT_EQ(engine->GetPlaybackRate(), 44100);
    EXPECT_EQ(testsupport::LibraryServicesOf().webService, nullptr);
    EXPECT_EQ(testsupport::LibraryServicesOf().presets, nullptr);
    EXPECT_EQ(engine->GetWaveTables(), nullptr);
    // No definitions were read, so no channel can be built on them.
    EXPECT_EQ(engine->NewEffect(ePluginFormatAudioUnit), nullptr);
    // The refused channel leaves no null entry behind in the list.
    EXPECT_EQ(engine->GetNumberOfChannels(), 0);
}

// Channels stand on the installed definitions.
class EngineChannelsTest : public enginetest::EngineTest {
protected:
    // The definitions live in a process-wide singleton, so they are loaded once for the suite and
    // shared by its tests.
    static void SetUpTestSuite() {
        CMidiSynthEngine::InitializeStaticTables();
        char root[512];
        ASSERT_TRUE(CUIHelpers::GetDllPath(root, sizeof root));
        const std::string file = std::string(root) + "/OtherResources/ParameterMetadata.xml";
        ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(file.c_str(), nullptr), 1);
    }
    // Without this the definitions would outlive the suite, and a test that expects NewEffect to
    // give null for want of definitions could find them still loaded.
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }
};

TEST_F(EngineChannelsTest, NewEffectKeepsChannelsInCreationOrderAtTheEngineRate) {
    CMidiChannel* a = Engine().NewEffect(ePluginFormatAudioUnit);
    CMidiChannel* b = Engine().NewEffect(ePluginFormatHighResolutionPressure);
    ASSERT_EQ(Engine().GetNumberOfChannels(), 2);
    EXPECT_EQ(Engine().GetChannel(0), a);
    EXPECT_EQ(Engine().GetChannel(1), b);
    // With two channels the valid indexes are 0 and 1; the index just past the end and a negative
    // one both give null.
    EXPECT_EQ(Engine().GetChannel(2), nullptr);
    EXPECT_EQ(Engine().GetChannel(-1), nullptr);
    EXPECT_EQ(ChannelInterface(a)->GetRenderContext()->GetSampleRate(), Engine().GetPlaybackRate());
    EXPECT_EQ(ChannelInterface(b)->GetPluginFormat(), ePluginFormatHighResolutionPressure);
}

TEST_F(EngineChannelsTest, SetPlaybackRateRebuildsTheTablesAndTellsEveryChannelOnlyOnAChange) {
    Engine().SetPlaybackRate(44100);  // the current rate: nothing happens
    // Builds the tables at the current rate, so that there is a table whose address can be
    // compared later.
    CMidiSynthEngine::CalculateFilterTables(44100, 20000.0f, 0.5f, 200.0f, 32);
    CMidiChannel* a = Engine().NewEffect(ePluginFormatAudioUnit);
    CMidiChannel* b = Engine().NewEffect(ePluginFormatAudioUnit);
    // Puts one channel out of step with the engine. If the engine passed its unchanged 44100 on,
    // this 22050 would be overwritten, so the value shows whether the channels were told.
    ChannelInterface(a)->SetPlaybackRate(22050, -1);
    float* tangent = CMidiSynthEngine::TangentTable.Get();

    Engine().SetPlaybackRate(44100);
    EXPECT_EQ(ChannelInterface(a)->GetRenderContext()->GetSampleRate(), 22050)
        << "the current rate must not reach the channels";
    EXPECT_EQ(CMidiSynthEngine::TangentTable.Get(), tangent);

    Engine().SetPlaybackRate(96000);
    EXPECT_EQ(Engine().GetPlaybackRate(), 96000);
    EXPECT_EQ(ChannelInterface(a)->GetRenderContext()->GetSampleRate(), 96000);
    EXPECT_EQ(ChannelInterface(b)->GetRenderContext()->GetSampleRate(), 96000);
    EXPECT_NE(CMidiSynthEngine::TangentTable.Get(), tangent) << "rate tables rebuilt";
    // The channel's pointer lies 1536 entries into the table, not at its start, so it has to be
    // set again whenever the table moves.
    EXPECT_EQ(ChannelInterface(a)->GetRenderContext()->GetTangentTable(), CMidiSynthEngine::TangentTable.Get() + 1536)
        << "channels follow the new tables";
    // The tables are static and outlast this test, so they are brought back to the rate the tests
    // begin with.
    Engine().SetPlaybackRate(44100);
}

// The function returns an aligned pointer and hands the block itself back through raw. Of the 10
// bytes asked for, two whole 4-byte words fit, so the first 8 bytes must be zero; the last 2 are
// not checked.
TEST(EngineAllocatorTest, AlignsTo64BytesAndZeroesWholeWords) {
    void* raw = nullptr;
    float* p = CMidiSynthEngine::Allocate32ByteAlignedMemory(10, &raw, 1);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << i;
    // The block is freed through raw, since p may point inside it and delete[] needs the address
    // that was allocated.
    delete[] static_cast<char*>(raw);
}

}  // namespace
