// The layer's arpeggiator and step sequencer: held keys, a pattern of up to 32 steps on its own sample clock, and the note messages it produces.
#pragma once

#include <cstdint>

#include "foundation/SMidiMessage.h"

class CMidiChannel;
class CMidiLayer;
class CMidiSynthEngine;
struct MidiPacket;
struct SArpeggiatorChunk;

// Render thread only, once per host block before the layer renders its sub-blocks. Nothing
// allocates; every list is fixed (128 held keys, 128 playing notes) and the output never
// exceeds the room the caller gives.
class CArpeggiator {
public:
    // The record's state word for "Off" (choice 1; 0 is "On", so a record of zeros runs it).
    static constexpr int32_t kStateOff = 1 << 7;
    static constexpr int kMaxNotes = 128;
    static constexpr int kSteps = 32;
    static constexpr int kNumberOfRates = 21;
    // Beats per step of each rate index.
    static const float _arpFrequencyMultiplierReverse[kNumberOfRates];
    static const int _stepLengths[kSteps];

    // chunk null: the layer's own arpeggiator record.
    CArpeggiator(int sampleRate, CMidiLayer* layer, CMidiChannel* channel, CMidiSynthEngine* engine,
                 SArpeggiatorChunk* chunk = nullptr);

    void Reset();
    void RemoveAllNotes() { Reset(); }
    void SetSamplingRate(int rate) { m_nSampleRate = rate; }
    // Engine sub-block (tick) and host block at the engine rate, in frames.
    void SetBufferSize(int subBlock, int block);
    void ReadParameters();
    // One host block: the packets in, the messages out (at most room of them).
    void DoArpeggiator(const MidiPacket* packets, int count, SMidiMessage* out, int* outCount, int room);
    // The layer's legato switch; tied steps come from it or from the step's tie flag.
    void SetLegato(bool legato) { m_bLegato = legato; }

    int GetNumberOfNotes() const { return m_nNumberOfNotes; }
    int GetNumberOfPlayingNotes() const { return numberOfPlayingNotes; }
    int GetStepIndex() const { return m_nStepIndex; }
    int GetMode() const { return m_nMode; }
    int GetRateIndex() const { return m_nRateIndex; }
    double GetNextStepTime() const { return m_dNextStepTime; }
    double GetClock() const { return m_dClock; }

private:
    void Write(uint8_t status, int note, int velocity, int64_t offset, bool slide, int step);
    void DoStep(double stepStart, int64_t blockStart);
    // The parts of a step: the next note index and octave by the mode, the step's note-off and
    // next-step times, its notes, its velocity, and the move to the next step of the pattern.
    void MoveToNextNote(int step, int count, bool first);
    void ScheduleStep(int step, double stepStart, float swing, float gate);
    int StepNotes(int step, int count, int16_t* notes, int16_t* channels) const;
    void SetStepVelocity(int step, float velocityAmount);
    void AdvancePattern();
    int SyncOffset(uint32_t offset) const;
    // The channel's samples per beat as a whole number, at most kMaxSamplesPerBeat.
    int WholeSamplesPerBeat() const;
    static constexpr int kMaxSamplesPerBeat = 1 << 28;
    int StepLengthIndex(int step) const;
    float RateEntry() const { return _arpFrequencyMultiplierReverse[m_nRateIndex]; }
    int Clamp127(int v) const { return v < 0 ? 0 : (v > 127 ? 127 : v); }
    void StartPosition();
    void InsertKey(int channel, int note, int velocity, uint32_t offset, int64_t blockStart);
    void ReleaseKey(int index, uint32_t offset);

    CMidiLayer* m_pLayer;
    CMidiChannel* m_pChannel;
    CMidiSynthEngine* m_pEngine;
    SArpeggiatorChunk* m_pChunk;
    int16_t m_nLayerIndex;
    int m_nSampleRate;
    int m_nSubBlockSize;
    int m_nBlockSize;
    bool m_bLegato;

    int16_t m_nNoteChannels[kMaxNotes];
    int16_t m_nNotes[kMaxNotes];
    int16_t m_nVelocities[kMaxNotes];
    int m_nNumberOfNotes;
    int16_t m_nPlayingNotes[kMaxNotes];
    int16_t m_nPlayingChannels[kMaxNotes];
    int numberOfPlayingNotes;

    int32_t m_nNoteIndex;
    int32_t m_nOctave;
    int32_t m_nSoundingOctave;  // the octave of the notes the last step played
    int32_t m_nDirection;
    int32_t m_nStepIndex;
    int32_t m_nStepsPlayed;
    int32_t m_nPatternLength;
    int32_t m_nOctaves;
    int32_t m_nMode;
    int32_t m_nRateIndex;
    bool m_bFree;
    int32_t m_nGridPosition;
    int32_t m_nNextGridPosition;
    bool m_bTie;
    bool m_bPreviousTie;
    int32_t m_nVelocity;
    // Sample times in double: a float clock loses whole samples after minutes of running
    // (2^24 samples) and stops advancing after hours.
    double m_dClock;
    double m_dNextStepTime;
    double m_dNoteOffTime;
    int32_t m_nSyncOffset;
    bool m_bWasOff;

    SMidiMessage* m_pOut;
    int* m_pOutCount;
    int m_nRoom;
};
