// The oscillator's unison voice loop over single waveforms and wavetables, and the two-point render pairs.
#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"
#include "dsp/voice/IVoiceServices.h"

namespace {

inline int32_t ToInt(double x) {
    const double limit = 2147483000.0;
    return static_cast<int32_t>(x > limit ? limit : (x < -limit ? -limit : x));
}

// The waveform a wave type plays: its own number above 4, else the built-in tables.
int WaveformFor(int type, int waveformNumber) {
    if (static_cast<uint32_t>(type) > 4u) return waveformNumber;
    return type == 4 ? 3 : type;
}

// A voice's read block as the fading stream reads it: without the modulation.
SOscillatorReadBlock Unmodulated(const SOscillatorReadBlock& b) {
    SOscillatorReadBlock faded = b;
    faded.m_nModulation = 0;
    faded.m_pModulation = nullptr;
    faded.m_fIncrement0 = faded.m_fIncrement1 = 0.0f;
    return faded;
}

}  // namespace

void CAdditiveWaveTableSynth::RenderVoices(eFamily family, bool wavetable, bool addOutput) {
    switch (family) {
        case eFamilyFM:
            wavetable ? RenderVoicesOf<eFamilyFM, true>(addOutput) : RenderVoicesOf<eFamilyFM, false>(addOutput);
            return;
        case eFamilyPM:
            wavetable ? RenderVoicesOf<eFamilyPM, true>(addOutput) : RenderVoicesOf<eFamilyPM, false>(addOutput);
            return;
        default:
            wavetable ? RenderVoicesOf<eFamilyAdd, true>(addOutput) : RenderVoicesOf<eFamilyAdd, false>(addOutput);
            return;
    }
}

