// The base of every module that renders inside a voice or a channel: note and glide state, connections, bypass and the render dispatch.
#pragma once

#include <cstdint>

#include "dsp/voice/EMidiNoteState.h"
#include "dsp/voice/SVoiceContext.h"
#include "foundation/SMidiMessage.h"

class CMidiSynthEngine;
class CMidiChannel;
class CMidiLayer;
class CComplexMidiSynth;
struct SSynthChunkHeader;

// A module reads what it needs of its voice, layer and channel from its voice context
// (SVoiceContext), which the engine side attaches and keeps filled; the engine, channel and layer
// pointers are kept for the module graph and never followed here.
// A module renders one tick (one engine sub-block at the oversampled rate) per ReSampleSynth
// call, through a member-function pointer that UpdateFunctionPointers chooses when the module's
// configuration changes; the per-tick path never asks a virtual question about the configuration.
// A module with nothing configured renders the channel's anti-denormal noise.
class CMIDISynth {
public:
    // Module kinds.
    static constexpr int kKindBase = 0;
    static constexpr int kKindOscillator = 1;
    static constexpr int kKindFilter = 3;
    static constexpr int kKindAREnvelope = 4;
    static constexpr int kKindEnvelope = 5;
    static constexpr int kKindLFO = 8;
    static constexpr int kKindVoiceGraph = 10;
    static constexpr int kMaxInputs = 8;
    static constexpr int kBypassValue = 128;

    typedef void (CMIDISynth::*RenderEntry)();

    struct SInputPin {
        CMIDISynth* m_pSource = nullptr;
        bool m_bConnected = false;
        // The source's first output buffer; kSelfBuffer for a module connected to itself.
        float* m_pBuffer = nullptr;
    };

    CMIDISynth(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer, CComplexMidiSynth* owner,
               int layerIndex);
    CMIDISynth(const CMIDISynth&) = delete;
    CMIDISynth& operator=(const CMIDISynth&) = delete;

    // ---- The virtual interface, in slot order ----
    virtual void OnNoteOn(short note, short velocity);          // 0
    virtual void OnNoteOff(short velocity);                     // 1
    virtual void OnAftetouch();                                 // 2
    virtual ~CMIDISynth();                                      // 3, 4
    virtual void SetSamplingRate(int rate);                     // 5
    virtual void ReSampleIdle();                                // 6
    virtual bool HasCompletedProcessing();                      // 7
    virtual bool IsBypassed();                                  // 8
    virtual bool IsInputPinLowRes(int pin);                     // 9
    virtual bool IsOutputPinLowRes(int pin);                    // 10
    virtual bool ConnectOutput(CMIDISynth* target, short pin);  // 11
    virtual bool DisconnectOutput(CMIDISynth* target);          // 12
    virtual void CopyStateFromOtherSynth(CMIDISynth* other);    // 13
    virtual void SetState(EMidiNoteState state);                // 14
    virtual void SetPreviousState(EMidiNoteState state);        // 15
    virtual void PrepareForPlayback();                          // 16
    virtual void Reset(bool clear);                             // 17
    // 0 handled, 1 not a voice message, 3 a note-off this module ignores.
    virtual int ProcessMidiMessage(SMidiMessage& message);  // 18
    // Copies the header and the bypass word of the parameter block (20 bytes) to out, which
    // must have room for a whole module record head.
    virtual void GetSynthParameters(SSynthChunkHeader* out);         // 19
    virtual void SetSynthParameters(SSynthChunkHeader* parameters);  // 20
    virtual void SetLayer(CMidiLayer* layer);                        // 21
    virtual void SetParameter(short index, short value);             // 22
    virtual short GetParameter(short index);                         // 23
    virtual int GetSynthChunkLength();                               // 24
    virtual void SetPlaybackRate(long rate);                         // 25
    virtual void SetInterpolationOrder(short order);                 // 26
    virtual long GetPlaybackRate();                                  // 27
    virtual short GetInterpolationOrder();                           // 28
    virtual void UpdateDiscreteParameters();                         // 29
    virtual void UpdateFunctionPointers();                           // 30
    virtual void AllocateResources();                                // 31
    virtual void ReleaseResources();                                 // 32

    // ---- Voice context ----
    // The record the module reads from now on; its sources become the record's (null: the
    // resting record). The engine side calls it right after construction and keeps the record
    // alive and filled for as long as the module lives.
    void AttachVoiceContext(const SVoiceContext* context);
    const SVoiceContext& GetVoiceContext() const { return *m_pVoice; }

    // ---- Rendering ----
    // Refreshes the tick length from the voice context and calls the add entry or the main entry.
    // Inline in the render loops, which call it for every module every tick.
    void ReSampleSynth() {
        const int tick = m_pVoice->m_nTickLength;
        if (tick != m_nTickLength && tick > 0) {
            m_nTickLength = tick;
            m_fReciprocalTick = 1.0f / static_cast<float>(tick);
        }
        (this->*(m_bAddOutput ? m_pRenderEntryAdd : m_pRenderEntry))();
    }
    void ReSampleNoise();
    void ReSampleNoiseAddOutput();

