// One LV2 plug-in instance: the Audio Unit behind the host's ports, MIDI, transport, state and presets.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audiounit/CHostLoop.h"
#include "foundation/CLock.h"
#include "lv2/LV2Ports.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"

class AUParameter;
class CComplexMidiSynthPreset;
class CEventLetGo;
class CLV2Plugin;
class MirovelAUv3AudioUnit;

// What the plug-in's editor holds of the instance it opened for: the instance while it lives. A
// host may free the instance before its editor (on a teardown or a crash path), so the editor
// reaches the instance only through this link, under its lock; the instance's cleanup clears it
// first, under the lock, and waits for a call of the editor's that is in it.
struct SLV2InstanceLink {
    CLock lock;
    CLV2Plugin* plugin = nullptr;
};

class CLV2Plugin {
public:
    // Null, with the reason logged, for a rate the unit does not render at or another than the
    // process's other live instances play at, an instrument's host without urid:map or a unit
    // that does not start. The effect runs without urid:map (its
    // sound over its input, with no MIDI, transport or state) and logs what it goes without.
    static CLV2Plugin* Instantiate(bool effect, double rate, const char* bundlePath,
                                   const LV2_Feature* const* features);
    ~CLV2Plugin();
    CLV2Plugin(const CLV2Plugin&) = delete;
    CLV2Plugin& operator=(const CLV2Plugin&) = delete;

    void ConnectPort(uint32_t port, void* data);
    // The unit starts over: its voices end and the next block is its first. Its random sources
    // restart from the seed, as they do when the host starts an export (freewheeling).
    void Activate();
    // The host stops running the instance until it activates it again: no save waits for a run,
    // nor a load for a block.
    void Deactivate();
    // Real-time: allocates nothing, takes no lock but the preset's, does no I/O.
    void Run(uint32_t frames);

    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    MirovelAUv3AudioUnit& GetUnit() { return *m_pUnit; }
    // The link an editor of the instance keeps (see SLV2InstanceLink).
    const std::shared_ptr<SLV2InstanceLink>& EditorLink() const { return m_pEditorLink; }

    // The UI's thread: the parameters (by port index from the first parameter port on) with values
    // the unit set itself (a preset from its browser, a program change, a restore) that the host's
    // ports do not hold yet, with those values, each change handed out once; the UI writes them
    // to the ports, so that what the host stores next is the sound heard. into keeps its room.
    void TakeUnitChanges(std::vector<std::pair<uint32_t, float>>& into);
    // The UI's thread: whether a value the host gives the port is the host's own, for the editor
    // to show: anything but what the host holds there for a sound the unit has since changed
    // itself (its stored view, set back by a restore), read under the preset lock the render
    // thread marks the ports under.
    bool IsHostsOwnValue(size_t parameter, float value);

    // The transport changes one run() follows at their frames; later ones take the last place.
    static constexpr size_t kMaxRunPositions = 16;

private:
    // What a parameter port is to the unit's value (see m_PortStates).
    enum EPortState : uint8_t { kPortCurrent = 0, kPortStale = 1, kPortStaleTold = 2, kPortStaleKept = 3 };

