// The fixture of the control tests: the installed parameter definitions, a live preset made
// from them and a recording controller over it.
#pragma once

#include <memory>
#include <string>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"

namespace uitest {

class PresetUiTest : public UiTest {
protected:
    static void SetUpTestSuite() { LoadInstalledParameterMetadata(); }
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }
    void SetUp() override {
        UiTest::SetUp();
        preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
        editor = std::make_unique<CRecordingEditor>(preset.get());
    }
    // The views go before the controller they call as they leave.
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }

    std::unique_ptr<CComplexMidiSynthPreset> preset;
    std::unique_ptr<CRecordingEditor> editor;
};

}  // namespace uitest
