// The fixture of the control tests: a live preset over the installed parameter definitions
// and a recording editor that answers with it.
#pragma once

#include <memory>
#include <string>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"

namespace uitest {

class PresetTest : public UiTest {
protected:
    static void SetUpTestSuite() {
        char root[512];
        ASSERT_TRUE(CUIHelpers::GetDllPath(root, sizeof root));
        ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
                      (std::string(root) + "/OtherResources/ParameterMetadata.xml").c_str(), nullptr),
                  1);
        CComplexMidiSynthPreset::InitializeParameterMetadata();
    }
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }
    void SetUp() override {
        UiTest::SetUp();
        preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
        editor = std::make_unique<CRecordingEditor>(preset.get());
    }

    std::unique_ptr<CComplexMidiSynthPreset> preset;
    std::unique_ptr<CRecordingEditor> editor;
};

}  // namespace uitest
