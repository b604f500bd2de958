// The voice filter module: types and routine choice, note handling, cutoff and gain, and the bypass with hiss.
#include "dsp/filters_effects/CSweepingFilter2.h"

#include <cstring>

#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/voice/IVoiceServices.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/VoiceChunks.h"

namespace {

struct STypeEntry {
    int model;
    int subMode;
    int poles;  // 0: unchanged
};

// Type number -> model, sub-mode and ladder poles (1 two poles, 3 four poles).
const STypeEntry kTypes[CSweepingFilter2::kNumberOfTypes] = {
    {CSweepingFilter2::kModelLadder, 0, 1},        {CSweepingFilter2::kModelLadder, 0, 3},
    {CSweepingFilter2::kModelLadder, 1, 1},        {CSweepingFilter2::kModelLadder, 1, 3},
    {CSweepingFilter2::kModelLadder, 2, 0},        {CSweepingFilter2::kModelLadder, 3, 0},
    {CSweepingFilter2::kModelDiodeLadder, 0, 0},   {CSweepingFilter2::kModelStateVariable, 0, 0},
    {CSweepingFilter2::kModelStateVariable, 1, 0}, {CSweepingFilter2::kModelStateVariable, 2, 0},
    {CSweepingFilter2::kModelStateVariable, 3, 0}, {CSweepingFilter2::kModelMS20, 0, 0},
    {CSweepingFilter2::kModelMS20, 1, 0},
};

template <typename F>
CMIDISynth::RenderEntry Entry(F f) {
    return static_cast<CMIDISynth::RenderEntry>(f);
}

}  // namespace

CSweepingFilter2::CSweepingFilter2(long rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                                   CComplexMidiSynth* voice)
    : CMIDISynth(static_cast<int>(rate), engine, channel, layer, voice, 0),
      m_nLastCutoffIndex(-1),
      m_fLeftState{0, 0, 0, 0},
      m_fRightState{0, 0, 0, 0},
      m_nTypeNumber(-1),
      m_nSubMode(0),
      m_nPoles(3),
      m_nModel(kModelLadder),
      m_eQuality(eAnalogModelingBasic),
      m_nNoiseType(-1),
      m_bPortamento(false),
      m_bBypassed(false),
      m_bGainBypassed(false),
      m_fNotePitch(0.0f),
      m_fPitchStep(0.0f),
      m_nPortamentoBlocks(0) {
    m_nKind = kKindFilter;
    ResetConnections();
    // No hiss model until the record is attached (AttachVoiceContext, then SetNoiseType).
    SetNoiseType(0);
}

CSweepingFilter2::~CSweepingFilter2() = default;

void CSweepingFilter2::ApplyType(int type) {
    if (type < 0 || type >= kNumberOfTypes) {
        return;
    }
    m_nModel = kTypes[type].model;
    m_nSubMode = kTypes[type].subMode;
    if (kTypes[type].poles != 0) {
        m_nPoles = kTypes[type].poles;
    }
}

void CSweepingFilter2::ClearState() {
    for (int i = 0; i < 4; ++i) {
        m_fLeftState[i] = 0.0f;
        m_fRightState[i] = 0.0f;
    }
    m_nLastCutoffIndex = -1;
    m_LastGain.Reset();
}

// ---- Module slots ----

