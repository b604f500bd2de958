// The synthesizer as an Audio Unit: one engine channel behind the host's buses, parameter tree, render block, presets and state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audiounit/BufferedInputBus.h"
#include "audiounit/BufferedOutputBus.h"
#include "audiounit/CSkinFitter.h"
#include "engine/CEventLetGo.h"
#include "engine/MidiPacket.h"
#include "foundation/CPresetNotices.h"
#include "library/SLibraryServices.h"
#include "platform/audiotoolbox/AUAudioUnit.h"

class CComplexMidiSynthPreset;
class CChannelInterface;
class CLibraryServices;
class CEngineInterface;

// Made with std::make_shared: tasks it posts to the main queue hold it weakly.
class MirovelAUv3AudioUnit : public AUAudioUnit, public std::enable_shared_from_this<MirovelAUv3AudioUnit> {
public:
    // Capacity of the carry buffers, and the unit's maximumFramesToRender.
    static constexpr int kMaxFrames = 4096;
    // The MIDI the unit sends in one call, and the effect's MIDI out that waits for later calls.
    static constexpr int kMaxEvents = 4096;
    // The host's MIDI that waits for the engine's blocks: what earlier calls left for frames not
    // rendered yet, and the call's own. Four events for every frame of the longest call, so that
    // a call that carries four streams of values at every frame (an MPE performance's bend,
    // pressure and timbre, dense automation) waits whole, in order, for the blocks after it; the
    // engine takes CChannelInterface::kPacketListCapacity of them a block. Where a call would
    // fill it even so, it lets go of the values a later one overrides first, then of what only
    // shapes the sound, then of notes struck and released within it, then of note-ons, the
    // newest last, never of a note's end (CEventLetGo).
    static constexpr int kEventRoom = 4 * kMaxFrames;
    static constexpr int kMidiLogSize = 500;
    // Whether the first unit of the process to allocate its render resources writes the table of
    // vector forms (and a refused MIROVEL_SIMD) to standard error, the host's log: on unless a
    // host that reports them itself (the render tool's --verbose) turns it off.
    static std::atomic<bool> s_bReportsVectorForms;

    MirovelAUv3AudioUnit();
    ~MirovelAUv3AudioUnit() override;

    // initWithComponentDescription:error:IsEffect: false when the platform's initialiser
    // fails (nothing of the engine is touched then). Obtains the engine (its first use runs
    // the whole start-up), a channel and its preset, builds the parameter tree and the buses.
    bool initWithComponentDescription(const AudioComponentDescription& description, NSError* error, bool isEffect);
    // Before init: the unit holds its engine (CLibraryServices::Hold), so that an engine the
    // first such unit started is torn down when the last one goes, with its threads and wave data
    // (a plug-in host's instances). An engine the hold starts runs at sampleRate from its start,
    // so that no later unit's render resources move the rate of the units already playing.
    void setHoldsEngine(bool holds, int sampleRate = 44100) {
        m_bHoldsEngine = holds;
        m_nHeldEngineRate = sampleRate;
    }
    // The description the unit is registered with: the instrument's or the music effect's.
    static AudioComponentDescription componentDescription(bool isEffect);
    // The music effect's starting sound over a preset reset to its parameters' defaults: both
    // oscillators play the input (the first the left side, panned left, the second the right,
    // panned right), through the filters, the amplifier and the effects.
    static void setEffectStartingSound(CComplexMidiSynthPreset& preset);

    CEngineInterface* getEngine() const { return m_pEngine; }
    CChannelInterface* getSynth() const { return m_pSynth; }
    CComplexMidiSynthPreset* getPreset() const { return m_pPreset; }
    // The library's services the unit's engine runs with (empty before the unit is initialised).
    SLibraryServices getServices() const;
    bool isEffect() const { return _isEffect; }

    std::string audioUnitName() const override;
    std::string manufacturerName() const override;
    std::string componentName() const override;

