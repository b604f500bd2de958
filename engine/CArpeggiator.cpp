// The layer's arpeggiator and step sequencer: held keys, a pattern of up to 32 steps on its own
// sample clock, and the note messages it produces.
#include "engine/CArpeggiator.h"

#include <cmath>
#include <cstring>

#include "dsp/voice/IVoiceServices.h"
#include "dsp/voice/SVoiceContext.h"
#include "engine/MidiPacket.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/VoiceChunks.h"

// Turns a block's incoming MIDI packets into the messages the voices play, either passed through
// or replaced by a pattern run on the held keys. DoArpeggiator walks the block in sub-blocks; in
// each it first applies the packets to the sorted or as-played key list, then writes a due
// note-off, then lets DoStep play a due step. Times are kept in samples on m_dClock, where -1
// means nothing is pending, and messages carry offsets from the block's start. Everything goes out
// through Place, which needs the output pointers DoArpeggiator sets at its start. The notes now
// sounding are listed apart from the held keys, so that they can be ended after the keys have
// changed.
const float CArpeggiator::_arpFrequencyMultiplierReverse[kNumberOfRates] = {
    8.0f,        4.0f,        2.0f,        1.0f,        0.5f,        0.25f,        0.125f,
    12.0f,       6.0f,        3.0f,        1.5f,        0.75f,       0.375f,       0.1875f,
    8.0f / 3.0f, 4.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 6.0f, 1.0f / 12.0f, 1.0f / 24.0f};

const int CArpeggiator::_stepLengths[kSteps] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

namespace {

// Chunk values carry a whole number above their low seven bits: 384 gives 3. A negative value
// stays negative, so callers limit the result.
int Field(int32_t value) { return value >> 7; }

// True for messages that can silence a voice: a note-off, a note-on with velocity 0, a controller
// that ends all notes, and the sustain pedal (controller 64) at 63 or below, which is pedal up.
bool EndsNotes(uint8_t status, uint8_t data1, uint8_t data2) {
    const int type = status & 0xF0;
    if (type == 0x80 || (type == 0x90 && data2 == 0)) return true;
    return type == 0xB0 && (EndsAllNotes(data1) || (data1 == 64 && data2 <= 63));
}

// Tells which messages Place must not give up first: the notes and whatever ends them.
bool IsNote(const SMidiMessage& m) {
    const int type = m.status & 0xF0;
    return type == 0x80 || type == 0x90 || EndsNotes(m.status, m.data.data.data1, m.data.data.data2);
}

}  // namespace

// A null context is replaced by the detached one, so m_pVoice can be read without a check. The
// layer index is read through m_pVoice, which must therefore stay declared before it.
CArpeggiator::CArpeggiator(int sampleRate, const SVoiceContext* context, SArpeggiatorChunk* chunk)
    : m_pVoice(context != nullptr ? context : &SVoiceContext::Detached()),
      m_pChunk(chunk),
      m_nLayerIndex(m_pVoice->m_nLayerIndex),
      m_nSampleRate(sampleRate),
      m_nSubBlockSize(32),
      m_nBlockSize(512),
      m_bLegato(false),
      m_nNoteChannels{},
      m_nNotes{},
      m_nVelocities{},
      m_nNumberOfNotes(0),
      m_nPlayingNotes{},
      m_nPlayingChannels{},
      numberOfPlayingNotes(0),
      m_nNoteIndex(-1),
      m_nOctave(0),
      m_nSoundingOctave(0),
      m_nDirection(1),
      m_nStepIndex(0),
      m_nStepsPlayed(0),
      m_nPatternLength(1),
      m_nOctaves(1),
      m_eMode(EArpeggiatorMode::kSequence),
      m_nRateIndex(0),
      m_bFree(false),
      m_nGridPosition(0),
      m_nNextGridPosition(1),
      m_bTie(false),
      m_bPreviousTie(false),
      m_nVelocity(0),
      m_dClock(0.0),
      m_dNextStepTime(-1.0),
      m_dNoteOffTime(-1.0),
      m_nSyncOffset(0),
      m_bWasOff(true),
      m_pOut(nullptr),
      m_pOutCount(nullptr),
      m_nRoom(0) {
    Reset();
}

// Drops the low 16 bits of the seed. Without services the draw is 0, which makes the random order
// pick the first key.
uint32_t CArpeggiator::DrawRandom() const {
    return m_pVoice->m_pServices != nullptr ? m_pVoice->m_pServices->NextRandomSeed() >> 16 : 0;
}