void CSweepingFilter2::OnNoteOn(short note, short velocity) {
    CMIDISynth::OnNoteOn(note, velocity);

    if (const SSweepingFilterChunk* p = Chunk()) {
        const int32_t w = p->m_nType;
        m_nTypeNumber = w >> 7;
        if (w >= 0 && w < 128 * kNumberOfTypes) {
            ApplyType(w >> 7);
        }
        m_bBypassed = IsBypassed();
    }

    const SVoiceContext& voice = *m_pVoice;
    // The portamento is on for a mono layer.
    m_bPortamento = voice.m_bMono;
    if (uint32_t* r = voice.m_pRandomState) *r = NextSeed(*r);
    // The channel's generator stands in for the platform's random source, so a seeded channel
    // plays the same hiss every time.
    m_Noise.SetSeed(voice.m_pServices != nullptr ? voice.m_pServices->NextRandomSeed() : 0u);
    m_Noise.PickSegment();

    const int32_t* pitches = CSynthTables::NoteFilterTableIndex.Get();
    const int key = note < 0 ? 0 : (note > 127 ? 127 : note);
    const float target = pitches != nullptr ? static_cast<float>(pitches[key]) : 0.0f;
    if (!m_bPortamento || m_ePreviousState != eMidiNotePlaying) {
        m_nPortamentoBlocks = 0;
        m_fNotePitch = target;
        if (m_ePreviousState == eMidiNoteEnded) {
            ClearState();
        }
    } else {
        m_nPortamentoBlocks = voice.m_nPortamentoLength;
        if (m_nPortamentoBlocks > 0) {
            m_fPitchStep = (target - m_fNotePitch) / static_cast<float>(m_nPortamentoBlocks);
        }
    }
    m_eCurrentState = eMidiNotePlaying;
    m_ePreviousState = eMidiNotePlaying;
}

void CSweepingFilter2::OnNoteOff(short velocity) {
    CMIDISynth::OnNoteOff(velocity);
    m_eCurrentState = eMidiNoteReleased;
    m_ePreviousState = eMidiNoteReleased;
}

bool CSweepingFilter2::IsInputPinLowRes(int pin) { return pin != 2; }

void CSweepingFilter2::CopyStateFromOtherSynth(CMIDISynth* other) {
    CMIDISynth::CopyStateFromOtherSynth(other);
    ClearState();
}

void CSweepingFilter2::PrepareForPlayback() { CMIDISynth::PrepareForPlayback(); }

void CSweepingFilter2::Reset(bool full) {
    if (full) {
        m_ePreviousState = eMidiNoteEnded;
    }
    m_eCurrentState = eMidiNoteEnded;
}

void CSweepingFilter2::SetPlaybackRate(long rate) { CMIDISynth::SetPlaybackRate(rate); }

void CSweepingFilter2::UpdateDiscreteParameters() {
    const SSweepingFilterChunk* p = Chunk();
    if (p == nullptr) {
        return;
    }
    const int32_t w = p->m_nType;
    const bool bypassed = IsBypassed();
    if ((w >> 7) == m_nTypeNumber && bypassed == m_bBypassed) {
        return;
    }
    // A negative word (a damaged preset) is as unknown as one beyond the table.
    if (w >= 0 && w < 128 * kNumberOfTypes) {
        ApplyType(w >> 7);
    }
    m_nTypeNumber = w >> 7;
    m_bBypassed = bypassed;
    UpdateFunctionPointers();
}