    // The output bus array; the input one only for an effect (null for an instrument).
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return _outputBusArray; }
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override;
    std::shared_ptr<AUAudioUnitBus> outputBus() const { return _outputBus; }
    std::shared_ptr<AUAudioUnitBus> inputBus() const { return _inputBus; }
    // Set once while the unit is created, before any host sees it.
    std::shared_ptr<AUParameterTree> parameterTree() const override { return _parameterTree; }
    void setParameterTree(std::shared_ptr<AUParameterTree> tree) { _parameterTree = std::move(tree); }

    // The editor controller, not owned; it clears the reference when it goes away.
    CSkinFitter* viewController() const { return _viewController; }
    // What the preset tells an open editor, from any thread the render's among them: the editor
    // registers it as the preset's client and takes it on its main thread. The unit keeps it, as
    // it keeps the preset, so that a notice the render posts as an editor closes lands in it.
    CPresetNotices& editorNotices() { return m_EditorNotices; }
    void setViewController(CSkinFitter* controller) { _viewController = controller; }

    // The editor's way to change parameter i (internal index) to v: the preset, and the host
    // parameter when the host sees it (so the host hears the change).
    void setParameter(int index, float value);
    // What an open editor shows of a value a host gives the parameter (its port's new value,
    // which the render takes itself): the value within the parameter's range, told the editor as
    // the render's changes are. The preset is left as it is.
    void showHostValue(const AUParameter& parameter, AUValue value);

    // The 32 bits of the value from bit 31 down, with a blank after every fourth bit.
    static std::string binaryRepresentation(int value);

    // ---- Render resources and the render block ----
    bool allocateRenderResourcesAndReturnError(NSError* error) override;
    void deallocateRenderResources() override;
    void reset() override;
    bool canProcessInPlace() const override { return false; }
    // Offline rendering makes the channel use the engine's offline block size and quality
    // from the next render call on (and load program changes at once).
    void setRenderingOffline(bool offline) override;
    // The render call. Events are taken at their sample times relative to the call's time
    // stamp. The instrument renders a host length that is a whole number of engine sub-blocks
    // directly; any other length renders whole engine blocks and carries the surplus (fewer than
    // one sub-block of frames) into the next call. The effect queues its input until it holds
    // whole sub-blocks, renders those, and hands the host its output latencyFrames() later.
    // Calls above maximumFramesToRender (4096) are refused.
    AUInternalRenderBlock internalRenderBlock() override;
    // The frames the effect's queues hold the output behind the input: one less than the largest
    // engine sub-block at the output bus's rate, so that the input of any host length waits for
    // whole sub-blocks and the output never runs dry, whatever sub-block the settings or a preset
    // choose; 0 for the instrument, which renders ahead instead.
    int32_t latencyFrames() const;
    // The frames the output stage's filters add live or offline (the channel's output delay, with
    // the effect's side chain).
    int32_t outputDelayFrames(bool offline) const;
    // The whole delay of the sound in the current mode: the queues' and the output stage's.
    double latency() const override;

    // ---- MIDI log: written by the render thread and the editor, read and emptied by the main thread ----
    void logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp);
    std::string getMidiLog();

    // ---- Presets, state, view configurations ----
    std::vector<AUAudioUnitPreset> factoryPresets() const override { return _factoryPresets; }
    std::optional<AUAudioUnitPreset> currentPreset() const override;
    void setCurrentPreset(const AUAudioUnitPreset* preset) override;
    bool supportsUserPresets() const override { return _supportsUserPresets; }
    // {"data": the channel's preset chunk}.
    NSDictionary fullState() override;
    // Loads the chunk under "data"; a state without it, or with a chunk that fails the checks,
    // changes nothing.
    void setFullState(const NSDictionary& state) override;
    // The same, telling whether the unit took the chunk (false: the sound is as it was).
    bool loadFullState(const NSDictionary& state);
    // A host's value for the parameter of internal index i taken as a render event takes it, but
    // landed at once where it would arrive (no glide): a value the host hands back with a
    // restored state plays as the state's own. The render thread, under the preset lock.
    void applyHostValueAtOnce(int index, AUValue value);
    std::vector<size_t> supportedViewConfigurations(
        const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) override;
    void selectViewConfiguration(const AUAudioUnitViewConfiguration& viewConfiguration) override;
    int32_t currentFactoryPresetIndex() const { return _currentFactoryPresetIndex; }

    // ---- Render state (read by tests and the editor) ----
    int32_t getBufferCounter() const { return m_nBufferCounter; }
    int32_t getHostBufferSize() const { return m_nHostBufferSize; }
    int32_t getInternalBufferSize() const { return m_nInternalBufferSize; }
    int32_t getNumberOfWaitingEvents() const { return m_nEvents; }
    int8_t getNoteStatus(int key) const { return key >= 0 && key < 128 ? notestatuses[key] : 0; }
    // What the waiting list let go of since the last take (on the render thread, between calls).
    SLetGoTally takeLetGone() { return std::exchange(m_LetGone, SLetGoTally{}); }