template <CAdditiveWaveTableSynth::eFamily kFamily, bool kWavetable>
void CAdditiveWaveTableSynth::RenderVoicesOf(bool addOutput) {
    // The family and the wave kind fixed for the whole loop, so that no voice asks them again.
    constexpr eFamily family = kFamily;
    constexpr bool wavetable = kWavetable;
    Chunk* c = Parameters();
    float* const* sources = Sources();
    CWaveTableManager* manager = m_pVoice->m_pWaveTables;
    const int n = BlockLength() > kBufferFrames ? kBufferFrames : BlockLength();
    const int pairs = n & ~1;  // odd blocks leave their last frame untouched
    const float inv = 1.0f / static_cast<float>(n > 0 ? n : 1);
    const float volume = c->m_Volume.GetValue(sources);
    const int voices = GetLastWaveIndex();
    const float driftAmount = c->m_DriftAmount.GetValue(sources);
    const int algorithm = c->m_nAlgorithm >> 7;
    const int type = c->m_nWaveType >> 7;

    if (manager == nullptr) {
        ExitIfResourceNotLoaded(nullptr, addOutput);
        return;
    }
    // The block reads only resources it holds a reference on, so that the worker's unload pass
    // never frees what it reads, whoever chose the resource. A resource chosen while the voice
    // plays (host automation, a controller, the menu) that is not loaded yet is asked of the
    // worker; the last block's resource plays on meanwhile. Once it is there it takes over at
    // once: the old one fades out while the new one fades in from the same phase, over
    // kFadeFrames, so the change makes no step. A number that names no wave of the list plays
    // the one the manager gives for it.
    const int chosen =
        manager->GetPlayedIndex(wavetable, wavetable ? c->m_nWaveformNumber : WaveformFor(type, c->m_nWaveformNumber));
    // A resource held between blocks was taken while it was loaded, and the unload pass frees
    // nothing with a reference: the block reads the chosen one under that reference where it is
    // the one held, else under one of its own (currentOwn).
    const bool chosenHeld = manager == m_pHeldManager && manager->GetGeneration() == m_nHeldGeneration &&
                            wavetable == m_bHeldWavetable && chosen >= 0 && chosen == m_nHeldPlaying;
    CResourceObject* current =
        chosenHeld ? manager->HeldLoaded(wavetable, chosen) : manager->AcquireLoaded(wavetable, chosen);
    bool currentOwn = !chosenHeld;
    CResourceObject* previous = nullptr;
    int playing = chosen;
    if (current == nullptr && (m_nRequestedResource != chosen || m_bRequestedWavetable != wavetable ||
                               m_pRequestedManager != manager || m_nRequestedGeneration != manager->GetGeneration())) {
        ReleaseRequested();
        // Offline the request returns with the load done: the block plays it as it would one
        // loaded before it began.
        if (RequestResource(manager, wavetable, chosen)) {
            current = manager->AcquireLoaded(wavetable, chosen);
            currentOwn = true;
        }
    }
    if (current != nullptr) ReleaseRequested();  // there: a later need of it asks again
    if (current == nullptr) {
        if (m_bLastWasWavetable == wavetable) {
            current = manager->AcquireLoaded(wavetable, m_nLastResource);
            currentOwn = true;
        }
        playing = m_nLastResource;
    } else if (m_nLastResource >= 0 && m_nLastResource != chosen && m_bLastWasWavetable == wavetable) {
        // A fade begins: the old stream keeps its held sample, the new one starts from nothing.
        m_nFadeFrom = m_nLastResource;
        m_nFadeDone = 0;
        for (int i = 0; i < kMaxVoices; ++i) {
            m_fFadeHeld[i] = m_fHeldSample[i];
            m_fHeldSample[i] = 0.0f;
        }
    }
    if (m_nFadeFrom >= 0 && current != nullptr && playing == chosen && m_bLastWasWavetable == wavetable) {
        previous = manager->AcquireLoaded(wavetable, m_nFadeFrom);
    }
    if (previous == nullptr) m_nFadeFrom = -1;
    if (ExitIfResourceNotLoaded(current, addOutput)) {
        if (previous != nullptr) previous->RemoveReaderReference();
        // A note that waits in silence for its table ramps up from nothing once it is there.
        for (float& volume : m_fPrevVolume) volume = 0.0f;
        return;
    }
    m_nLastResource = playing;
    m_bLastWasWavetable = wavetable;
    const CPeriodicWaveTable* table = nullptr;
    const CWavesequence* sequence = nullptr;
    const CPeriodicWaveTable* previousTable = nullptr;
    const CWavesequence* previousSequence = nullptr;
    if (wavetable) {
        sequence = static_cast<const CWavesequence*>(current);
        table = sequence->m_Frames[0];
        previousSequence = static_cast<const CWavesequence*>(previous);
    } else {
        table = static_cast<const CPeriodicWaveTable*>(current);
        previousTable = static_cast<const CPeriodicWaveTable*>(previous);
    }
    const int32_t span = wavetable ? (static_cast<int32_t>(sequence->m_Frames.size()) - 2) * 16384 : 0;
    const bool fade = previous != nullptr;
    // The new stream's share at the block's start and end.
    const float fade0 = static_cast<float>(m_nFadeDone) / kFadeFrames;
    const float fade1 = std::min(1.0f, static_cast<float>(m_nFadeDone + n) / kFadeFrames);
    const int32_t previousSpan =
        previousSequence != nullptr ? (static_cast<int32_t>(previousSequence->m_Frames.size()) - 2) * 16384 : 0;

    const bool direct = family != eFamilyAdd || c->m_nModulationType < 128;
    float* output = GetOutputBuffer(false);
    float* target = direct ? output : m_pModBuffer;
    const float levelOffset = LevelPitchOffset();
    const float rateRatio = m_fReciprocalSampleRate * table->m_fSamplingRate;
    const float cycle = static_cast<float>(COscillatorKernels::kCycleLength) * 65536.0f;

    // What the voices share, worked out once for all of them: the play speed (which sets the
    // note pitch the high-note fade reads) and the parameters of the spread.
    const double speed = UpdatePlaySpeed(0);
    const float waveVolume = GetWaveVolume(0);
    const float driftDepth = 0.25f * driftAmount;
    const SUnisonVoices& spread = SpreadUnisonVoices(ReadUnisonBlock(driftDepth), voices, driftDepth);
    // A wavetable's position and its spread, read once for every voice, and each voice's own.
    float indexes[kMaxVoices];
    if (wavetable) VoiceWaveIndexes(ReadWaveIndexBlock(), voices, indexes);
    // The block's volume and speed before each voice's share of them, the table's fields and
    // whether the first voice keeps what the output holds: the same for every voice.
    const float blockVolume = volume * waveVolume;
    const double blockSpeed = speed * static_cast<double>(rateRatio);
    const float inverseInterval = table->m_fInverseInterval;
    const float* const levels = table->m_pLevels;
    const float* const previousLevels = previousTable != nullptr ? previousTable->m_pLevels : nullptr;
    const bool keepFirst = family == eFamilyAdd ? direct && addOutput : addOutput;
    // What the algorithm's details depend on beyond each voice's tone, phase and level pitch:
    // where it changes, no voice's details hold.
    const uint32_t offsetBits = std::bit_cast<uint32_t>(levelOffset);
    if (!m_bDetailsFromValid || m_bDetailsWavetable != wavetable || m_nDetailsAlgorithm != algorithm ||
        m_nDetailsType != type || m_nDetailsOffset != offsetBits) {
        m_bDetailsFromValid = true;
        m_bDetailsWavetable = wavetable;
        m_nDetailsAlgorithm = algorithm;
        m_nDetailsType = type;
        m_nDetailsOffset = offsetBits;
        for (SAlgorithmDetails& details : m_AlgorithmOf) details.m_bValid = false;
    }

    // One read block for every voice (built afresh per voice it cost a clearing of the whole
    // block): each voice sets every field below, or leaves one the whole block shares (the
    // tables, the sync window, the modulation), set here once. The kernels leave the step
    // count and the ramp length as they are given (at most kMaxFrames steps, a ramp of 1 or
    // more).
    SOscillatorReadBlock b;
    // Whether a fade runs with the old table's read at hand (built from the voice's own when it
    // renders).
    const bool fadedRead = wavetable ? previousSequence != nullptr : previousLevels != nullptr;
    b.m_nCount = pairs;
    b.m_nRampLength = n > 0 ? n : 1;
    if (wavetable)
        b.m_pFrameLevels = sequence->m_pFrameLevels;
    else
        b.m_pLevels = levels;
    if (family == eFamilyFM) {
        b.m_nModulation = 1;
        b.m_pModulation = m_pSubBuffer;
    } else if (family == eFamilyPM) {
        b.m_nModulation = 2;
        b.m_pModulation = m_pSubBuffer;
    }
    // The read-and-mix a voice of one held level of a single table without modulation takes, as
    // the read block would have it taken, chosen once: such a voice goes there with its values at
    // hand, without the read block.
    const COscillatorKernels::HeldMixForm heldMix =
        !wavetable && family == eFamilyAdd ? COscillatorKernels::HeldMixFor(pairs) : nullptr;
    const int32_t ramp = b.m_nRampLength;
    for (int i = 0; i < voices; ++i) {
        const float tone = spread.m_fTone[i];
        const float phase = spread.m_fPhase[i];
        const bool keep = i > 0 || keepFirst;

        const float vt = blockVolume * spread.m_fVolume[i];
        const float vs = m_fPrevVolume[i] >= 0.0f ? m_fPrevVolume[i] : vt;
        const float pan = spread.m_fPan[i];
        const float ps = m_fPrevPan[i] >= 0.0f ? m_fPrevPan[i] : pan;
        const float detune = spread.m_fDetune[i];
        const float s = static_cast<float>(blockSpeed * static_cast<double>(detune));
        if (s != m_fLogSpeedOf[i]) {
            m_fLogSpeedOf[i] = s;
            m_fLogSpeed[i] = s > 1e-5f ? 17.31234f * std::log(s) : -199.31567f;
            m_nIncrementOf[i] = ToInt(static_cast<double>(s) * 65536.0);
        }
        const float e = inverseInterval * m_fLogSpeed[i];

        const int32_t i1 = m_nIncrementOf[i];
        const int32_t i0 = m_nPrevIncrement[i] >= 0 ? m_nPrevIncrement[i] : i1;
        const int32_t j = static_cast<int32_t>(inv * static_cast<float>(i1 - i0));
        const int32_t o1 = static_cast<int32_t>(phase * cycle);
        const int32_t o0 = m_nPrevPhaseOffset[i] >= 0 ? m_nPrevPhaseOffset[i] : o1;

        // The voice's details as it worked them out last, looked up again where their inputs
        // changed.
        SAlgorithmDetails& details = m_AlgorithmOf[i];
        const uint32_t toneBits = std::bit_cast<uint32_t>(tone), phaseBits = std::bit_cast<uint32_t>(phase);
        const uint32_t pitchBits = std::bit_cast<uint32_t>(e);
        if (!details.m_bValid || details.m_nTone != toneBits || details.m_nPhase != phaseBits ||
            details.m_nPitch != pitchBits) {
            int runtime = eOscRuntimeSingle;
            int l1 = 0, l2 = 0, l3 = 0;
            float g1 = 1.0f, g2 = 1.0f, g3 = 1.0f;
            int waveIndex = type;
            if (wavetable)
                CDSPHelpers::GetAlgorithmDetails(algorithm, tone, phase, e, runtime, l1, l2, l3, g1, g2, g3,
                                                 levelOffset);
            else
                CDSPHelpers::GetAlgorithmDetails(type, waveIndex, algorithm, tone, phase, e, runtime, l1, l2, l3, g1,
                                                 g2, g3, levelOffset);
            details = {true, toneBits, phaseBits, pitchBits, runtime, {l1, l2, l3}, {g1, g2, g3}};
        }
        const int runtime = details.m_nRuntime;
        const int l1 = details.m_nLevel[0], l2 = details.m_nLevel[1], l3 = details.m_nLevel[2];
        const float g1 = details.m_fGain[0], g2 = details.m_fGain[1], g3 = details.m_fGain[2];

        const float gL = vs * (1.0f - ps);
        const float gR = vs * ps;
        const float dL = (vt * (1.0f - pan) - gL) * inv;
        const float dR = (vt * pan - gR) * inv;
        // What the next block ramps from, kept before the render (which reads none of it) so
        // that none of it waits in a register across the call.
        auto keepForNext = [&] {
            m_nPrevPhaseOffset[i] = o1;
            m_nPrevLevel1[i] = l1;
            m_nPrevLevel2[i] = l2;
            m_nPrevLevel3[i] = l3;
            m_nPrevIncrement[i] = i1;
            m_fPrevVolume[i] = vt;
            m_fPrevPan[i] = pan;
        };
        const bool silent = vt == 0.0f && vs == 0.0f;
        if (int32_t level; heldMix != nullptr && runtime == eOscRuntimeSingle && !silent && !(fade && fadedRead) &&
                           COscillatorKernels::HoldsSingleLevel(l2, m_nPrevLevel2[i], ramp, level)) {
            keepForNext();
            const uint32_t start = m_nVoicePhase[i] & COscillatorKernels::kPhaseMask;
            heldMix(levels, level, start, i0, j, m_fHeldSample[i], target, pairs, gL, dL, gR, dR, keep);
            m_nVoicePhase[i] = COscillatorKernels::AdvancePhase(start, i0, j, pairs);
            continue;
        }

        b.m_nPhase = m_nVoicePhase[i] & COscillatorKernels::kPhaseMask;
        b.m_nIncrement = i0;
        b.m_nIncrementStep = j;
        b.m_nRuntime = runtime;
        b.m_nLevel[0] = l1;
        b.m_nLevel[1] = l2;
        b.m_nLevel[2] = l3;
        b.m_nPrevLevel[0] = m_nPrevLevel1[i];
        b.m_nPrevLevel[1] = m_nPrevLevel2[i];
        b.m_nPrevLevel[2] = m_nPrevLevel3[i];
        b.m_fGain[0] = g1;
        b.m_fGain[1] = g2;
        b.m_fGain[2] = g3;
        b.m_nPulseOffset0 = o0;
        b.m_nPulseOffset1 = o1;

        // Shape and bend targets of the algorithms that have them, and what the next block ramps
        // from: the other algorithms read neither, so their blocks leave the fields as they are.
        if (runtime >= eOscRuntimeWindowedSync) {
            float shape1 = 0.0f;
            int32_t bend1 = -1;
            if (runtime == eOscRuntimeWindowedSync) {
                shape1 = std::exp2(4.0f * phase) / 2048.0f;
                const int window = algorithm - 9;
                b.m_pSyncWindow = CSynthTables::syncWindows[window < 0 ? 0 : (window > 4 ? 4 : window)];
            } else if (runtime == eOscRuntimeSync) {
                shape1 = std::exp2(6.0f * phase) / 2048.0f;
            } else if (runtime == eOscRuntimeBitDepth) {
                if (wavetable) {
                    const int32_t v = static_cast<int32_t>(phase * CModulateableParameter::kFullScale);
                    const float* t = CSynthTables::BitDepthTable;
                    shape1 = v < 1 ? t[0]
                                   : (v > 16255 ? t[127] : t[v >> 7] + static_cast<float>(v & 127) * t[128 + (v >> 7)]);
                } else {
                    shape1 = c->m_Phase.GetValue(sources, CSynthTables::BitDepthTable);
                }
            } else if (runtime == eOscRuntimeBend) {
                bend1 = CDSPHelpers::GetBendParameter(algorithm, phase);
            }
            b.m_fShape1 = shape1;
            b.m_fShape0 = m_fPrevShape[i] != 0.0f ? m_fPrevShape[i] : shape1;
            b.m_nBend1 = bend1;
            b.m_nBend0 = m_nPrevBend[i] != -1 ? m_nPrevBend[i] : bend1;
            if (runtime == eOscRuntimeWindowedSync || runtime == eOscRuntimeSync || runtime == eOscRuntimeBitDepth)
                m_fPrevShape[i] = shape1;
            if (runtime == eOscRuntimeBend) m_nPrevBend[i] = bend1;
        }

        int32_t fadedPosition0 = 0, fadedPosition1 = 0;  // the old wavetable's, while a fade runs
        if (wavetable) {
            const float index = indexes[i];
            const float prevIndex = m_fPrevWaveIndex[i] >= 0.0f ? m_fPrevWaveIndex[i] : index;
            auto position = [](int32_t range, float x) {
                const int32_t p = static_cast<int32_t>(static_cast<float>(range) * x);
                return p < 0 ? 0 : (p > range ? range : p);
            };
            b.m_nPosition0 = position(span, prevIndex);
            b.m_nPosition1 = position(span, index);
            m_fPrevWaveIndex[i] = index;
            if (previousSequence != nullptr) {
                fadedPosition0 = position(previousSpan, prevIndex);
                fadedPosition1 = position(previousSpan, index);
            }
        }
        if (family == eFamilyFM) {
            b.m_fIncrement0 = static_cast<float>(m_nPrevIncrement[i] >= 0 ? m_nPrevIncrement[i] : i1);
            b.m_fIncrement1 = static_cast<float>(i1);
        }

        keepForNext();
        if (silent) {
            // Silent: the phase moves on as rendering would have moved it.
            if (family == eFamilyFM)
                m_nVoicePhase[i] = COscillatorKernels::AdvancePhaseFM(b.m_nPhase, b.m_fIncrement0, b.m_fIncrement1,
                                                                      b.m_nRampLength, m_pSubBuffer, pairs);
            else
                m_nVoicePhase[i] = COscillatorKernels::AdvancePhase(b.m_nPhase, i0, j, pairs);
            if (!keep) COscillatorKernels::WriteNoiseStereo(target, NoiseFrom(), n);
        } else if (pairs > 0 && fade && fadedRead) {
            // The old table down by the fade's share, the new one up by it, each with its own
            // held sample. The old one's read is the voice's without the modulation (which
            // clears the increments frequency modulation alone sets), from the old table.
            SOscillatorReadBlock faded = Unmodulated(b);
            if (wavetable) {
                faded.m_pFrameLevels = previousSequence->m_pFrameLevels;
                faded.m_nPosition0 = fadedPosition0;
                faded.m_nPosition1 = fadedPosition1;
            } else {
                faded.m_pLevels = previousLevels;
            }
            const float tL = vt * (1.0f - pan), tR = vt * pan;
            COscillatorKernels::RenderMixStereo(faded, m_pPhases, m_pSamples, m_fFadeHeld[i], target, pairs,
                                                gL * (1.0f - fade0), (tL * (1.0f - fade1) - gL * (1.0f - fade0)) * inv,
                                                gR * (1.0f - fade0), (tR * (1.0f - fade1) - gR * (1.0f - fade0)) * inv,
                                                keep);
            COscillatorKernels::RenderMixStereo(b, m_pPhases, m_pSamples, m_fHeldSample[i], target, pairs, gL * fade0,
                                                (tL * fade1 - gL * fade0) * inv, gR * fade0,
                                                (tR * fade1 - gR * fade0) * inv, true);
            m_nVoicePhase[i] = b.m_nPhase;
        } else if (pairs > 0) {
            // One frame of lag: the first frame plays the sample held from the last block.
            COscillatorKernels::RenderMixStereoOf<wavetable>(b, m_pPhases, m_pSamples, m_fHeldSample[i], target, pairs,
                                                             gL, dL, gR, dR, keep);
            m_nVoicePhase[i] = b.m_nPhase;
        }
    }
    if (previous != nullptr) {
        m_nFadeDone += n;
        if (m_nFadeDone >= kFadeFrames) m_nFadeFrom = -1;
    }
    HoldResources(manager, wavetable);
    if (currentOwn) current->RemoveReaderReference();
    if (previous != nullptr) previous->RemoveReaderReference();
    if (family == eFamilyAdd) FinishAdd(direct, addOutput);
}

