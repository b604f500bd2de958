// A test engine whose folders (resources, cache, app group, Library) live in a fresh temporary folder.
#pragma once

#include <memory>
#include <string>

#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

namespace enginetest {

// The engine is built with its constructor defaults only; the location roots are set the way
// start-up sets them, with the resource bundle in a temporary folder of its own (empty until a
// test writes files into it).
class EngineTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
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

    void TearDown() override {
        m_pEngine.reset();
        CMidiSynthEngine::m_strRootFolder[0] = '\0';
        CMidiSynthEngine::AllDocumentsFolder[0] = '\0';
        CMidiSynthEngine::UserDocumentsFolder[0] = '\0';
        CMidiSynthEngine::m_strDefaultPreset[0] = '\0';
        CMidiSynthEngine::m_globalTuneCents = 0;
        CMidiSynthEngine::ForgetCachedPlatform();
        PlatformTest::TearDown();
    }

    CMidiSynthEngine& Engine() { return *m_pEngine; }

    // Drops the engine (and with it the settings object) and builds a fresh one.
    void RebuildEngine() {
        m_pEngine.reset();
        m_pEngine = std::make_unique<CMidiSynthEngine>();
    }

    static std::string Path(eSettingTypes kind) {
        char buffer[512] = "";
        CMidiSynthEngine::GetPath(buffer, 511, kind);
        return buffer;
    }

    std::string UserConfigPath() const {
        return std::string(CMidiSynthEngine::UserDocumentsFolder) + "/Config/MirovelIosConfig.txt";
    }
    std::string InstalledConfigPath() const { return m_resources + "/Config/MirovelIosConfig.txt"; }

    // Writes the user's configuration with its type and version lines and the given key lines.
    void WriteUserConfig(const std::string& keyLines) {
        testsupport::WriteTextFile(UserConfigPath(), "Type=Tarvex General Settings\r\nVersion=1.0\r\n" + keyLines);
    }

    // Loads the settings from a user configuration holding these key lines.
    void LoadWith(const std::string& keyLines) {
        WriteUserConfig(keyLines);
        Engine().LoadSettings();
    }

    std::string m_resources;
    std::unique_ptr<CMidiSynthEngine> m_pEngine;
};

// A test of the process singleton: the engine is deleted after each test the way the app's
// teardown does it, and the location roots are reset for the next one.
class SingletonTest : public testsupport::PlatformTest {
protected:
    void TearDown() override {
        CMidiSynthEngine::DeleteInstance();
        CMidiSynthEngine::m_strRootFolder[0] = '\0';
        CMidiSynthEngine::AllDocumentsFolder[0] = '\0';
        CMidiSynthEngine::UserDocumentsFolder[0] = '\0';
        PlatformTest::TearDown();
    }
};

}  // namespace enginetest
