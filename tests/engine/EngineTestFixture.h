// A test engine whose folders (resources, cache, app group, Library) live in a fresh temporary folder.
#pragma once

#include <memory>
#include <string>

#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/eSettingTypes.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

class CEngineInterface;
class CMidiSynthEngine;
class CWaveTableManagerHost;

namespace enginetest {

// The engine is built with its constructor defaults only; the location roots are set the way
// start-up sets them, with the resource bundle in a temporary folder of its own (empty until a
// test writes files into it). The engine is made and deleted in the fixture's source, so that a
// test that only hands the engine on does not include its class.
class EngineTest : public testsupport::PlatformTest {
protected:
    EngineTest();
    ~EngineTest() override;
    void SetUp() override;
    void TearDown() override;

    CMidiSynthEngine& Engine() { return *m_pEngine; }
    // The engine as its interface and as the waveform manager's host.
    CEngineInterface* Interface();
    CWaveTableManagerHost* WaveformHost();
    // The three analog envelope models, in the start-up's order.
    void LoadAnalogEnvelopeModels();

    // Drops the engine (and with it the settings object) and builds a fresh one.
    void RebuildEngine();

    static std::string Path(eSettingTypes kind) {
        char buffer[512] = "";
        CEngineGlobals::GetPath(buffer, 511, kind);
        return buffer;
    }

    std::string UserConfigPath() const {
        return std::string(CEngineGlobals::UserDocumentsFolder) + "/Config/MirovelIosConfig.txt";
    }
    std::string InstalledConfigPath() const { return m_resources + "/Config/MirovelIosConfig.txt"; }

    // Writes the user's configuration with its type and version lines and the given key lines.
    void WriteUserConfig(const std::string& keyLines) {
        testsupport::WriteTextFile(UserConfigPath(), "Type=Tarvex General Settings\r\nVersion=1.0\r\n" + keyLines);
    }

    // Loads the settings from a user configuration holding these key lines.
    void LoadWith(const std::string& keyLines);

    std::string m_resources;
    std::unique_ptr<CMidiSynthEngine> m_pEngine;
};

// A test of the process singleton: the engine is deleted after each test the way the app's
// teardown does it, and the location roots are reset for the next one.
class SingletonTest : public testsupport::PlatformTest {
protected:
    void TearDown() override;
};

}  // namespace enginetest