void CAdditiveWaveTableSynth::HoldResources(CWaveTableManager* manager, bool wavetable) {
    const int playing = m_nLastResource, fading = m_nFadeFrom;
    if (manager != m_pHeldManager || manager->GetGeneration() != m_nHeldGeneration || wavetable != m_bHeldWavetable) {
        ReleaseHeldResources();
        m_pHeldManager = manager;
        m_nHeldGeneration = manager->GetGeneration();
        m_bHeldWavetable = wavetable;
    }
    // Each slot holds a reference of its own, taken while the block holds one too, so the
    // claim cannot meet an unload under way; a refusal leaves it for the next block.
    auto hold = [&](int32_t& held, int wanted) {
        if (held == wanted) return;
        CWaveTableManager::ReleaseHeld(manager, m_nHeldGeneration, wavetable, held);
        held = -1;
        if (wanted < 0) return;
        CResourceObject* r = wavetable ? static_cast<CResourceObject*>(manager->GetWavesequence(wanted))
                                       : static_cast<CResourceObject*>(manager->GetWavetable(wanted));
        if (r->TryAddReference()) held = wanted;
    };
    hold(m_nHeldPlaying, playing);
    hold(m_nHeldFade, fading);
}

bool CAdditiveWaveTableSynth::RequestResource(CWaveTableManager* manager, bool wavetable, int index) {
    const int count = wavetable ? manager->GetNumberOfWavesequences() : manager->GetNumberOfWavetables();
    if (index < 0 || index >= count || m_pVoice->m_pServices == nullptr) return false;
    CResourceObject* r = wavetable ? static_cast<CResourceObject*>(manager->GetWavesequence(index))
                                   : static_cast<CResourceObject*>(manager->GetWavetable(index));
    // The request reads nothing of the data: its reference is taken even while the unload pass
    // frees the resource, and the load queued behind the pass builds it again (a request refused
    // then would make an offline render's bits depend on the worker's timing). A full queue
    // refuses it, and it is asked again next block.
    r->AddKeepingReference();
    if (!m_pVoice->m_pServices->RequestWaveResourceLoad(wavetable ? eBasicOscWaveWavetable : eBasicOscWaveWaveform,
                                                        index)) {
        r->RemoveReference();
        return false;
    }
    m_pRequestedManager = manager;
    m_nRequestedGeneration = manager->GetGeneration();
    m_nRequestedResource = index;
    m_bRequestedWavetable = wavetable;
    return true;
}