void CSweepingFilter2::UpdateFunctionPointers() {
    if (m_bBypassed) {
        m_pRenderEntry = Entry(&CSweepingFilter2::ReSampleBypassed);
        m_pRenderEntryAdd = Entry(&CSweepingFilter2::ReSampleAddOutputBypassed);
        return;
    }
    const int q = static_cast<int>(m_eQuality);
    if (q < 0 || q > 2) {
        return;
    }
    const bool normal = q != 0;
    switch (m_nModel) {
        case kModelLadder:
            m_pRenderEntry =
                normal ? Entry(&CSweepingFilter2::ReSampleLadderNormal) : Entry(&CSweepingFilter2::ReSampleLadderBasic);
            m_pRenderEntryAdd = normal ? Entry(&CSweepingFilter2::ReSampleAddOutputLadderNormal)
                                       : Entry(&CSweepingFilter2::ReSampleAddOutputLadderBasic);
            break;
        case kModelDiodeLadder:
            m_pRenderEntry = Entry(&CSweepingFilter2::ReSampleDiodeLadderBasic);
            m_pRenderEntryAdd = Entry(&CSweepingFilter2::ReSampleAddOutputDiodeLadderBasic);
            break;
        case kModelStateVariable:
            m_pRenderEntry = normal ? Entry(&CSweepingFilter2::ReSampleStateVariableNormal)
                                    : Entry(&CSweepingFilter2::ReSampleStateVariableBasic);
            m_pRenderEntryAdd = normal ? Entry(&CSweepingFilter2::ReSampleAddOutputStateVariableNormal)
                                       : Entry(&CSweepingFilter2::ReSampleAddOutputStateVariableBasic);
            break;
        case kModelMS20:
            if (m_nSubMode != 0) {
                m_pRenderEntry = normal ? Entry(&CSweepingFilter2::ReSampleMS20HPNormal)
                                        : Entry(&CSweepingFilter2::ReSampleMS20HPBasic);
                m_pRenderEntryAdd = normal ? Entry(&CSweepingFilter2::ReSampleAddOutputMS20HPNormal)
                                           : Entry(&CSweepingFilter2::ReSampleAddOutputMS20HPBasic);
            } else {
                m_pRenderEntry = normal ? Entry(&CSweepingFilter2::ReSampleMS20LPNormal)
                                        : Entry(&CSweepingFilter2::ReSampleMS20LPBasic);
                m_pRenderEntryAdd = normal ? Entry(&CSweepingFilter2::ReSampleAddOutputMS20LPNormal)
                                           : Entry(&CSweepingFilter2::ReSampleAddOutputMS20LPBasic);
            }
            break;
        default: break;
    }
}

void CSweepingFilter2::SetNoiseType(int type) {
    IVoiceServices* services = m_pVoice->m_pServices;
    const int models = services != nullptr ? services->CountNoiseModels(true) : 0;
    if (models <= 0) {
        m_nNoiseType = 0;
        m_Noise.SetModel(nullptr);
        return;
    }
    const int clamped = type < 0 ? 0 : (type >= models ? models - 1 : type);
    if (clamped == m_nNoiseType && m_Noise.GetModel() != nullptr) {
        return;
    }
    m_nNoiseType = clamped;
    SNoiseModel* model = services->GetNoiseModel(clamped, true);
    m_Noise.SetModel(model, model != nullptr ? &services->NoiseCursor(*model) : nullptr);
}

// ---- Bypass ----

void CSweepingFilter2::Silence(bool add) {
    if (!add && m_pOutputBuffer != nullptr && m_nTickLength > 0) {
        std::memset(m_pOutputBuffer, 0, sizeof(float) * 2 * static_cast<size_t>(m_nTickLength));
    }
}

void CSweepingFilter2::Bypassed(bool add) {
    if (NoteHasEnded(add)) {
        return;
    }
    float* out = m_pOutputBuffer;
    const int n = m_nTickLength;
    if (out == nullptr || n <= 0 || Chunk() == nullptr) {
        Silence(add);
        return;
    }
    const float target = GetGain();
    const CBlockRamp<float>::SSpan ramp = m_LastGain.Advance(target, static_cast<float>(n));
    const float start = ramp.m_Start;
    const float step = ramp.m_Step;

    const SInputPin& pin = m_Inputs[1];
    const float* in = pin.m_bConnected && pin.m_pBuffer != nullptr && pin.m_pBuffer != SelfBuffer()
                          ? pin.m_pBuffer
                          : NextDenormalNoise(2 * n);
    const SNoiseModel* model = m_Noise.GetModel();
    const float level = model != nullptr ? model->m_fGain : 0.0f;
    float g = start;
    for (int j = 0; j < n; ++j) {
        const float v = m_Noise.CalculateNextValue() * level;
        const float l = g * (v + in[2 * j]);
        const float r = g * (v + in[2 * j + 1]);
        if (add) {
            out[2 * j] += l;
            out[2 * j + 1] += r;
        } else {
            out[2 * j] = l;
            out[2 * j + 1] = r;
        }
        g += step;
    }
}

void CSweepingFilter2::ReSampleBypassed() { Bypassed(false); }
void CSweepingFilter2::ReSampleAddOutputBypassed() { Bypassed(true); }