    // ---- Note and glide state ----
    // One volume glide step on a mono layer; the volume. Inline: the graph asks it of every
    // module every tick.
    float GetVolume() {
        if (m_nVolumeSteps > 0 && m_pVoice->m_bMono) {
            --m_nVolumeSteps;
            m_fVolume += m_fVolumeIncrement;
            m_fReleaseValue += m_fVolumeIncrement;
        }
        return m_fVolume;
    }
    void UpdateCurrentNote();
    short GetNewVolume() const { return m_nVelocity; }
    short GetCurrentNote() const { return m_nCurrentNote; }
    float GetCurrentNoteFloat() const { return m_fGlidingNote; }
    EMidiNoteState GetCurrentState() const { return m_eCurrentState; }
    EMidiNoteState GetPreviousState() const { return m_ePreviousState; }
    EMidiNoteState GetStateBeforeNoteOn() const { return m_eStateBeforeNoteOn; }
    short GetChannel() const { return m_nChannel; }
    int GetKind() const { return m_nKind; }
    int GetNoteOnCount() const { return m_nNoteOnCount; }
    bool GetRestartFlag() const { return m_bRestart; }
    bool GetResetFlag() const { return m_bReset; }
    int GetNoteOnTime() const { return m_nNoteOnTime; }
    int GetNoteOffTime() const { return m_nNoteOffTime; }
    float GetReleaseValue() const { return m_fReleaseValue; }
    float GetAftertouchValue() const { return m_fAftertouchValue; }
    int GetTickLength() const { return m_nTickLength; }
    // True when ended; then, unless keep, two floats per tick frame of the first output
    // buffer become 0.
    bool NoteHasEnded(bool keep);

    // ---- Connections ----
    void SetOutputBuffer(float* buffer, bool second);
    float* GetOutputBuffer(bool second) const { return second ? m_pOutputBuffer2 : m_pOutputBuffer; }
    void ConnectOutputToChannel(bool add);
    void ConnectOutputInParallel(CMIDISynth* other);
    bool ConnectInput(CMIDISynth* source, short slot);
    bool DisconnectInput(short slot);
    void ResetConnections();
    void SetBypass(bool bypass);
    // Buffers (outputs and inputs) that lie in the count floats from `from` move to the same
    // place in the count floats at `to`: the graph renders into another set of its layer's
    // voice buffers with unchanged wiring.
    void RebaseBuffers(const float* from, float* to, int count);
    const SInputPin& GetInput(int slot) const { return m_Inputs[slot]; }
    bool GetAddFlag() const { return m_bAddOutput; }
    int GetNumberOfOutputConnections() const { return m_nOutputConnections; }
    bool IsLowResSynth() const { return m_bLowRes; }
    virtual float GetSpreadedParameterValue(float value, float spread);

    SSynthChunkHeader* GetParameterBlock() const { return m_pParameters; }
    float* const* GetModulators() const { return m_pModulators; }
    CComplexMidiSynth* GetOwner() const { return m_pOwner; }

    // A table of 25 sources that all read 0, for a module that has neither a graph nor a layer.
    static float** SilentModulators();

    // The marker a self-connected input keeps as its buffer.
    static float* SelfBuffer() { return reinterpret_cast<float*>(~static_cast<uintptr_t>(0)); }

protected:
    // The bypass word that follows the 16-byte header of every module record.
    int32_t* BypassWord() const;
    // The channel's anti-denormal noise for one tick (the cursor advances by step); quiet zeros
    // for a module without a channel.
    const float* NextDenormalNoise(int step) const;

    bool m_bStarted;
    int m_nKind;
    int m_nNoteFlag;
    int m_nNoteOnTime;
    int m_nNoteOffTime;
    CComplexMidiSynth* m_pOwner;
    float** m_pModulators;
    SInputPin m_Inputs[kMaxInputs];
    int16_t m_nNumberOfInputs;
    int16_t m_nOutputConnections;
    float* m_pOutputBuffer;
    float* m_pOutputBuffer2;
    bool m_bAddOutput;
    bool m_bSlide;
    CMidiSynthEngine* m_pEngine;
    CMidiChannel* m_pChannel;
    CMidiLayer* m_pLayer;
    SSynthChunkHeader* m_pParameters;
    int m_nSampleRate;
    float m_fSampleRate;
    float m_fReciprocalSampleRate;
    int m_nTickLength;
    float m_fReciprocalTick;
    int16_t m_nLayerIndex;
    int16_t m_nInterpolationOrder;
    int16_t m_nCurrentNote;
    int m_nAftertouchSteps;
    int m_nNoteSteps;
    int m_nVolumeSteps;
    float m_fAftertouchIncrement;
    float m_fNoteIncrement;
    float m_fVolumeIncrement;
    float m_fAftertouchValue;
    float m_fGlidingNote;
    int16_t m_nChannel;
    int16_t m_nVelocity;
    float m_fVolume;
    float m_fReleaseValue;
    float m_fVolumeBefore;
    int16_t m_nMessageTime;
    int16_t m_nRawAftertouch;
    EMidiNoteState m_eCurrentState;
    EMidiNoteState m_ePreviousState;
    EMidiNoteState m_eStateBeforeNoteOn;
    bool m_bLowRes;
    int m_nNoteOnCount;
    bool m_bRestart;
    bool m_bReset;
    RenderEntry m_pRenderEntry;
    RenderEntry m_pRenderEntryAdd;
    const SVoiceContext* m_pVoice;
};