void CAdditiveWaveTableSynth::ReleaseRequested() {
    if (m_nRequestedResource < 0) return;
    // Only while the manager the reference was taken from exists (by its generation).
    CWaveTableManager::ReleaseKept(m_pRequestedManager, m_nRequestedGeneration, m_bRequestedWavetable,
                                   m_nRequestedResource);
    m_pRequestedManager = nullptr;
    m_nRequestedGeneration = 0;
    m_nRequestedResource = -1;
}

void CAdditiveWaveTableSynth::ReleaseHeldResources() {
    // Only while the manager the references were taken from exists (by its generation): those of
    // a manager that has gone went with it.
    CWaveTableManager::ReleaseHeld(m_pHeldManager, m_nHeldGeneration, m_bHeldWavetable, m_nHeldPlaying);
    CWaveTableManager::ReleaseHeld(m_pHeldManager, m_nHeldGeneration, m_bHeldWavetable, m_nHeldFade);
    m_nHeldPlaying = m_nHeldFade = -1;
    ReleaseRequested();
    m_SubTable.Release();
}

void CAdditiveWaveTableSynth::FinishAdd(bool direct, bool addOutput) {
    const int n = BlockLength() > kBufferFrames ? kBufferFrames : BlockLength();
    float* output = GetOutputBuffer(false);
    if (!direct) {
        COscillatorKernels::MultiplyStereo(output, m_pModBuffer, m_pSubBuffer, n, addOutput);
        return;
    }
    if (m_bSubSilent) return;
    const float q1 = Parameters()->m_Pan.GetValue(Sources());
    const float q0 = m_fPrevSubPan >= 0.0f ? m_fPrevSubPan : q1;
    COscillatorKernels::AddPannedMono(output, m_pSubBuffer, n, q0, (q1 - q0) / static_cast<float>(n > 0 ? n : 1));
    m_fPrevSubPan = q1;
}