int CArpeggiator::ShapeVelocity(int velocity) const {
    const IVoiceServices* services = m_pVoice->m_pServices;
    return services != nullptr ? services->ShapeVelocity(static_cast<short>(velocity)) : velocity;
}

// The result is 0..31 and stands for a length one greater: a stored 384 gives index 3, a step of
// four units. A missing chunk or a step out of range counts as one unit.
int CArpeggiator::StepLengthIndex(int step) const {
    if (m_pChunk == nullptr || step < 0 || step >= kSteps) return 0;
    const int v = Field(m_pChunk->m_nStepLength[step]);
    return v < 0 ? 0 : (v >= kSteps ? kSteps - 1 : v);
}

// Forgets held and sounding notes without writing note-offs, so whatever sounds has to be ended
// before. The note index -1 makes the next DoStep begin the pattern afresh.
void CArpeggiator::Reset() {
    m_nNoteIndex = -1;
    m_nSoundingOctave = 0;
    m_nNumberOfNotes = 0;
    numberOfPlayingNotes = 0;
    m_nStepIndex = 0;
    m_nGridPosition = 0;
    m_nNextGridPosition = StepLengthIndex(0) + 1;
    m_dNextStepTime = -1.0;
    m_dNoteOffTime = -1.0;
    m_bTie = m_bPreviousTie = false;
    m_nStepsPlayed = 0;
    m_dClock = 0.0;
}

void CArpeggiator::SetBufferSize(int subBlock, int block) {
    // DoArpeggiator advances by this size, and with 0 its loop would not end.
    m_nSubBlockSize = subBlock > 0 ? subBlock : 1;
    m_nBlockSize = block > 0 ? block : m_nSubBlockSize;
}

// Runs while no key is held, at a pattern's start and at its wrap, so a change of mode, rate,
// octaves or length made under held keys waits for the pattern to come round. Ties, gates, swing
// and velocities are read from the chunk at each step instead.
void CArpeggiator::ReadParameters() {
    if (m_pChunk == nullptr) return;
    // This is the highest octave, not a count: 2 plays octaves 0, 1 and 2.
    m_nOctaves = Field(m_pChunk->m_nOctaves);
    if (m_nOctaves < 0) m_nOctaves = 0;
    if (m_nOctaves > 10) m_nOctaves = 10;
    const int mode = Field(m_pChunk->m_nMode);
    m_eMode = mode < 0 || mode > static_cast<int>(EArpeggiatorMode::kAsPlayed) ? EArpeggiatorMode::kSequence
                                                                               : static_cast<EArpeggiatorMode>(mode);
    // 4095 is the last value that gives a plain length (4095 >> 7 is 31, so 32 steps). Above it
    // the pattern also has 32 steps, but AdvancePattern lets the note order run on across the
    // wrap.
    m_bFree = m_pChunk->m_nPatternLength > 4095;
    m_nPatternLength = m_bFree ? kSteps : Field(m_pChunk->m_nPatternLength) + 1;
    if (m_nPatternLength < 1) m_nPatternLength = 1;
    // The rate indexes a table of 21 entries; the preset's value is kept inside it.
    m_nRateIndex = Field(m_pChunk->m_nRate);
    // The table has three groups of seven: entries 7 to 13 are 1.5 times entries 0 to 6, and
    // entries 14 to 20 are a third of them.
    if (m_nRateIndex < 0) m_nRateIndex = 0;
    if (m_nRateIndex >= kNumberOfRates) m_nRateIndex = kNumberOfRates - 1;
}

// Gives the next free slot, or null when the message has to be dropped. In a full buffer a message
// that ends notes still gets in, since losing it could leave a note hanging: the first message
// that is no note gives way, or else the first sounding note-on.
SMidiMessage* CArpeggiator::Place(uint8_t status, uint8_t data1, uint8_t data2) {
    int at = *m_pOutCount < m_nRoom ? (*m_pOutCount)++ : -1;
    if (at < 0 && EndsNotes(status, data1, data2)) {
        int gives = -1;
        for (int i = 0; i < *m_pOutCount && gives < 0; ++i)
            if (!IsNote(m_pOut[i])) gives = i;
        for (int i = 0; i < *m_pOutCount && gives < 0; ++i)
            if ((m_pOut[i].status & 0xF0) == 0x90 && m_pOut[i].data.data.data2 != 0) gives = i;
        if (gives >= 0) {
            // The later messages close the gap and the new one goes last, which keeps the order
            // and the count. With 4 messages and number 1 given up, numbers 2 and 3 move down and
            // slot 3 is free.
            at = *m_pOutCount - 1;
            std::memmove(m_pOut + gives, m_pOut + gives + 1, sizeof(SMidiMessage) * static_cast<size_t>(at - gives));
        }
    }
    if (at < 0) return nullptr;
    SMidiMessage& m = m_pOut[at];
    // Callers leave some fields unset, such as data3 or slide, and rely on their being 0.
    std::memset(&m, 0, sizeof(m));
    return &m;
}

