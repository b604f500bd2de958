// The app's help names the user's folders for scales, waveforms and presets and the setting that picks the scale.
#include <gtest/gtest.h>

#include <string>

#include "app/CAppOptions.h"
#include "engine/CEngineGlobals.h"
#include "support/TestSupport.h"

namespace {

// The help is printed before the engine starts: no start-up has named the user's documents
// folder yet, though an earlier test's engine in this process may have.
class AppOptionsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        CEngineGlobals::UserDocumentsFolder[0] = '\0';
    }
};

TEST_F(AppOptionsTest, TheHelpNamesTheUserFoldersAndTheScaleSetting) {
    SAppOptions options;
    std::string error;
    ASSERT_TRUE(ParseAppOptions({"--help"}, options, error)) << error;
    EXPECT_TRUE(options.help);
    char group[512] = "";
    CEngineGlobals::GetPath(group, 511, eSettingAppGroupFolder);
    ASSERT_NE(group[0], '\0');
    const std::string help = AppHelpText();
    for (const std::string& text : {std::string(group) + "/Scales\n", std::string(group) + "/Waveforms\n",
                                    std::string(group) + "/Presets\n", std::string("\"Global Scale Definition\""),
                                    std::string(group) + "/Config/MirovelIosConfig.txt\n", std::string("NAME.kbm")})
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
}

}  // namespace
