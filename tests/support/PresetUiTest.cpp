// The control tests' fixture: the installed parameter definitions, a live preset and a recording controller over it.
#include "tests/ui/PresetUiTest.h"

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"

namespace uitest {

PresetUiTest::PresetUiTest() = default;
PresetUiTest::~PresetUiTest() = default;

void PresetUiTest::SetUpTestSuite() {
    DefinitionsWereLoaded() = CParameterMetadata::GetInstance()->GetMasterChunk() != nullptr;
    LoadInstalledParameterMetadata();
}

void PresetUiTest::TearDownTestSuite() {
    if (!DefinitionsWereLoaded()) CParameterMetadata::GetInstance()->Clear();
}

void PresetUiTest::SetUp() {
    UiTest::SetUp();
    preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    editor = std::make_unique<CRecordingEditor>(preset.get());
}

void PresetUiTest::TearDown() {
    window.reset();
    UiTest::TearDown();
}

bool& PresetUiTest::DefinitionsWereLoaded() {
    static bool loaded = false;
    return loaded;
}

}  // namespace uitest