private:
    void createParameterTreeFromMasterChunk();
    // One render call (the body of the render block).
    AUAudioUnitStatus render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                             AUAudioFrameCount frameCount, AudioBufferList* outputData, const AURenderEvent* events,
                             const AURenderPullInputBlock* pullInputBlock);
    // The call's parameter changes applied and its MIDI queued behind what waits; the index its
    // first MIDI event takes in the list.
    int convertEvents(const AURenderEvent* events, double sampleTime);
    // The instrument renders ahead of the host, so an event may fall into frames already
    // rendered: each event plays from the first sub-block that starts at or after its frame, which
    // is the same sub-block whatever the host's lengths.
    void roundEventsUpToSubBlocks();
    // One engine call of frames with the waiting events that fall inside it, as many as the
    // engine's list takes; the later ones go on waiting, at their frames from the next block's
    // start (those past the engine's list at its first frame).
    void renderEngineBlock(float* sideChainLeft, float* sideChainRight, float* leftOutput, float* rightOutput,
                           int frames);
    // Empties the effect's queues but for a latency of silence in the output queue.
    void clearEffectQueues();
    // The render calls start over: no frame rendered ahead, no event waiting, the transport not
    // moving, the effect's queues empty.
    void clearRenderState();
    // The effect's part of a call: the input behind what waits, whole sub-blocks of it rendered,
    // the host's frames from the front of the output queue. The events from firstNew on are the
    // call's own, at frames from the call's start.
    void renderThroughQueues(const float* leftInput, const float* rightInput, float* leftOutput, float* rightOutput,
                             int frameCount, int firstNew, const AUMIDIOutputEventBlock* midiOutput, double sampleTime);
    void appendMidiPacket(const MidiPacket& packet);
    // The effect's own key among the events of the engine block of frames about to render: held
    // from the block's start while the sound takes the audio input and the host has played no
    // key since the unit started, let go at the host's first key (or when the sound stops
    // taking the input), pressed again a block after an all-notes-off or a stop.
    void holdInputKey(int frames);
    bool soundTakesInput() const;
    // A packet put in front of the event at position (the later ones move up); false when the
    // list is full. insertMidiPacket puts the unit's own key, whose echoes the MIDI it sends
    // leaves out.
    bool insertEvent(int position, uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
    bool insertMidiPacket(int position, uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
    void applyParameterEvent(int index, AUValue value);
    void sendMidiOutput(const AUMIDIOutputEventBlock& block, double sampleTime, int offsetShift, int frameCount);
    bool isDiscreteParameter(int index) const;
    // A host value for internal index i, held inside the published range (NaN changes
    // nothing). The preset moves a wave choice's reference with the cells it writes.
    void applyHostValue(int index, AUValue value, AUValue minValue, AUValue maxValue);

    bool m_bHoldsEngine = false;
    int m_nHeldEngineRate = 44100;
    // Let go of after everything else of the unit (its channel is removed by then).
    std::shared_ptr<void> m_pEngineHold;
    // The library the unit's engine runs with: made with the engine when this unit started it.
    std::shared_ptr<CLibraryServices> m_pLibrary;
    CEngineInterface* m_pEngine = nullptr;
    CChannelInterface* m_pSynth = nullptr;
    CComplexMidiSynthPreset* m_pPreset = nullptr;
    bool _isEffect = false;

    BufferedOutputBus _outputBusBuffered;
    BufferedInputBus _inputBusBuffered;
    std::shared_ptr<AUAudioUnitBus> _outputBus;
    std::shared_ptr<AUAudioUnitBus> _inputBus;
    std::shared_ptr<AUAudioUnitBusArray> _outputBusArray;
    std::shared_ptr<AUAudioUnitBusArray> _inputBusArray;
    std::shared_ptr<AUParameterTree> _parameterTree;

    std::vector<AUAudioUnitPreset> _factoryPresets;
    std::optional<AUAudioUnitPreset> _currentPreset;
    int32_t _currentFactoryPresetIndex = -1;
    bool _supportsUserPresets = false;
    CSkinFitter* _viewController = nullptr;
    CPresetNotices m_EditorNotices;

    // Render state: the waiting MIDI (kEventRoom), and the room a block's split puts what waits
    // on in.
    MidiPacket* m_pEventsBuffer = nullptr;
    MidiPacket* m_pLaterEvents = nullptr;
    int32_t m_nEvents = 0;
    // What the list lets go of past its room, and what it let go of since the last take.
    CEventLetGo* m_pLetGo = nullptr;
    SLetGoTally m_LetGone;
    // Places the list keeps free beyond a call's MIDI for the unit's own events (a stop, the
    // effect's key).
    static constexpr int kOwnEventPlaces = 4;
    MidiPacket* m_pOutputEventsBuffer = nullptr;
    int32_t m_nOutputEvents = 0;
    float* m_pLeftBuffer = nullptr;
    float* m_pRightBuffer = nullptr;
    // Where the right channel goes when the host's output list has a single buffer.
    float* m_pDiscardBuffer = nullptr;
    int32_t m_nBufferCounter = 0;
    int32_t m_nLastSampleFrames = 0;
    int32_t m_nHostBufferSize = 512;
    int32_t m_nInternalBufferSize = 32;
    int32_t m_nSampleCounter = 0;
    uint64_t m_lastTransportState = 0;
    // Per key (data1), the kind of the last MIDI event the host sent for it (status >> 4, 8 for
    // a note-on of velocity 0).
    int8_t notestatuses[128] = {};
    bool _renderResourcesAllocated = false;
    // Per parameter index, set for the discrete ones: their events carry step numbers.
    std::vector<uint8_t> m_DiscreteParameters;
    // Per parameter index, the published range (for the render events' values).
    std::vector<AUValue> m_fParameterMaxima;
    // The offline switch changed: the engine block is recomputed at the next call.
    bool m_bBlockSizeChanged = false;
    // The effect's queues (left, right), kQueueFrames each: the input not yet rendered (fewer
    // frames than one sub-block) and the output not yet handed on; together they always hold
    // m_nLatencyFrames frames.
    static constexpr int kQueueFrames = kMaxFrames + 1024;
    float* m_pInputQueue[2] = {nullptr, nullptr};
    float* m_pOutputQueue[2] = {nullptr, nullptr};
    int32_t m_nQueuedInput = 0;
    int32_t m_nQueuedOutput = 0;
    int32_t m_nLatencyFrames = 0;
    // The effect's MIDI output that its latency puts in later calls (kMaxEvents packets), at
    // frames from the next call's start.
    MidiPacket* m_pDelayedOutput = nullptr;
    int32_t m_nDelayedOutput = 0;
    // The key the effect holds itself so that its input sounds with no MIDI, whether the engine
    // holds it now, and whether the host has played a key since the unit started.
    static constexpr uint8_t kInputKey = 60;
    static constexpr uint8_t kInputVelocity = 127;
    bool m_bInputKeyHeld = false;
    bool m_bHostPlayedKey = false;
    // The channel's turn-offs served when the key was last pressed: one served since (the
    // editor's panic) let go of it.
    uint32_t m_nTurnOffsSeen = 0;
    // The presses and releases of the key put in the block the engine renders now.
    int32_t m_nOwnKeyOns = 0;
    int32_t m_nOwnKeyOffs = 0;

    // MIDI log: a writer (the render thread, or the editor's keyboard) claims the slot after the
    // newest with one compare-exchange, then fills it; the reader takes the newest slot and marks
    // the log empty with one exchange. Entries are read and written through atomic references.
    uint32_t rawInStatus[kMidiLogSize] = {};
    uint32_t rawData1[kMidiLogSize] = {};
    uint32_t rawData2[kMidiLogSize] = {};
    uint32_t rawTimestamp[kMidiLogSize] = {};
    std::atomic<int32_t> midilogcounter{-1};
    std::atomic<bool> logoverflow{false};
};
