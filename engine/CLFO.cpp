// The modulation LFO of voices and channels: one waveform value per tick, tempo sync, random part,
// steps and its own fade envelope.
#include "engine/CLFO.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/voice/IVoiceServices.h"
#include "engine/CAREnvelopeGenerator.h"
#include "foundation/VoiceChunks.h"

namespace {

// FreeFrequency, inline for the tick.
float FrequencyOfRate(int32_t rateValue, float reciprocalSampleRate) {
    const int32_t h = CModulateableParameter::ClampToFullScale(rateValue);
    const float* T = CSynthTables::LFOFrequencyTable2;
    const int k = h >> 6;
    const float R = T[k] + static_cast<float>(h & 63) / 64.0f * (T[k + 1] - T[k]);
    return reciprocalSampleRate * R;
}

// One step of the channel's own generator; 0 without a channel.
uint32_t DrawSeed(IVoiceServices* services) { return services != nullptr ? services->NextRandomSeed() : 0u; }

// A random draw in the C library's range (0..2^31 - 1) from the channel's own generator.
int32_t DrawRandom(IVoiceServices* services) { return static_cast<int32_t>(DrawSeed(services) & 0x7FFFFFFFu); }

}  // namespace

CLFO::CLFO(int index, long rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
           CComplexMidiSynth* owner, float* output, int sourceIndex)
    : CMIDISynth(static_cast<int>(rate), engine, channel, layer, owner, 0),
      CModulationSource(sourceIndex, output),
      m_nIndex(index),
      m_pEnvelope(std::make_unique<CAREnvelopeGenerator>(static_cast<int>(rate), engine, channel, layer, owner)),
      m_nPhase(0),
      m_nRandomState(0),
      m_fStepAccumulator(0.0f),
      m_fHeldValue(0.0f),
      m_fOwnOutput(0.0f) {
    m_nKind = kKindLFO;
    m_bLowRes = true;
    m_fRangeMinimum = 0.0f;
    m_fRangeMaximum = 1.0f;
    m_fPositionScale = 1.0f;
    if (m_pOutput == nullptr) m_pOutput = &m_fOwnOutput;
    // Seeded from the channel's generator at every note-on and full reset.
    m_nRandomState = 0;
    CLFO::SetSamplingRate(static_cast<int>(rate));
    UpdateFunctionPointers();
}

CLFO::~CLFO() = default;

inline SLFO2Chunk* CLFO::Chunk() const { return reinterpret_cast<SLFO2Chunk*>(m_pParameters); }

int CLFO::getTriggerType() const {
    const SLFO2Chunk* c = Chunk();
    return c != nullptr ? (c->m_nTriggerType >> 7) : 0;
}

void CLFO::SetSamplingRate(int rate) {
    CMIDISynth::SetSamplingRate(rate);
    if (m_pEnvelope) m_pEnvelope->SetSamplingRate(rate);
}

void CLFO::AttachVoiceContext(const SVoiceContext* context) {
    CMIDISynth::AttachVoiceContext(context);
    m_pEnvelope->AttachVoiceContext(context);
}

void CLFO::SetSynthParameters(SSynthChunkHeader* parameters) {
    CMIDISynth::SetSynthParameters(parameters);
    SLFO2Chunk* c = Chunk();
    m_pEnvelope->SetSynthParameters(c != nullptr ? &c->m_Envelope.m_Header : nullptr);
}

void CLFO::SetLayer(CMidiLayer* layer) {
    CMIDISynth::SetLayer(layer);
    m_pEnvelope->SetLayer(layer);
}

void CLFO::Reset(bool clear) {
    CMIDISynth::Reset(clear);
    m_pEnvelope->Reset(clear);
    if (clear) {
        m_nRandomState = DrawRandom(m_pVoice->m_pServices);
        m_nPhase = 0;
        m_fStepAccumulator = 0.0f;
        m_fHeldValue = 0.0f;
    }
}

bool CLFO::IdlesWithoutTrace() const {
    return m_eCurrentState == eMidiNoteEnded && m_pEnvelope->GetCurrentState() == eMidiNoteEnded;
}