    explicit CLV2Plugin(bool effect);
    bool Start(double rate, const LV2_Feature* const* features, std::string& reason);
    // Into the host's log (standard error where it gives none): an error, a warning or a note.
    void Log(LV2_URID type, const char* text);
    // What the engine's start refused (scales, sound files), each once in the process, and the
    // table of vector forms once.
    void LogStartUpReports();
    // The latency the port reports: the queues' and the larger of the output stage's delays live
    // and offline, so that it stays one figure when the host starts an export.
    int32_t ReportedLatency() const;
    // Delays the block's output by what the mode's own delay falls short of the reported one.
    void PadOutput(uint32_t frames);
    // The voices end, the effects' buffers clear and every random source restarts from the seed,
    // under the preset lock. The render thread runs it when an export starts: it allocates nothing, unless an effect the
    // host chose since the last preset load has no delay memory yet (then it gets it there, as
    // in an offline program change).
    void StartOver();
    // The host's parameter port changes since the last block, as the unit's parameter events at
    // the block's start (at once in the first block after a restore). Under the preset lock.
    void CollectParameterChanges();
    // The ports the unit's own changes of its sound since the last look left behind, marked
    // stale. Under the preset lock.
    void FollowUnitChanges();
    // Marks the port of a parameter whose value the unit changed itself stale (told: for the UI
    // to write it), or current again when the unit's value is the port's. Under the preset lock.
    void MarkUnitValue(size_t parameter, float value, EPortState stale);
    // After a block: the parameters the render changed by itself, their ports kept stale; with
    // restarted, only the cells as they are now taken. Under the preset lock.
    void FollowRenderChanges(bool restarted);
    // Whether the parameter's value still glides to a value set (its automation ramp runs).
    // Under the preset lock.
    bool IsGliding(const CComplexMidiSynthPreset& preset, size_t parameter) const;
    // Whether value, read from a stale port, is the host's stored view of the sound the unit
    // changed itself (the value the host held there), not a change of the host's. Under the
    // preset lock.
    bool IsStaleView(size_t parameter, float value) const;
    // Under the preset lock, what a save stores: the sound as run() last took it (each value
    // still gliding at the cell it arrives at) and the ports left stale. It reads no port: the
    // host writes them on its render thread, and a value no run() has taken yet is in the host's
    // own record of its ports, which it hands back at a restore.
    void CopyStateToSave();
    // A time:Position object read into the position the unit's transport and musical context ask
    // for.
    void ReadPosition(const LV2_Atom_Object* object, SMusicalPosition& at) const;
    void RenderSegment(uint32_t start, uint32_t frames);
    void WriteMidiOutput(AUEventSampleTime time, NSInteger length, const uint8_t* bytes);
    // The MIDI held back from earlier blocks whose frames fall in this one.
    void SendPendingMidi();
    void ForgeMidi(int64_t frame, NSInteger length, const uint8_t* bytes);
    // A state:StateChanged object at the block's last frame, after its other events.
    void ForgeStateChanged();

    struct SURIDs {
        LV2_URID atomChunk = 0, atomSequence = 0, atomObject = 0, atomBlank = 0, atomFloat = 0, atomDouble = 0,
                 atomInt = 0, atomLong = 0, midiEvent = 0, timePosition = 0, timeBar = 0, timeBarBeat = 0,
                 timeBeatsPerBar = 0, timeBeatUnit = 0, timeBeatsPerMinute = 0, timeSpeed = 0, stateData = 0,
                 stateStalePorts = 0, stateChanged = 0;
    };

    bool m_bEffect;
    // What a save copies under the preset lock and builds the state from after it (made with the
    // instance, so that the copy allocates nothing), and the lock of one save at a time over it.
    struct SSaveCopy;
    std::unique_ptr<SSaveCopy> m_pSaveCopy;
    CLock m_SaveLock;
    // The run() calls started and ended, which a save waits on to copy between two blocks, the
    // last one's start on the clock and its frames (0 before the first and after deactivate()),
    // and how many had ended at the last save's copy (under the saves' lock).
    std::atomic<uint64_t> m_nRunsStarted{0};
    std::atomic<uint64_t> m_nRunsEnded{0};
    std::atomic<int64_t> m_nLastRunStart{0};
    std::atomic<uint32_t> m_nLastRunFrames{0};
    std::atomic<std::thread::id> m_RunThread{};
    uint64_t m_nRunsEndedAtSave = 0;
    void WaitForARunsEnd();
    // Nanoseconds on the host's clock where it hands one (lv2ports::kClockURI), else on the
    // system's monotonic one; real-time safe.
    int64_t Now() const;
    lv2ports::SClock m_Clock;
    double m_fRate = 44100.0;
    // Whether the instance has its place among the process's instances at its rate.
    bool m_bHoldsRate = false;
    std::shared_ptr<SLV2InstanceLink> m_pEditorLink;
    std::shared_ptr<MirovelAUv3AudioUnit> m_pUnit;
    std::unique_ptr<CHostLoop> m_pHost;
    AudioBufferListPtr m_pOutputList;
    AURenderPullInputBlock m_PullInput;
    LV2_URID_Map* m_pMap = nullptr;
    LV2_Log_Logger m_Logger{};
    SURIDs m_URIDs;
    LV2_Atom_Forge m_Forge{};
    LV2_Atom_Forge_Frame m_OutFrame{};