// The offset counts from the block's start, and a negative one becomes 0. Note and velocity are
// limited to 0..127. A step of -1 marks a message that belongs to no step.
void CArpeggiator::Write(uint8_t status, int note, int velocity, int64_t offset, bool slide, int step) {
    SMidiMessage* placed =
        Place(status, static_cast<uint8_t>(Clamp127(note)), static_cast<uint8_t>(Clamp127(velocity)));
    if (placed == nullptr) return;
    SMidiMessage& m = *placed;
    m.status = status;
    m.data.data.data1 = static_cast<uint8_t>(Clamp127(note));
    m.data.data.data2 = static_cast<uint8_t>(Clamp127(velocity));
    m.timeStamp = offset < 0 ? 0 : offset;
    m.layerIndex = m_nLayerIndex;
    m.arpeggiatorStep = static_cast<int16_t>(step);
    m.slide = slide;
}

// Returns 0 when the tempo is unusable; the negated comparison catches NaN as well. SyncOffset
// then gives no offset and ScheduleStep falls back to its shortest step.
int CArpeggiator::WholeSamplesPerBeat() const {
    const float samples = m_pVoice->m_fSamplesPerBeat;
    // The host's tempo decides this; a crawling tempo must not overflow the conversion.
    if (!(samples > 0.0f)) return 0;
    return samples >= static_cast<float>(kMaxSamplesPerBeat) ? kMaxSamplesPerBeat : static_cast<int>(samples);
}

// Gives the samples from a key press to the step line it should start on, or 0 without the beat
// lock. A press at most 1/300 second past a line belongs to that line and gives zero or a negative
// offset; a later one waits for the next line.
int CArpeggiator::SyncOffset(uint32_t offset) const {
    if (!m_pVoice->m_bArpLockToBeat) return 0;
    const float song = m_pVoice->m_fSongPosition;
    if (song < 0.0f) return 0;
    const float rate = RateEntry();
    const float F = rate * static_cast<float>(WholeSamplesPerBeat());
    if (F <= 0.0f) return 0;
    // Positions in samples reach beyond int and beyond a float's whole numbers in a long song:
    // they are counted in 64 bits; the offset itself is within one step.
    const double P = static_cast<double>(offset) / F + static_cast<double>(song) / rate;
    // With 24000 samples per beat, rate 0.25 and song position 1.015625, F is 6000 and P is
    // 4.0625, so G is 24375 and E is 24000. The 375 samples exceed the 160 allowed at 48000 Hz,
    // and the result is 30000 - 24375 = 5625.
    const int64_t G = static_cast<int64_t>(F * P);
    const int64_t E = static_cast<int64_t>(F * std::floor(P));
    if (G - E <= m_nSampleRate / 300) return static_cast<int>(E - G);
    return static_cast<int>(static_cast<int64_t>(F + static_cast<double>(E)) - G);
}

// The downward modes begin at the last held key in the highest octave. The result depends on the
// present number of keys, so it is worked out again at each start.
void CArpeggiator::StartPosition() {
    switch (m_eMode) {
        case EArpeggiatorMode::kDown:
        case EArpeggiatorMode::kDownUp:
        case EArpeggiatorMode::kDownUpTwice:
            m_nNoteIndex = m_nNumberOfNotes - 1;
            m_nOctave = m_nOctaves;
            m_nDirection = -1;
            break;
        default:
            m_nNoteIndex = 0;
            m_nOctave = 0;
            m_nDirection = 1;
            break;
    }
}