void CAdditiveWaveTableSynth::Render2Point_Add_StereoVariable(bool addOutput) {
    RenderVoices(eFamilyAdd, false, addOutput);
}
void CAdditiveWaveTableSynth::Render2Point_FM_StereoVariable(bool addOutput) {
    RenderVoices(eFamilyFM, false, addOutput);
}
void CAdditiveWaveTableSynth::Render2Point_PM_StereoVariable(bool addOutput) {
    RenderVoices(eFamilyPM, false, addOutput);
}

void CAdditiveWaveTableSynth::ReSample2Point_Add() { RenderBlock(eFamilyAdd, false, false); }
void CAdditiveWaveTableSynth::ReSampleAddOutput2Point_Add() { RenderBlock(eFamilyAdd, false, true); }
void CAdditiveWaveTableSynth::ReSample2Point_FM() { RenderBlock(eFamilyFM, false, false); }
void CAdditiveWaveTableSynth::ReSampleAddOutput2Point_FM() { RenderBlock(eFamilyFM, false, true); }
void CAdditiveWaveTableSynth::ReSample2Point_PM() { RenderBlock(eFamilyPM, false, false); }
void CAdditiveWaveTableSynth::ReSampleAddOutput2Point_PM() { RenderBlock(eFamilyPM, false, true); }
