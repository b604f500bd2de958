// A channel over a test engine whose live preset knows the installed parameter definitions and asks the engine through its preset services.
#pragma once

#include <string>

#include "engine/CEnginePresetServices.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "support/TestPaths.h"
#include "tests/engine/VoiceTestFixture.h"

namespace presetchannel {

class PresetChannelTest : public voicetest::VoiceTest {
protected:
    static void SetUpTestSuite() {
        VoiceTest::SetUpTestSuite();
        const std::string file = testpaths::TestsSourceDir() + "/../resources/OtherResources/ParameterMetadata.xml";
        s_nLoaded = CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(file.c_str(), nullptr);
    }
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }

    void SetUp() override {
        VoiceTest::SetUp();
        ASSERT_EQ(s_nLoaded, 1);
        m_Services.SetEngine(&Engine());
        CPresetEngineServices::Register(&m_Services);
        MakeChannel(44100);
    }

    void TearDown() override {
        m_pChannel.reset();
        CPresetEngineServices::Register(nullptr);
        VoiceTest::TearDown();
    }

    // The master chunk's index of a parameter id (the test fails when it is unknown).
    static int Index(const char* id) {
        const int index = CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id);
        EXPECT_GE(index, 0) << id;
        return index;
    }

    static inline int s_nLoaded = 0;
    CEnginePresetServices m_Services;
};

}  // namespace presetchannel