// The first key starts the step clock, and later ones only join the list. A note already held is
// ignored and keeps its first velocity, as is a key beyond kMaxNotes.
void CArpeggiator::InsertKey(int channel, int note, int velocity, uint32_t offset, int64_t blockStart) {
    const int16_t v = static_cast<int16_t>(ShapeVelocity(velocity));
    if (m_nNumberOfNotes == 0) {
        const int D = SyncOffset(offset);
        // A key just behind the line has a negative offset and plays at once, not in the past.
        m_dNextStepTime = static_cast<double>((D > 0 ? D : 0) + blockStart + static_cast<int64_t>(offset));
        m_nSyncOffset = D;
        m_dNoteOffTime = -1.0;
        m_nNoteChannels[0] = static_cast<int16_t>(channel);
        m_nNotes[0] = static_cast<int16_t>(note);
        m_nVelocities[0] = v;
        // Makes DoStep read the parameters and start the pattern from step 0.
        m_nNoteIndex = -1;
        m_nNumberOfNotes = 1;
        return;
    }
    for (int i = 0; i < m_nNumberOfNotes; ++i)
        if (m_nNotes[i] == note) return;
    if (m_nNumberOfNotes >= kMaxNotes) return;
    int at = m_nNumberOfNotes;
    // The other modes need the keys in rising pitch, since they reach the lowest and highest by
    // index. These two keep the order of playing.
    if (m_eMode != EArpeggiatorMode::kChord && m_eMode != EArpeggiatorMode::kAsPlayed) {
        for (int i = 0; i < m_nNumberOfNotes; ++i) {
            if (m_nNotes[i] > note) {
                at = i;
                break;
            }
        }
    }
    for (int i = m_nNumberOfNotes; i > at; --i) {
        m_nNoteChannels[i] = m_nNoteChannels[i - 1];
        m_nNotes[i] = m_nNotes[i - 1];
        m_nVelocities[i] = m_nVelocities[i - 1];
    }
    m_nNoteChannels[at] = static_cast<int16_t>(channel);
    m_nNotes[at] = static_cast<int16_t>(note);
    m_nVelocities[at] = v;
    ++m_nNumberOfNotes;
    // A key that joins a chord still sounding is heard at once, with the step's velocity and in
    // the chord's octave, and is listed so that the chord's note-off ends it too.
    if (m_eMode == EArpeggiatorMode::kChord && m_dNoteOffTime > m_dClock && numberOfPlayingNotes < kMaxNotes) {
        const int n = Clamp127(note + 12 * m_nSoundingOctave);
        Write(static_cast<uint8_t>(0x90 | (channel & 0x0F)), n, m_nVelocity, offset, false, m_nStepIndex);
        m_nPlayingNotes[numberOfPlayingNotes] = static_cast<int16_t>(n);
        m_nPlayingChannels[numberOfPlayingNotes] = static_cast<int16_t>(channel);
        ++numberOfPlayingNotes;
    }
}

void CArpeggiator::ReleaseAllKeys(uint32_t offset) {
    for (int i = 0; i < numberOfPlayingNotes; ++i)
        Write(static_cast<uint8_t>(0x80 | (m_nPlayingChannels[i] & 0x0F)), m_nPlayingNotes[i], 0, offset, false, -1);
    numberOfPlayingNotes = 0;
    m_nNumberOfNotes = 0;
    m_dNextStepTime = -1.0;
    m_dNoteOffTime = -1.0;
}

// Sounding notes end here only when the last key goes or when PlaysChords() holds. Otherwise the
// step's note sounds on to m_dNoteOffTime although its key has left the list.
void CArpeggiator::ReleaseKey(int index, uint32_t offset) {
    if (m_nVelocity > 0 && (m_nNumberOfNotes == 1 || PlaysChords())) {
        if (m_eMode == EArpeggiatorMode::kChord) {
            // The same sum as in StepNotes, but with the octave the chord sounds in: key 60 in
            // octave 1 is looked for as 72.
            const int n = Clamp127(m_nNotes[index] + 12 * m_nSoundingOctave);
            for (int i = 0; i < numberOfPlayingNotes; ++i) {
                if (m_nPlayingNotes[i] != n) continue;
                Write(static_cast<uint8_t>(0x80 | (m_nPlayingChannels[i] & 0x0F)), n, 0, offset, false, -1);
                for (int k = i + 1; k < numberOfPlayingNotes; ++k) {
                    m_nPlayingNotes[k - 1] = m_nPlayingNotes[k];
                    m_nPlayingChannels[k - 1] = m_nPlayingChannels[k];
                }
                // One entry goes for one key, as two keys may share a note: 118 and 120 an octave
                // up are both limited to 127.
                --numberOfPlayingNotes;
                break;
            }
        } else {
            for (int i = 0; i < numberOfPlayingNotes; ++i)
                Write(static_cast<uint8_t>(0x80 | (m_nPlayingChannels[i] & 0x0F)), m_nPlayingNotes[i], 0, offset, false,
                      -1);
            numberOfPlayingNotes = 0;
        }
    }
    for (int i = index + 1; i < m_nNumberOfNotes; ++i) {
        m_nNoteChannels[i - 1] = m_nNoteChannels[i];
        m_nNotes[i - 1] = m_nNotes[i];
        m_nVelocities[i - 1] = m_nVelocities[i];
    }
    if (m_nNumberOfNotes > 0) --m_nNumberOfNotes;
    // Without keys no step and no note-off is due, and the next key sets the clock anew.
    if (m_nNumberOfNotes == 0) {
        m_dNextStepTime = -1.0;
        m_dNoteOffTime = -1.0;
    }
}

