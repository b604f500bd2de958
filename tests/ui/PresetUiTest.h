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
    // Definitions an engine of an earlier test in the process stands on stay loaded after the
    // suite, so that a unit made later still finds them.
    static void SetUpTestSuite() {
        DefinitionsWereLoaded() = CParameterMetadata::GetInstance()->GetMasterChunk() != nullptr;
        LoadInstalledParameterMetadata();
    }
    static void TearDownTestSuite() {
        if (!DefinitionsWereLoaded()) CParameterMetadata::GetInstance()->Clear();
    }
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

private:
    static bool& DefinitionsWereLoaded() {
        static bool loaded = false;
        return loaded;
    }
};

}  // namespace uitest
