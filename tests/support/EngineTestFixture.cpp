// The test engine's making and deleting, and the location roots set and reset around each test.
#include "tests/engine/EngineTestFixture.h"

#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace enginetest {

// The engine class keeps its folders, default preset and global tuning in static members, so they
// outlive an engine object and would carry over from one test to the next. SetUp fills the folders
// before it constructs the engine, and TearDown deletes the engine before it empties them.
// LoadWith and RebuildEngine work between the two, on the folders SetUp left. SingletonTest ends
// its engine through DeleteInstance, as no m_pEngine is involved there.
EngineTest::EngineTest() = default;
EngineTest::~EngineTest() = default;

CEngineInterface* EngineTest::Interface() { return m_pEngine.get(); }
CWaveTableManagerHost* EngineTest::WaveformHost() { return m_pEngine.get(); }

void EngineTest::LoadAnalogEnvelopeModels() {
    m_pEngine->LoadSubphattyEnvelope();
    m_pEngine->LoadProphet6Envelope();
    m_pEngine->LoadOberheim6Envelope();
}

void EngineTest::SetUp() {
    PlatformTest::SetUp();
    CMidiSynthEngine::ForgetCachedPlatform();
    m_resources = m_root.File("Resources");
    CFileHelpers::CreateFolder(m_resources.c_str());
    platform::SetResourceBundleFolder(m_resources);
    CMidiSynthEngine::ReadPathsFromFile();
    CFileHelpers::GetPublicDocumentsFolder(CMidiSynthEngine::AllDocumentsFolder, 512);
    CFileHelpers::GetAppGroupDocumentsFolder(CMidiSynthEngine::UserDocumentsFolder, 512);
    CFileHelpers::CreateFolder((std::string(CMidiSynthEngine::UserDocumentsFolder) + "/Config").c_str());
    m_pEngine = std::make_unique<CMidiSynthEngine>();
}

void EngineTest::TearDown() {
    m_pEngine.reset();
    CMidiSynthEngine::m_strRootFolder[0] = '\0';
    CMidiSynthEngine::AllDocumentsFolder[0] = '\0';
    CMidiSynthEngine::UserDocumentsFolder[0] = '\0';
    CMidiSynthEngine::m_strDefaultPreset[0] = '\0';
    CMidiSynthEngine::m_globalTuneCents = 0;
    CMidiSynthEngine::ForgetCachedPlatform();
    PlatformTest::TearDown();
}

void EngineTest::RebuildEngine() {
    // The old engine goes first: assigning the new one alone would construct it while the old one
    // still lived.
    m_pEngine.reset();
    m_pEngine = std::make_unique<CMidiSynthEngine>();
}

void EngineTest::LoadWith(const std::string& keyLines) {
    WriteUserConfig(keyLines);
    Engine().LoadSettings();
}

void SingletonTest::TearDown() {
    CMidiSynthEngine::DeleteInstance();
    CMidiSynthEngine::m_strRootFolder[0] = '\0';
    CMidiSynthEngine::AllDocumentsFolder[0] = '\0';
    CMidiSynthEngine::UserDocumentsFolder[0] = '\0';
    PlatformTest::TearDown();
}

}  // namespace enginetest