// Plays one step and schedules the next. The order matters: ScheduleStep, StepNotes and
// SetStepVelocity read the grid, note and octave of this step, and AdvancePattern then changes
// them for the next one.
void CArpeggiator::DoStep(double stepStart, int64_t blockStart) {
    if (m_nNumberOfNotes <= 0 || m_pChunk == nullptr) return;
    const int count = m_nNumberOfNotes;
    bool first = false;
    if (m_nNoteIndex == -1) {
        ReadParameters();
        m_nStepsPlayed = 0;
        m_nStepIndex = 0;
        m_nGridPosition = 0;
        m_nNextGridPosition = StepLengthIndex(0) + 1;
        StartPosition();
        first = true;
    }
    if (m_nStepIndex < 0 || m_nStepIndex >= kSteps) m_nStepIndex = 0;
    const int step = m_nStepIndex;
    MoveToNextNote(step, count, first);
    // A tie acts on the step after it: that step's notes go out marked as slides, except in chord
    // mode.
    m_bPreviousTie = m_bTie;
    m_bTie = m_bLegato || m_pChunk->m_nTie[step] != 0;

    float* const* sources = m_pVoice->m_pModulators;
    auto value = [sources](const CModulateableParameter& p) {
        return sources != nullptr ? p.GetValue(sources)
                                  : static_cast<float>(p.m_nValue) / CModulateableParameter::kFullScale;
    };
    ScheduleStep(step, stepStart, value(m_pChunk->m_Swing), value(m_pChunk->m_Gate));

    // The notes of the step.
    int16_t notes[kMaxNotes];
    int16_t channels[kMaxNotes];
    const int n = StepNotes(step, count, notes, channels);
    // A chord's last step moves the octave on below; keys joining or leaving the chord that
    // sounds meanwhile go by the octave it sounds in.
    m_nSoundingOctave = m_nOctave;

    SetStepVelocity(step, value(m_pChunk->m_VelocityAmount));
    AdvancePattern();

    numberOfPlayingNotes = 0;
    // A velocity of 0 makes the step a rest; time and pattern have moved on all the same.
    if (m_nVelocity > 0) {
        for (int i = 0; i < n; ++i) {
            Write(static_cast<uint8_t>(0x90 | (channels[i] & 0x0F)), notes[i], m_nVelocity,
                  static_cast<int64_t>(stepStart) - blockStart,
                  m_eMode == EArpeggiatorMode::kChord ? false : m_bPreviousTie, step);
            m_nPlayingNotes[numberOfPlayingNotes] = notes[i];
            m_nPlayingChannels[numberOfPlayingNotes++] = channels[i];
        }
    }
}

