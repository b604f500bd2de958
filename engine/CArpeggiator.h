// The layer's arpeggiator and step sequencer: held keys, a pattern of up to 32 steps on its own sample clock, and the note messages it produces.
#pragma once

#include <cstdint>

#include "foundation/SMidiMessage.h"

struct MidiPacket;
struct SArpeggiatorChunk;
struct SVoiceContext;

// The record's note orders (its mode word >> 7); a value outside them plays as kSequence.
enum class EArpeggiatorMode : int32_t {
    kSequence = 0,    // each step's own order command
    kChord = 1,       // all held keys together, in the order they were pressed
    kChordSteps = 2,  // each step's chord of up to four offsets from the lowest held key
    kUp = 3,
    kDown = 4,
    kUpDown = 5,       // the turning notes played once
    kUpDownTwice = 6,  // the turning notes played twice
    kDownUp = 7,       // the turning notes played once
    kDownUpTwice = 8,  // the turning notes played twice
    kAsPlayed = 9,     // up through the keys in the order they were pressed
};

// Render thread only, once per host block before the layer renders its sub-blocks. Nothing
// allocates; every list is fixed (128 held keys, 128 playing notes) and the output never
// exceeds the room the caller gives. It reads the host's transport, the layer index and the
// channel's sources from the layer's record, which the layer fills before each block, and draws
// its random notes and shapes the velocities through the record's services.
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

    // context null: the resting record (no channel: 120 BPM, no lock to the beat, velocities
    // as played, no random source).
    CArpeggiator(int sampleRate, const SVoiceContext* context, SArpeggiatorChunk* chunk);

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
    EArpeggiatorMode GetMode() const { return m_eMode; }
    int GetRateIndex() const { return m_nRateIndex; }
    double GetNextStepTime() const { return m_dNextStepTime; }
    double GetClock() const { return m_dClock; }

private:
    void Write(uint8_t status, int note, int velocity, int64_t offset, bool slide, int step);
    // A place at the end of the layer's list for a message of that status and first data byte,
    // cleared; null when the list is full. In a full list a message that ends notes (a
    // note-off, the pedal's release, a mode message that ends them) takes the place of the first
    // one that only shapes the sound (a controller's, the bend's, a pressure's, a change's), else
    // of the first note-on, the ones after it moving up: no note keeps sounding for want of room.
    SMidiMessage* Place(uint8_t status, uint8_t data1, uint8_t data2);
    void DoStep(double stepStart, int64_t blockStart);
    // The parts of a step: the next note index and octave by the mode, the step's note-off and
    // next-step times, its notes, its velocity, and the move to the next step of the pattern.
    void MoveToNextNote(int step, int count, bool first);
    void ScheduleStep(int step, double stepStart, float swing, float gate);
    int StepNotes(int step, int count, int16_t* notes, int16_t* channels) const;
    void SetStepVelocity(int step, float velocityAmount);
    void AdvancePattern();
    int SyncOffset(uint32_t offset) const;
    // The record's samples per beat as a whole number, at most kMaxSamplesPerBeat.
    int WholeSamplesPerBeat() const;
    static constexpr int kMaxSamplesPerBeat = 1 << 28;
    int StepLengthIndex(int step) const;
    float RateEntry() const { return _arpFrequencyMultiplierReverse[m_nRateIndex]; }
    int Clamp127(int v) const { return v < 0 ? 0 : (v > 127 ? 127 : v); }
    void StartPosition();
    // A draw of the channel's seeded generator (its upper 16 bits); 0 without a channel.
    uint32_t DrawRandom() const;
    // A key's velocity through the channel's curve; as played without a channel.
    int ShapeVelocity(int velocity) const;
    bool Bounces() const { return m_eMode >= EArpeggiatorMode::kUpDown && m_eMode <= EArpeggiatorMode::kDownUpTwice; }
    bool PlaysChords() const { return m_eMode == EArpeggiatorMode::kChord || m_eMode == EArpeggiatorMode::kChordSteps; }
    void InsertKey(int channel, int note, int velocity, uint32_t offset, int64_t blockStart);
    void ReleaseKey(int index, uint32_t offset);
    // Every key let go at once (all notes off, all sound off): the notes playing end at offset
    // and no step follows until a key is pressed again.
    void ReleaseAllKeys(uint32_t offset);

    const SVoiceContext* m_pVoice;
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
    EArpeggiatorMode m_eMode;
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
