// A channel over a test engine with its tables, analog envelope models and waveform manager, for the voice module tests.
#pragma once

#include <memory>
#include <string>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CArpeggiator.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CMIDILayer.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/EngineStructures.h"
#include "foundation/SMidiMessage.h"
#include "foundation/generated/ParameterNames.h"
#include "platform/foundation/CUIHelpers.h"
#include "tests/engine/EngineTestFixture.h"

namespace voicetest {

class VoiceTest : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateEnvelopeDurations(44100, 1.0f, 11000.0f);
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.5f, 200.0f, 32);
    }

    // The installed parameter definitions, from which a channel's preset takes its defaults (the
    // init patch): 1 when they loaded. A suite that loads them clears them when it ends.
    static int LoadInstalledDefinitions() {
        char root[512];
        if (!CUIHelpers::GetDllPath(root, sizeof root)) return 0;
        const std::string file = std::string(root) + "/OtherResources/ParameterMetadata.xml";
        return CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(file.c_str(), nullptr);
    }

    void SetUp() override {
        EngineTest::SetUp();
        CFileHelpers::CreateFolder(Path(eSettingCacheFolder).c_str());
        LoadAnalogEnvelopeModels();
        m_pManager = std::make_unique<CWaveTableManager>(WaveformHost());
        Interface()->SetWaveTables(m_pManager.get());
        MakeChannel(44100);
    }

    void TearDown() override {
        m_pChannel.reset();
        Interface()->SetWaveTables(nullptr);
        m_pManager.reset();
        EngineTest::TearDown();
    }

    void MakeChannel(int rate) {
        m_pChannel.reset();
        m_pChannel = NewChannel(&Engine(), rate, ePluginFormatAudioUnit);
        // Without definitions every cell is 0, and a state of 0 runs the arpeggiator: these
        // hand-made patches play without it, as the installed defaults do.
        m_pChannel->GetChunk()->m_Layer.m_Arpeggiator.m_nOff = CArpeggiator::kStateOff;
        m_pChannel->GetRenderContext()->SetRandomSeed(12345u);
        m_pChannel->StartPlayback(true, true, true);
    }

    // A fresh engine with these configuration lines and a started channel of block frames
    // in sub-blocks of sub.
    void RemakeWithSettings(const std::string& settings, short block, short sub) {
        m_pChannel.reset();
        RebuildEngine();
        Interface()->SetWaveTables(m_pManager.get());
        LoadWith(settings);
        MakeChannel(44100);
        ASSERT_TRUE(Channel().SetEngineBufferSize(block, sub));
    }

    CChannelInterface& Channel() { return *m_pChannel; }
    // The channel itself, for the modules under test.
    CMidiChannel* MidiChannel() { return m_pChannel->GetMidiChannel(); }
    CMidiLayer& Layer() { return *m_pChannel->GetLayer(); }
    SComplexMidiSynthChunk& Record() { return *m_pChannel->GetChunk(); }
    SComplexMidiSynthLayerChunk& LayerChunk() { return m_pChannel->GetChunk()->m_Layer; }

    static SMidiMessage Note(bool on, int note, int velocity, int channel = 0, int64_t time = 0) {
        SMidiMessage m{};
        m.status = static_cast<uint8_t>((on ? 0x90 : 0x80) | channel);
        m.data.voice.NoteNumber = static_cast<uint8_t>(note);
        m.data.voice.NoteVelocity = static_cast<uint8_t>(velocity);
        m.timeStamp = time;
        m.arpeggiatorStep = -1;
        return m;
    }

    std::unique_ptr<CWaveTableManager> m_pManager;
    std::unique_ptr<CChannelInterface> m_pChannel;
};

// A voice test over the installed parameter definitions (the init patch), loaded once for the
// suite and cleared when it ends.
class InstalledDefinitionsTest : public VoiceTest {
protected:
    static void SetUpTestSuite() {
        VoiceTest::SetUpTestSuite();
        s_nLoaded = LoadInstalledDefinitions();
    }
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }

    void SetUp() override {
        VoiceTest::SetUp();
        ASSERT_EQ(s_nLoaded, 1);
    }

    // A seeded channel of its own at rate in host blocks of frames, its init patch a sine whose
    // release is at that share of its range; the caller sets the rest and starts it.
    void MakeSineChannel(int rate, int frames, float release) {
        m_pChannel.reset();
        m_pChannel = NewChannel(&Engine(), rate, ePluginFormatAudioUnit);
        m_pChannel->GetRenderContext()->SetRandomSeed(12345u);
        int block = 0, sub = 0;
        m_pChannel->CalculateBufferSize(frames, &block, &sub);
        ASSERT_TRUE(m_pChannel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
        CLivePresetInterface* preset = LivePresetInterface(m_pChannel->GetPreset());
        preset->SetParameterNormalizedFloatValue(ParameterIndex::kOscillator1First + 7, 0.0f, false);  // sine
        preset->SetParameterNormalizedFloatValue(ParameterIndex::kEnvelope1First + 7, release, false);
    }

private:
    static inline int s_nLoaded = 0;
};

}  // namespace voicetest