void CLFO::UpdateFunctionPointers() {
    m_pRenderEntry = static_cast<RenderEntry>(&CLFO::ReSampleLFO);
    m_pRenderEntryAdd = m_pRenderEntry;
}

void CLFO::OnNoteOn(short note, short velocity) {
    CMIDISynth::OnNoteOn(note, velocity);
    m_nRandomState = DrawRandom(m_pVoice->m_pServices);
    if (m_bRestart) {
        if (getTriggerType() == 3) {
            const uint32_t shared = DrawSeed(m_pVoice->m_pServices);
            m_nPhase = static_cast<int32_t>((shared & 0x7FFu) << 16);
        } else {
            m_nPhase = 0;
        }
        m_fStepAccumulator = 0.0f;
        m_fHeldValue = 0.0f;
    }
    SMidiMessage message;
    std::memset(&message, 0, sizeof(message));
    message.status = static_cast<uint8_t>(0x90 | (m_nChannel & 0x0F));
    message.data.voice.NoteNumber = static_cast<uint8_t>(note & 0x7F);
    message.data.voice.NoteVelocity = static_cast<uint8_t>(velocity & 0x7F);
    message.timeStamp = m_nMessageTime;
    message.slide = m_bSlide;
    m_pEnvelope->ProcessMidiMessage(message);
    m_ePreviousState = eMidiNotePlaying;
    UpdateFunctionPointers();
}

void CLFO::OnNoteOff(short velocity) {
    CMIDISynth::OnNoteOff(velocity);
    m_eCurrentState = eMidiNoteReleased;
    m_ePreviousState = eMidiNotePlaying;
    SMidiMessage message;
    std::memset(&message, 0, sizeof(message));
    message.status = static_cast<uint8_t>(0x80 | (m_nChannel & 0x0F));
    message.data.voice.NoteNumber = static_cast<uint8_t>(m_pEnvelope->GetCurrentNote() & 0x7F);
    message.data.voice.NoteVelocity = static_cast<uint8_t>(velocity & 0x7F);
    message.timeStamp = m_nMessageTime;
    m_pEnvelope->ProcessMidiMessage(message);
}

float CLFO::FreeFrequency(int32_t rateValue, float reciprocalSampleRate) {
    return FrequencyOfRate(rateValue, reciprocalSampleRate);
}

void CLFO::CopyChannelLfo() {
    const CModulationSource* const* sources = m_pVoice->m_pChannelLfos;
    const CModulationSource* source = sources != nullptr ? sources[m_nIndex] : nullptr;
    if (source == nullptr || source == this) {
        *m_pOutput = 0.0f;
        return;
    }
    *m_pOutput = source->m_pOutput != nullptr ? *source->m_pOutput : 0.0f;
    m_fPosition = source->m_fPosition;
    m_fPositionScale = source->m_fPositionScale;
    m_fRangeMinimum = source->m_fRangeMinimum;
    m_fRangeMaximum = source->m_fRangeMaximum;
}