// Chooses the key index and octave of the step. The first step after a start keeps the position
// StartPosition gave, so that the starting key is heard.
void CArpeggiator::MoveToNextNote(int step, int count, bool first) {
    const bool moves = !(first || m_nStepsPlayed == 0) || m_eMode <= EArpeggiatorMode::kChordSteps;
    const bool atBottom = m_nOctave == 0 && m_nNoteIndex == 0;
    const bool atTop = m_nOctave == m_nOctaves && m_nNoteIndex == count - 1;
    switch (m_eMode) {
        case EArpeggiatorMode::kSequence: {
            // Commands 0 to 3 name a position, 4 draws one, and 5, 6, 8 and 9 move relative to the
            // last. Any other command, 7 among them, repeats the last note.
            const int command = m_pChunk->m_nOrderCommand[step] >> 7;
            switch (command) {
                case 0:
                    m_nNoteIndex = 0;
                    m_nOctave = 0;
                    break;
                case 1:
                    m_nNoteIndex = 1;
                    m_nOctave = 0;
                    break;
                case 2:
                    // With only two keys held, index 2 wraps below to key 0 one octave up, or in
                    // the same octave when m_nOctaves is 0.
                    m_nNoteIndex = 2;
                    m_nOctave = 0;
                    break;
                case 3:
                    m_nNoteIndex = count - 1;
                    m_nOctave = m_nOctaves;
                    break;
                case 4: {
                    const uint32_t r1 = DrawRandom();
                    const uint32_t r2 = DrawRandom();
                    // DoStep returns early without keys, so count is at least 1 and the remainder
                    // is defined.
                    m_nNoteIndex = static_cast<int>(r1 % static_cast<uint32_t>(count));
                    m_nOctave = m_nOctaves > 0 ? static_cast<int>(r2 % static_cast<uint32_t>(m_nOctaves)) : 0;
                    break;
                }
                case 5: m_nNoteIndex -= 2; break;
                case 6: m_nNoteIndex -= 1; break;
                case 8: m_nNoteIndex += 1; break;
                case 9: m_nNoteIndex += 2; break;
                default: break;
            }
            break;
        }
        case EArpeggiatorMode::kChord: break;
        case EArpeggiatorMode::kChordSteps: m_nNoteIndex = 0; break;
        case EArpeggiatorMode::kUp:
        case EArpeggiatorMode::kDown:
        case EArpeggiatorMode::kAsPlayed:
            if (moves) m_nNoteIndex += m_nDirection;
            break;
        case EArpeggiatorMode::kUpDown:
        case EArpeggiatorMode::kDownUp:
            if (moves) {
                // The turn comes before the move, so an end note sounds once: three keys in one
                // octave give 0 1 2 1 0 1.
                if (atBottom && m_nDirection < 0)
                    m_nDirection = 1;
                else if (atTop && m_nDirection > 0)
                    m_nDirection = -1;
                m_nNoteIndex += m_nDirection;
            }
            break;
        case EArpeggiatorMode::kUpDownTwice:
        case EArpeggiatorMode::kDownUpTwice:
            if (moves) {
                // Direction 0 is the pause in which an end note repeats, and the step after it
                // sets off the other way: three keys in one octave give 0 1 2 2 1 0 0 1.
                if (m_nDirection == 0) {
                    m_nDirection = atTop ? -1 : 1;
                    m_nNoteIndex += m_nDirection;
                } else if ((atBottom && m_nDirection < 0) || (atTop && m_nDirection > 0)) {
                    m_nDirection = 0;
                } else {
                    m_nNoteIndex += m_nDirection;
                }
            }
            break;
    }
    // Wrap into the held keys, carrying into the octaves.
    while (m_nNoteIndex >= count) {
        // Keys may have been released since the last step, so this also brings an old index back
        // below count. StepNotes and SetStepVelocity index the key arrays with the result
        // unchecked.
        m_nNoteIndex -= count;
        if (++m_nOctave > m_nOctaves) m_nOctave = 0;
    }
    while (m_nNoteIndex < 0) {
        m_nNoteIndex += count;
        // Going below the lowest octave continues in the highest.
        if (--m_nOctave < 0) m_nOctave = m_nOctaves;
    }
    // For the bouncing modes a turn at the ends keeps the position inside the range.
    if (Bounces() && m_nOctave > m_nOctaves) m_nOctave = m_nOctaves;
}

// Sets when the step's notes end and when the next step starts. Both are at least one sub-block
// away, so that DoArpeggiator, which looks once per sub-block, misses neither.
void CArpeggiator::ScheduleStep(int step, double stepStart, float swing, float gate) {
    const float S = RateEntry() * static_cast<float>(WholeSamplesPerBeat());
    float length = S * static_cast<float>(_stepLengths[StepLengthIndex(step)]);
    // Swing delays the odd grid lines. A step that starts on one is shorter and a step that ends
    // on one is longer, so the even lines stay in place: with S 6000 and swing 0.5, one-unit steps
    // last 8250 and 3750 samples, together 12000.
    if (m_nGridPosition & 1) length -= 0.75f * S * swing;
    if (m_nNextGridPosition & 1) length += 0.75f * S * swing;
    const float sub = static_cast<float>(m_nSubBlockSize);
    const float stepTime = length > sub ? length : sub;
    // The gate is a share of the swung length; a full gate puts the note-off exactly on the next
    // step's start.
    const float gateLength = length * (m_pChunk->m_nFullGate[step] != 0 ? 1.0f : gate);
    const float gateTime = gateLength > sub ? gateLength : sub;
    m_dNoteOffTime = stepStart + gateTime;
    m_dNextStepTime = stepStart + stepTime;
}

