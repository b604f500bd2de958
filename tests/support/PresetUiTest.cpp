// The control tests' fixture: the installed parameter definitions, a live preset and a recording controller over it.
#include "tests/ui/PresetUiTest.h"

#include <string>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "tests/support/GroupCopies.h"

namespace uitest {

// Loads the parameter definitions into a shared singleton once per suite, then gives each test a
// fresh preset with a recording editor over it. The suite hooks remember whether definitions were
// present beforehand, so that only a suite that found none clears them afterwards.
void LoadInstalledParameterMetadata() {
    char root[512];
    ASSERT_TRUE(CUIHelpers::GetDllPath(root, sizeof root));
    ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
                  (std::string(root) + "/OtherResources/ParameterMetadata.xml").c_str(), nullptr),
              1);
    CComplexMidiSynthPreset::InitializeParameterMetadata();
}

TestPreset::TestPreset() = default;
TestPreset::~TestPreset() = default;

void TestPreset::create() {
    // Owns the preset; m_pInterface only points into it.
    m_pPreset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    m_pInterface = m_pPreset.get();
}

void TestPreset::reset() {
    // Cleared first, so it never points at a destroyed preset.
    m_pInterface = nullptr;
    m_pPreset.reset();
}

PresetUiTest::PresetUiTest() = default;
PresetUiTest::~PresetUiTest() = default;

void PresetUiTest::SetUpTestSuite() {
    // Must be read before the load, which would make the answer true.
    DefinitionsWereLoaded() = CParameterMetadata::GetInstance()->GetMasterChunk() != nullptr;
    LoadInstalledParameterMetadata();
}

void PresetUiTest::TearDownTestSuite() {
    if (!DefinitionsWereLoaded()) CParameterMetadata::GetInstance()->Clear();
}

void PresetUiTest::SetUp() {
    UiTest::SetUp();
    preset.create();
    // The definitions stay loaded from test to test, and the group copies with them.
    testsupport::ForgetGroupCopies(preset->GetChunkInstance(nullptr));
    // Built after the preset, whose pointer it takes.
    editor = std::make_unique<CRecordingEditor>(preset.get());
}

void PresetUiTest::TearDown() {
    window.reset();
    UiTest::TearDown();
}

bool& PresetUiTest::DefinitionsWereLoaded() {
    // A function-local static, because the static suite hooks have no fixture object to keep it
    // in.
    static bool loaded = false;
    return loaded;
}

}  // namespace uitest