void CLFO::ReSampleLFO() {
    SLFO2Chunk* c = Chunk();
    if (c == nullptr) return;
    const int trigger = c->m_nTriggerType >> 7;
    if (m_pOwner != nullptr && (trigger == 0 || trigger == 1)) {
        CopyChannelLfo();
        return;
    }
    // The wave is read first: the value of the table's read is then the only one kept across
    // the calls that hold the table.
    const float p = c->m_PhaseOffset.GetValue(m_pModulators);
    float w = 0.0f;
    // As an oscillator's voices do: the tick reads the table only under a reference of its own,
    // the LFO keeps one between ticks so that the worker's unload pass leaves what it reads,
    // and a table chosen outside a preset load that is not loaded yet is asked of the worker
    // (the LFO reads 0 until it is there).
    const CPeriodicWaveTable* table = m_Table.Begin(m_pVoice->m_pWaveTables, c->m_nWaveform, m_pVoice->m_pServices);
    if (table != nullptr) {
        const int32_t q = ((m_nPhase + static_cast<int32_t>(p * 134217728.0f)) >> 11) & 65535;
        const int64_t x = static_cast<int64_t>(CWaveTableManager::sWaveformLengths[0]) * q;
        const int i = static_cast<int>(x >> 16);
        const int j = static_cast<int>((x >> 8) & 255);
        const float* v = table->m_pLevels + CWaveTableManager::sWaveformStarts[0];
        w = v[2 * i] * CSynthTables::LinearTable2[2 * j] + v[2 * i + 2] * CSynthTables::LinearTable2[2 * j + 1];
    }
    m_Table.End();

    const int samplesPerTick = m_pVoice->m_nTickLength;
    const float a = c->m_Amount.GetValueClipped(m_pModulators);
    const float r = c->m_RandomAmount.GetValueClipped(m_pModulators);
    const int32_t s = c->m_Steps.GetIntValueClipped(m_pModulators);
    const int32_t h = c->m_Rate.GetIntValueClipped(m_pModulators);

    float f;
    int32_t inc;
    if (c->m_nTempoSync != 0) {
        const double triplet =
            CSynthTables::BeatFrequencyTriplets[CModulateableParameter::ClampIndex(c->m_nTriplet, 3)];
        const float multiplier =
            CSynthTables::BeatFrequencyMultiplier[CModulateableParameter::ClampIndex(c->m_nBeatMultiplier, 16)];
        f = m_fReciprocalSampleRate * (static_cast<float>(h + 128) / 16384.0f) * static_cast<float>(triplet) *
            multiplier * m_pVoice->m_fBeatsPerSecond;
        inc = static_cast<int32_t>(f * 134217728.0f * static_cast<float>(samplesPerTick));
    } else {
        // A free-running rate's frequency and step, kept while the rate, the sample rate and
        // the tick stay as they were.
        const uint32_t rate = std::bit_cast<uint32_t>(m_fReciprocalSampleRate);
        if (!m_bFreeRateKept || h != m_nKeptRate || samplesPerTick != m_nKeptTick || rate != m_nKeptSampleRate) {
            m_fKeptFrequency = FrequencyOfRate(h, m_fReciprocalSampleRate);
            m_nKeptIncrement =
                static_cast<int32_t>(m_fKeptFrequency * 134217728.0f * static_cast<float>(samplesPerTick));
            m_nKeptRate = h;
            m_nKeptTick = samplesPerTick;
            m_nKeptSampleRate = rate;
            m_bFreeRateKept = true;
        }
        f = m_fKeptFrequency;
        inc = m_nKeptIncrement;
    }

    const int64_t magnitude = m_nRandomState < 0 ? -static_cast<int64_t>(m_nRandomState) : m_nRandomState;
    const float F = static_cast<float>(static_cast<int>(magnitude & 32767) - 16384) / 16384.0f;
    const bool bipolar = c->m_nBipolar != 0;
    const float value = bipolar ? a * w + r * F : 0.5f * a * (w + 1.0f) + 0.5f * r * (F + 1.0f);

    if (s < 128) {
        m_fHeldValue = value;
    } else if (f > 0.0f) {
        const float K = static_cast<float>((s >> 7) + 1) / 256.0f / f;
        m_fStepAccumulator += static_cast<float>(samplesPerTick);
        if (m_fStepAccumulator >= K) {
            // Several hold lengths may fit into one tick; the value is renewed once.
            m_fStepAccumulator = std::fmod(m_fStepAccumulator - K, K);
            m_fHeldValue = value;
        }
    }
    // The phase, the random state and the range move on before the envelope's tick, which
    // reads none of them, so that none of them is kept across it.
    m_nPhase = (m_nPhase + inc) & kPhaseMask;
    m_nRandomState = static_cast<int32_t>(NextSeed(static_cast<uint32_t>(m_nRandomState)));
    m_fPosition = static_cast<float>(m_nPhase);
    m_fPositionScale = 134217728.0f;
    m_fRangeMinimum = bipolar ? -(a + r) : 0.0f;
    m_fRangeMaximum = a + r;
    m_pEnvelope->Tick();
    *m_pOutput = m_pEnvelope->GetValue() * m_fHeldValue;
}