// Fills in the step's notes and their channels and returns how many there are. The arrays need
// room for count entries, or for four in the chord-steps mode.
int CArpeggiator::StepNotes(int step, int count, int16_t* notes, int16_t* channels) const {
    int n = 0;
    if (m_eMode == EArpeggiatorMode::kChord) {
        for (int i = 0; i < count; ++i) {
            notes[n] = static_cast<int16_t>(Clamp127(m_nNotes[i] + 12 * m_nOctave));
            channels[n++] = m_nNoteChannels[i];
        }
    } else if (m_eMode == EArpeggiatorMode::kChordSteps) {
        const int32_t* offsets[4] = {m_pChunk->m_nChordOffset1, m_pChunk->m_nChordOffset2, m_pChunk->m_nChordOffset3,
                                     m_pChunk->m_nChordOffset4};
        for (const int32_t* o : offsets) {
            // Below 128 a chord row is empty, so a step may have no notes at all. Otherwise 25 is
            // the key itself: 3200 >> 7 is 25 and adds nothing, while 4736 >> 7 is 37 and adds an
            // octave.
            if (o[step] < 128) continue;
            notes[n] = static_cast<int16_t>(Clamp127(m_nNotes[m_nNoteIndex] + (o[step] >> 7) - 25 + 12 * m_nOctave));
            channels[n++] = m_nNoteChannels[m_nNoteIndex];
        }
    } else {
        notes[n] = static_cast<int16_t>(Clamp127(m_nNotes[m_nNoteIndex] + 12 * m_nOctave));
        channels[n++] = m_nNoteChannels[m_nNoteIndex];
    }
    return n;
}

void CArpeggiator::SetStepVelocity(int step, float velocityAmount) {
    const float stepVelocity = static_cast<float>(m_pChunk->m_nStepVelocity[step]);
    const int J = static_cast<int>(velocityAmount * 127.0f * stepVelocity / CModulateableParameter::kFullScale + 0.49f);
    // A full chord also takes one velocity, that of the key at the note index.
    const int I = m_nVelocities[m_nNoteIndex];
    // For a key velocity of 100 and a step velocity of 64, mode 1 gives 100, mode 2 gives 82, mode
    // 3 gives 50 and the others give 64.
    switch (m_pChunk->m_nVelocityMode >> 7) {
        case 1: m_nVelocity = I; break;
        case 2: m_nVelocity = (I + J) / 2; break;
        case 3: m_nVelocity = I * J / 127; break;
        default: m_nVelocity = J; break;
    }
    if (m_nVelocity > 127) m_nVelocity = 127;
}

void CArpeggiator::AdvancePattern() {
    ++m_nStepIndex;
    ++m_nStepsPlayed;
    if (m_nStepIndex >= m_nPatternLength) {
        // The new length, mode and octaves have to be known before the choices below use them.
        ReadParameters();
        m_nStepIndex = 0;
        m_nGridPosition = 0;
        m_nNextGridPosition = StepLengthIndex(0) + 1;
        // Chords climb one octave with each pass of the pattern and return to octave 0 after the
        // highest.
        if (PlaysChords()) {
            if (++m_nOctave > m_nOctaves) m_nOctave = 0;
        } else if (m_eMode >= EArpeggiatorMode::kUp && !m_bFree) {
            StartPosition();
            // Keeps MoveToNextNote from stepping past the starting key.
            m_nStepsPlayed = 0;
        }
    } else {
        // Grid positions add up the units played since the pattern's start; ScheduleStep takes the
        // swing from whether they are odd. Lengths of 1, 2 and 1 units start at 0, 1 and 3.
        m_nGridPosition = m_nNextGridPosition;
        m_nNextGridPosition += StepLengthIndex(m_nStepIndex) + 1;
    }
}

