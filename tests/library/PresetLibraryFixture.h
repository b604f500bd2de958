// A temporary preset library (an engine with its folders, preset files and banks written by the test) and its preset manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/CEngineGlobals.h"
#include "engine/EngineTestFixture.h"
#include "foundation/CStringHelpers.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/PresetContainerFixtures.h"
#include "library/CPresetManager.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"

namespace presetlibrary {

// The texts a preset file carries; empty ones are not written.
struct SPresetTexts {
    std::string categories;
    std::string styles;
    std::string attributes;
    std::string author;
    std::string company;
    std::string bank;
    int16_t version = 61;
    // Zero means the chunk gets no HASH key at all; a test that needs a stored hash sets another
    // value, such as -5.
    int64_t hash = 0;
    std::string id = "0123456789ABCDEF";
};

// VERS is written whatever the texts hold, while an empty text, an empty id or a zero hash leaves
// its key out. Default texts therefore give a chunk of VERS and PRID alone.
inline fixtures::Bytes PresetChunk(const SPresetTexts& t) {
    KWChunkDataParser codec;
    codec.AddInt16("VERS", t.version);
    if (!t.id.empty()) codec.AddChar("PRID", t.id.c_str());
    if (t.hash != 0) codec.AddInt64("HASH", t.hash);
    const std::pair<const char*, const std::string*> texts[] = {{"PCT1", &t.categories}, {"PCT2", &t.styles},
                                                                {"PATT", &t.attributes}, {"PAUT", &t.author},
                                                                {"PCOP", &t.company},    {"PBNK", &t.bank}};
    for (const auto& [key, value] : texts)
        if (!value->empty()) codec.AddChar(key, value->c_str());
    return fixtures::SerializeChunk(codec, "Preset");
}

// A test writes its files first, then calls NewManager and LoadPresets. m_pManager is null until
// the first NewManager, so Manager, Find and LocalNames must not be called before it.
class PresetLibraryTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadWith("User Name=Tester\r\n");
        m_library = m_root.File("MyLibrary");
        CFileHelpers::CreateFolder(m_library.c_str());
    }

    void TearDown() override {
        // The manager was built on the engine's interface, so it goes before the base class takes
        // the engine down.
        m_pManager.reset();
        EngineTest::TearDown();
    }

    // Writes a preset file below the test library (path relative to it, or absolute).
    std::string WritePreset(const std::string& relative, const SPresetTexts& texts = {}) {
        const std::string path = relative[0] == '/' ? relative : m_library + "/" + relative;
        // Cuts at the last slash: "Folder/A.tvpr" becomes m_library/Folder/A.tvpr and the folder
        // to create is m_library/Folder.
        std::string folder = path.substr(0, path.rfind('/'));
        CFileHelpers::CreateFolder(folder.c_str());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns the path.
        EXPECT_TRUE(fixtures::WriteBytes(path, PresetChunk(texts)));
        return path;
    }

    std::string WriteBank(const std::string& relative, const fixtures::BankImage& image) {
        const std::string path = relative[0] == '/' ? relative : m_library + "/" + relative;
        std::string folder = path.substr(0, path.rfind('/'));
        CFileHelpers::CreateFolder(folder.c_str());
        EXPECT_TRUE(fixtures::WriteBytes(path, image.Build()));
        return path;
    }

    // Builds the image in memory and writes nothing, so a test can change its header or entries
    // before handing it to WriteBank. The entries' chunks hold VERS alone.
    static fixtures::BankImage Bank(const std::string& name, std::vector<std::string> presets) {
        fixtures::BankImage image;
        image.bankName = name;
        for (const std::string& preset : presets) {
            KWChunkDataParser codec;
            codec.AddInt16("VERS", 61);
            image.presets.push_back({preset, "", fixtures::SerializeChunk(codec, preset), "Lead%", 0});
        }
        return image;
    }

    // A new manager (as a new start of the program would make) with the test library as a
    // local search path.
    CPresetManager& NewManager(bool withLibrary = true) {
        // Destroys the old manager before the new one is constructed; assigning alone would let
        // both exist for a moment. References and record pointers taken from the old manager are
        // invalid from here on.
        m_pManager.reset();
        m_pManager = std::make_unique<CPresetManager>(Interface());
        if (withLibrary) m_pManager->AddPresetSearchPath(m_library.c_str(), true);
        return *m_pManager;
    }

    CPresetManager& Manager() { return *m_pManager; }

    SPresetMetadata* Find(const std::string& name, bool local = true) {
        return m_pManager->FindPresetByName(name.c_str(), local);
    }

    // Keeps the manager's list order and any duplicates, so tests can check both.
    std::vector<std::string> LocalNames() {
        std::vector<std::string> names;
        for (const SPresetMetadata* record : m_pManager->GetLocalPresets()) names.push_back(record->m_szName);
        return names;
    }

    std::string AppGroup() const { return std::string(CEngineGlobals::UserDocumentsFolder); }

    // Lowercases the text first, so "scanned" and "Scanned" give the same key.
    static long long Hash(const std::string& text) { return CStringHelpers::GetHashCodeLowercase(text.c_str()); }

    // Has no trailing slash; the helpers add one before a relative path.
    std::string m_library;
    std::unique_ptr<CPresetManager> m_pManager;
};

}  // namespace presetlibrary