    // Ports: connect_port sets them and run() alone reads and writes their buffers (a host may
    // write a control port on its render thread and connect another buffer between blocks).
    const LV2_Atom_Sequence* m_pEventsIn = nullptr;
    LV2_Atom_Sequence* m_pEventsOut = nullptr;
    float* m_pOutLeft = nullptr;
    float* m_pOutRight = nullptr;
    const float* m_pInLeft = nullptr;
    const float* m_pInRight = nullptr;
    // Whether the effect's right input has carried a sample other than zero since the instance
    // (or the host's export) started. Until it has, the input is a lone one (a mono track: the
    // host connects the second input to a silent buffer, the first's or none) and the left is
    // heard on both sides, in the middle, as on a stereo track with the same signal on both.
    // Once it has, the input stays stereo, so that a right side falling silent later keeps its
    // place.
    bool m_bRightInputHeard = false;
    float* m_pLatency = nullptr;
    // The output's delay line, for the frames the current mode's sound comes sooner than the
    // latency port says; its history, and the delay it holds (cleared when that changes).
    static constexpr uint32_t kPadFrames = 64;
    float m_Pad[2][kPadFrames] = {};
    uint32_t m_nPadWrite = 0;
    int32_t m_nPad = 0;
    const float* m_pFreewheel = nullptr;
    std::vector<const float*> m_ParameterPorts;
    std::vector<std::shared_ptr<AUParameter>> m_Parameters;
    // Per parameter port, the value the unit last took from it: only a port that moves from it
    // is the host's change, so a stale port never undoes what the unit set itself. What the save,
    // the restore and the editor know of the ports is this, never their buffers.
    std::vector<float> m_LastPortValues;
    // Per parameter port, whether the host's port is stale: the unit changed the parameter itself
    // since the host last set the port, so the unit's state, not the port, holds the sound. A
    // stale port's value is the one the host holds there (kept in a saved state beside the
    // unit's, so that a restore knows the host's stored port for what it is, in either order of
    // the two). The state's word is read by the UI's thread, which writes the unit's value to a
    // port marked stale and marks it told. A value the unit's render changes by itself (a learnt
    // controller, a mode message) is kept stale without telling the UI: a port written at every
    // step of a controller's sweep would play the sweep back late, against the controller.
    std::unique_ptr<std::atomic<uint8_t>[]> m_PortStates;
    std::vector<float> m_StalePortValues;
    // The parameter ports by the unit's parameter address (-1 for none).
    std::vector<int> m_PortByAddress;
    // Whether a restore came since the last block: the ports the host handed back with it are
    // yet to be taken (at once, as the state's own values). Under the preset lock.
    bool m_bRestoredPortsToTake = false;
    // The unit's count of its own sound changes, as last looked at.
    uint32_t m_nSeenSoundChanges = 0;
    // Whether the unit changed its state itself (its sound, or a value its render moved) since
    // the host last heard of it on the output sequence. Under the preset lock.
    bool m_bStateChangeToTell = false;
    // Per parameter port: the unit's parameter (its internal index), its cell as the last block
    // left it, and whether a change the host made is still arriving (a glide toward the port's
    // value), so that a cell's move is the host's or the unit's own.
    std::vector<int> m_InternalIndexes;
    std::vector<int32_t> m_BlockEndCells;
    std::vector<uint8_t> m_HostChangeArriving;

    // Render state: the run's events, which trade places with the host loop's list each run
    // (both with room for every port's change and the MIDI the unit takes whole).
    std::vector<SHostEvent> m_RunEvents;
    // What a run of more MIDI than the unit takes whole lets go of.
    std::unique_ptr<CEventLetGo> m_pRunLetGo;
    struct SPositionChange {
        uint32_t frame = 0;
        SMusicalPosition position;
    };
    SPositionChange m_RunPositions[kMaxRunPositions];
    size_t m_nRunPositions = 0;
    SMusicalPosition m_Position;
    // The unit's clock: frames since activation (the time stamps of its render calls).
    int64_t m_nTime = 0;
    int64_t m_nRunStart = 0;
    uint32_t m_nRunFrames = 0;
    int64_t m_nLastOutFrame = 0;
    bool m_bOutputOpen = false;
    // The MIDI the unit sends goes out as late as its sound: the output stage's frames (the
    // latency port's beyond the unit's queues) after it, held for a later block where needed, at
    // the unit's clock.
    struct SPendingMidi {
        int64_t time = 0;
        uint8_t bytes[3] = {0, 0, 0};
        uint8_t length = 0;
    };
    static constexpr size_t kMaxPendingMidi = 1024;
    SPendingMidi m_PendingMidi[kMaxPendingMidi];
    size_t m_nPendingMidi = 0;
    int64_t m_nMidiDelay = 0;
    bool m_bOffline = false;
    bool m_bActivatedBefore = false;
    std::vector<float> m_Scratch;
};
