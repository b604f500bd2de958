// The fixture of the control tests: the installed parameter definitions, a live preset made
// from them and a recording controller over it.
#pragma once

#include <memory>
#include <string>

#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"

class CComplexMidiSynthPreset;

namespace uitest {

class PresetUiTest : public UiTest {
protected:
    PresetUiTest();
    ~PresetUiTest() override;
    // Definitions an engine of an earlier test in the process stands on stay loaded after the
    // suite, so that a unit made later still finds them.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    // The views go before the controller they call as they leave.
    void TearDown() override;

    std::unique_ptr<CComplexMidiSynthPreset> preset;
    std::unique_ptr<CRecordingEditor> editor;

private:
    static bool& DefinitionsWereLoaded();
};

}  // namespace uitest