// Handles one block: out receives at most room messages and outCount their number. Packets are
// expected in order of sampleOffset, since one that lies ahead holds back those behind it.
void CArpeggiator::DoArpeggiator(const MidiPacket* packets, int count, SMidiMessage* out, int* outCount, int room) {
    if (outCount == nullptr) return;
    *outCount = 0;
    if (out == nullptr || room <= 0) return;
    if (packets == nullptr || count < 0) count = 0;
    m_pOut = out;
    m_pOutCount = outCount;
    m_nRoom = room;
    // The first key needs the present mode and rate at once, for its sync offset and for the place
    // of the keys that follow.
    if (m_nNumberOfNotes == 0) ReadParameters();
    const bool off = m_pChunk == nullptr || m_pChunk->m_nOff != 0;
    const bool legato = m_bLegato;
    if (off) {
        // On the block that switches the arpeggiator off, the sounding step is ended at the
        // block's start; m_bWasOff keeps this from happening again.
        if (!m_bWasOff && m_nNumberOfNotes > 0 && m_nVelocity > 0) {
            for (int i = 0; i < numberOfPlayingNotes; ++i)
                Write(static_cast<uint8_t>(0x80 | (m_nPlayingChannels[i] & 0x0F)), m_nPlayingNotes[i], 0, 0, false, -1);
        }
        numberOfPlayingNotes = 0;
        for (int i = 0; i < count; ++i) {
            const MidiPacket& p = packets[i];
            uint8_t status = p.status;
            int velocity = p.data2;
            if ((status & 0xF0) == 0x90 && velocity > 0) {
                velocity = ShapeVelocity(velocity);
                // A velocity shaped down to 0 goes out as a plain note-off on the same channel.
                if (velocity == 0) status = static_cast<uint8_t>(0x80 | (status & 0x0F));
            }
            SMidiMessage* placed = Place(status, p.data1, static_cast<uint8_t>(velocity));
            if (placed == nullptr) continue;
            SMidiMessage& m = *placed;
            m.status = status;
            m.data.data.data1 = p.data1;
            m.data.data.data2 = static_cast<uint8_t>(velocity);
            m.data.data.data3 = p.extra;
            m.timeStamp = p.sampleOffset;
            m.layerIndex = m_nLayerIndex;
            m.arpeggiatorStep = -1;
            m.slide = legato;
        }
        m_dClock += static_cast<double>(m_nBlockSize);
        m_bWasOff = true;
        return;
    }
    // Switching on clears the key list, so keys already down do not take part until they are
    // pressed again.
    if (m_bWasOff) Reset();
    m_bWasOff = false;
    const int64_t blockStart = static_cast<int64_t>(m_dClock);
    const int sub = m_nSubBlockSize;
    int next = 0;
    for (int s = 0; s < m_nBlockSize; s += sub) {
        // The last sub-block also takes what lies beyond the block, so no packet is lost.
        const bool last = s + sub >= m_nBlockSize;
        while (next < count && (last || packets[next].sampleOffset < static_cast<uint32_t>(s + sub))) {
            const MidiPacket& p = packets[next++];
            const int type = p.status & 0xF0;
            const int channel = p.status & 0x0F;
            const int note = p.data1 & 0x7F;
            if (type == 0x90 && p.data2 > 0) {
                InsertKey(channel, note, p.data2, p.sampleOffset, blockStart);
                continue;
            }
            // The message goes on to the voices too, which end what sounds.
            if (type == 0xB0 && EndsAllNotes(p.data1)) ReleaseAllKeys(p.sampleOffset);
            if (type == 0x80 || type == 0x90) {
                int held = -1;
                for (int i = 0; i < m_nNumberOfNotes; ++i) {
                    if (m_nNotes[i] == note) {
                        held = i;
                        break;
                    }
                }
                // The note-off of a held key goes no further, because the step's own note-offs end
                // what sounds. One for a note not in the list is passed on, which ends notes
                // started while the arpeggiator was off.
                if (held >= 0) {
                    ReleaseKey(held, p.sampleOffset);
                    continue;
                }
            } else if (m_nLayerIndex != 0) {
                continue;
            }
            SMidiMessage* placed = Place(p.status, p.data1, p.data2);
            if (placed == nullptr) continue;
            SMidiMessage& m = *placed;
            m.status = p.status;
            m.data.data.data1 = p.data1;
            m.data.data.data2 = p.data2;
            m.data.data.data3 = p.extra;
            m.timeStamp = p.sampleOffset;
            m.layerIndex = m_nLayerIndex;
            m.arpeggiatorStep = -1;
        }
        const double end = m_dClock + static_cast<double>(sub);
        // Tested before the step, so that at a full gate, where both fall at the same time, the
        // old note ends before the new one starts and DoStep has not yet replaced the list of
        // playing notes.
        if (m_dNoteOffTime >= m_dClock && m_dNoteOffTime < end && m_nVelocity > 0) {
            for (int i = 0; i < numberOfPlayingNotes; ++i)
                Write(static_cast<uint8_t>(0x80 | (m_nPlayingChannels[i] & 0x0F)), m_nPlayingNotes[i], m_nVelocity,
                      static_cast<int64_t>(m_dNoteOffTime) - blockStart, false, m_nStepIndex);
            m_dNoteOffTime = -1.0;
        }
        // A step shorter than a sub-block cannot happen (steps last at least one), so one
        // step per sub-block at most.
        if (m_dNextStepTime >= 0.0 && m_dNextStepTime < end && m_nNumberOfNotes > 0) {
            // A step already overdue starts at this sub-block's beginning. Since the packets came
            // first, a key pressed in this sub-block can start its step here too.
            const double start = m_dNextStepTime < m_dClock ? m_dClock : m_dNextStepTime;
            DoStep(start, blockStart);
        }
        m_dClock = end;
    }
}
