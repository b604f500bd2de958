// The installed parameter definitions loaded into the process for the user-interface tests that stand on them.
#include "tests/ui/UiTestSupport.h"

#include <string>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"
#include "platform/foundation/CUIHelpers.h"

namespace uitest {

void LoadInstalledParameterMetadata() {
    char root[512];
    ASSERT_TRUE(CUIHelpers::GetDllPath(root, sizeof root));
    ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
                  (std::string(root) + "/OtherResources/ParameterMetadata.xml").c_str(), nullptr),
              1);
    CComplexMidiSynthPreset::InitializeParameterMetadata();
}

}  // namespace uitest
