// One LV2 plug-in instance: the Audio Unit behind the host's ports, MIDI, transport, state and
// presets.
#include "lv2/CLV2Plugin.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/common/SimdForms.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEventLetGo.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/SPlugInChunk.h"
#include "lv2/LV2Ports.h"
#include "platform/audiotoolbox/AVAudioFormat.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace {

// The MIDI one run() hands the unit whole, in order (the unit's room for it); a run that brings
// more lets go of what only shapes the sound first, then of note-ons, never of a note's end. Each
// parameter port's change has a place of its own beside them.
constexpr size_t kRunMidiRoom = MirovelAUv3AudioUnit::kEventRoom;

// The unit's clock stays well inside the render call's whole sample times; a long session
// steps it back by this much, never to zero (which the unit takes for a rewind).
constexpr int64_t kClockLimit = int64_t{1} << 31;
constexpr int64_t kClockStep = int64_t{1} << 30;

// The resources beside the bundle as it is built (build/lv2/mirovel.lv2 beside build/share)
// or installed (lib/lv2/mirovel.lv2 beside share), unless the environment names others.
void FindResources(const char* bundlePath) {
    static std::once_flag once;
    std::call_once(once, [bundlePath]() {
        const char* named = std::getenv("MIROVEL_RESOURCE_ROOT");
        if ((named != nullptr && named[0] != '\0') || bundlePath == nullptr) return;
        std::error_code ec;
        const std::filesystem::path bundle = std::filesystem::weakly_canonical(bundlePath, ec);
        for (const std::filesystem::path& candidate :
             {bundle.parent_path().parent_path() / "share/mirovel",
              bundle.parent_path().parent_path().parent_path() / "share/mirovel"}) {
            if (std::filesystem::is_directory(candidate, ec)) {
                platform::SetResourceBundleFolder(candidate.string());
                return;
            }
        }
    });
}

// A port value as the host stored it: hosts keep port values as text (lilv with eight decimals),
// so a value read back may differ from the one saved by far less than a cell's step.
bool SameStoredPortValue(float value, float stored) {
    if (std::memcmp(&value, &stored, sizeof value) == 0) return true;
    return std::fabs(value - stored) <= 1e-6f * std::max(1.0f, std::fabs(stored));
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

uint32_t ReadWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The rate of the instances alive in the process. The engine's rate tables (envelopes, filters,
// delays) are the process's, built for one rate, and a channel plays at the rate they were
// built for: instances alive at once share one rate, and a new instance at another rate is
// refused rather than moving the others'. Once the last instance has gone (and the engine
// with it), the next may start at any rate.
struct SLiveRate {
    std::mutex lock;
    int instances = 0;
    double rate = 0.0;
};

SLiveRate& LiveRate() {
    static SLiveRate* live = new SLiveRate();
    return *live;
}

// A place among the live instances at rate; false, with the rate they play at, when they play
// at another.
bool TakeRate(double rate, double& playing) {
    SLiveRate& live = LiveRate();
    std::lock_guard<std::mutex> guard(live.lock);
    if (live.instances > 0 && live.rate != rate) {
        playing = live.rate;
        return false;
    }
    live.rate = rate;
    ++live.instances;
    return true;
}

void LetGoOfRate() {
    SLiveRate& live = LiveRate();
    std::lock_guard<std::mutex> guard(live.lock);
    --live.instances;
}

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

}  // namespace

struct CLV2Plugin::SSaveCopy {
    CComplexMidiSynthPreset::SSavedValues values;
    // The ports stale at the copy, with the values the host holds there (room for every port, kept
    // from the instance's start, so that the copy allocates nothing); and the state's record of
    // them built after it: each its parameter's address and the bits of the value.
    struct SStalePort {
        uint32_t parameter;
        float value;
    };
    std::vector<SStalePort> stale;
    std::vector<uint8_t> stalePorts;
    // The save's own: another thread's load or save of the preset uses the preset's.
    KWChunkDataParser codec;
};

CLV2Plugin::CLV2Plugin(bool effect) : m_bEffect(effect), m_pEditorLink(std::make_shared<SLV2InstanceLink>()) {
    m_pEditorLink->plugin = this;
}

CLV2Plugin::~CLV2Plugin() {
    // An editor still open reaches this instance no more (it keeps the unit it shows).
    {
        const CLockScope<CLock> linkLock(&m_pEditorLink->lock);
        m_pEditorLink->plugin = nullptr;
    }
    // The transport blocks name the host loop: the unit lets them go first.
    if (m_pUnit) {
        m_pUnit->setTransportStateBlock(nullptr);
        m_pUnit->setMusicalContextBlock(nullptr);
        m_pUnit->setMIDIOutputEventBlock(nullptr);
    }
    m_pHost.reset();
    m_pUnit.reset();
    // After the unit, and so after the engine where this was the last instance.
    if (m_bHoldsRate) LetGoOfRate();
}

void CLV2Plugin::Log(LV2_URID type, const char* text) {
    if (m_Logger.log != nullptr && type != 0)
        m_Logger.log->printf(m_Logger.log->handle, type, "mirovel: %s\n", text);
    else
        std::fprintf(stderr, "mirovel: %s\n", text);
}

void CLV2Plugin::LogStartUpReports() {
    static std::mutex lock;
    static std::set<std::string> told;
    static bool toldForms = false;
    std::vector<std::string> reports;
    if (const CEngineInterface* engine = CEngineInterface::Instance()) reports = engine->GetStartUpWarnings();
    std::lock_guard<std::mutex> guard(lock);
    for (const std::string& report : reports)
        if (told.insert(report).second) Log(m_Logger.Warning, report.c_str());
    if (toldForms) return;
    toldForms = true;
    const std::string& refusal = simdforms::Refusal();
    if (!refusal.empty()) Log(m_Logger.Warning, refusal.c_str());
    std::string forms = simdforms::Describe();
    while (!forms.empty() && forms.back() == '\n') forms.pop_back();
    Log(m_Logger.Note, forms.c_str());
}

CLV2Plugin* CLV2Plugin::Instantiate(bool effect, double rate, const char* bundlePath,
                                    const LV2_Feature* const* features) {
    std::unique_ptr<CLV2Plugin> plugin(new CLV2Plugin(effect));
    plugin->m_fRate = rate;
    if (const auto* clock = static_cast<const lv2ports::SClock*>(FindFeature(features, lv2ports::kClockURI));
        clock != nullptr && clock->nanoseconds != nullptr)
        plugin->m_Clock = *clock;
    plugin->m_pMap = static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map)));
    // The log's message types are URIDs: without a map the messages go to standard error.
    if (plugin->m_pMap != nullptr)
        lv2_log_logger_init(&plugin->m_Logger, plugin->m_pMap,
                            static_cast<LV2_Log_Log*>(const_cast<void*>(FindFeature(features, LV2_LOG__log))));
    std::string reason;
    if (plugin->m_pMap == nullptr && !effect) {
        reason = "the host offers no URID map (" LV2_URID__map "), which the instrument needs to hear MIDI";
    } else if (!lv2ports::IsSupportedRate(rate)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the sample rate %.0f Hz is not one the synthesizer renders at (44100, "
                      "48000, 88200 or 96000)",
                      rate);
        reason = text;
    } else if (double playing = 0.0; !(plugin->m_bHoldsRate = TakeRate(rate, playing))) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "the sample rate %.0f Hz is not the %.0f Hz the plug-in's other instances in this "
                      "process play at: the instances alive at once play at one rate",
                      rate, playing);
        reason = text;
    } else {
        FindResources(bundlePath);
        plugin->Start(rate, features, reason);
    }
    if (!reason.empty()) {
        plugin->Log(plugin->m_Logger.Error, reason.c_str());
        return nullptr;
    }
    if (plugin->m_pMap == nullptr)
        plugin->Log(0, "the host offers no URID map (" LV2_URID__map
                       "): the effect plays its sound over its input "
                       "with no MIDI, transport or saved state");
    plugin->LogStartUpReports();
    return plugin.release();
}

bool CLV2Plugin::Start(double rate, const LV2_Feature* const* /*features*/, std::string& reason) {
    LV2_URID_Map* map = m_pMap;
    // Without a map every URID stays 0, which no event or state key carries.
    auto id = [map](const char* uri) { return map != nullptr ? map->map(map->handle, uri) : 0; };
    m_URIDs.atomChunk = id(LV2_ATOM__Chunk);
    m_URIDs.atomSequence = id(LV2_ATOM__Sequence);
    m_URIDs.atomObject = id(LV2_ATOM__Object);
    m_URIDs.atomBlank = id(LV2_ATOM__Blank);
    m_URIDs.atomFloat = id(LV2_ATOM__Float);
    m_URIDs.atomDouble = id(LV2_ATOM__Double);
    m_URIDs.atomInt = id(LV2_ATOM__Int);
    m_URIDs.atomLong = id(LV2_ATOM__Long);
    m_URIDs.midiEvent = id(LV2_MIDI__MidiEvent);
    m_URIDs.timePosition = id(LV2_TIME__Position);
    m_URIDs.timeBar = id(LV2_TIME__bar);
    m_URIDs.timeBarBeat = id(LV2_TIME__barBeat);
    m_URIDs.timeBeatsPerBar = id(LV2_TIME__beatsPerBar);
    m_URIDs.timeBeatUnit = id(LV2_TIME__beatUnit);
    m_URIDs.timeBeatsPerMinute = id(LV2_TIME__beatsPerMinute);
    m_URIDs.timeSpeed = id(LV2_TIME__speed);
    m_URIDs.stateData = id(lv2ports::kStateDataURI);
    m_URIDs.stateStalePorts = id(lv2ports::kStateStalePortsURI);
    m_URIDs.stateChanged = id(LV2_STATE__StateChanged);
    if (map != nullptr) lv2_atom_forge_init(&m_Forge, map);

    m_pUnit = std::make_shared<MirovelAUv3AudioUnit>();
    // The engine goes with the host's last instance: no thread of it outlives the instances.
    m_pUnit->setHoldsEngine(true, static_cast<int>(rate));
    AudioComponentDescription description = MirovelAUv3AudioUnit::componentDescription(m_bEffect);
    NSError error;
    if (!m_pUnit->initWithComponentDescription(description, &error, m_bEffect) || m_pUnit->getSynth() == nullptr ||
        m_pUnit->parameterTree() == nullptr) {
        reason = "the synthesizer did not start" +
                 (error.localizedDescription.empty() ? std::string() : ": " + error.localizedDescription);
        return false;
    }
    // Seeded as the offline host seeds by default, so that a sound renders the same bits here.
    CHostLoop::SeedRandomSources(*m_pUnit, CHostLoop::kDefaultSeed);
    // A load beside the blocks waits for the next one on the host's clock, as a save does.
    if (m_Clock.nanoseconds != nullptr) m_pUnit->getSynth()->SetClock(m_Clock.handle, m_Clock.nanoseconds);
    const std::shared_ptr<AVAudioFormat> format = AVAudioFormat::initStandardFormatWithSampleRate(rate, 2);
    for (const std::shared_ptr<AUAudioUnitBus>& bus : {m_pUnit->outputBus(), m_pUnit->inputBus()}) {
        if (bus != nullptr && !bus->setFormat(format, &error)) {
            reason = "the unit refuses the format: " + error.localizedDescription;
            return false;
        }
    }
    // The table of vector forms goes to the host's log (LogStartUpReports), not the unit's stderr.
    MirovelAUv3AudioUnit::s_bReportsVectorForms.store(false, std::memory_order_relaxed);
    if (!m_pUnit->allocateRenderResourcesAndReturnError(&error)) {
        reason = "the unit could not allocate its render resources: " + error.localizedDescription;
        return false;
    }

    m_Parameters = lv2ports::ParametersInPortOrder(*m_pUnit->parameterTree());
    m_ParameterPorts.assign(m_Parameters.size(), nullptr);
    m_LastPortValues.resize(m_Parameters.size());
    m_StalePortValues.assign(m_Parameters.size(), 0.0f);
    m_PortStates = std::make_unique<std::atomic<uint8_t>[]>(m_Parameters.size());
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        m_LastPortValues[i] = m_Parameters[i]->value();
        m_PortStates[i].store(kPortCurrent, std::memory_order_relaxed);
        const AUParameterAddress address = m_Parameters[i]->address();
        if (address >= m_PortByAddress.size()) m_PortByAddress.resize(address + 1, -1);
        m_PortByAddress[address] = static_cast<int>(i);
    }
    m_nSeenSoundChanges = m_pUnit->getPreset()->GetSoundChangeCount();
    m_InternalIndexes.assign(m_Parameters.size(), -1);
    m_BlockEndCells.assign(m_Parameters.size(), 0);
    m_HostChangeArriving.assign(m_Parameters.size(), 0);
    if (CParameterMetadata* metadata = CParameterMetadata::GetInstance()) {
        for (size_t i = 0; i < m_Parameters.size(); ++i)
            m_InternalIndexes[i] = metadata->GetInternalParameterIndex(static_cast<int>(m_Parameters[i]->address()));
    }
    FollowRenderChanges(true);
    m_pSaveCopy = std::make_unique<SSaveCopy>();
    m_pSaveCopy->stale.reserve(m_Parameters.size());
    m_pSaveCopy->stalePorts.reserve(m_Parameters.size() * 8);

    const size_t runRoom = m_Parameters.size() + kRunMidiRoom;
    m_RunEvents.reserve(runRoom);
    m_pRunLetGo = std::make_unique<CEventLetGo>();
    m_Scratch.assign(static_cast<size_t>(MirovelAUv3AudioUnit::kMaxFrames), 0.0f);
    m_pOutputList = AllocateAudioBufferList(2);
    m_pHost = std::make_unique<CHostLoop>(*m_pUnit, runRoom);
    m_pHost->InstallTransport(
        *m_pUnit, [this](double) { return m_Position; }, rate);
    m_pUnit->setMIDIOutputEventBlock(
        [this](AUEventSampleTime time, uint8_t, NSInteger length, const uint8_t* midi) -> OSStatus {
            WriteMidiOutput(time, length, midi);
            return noErr;
        });
    if (m_bEffect) {
        m_PullInput = [this](AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp, AUAudioFrameCount frames,
                             NSInteger, AudioBufferList* list) -> AUAudioUnitStatus {
            const int64_t offset = static_cast<int64_t>(timestamp->mSampleTime) - m_nRunStart;
            if (offset < 0 || offset + frames > m_nRunFrames) return kAudioUnitErr_NoConnection;
            for (uint32_t b = 0; b < list->mNumberBuffers && b < 2; ++b) {
                float* out = static_cast<float*>(list->mBuffers[b].mData);
                if (out == nullptr) return kAudioUnitErr_NoConnection;
                // A lone input (the right one silent since the start) is heard on both sides.
                const float* in = b == 0 || !m_bRightInputHeard ? m_pInLeft : m_pInRight;
                if (in != nullptr)
                    std::memcpy(out, in + offset, sizeof(float) * frames);
                else
                    std::memset(out, 0, sizeof(float) * frames);
                list->mBuffers[b].mDataByteSize = frames * 4;
            }
            return noErr;
        };
    }
    m_Position.moving = false;
    return true;
}

void CLV2Plugin::ConnectPort(uint32_t port, void* data) {
    switch (port) {
        case lv2ports::kEventsIn: m_pEventsIn = static_cast<const LV2_Atom_Sequence*>(data); return;
        case lv2ports::kEventsOut: m_pEventsOut = static_cast<LV2_Atom_Sequence*>(data); return;
        case lv2ports::kOutLeft: m_pOutLeft = static_cast<float*>(data); return;
        case lv2ports::kOutRight: m_pOutRight = static_cast<float*>(data); return;
        case lv2ports::kLatency: m_pLatency = static_cast<float*>(data); return;
        case lv2ports::kFreewheel: m_pFreewheel = static_cast<const float*>(data); return;
        default: break;
    }
    if (m_bEffect && port == lv2ports::kInLeft) {
        m_pInLeft = static_cast<const float*>(data);
        return;
    }
    if (m_bEffect && port == lv2ports::kInRight) {
        m_pInRight = static_cast<const float*>(data);
        return;
    }
    const uint32_t first = lv2ports::FirstParameterPort(m_bEffect);
    if (port >= first && port - first < m_ParameterPorts.size())
        m_ParameterPorts[port - first] = static_cast<const float*>(data);
}

void CLV2Plugin::Activate() {
    // A new instance's unit has just started playing; one activated again starts over.
    if (m_bActivatedBefore) StartOver();
    m_bActivatedBefore = true;
    m_nTime = 0;
    m_bRightInputHeard = false;
    m_nPad = 0;
    m_nPendingMidi = 0;
}

void CLV2Plugin::Deactivate() {
    // The run before is no period of a host that plays now: the next save waits for none, and a
    // load applies at once rather than wait for a block.
    m_nLastRunFrames.store(0, std::memory_order_relaxed);
    m_pUnit->getSynth()->PauseBlocks();
}

int64_t CLV2Plugin::Now() const {
    if (m_Clock.nanoseconds != nullptr) return m_Clock.nanoseconds(m_Clock.handle);
    // CLOCK_MONOTONIC, read without a call into the kernel.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int32_t CLV2Plugin::ReportedLatency() const {
    return m_pUnit->latencyFrames() + std::max(m_pUnit->outputDelayFrames(false), m_pUnit->outputDelayFrames(true));
}

void CLV2Plugin::PadOutput(uint32_t frames) {
    const int32_t pad = std::clamp<int32_t>(
        ReportedLatency() - m_pUnit->latencyFrames() - m_pUnit->outputDelayFrames(m_bOffline), 0, kPadFrames - 1);
    // A new delay starts from silence, so that what comes after the switch does not hang on
    // what played before it.
    if (pad != m_nPad) {
        std::memset(m_Pad, 0, sizeof m_Pad);
        m_nPadWrite = 0;
        m_nPad = pad;
    }
    if (pad == 0) return;
    float* outputs[2] = {m_pOutLeft, m_pOutRight};
    for (int side = 0; side < 2; ++side) {
        float* out = outputs[side];
        if (out == nullptr) continue;
        float* ring = m_Pad[side];
        uint32_t write = m_nPadWrite;
        for (uint32_t i = 0; i < frames; ++i) {
            ring[write] = out[i];
            out[i] = ring[(write - static_cast<uint32_t>(pad)) & (kPadFrames - 1)];
            write = (write + 1) & (kPadFrames - 1);
        }
    }
    m_nPadWrite = (m_nPadWrite + frames) & (kPadFrames - 1);
}

void CLV2Plugin::StartOver() {
    {
        // Under the preset lock: the editor sets the cells it resets, a save reads the glides it
        // ends, and a restore rewrites them on other threads, each under it.
        const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
        CHostLoop::StartOver(*m_pUnit, CHostLoop::kDefaultSeed);
    }
    m_nTime = 0;
    m_bRightInputHeard = false;
    // The output's pad and the MIDI waiting in it belong to the sound from before.
    m_nPad = 0;
    m_nPendingMidi = 0;
}

void CLV2Plugin::TakeUnitChanges(std::vector<std::pair<uint32_t, float>>& into) {
    into.clear();
    // The sound changes since run() last looked are followed at once: a host may not run the
    // plug-in while its transport stands.
    const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
    FollowUnitChanges();
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        uint8_t stale = kPortStale;
        if (m_PortStates[i].compare_exchange_strong(stale, kPortStaleTold, std::memory_order_acq_rel))
            into.emplace_back(static_cast<uint32_t>(i), m_Parameters[i]->value());
    }
}

bool CLV2Plugin::IsHostsOwnValue(size_t parameter, float value) {
    if (parameter >= m_Parameters.size()) return false;
    const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
    return !IsStaleView(parameter, value);
}

bool CLV2Plugin::IsStaleView(size_t parameter, float value) const {
    return m_PortStates[parameter].load(std::memory_order_relaxed) != kPortCurrent &&
           SameStoredPortValue(value, m_StalePortValues[parameter]);
}

void CLV2Plugin::MarkUnitValue(size_t parameter, float value, EPortState stale) {
    const uint8_t state = m_PortStates[parameter].load(std::memory_order_relaxed);
    if (std::memcmp(&value, &m_LastPortValues[parameter], sizeof value) == 0) {
        // The unit's value is the port's again.
        if (state != kPortCurrent && m_StalePortValues[parameter] == m_LastPortValues[parameter])
            m_PortStates[parameter].store(kPortCurrent, std::memory_order_release);
        return;
    }
    if (state == kPortCurrent) m_StalePortValues[parameter] = m_LastPortValues[parameter];
    // A port to tell the UI of stays so, and is told again when the UI had an earlier value.
    if (stale == kPortStale || state == kPortCurrent)
        m_PortStates[parameter].store(static_cast<uint8_t>(stale), std::memory_order_release);
}

void CLV2Plugin::FollowUnitChanges() {
    const uint32_t changes = m_pUnit->getPreset()->GetSoundChangeCount();
    if (changes == m_nSeenSoundChanges) return;
    m_nSeenSoundChanges = changes;
    m_bStateChangeToTell = true;
    for (size_t i = 0; i < m_Parameters.size(); ++i) MarkUnitValue(i, m_Parameters[i]->value(), kPortStale);
}

void CLV2Plugin::FollowRenderChanges(bool restarted) {
    CComplexMidiSynthPreset& preset = *m_pUnit->getPreset();
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        const int32_t* cell = preset.GetParameterAddress(m_InternalIndexes[i]);
        if (cell == nullptr) continue;
        if (*cell == m_BlockEndCells[i]) {
            // At rest and no glide left: whatever the host set has arrived. A glide may stand
            // still for a block (one shorter than the engine's, which renders ahead).
            if (m_HostChangeArriving[i] != 0 && !IsGliding(preset, i)) m_HostChangeArriving[i] = 0;
            continue;
        }
        m_BlockEndCells[i] = *cell;
        if (restarted || m_HostChangeArriving[i] != 0) continue;
        MarkUnitValue(i, m_Parameters[i]->value(), kPortStaleKept);
        m_bStateChangeToTell = true;
    }
}

bool CLV2Plugin::IsGliding(const CComplexMidiSynthPreset& preset, size_t parameter) const {
    const int index = m_InternalIndexes[parameter];
    const CModulateableParameter* cell = index >= 0 ? preset.GetModulateableParameter(index) : nullptr;
    return cell != nullptr && cell->m_nAutomationIndex >= 0;
}

void CLV2Plugin::CollectParameterChanges() {
    // The ports a host hands back with a restore (set before the restore or after it) are the
    // session's values: the first block after it plays them from its first frame, as a state
    // that held them would, rather than gliding to them from the restored sound.
    const bool restoredPorts = m_bRestoredPortsToTake;
    m_bRestoredPortsToTake = false;
    for (size_t i = 0; i < m_ParameterPorts.size(); ++i) {
        if (m_ParameterPorts[i] == nullptr) continue;
        const float value = *m_ParameterPorts[i];
        // Bits, not values: a NaN the host writes is a change once, not one every block.
        if (std::memcmp(&value, &m_LastPortValues[i], sizeof value) == 0) continue;
        m_LastPortValues[i] = value;
        // A stale port set to the value the host held there is the host restoring its stored
        // view of a sound the unit changed itself: the unit's state stands. Any other value is
        // the host's (the UI's write of the unit's value, the user's change).
        if (IsStaleView(i, value)) continue;
        m_PortStates[i].store(kPortCurrent, std::memory_order_release);
        m_HostChangeArriving[i] = 1;
        if (restoredPorts) {
            m_pUnit->applyHostValueAtOnce(m_InternalIndexes[i], value);
            continue;
        }
        m_RunEvents.push_back(
            SHostEvent{m_nTime, MakeParameterRenderEvent(m_nTime, m_Parameters[i]->address(), value)});
    }
}

void CLV2Plugin::ReadPosition(const LV2_Atom_Object* object, SMusicalPosition& at) const {
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr, *tempo = nullptr,
                   *speed = nullptr;
    lv2_atom_object_get(object, m_URIDs.timeBar, &bar, m_URIDs.timeBarBeat, &barBeat, m_URIDs.timeBeatsPerBar,
                        &beatsPerBar, m_URIDs.timeBeatUnit, &beatUnit, m_URIDs.timeBeatsPerMinute, &tempo,
                        m_URIDs.timeSpeed, &speed, 0);
    auto number = [this](const LV2_Atom* atom, double& into) {
        if (atom == nullptr) return false;
        if (atom->type == m_URIDs.atomFloat)
            into = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
        else if (atom->type == m_URIDs.atomDouble)
            into = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
        else if (atom->type == m_URIDs.atomInt)
            into = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
        else if (atom->type == m_URIDs.atomLong)
            into = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
        else
            return false;
        return true;
    };
    double value = 0.0;
    if (number(tempo, value) && value > 0.0 && value < 1000.0) at.tempo = value;
    if (number(beatsPerBar, value) && value >= 1.0 && value <= 1024.0) at.numerator = static_cast<int>(value);
    if (number(beatUnit, value) && value >= 1.0 && value <= 1024.0) at.denominator = static_cast<int>(value);
    if (number(speed, value)) at.moving = value != 0.0;
    double bars = 0.0, beats = 0.0;
    const bool hasBar = number(bar, bars);
    const bool hasBeat = number(barBeat, beats);
    if (hasBar || hasBeat) at.beat = (bars * at.numerator + beats) * 4.0 / at.denominator;
}

void CLV2Plugin::WriteMidiOutput(AUEventSampleTime time, NSInteger length, const uint8_t* bytes) {
    if (!m_bOutputOpen || length <= 0 || length > 3) return;
    // As late as the sound it belongs to: the output stage's frames after the unit's time, in a
    // later block where they lie beyond this one.
    const int64_t frame =
        std::clamp<int64_t>(time - m_nRunStart, 0, m_nRunFrames > 0 ? m_nRunFrames - 1 : 0) + m_nMidiDelay;
    if (frame < static_cast<int64_t>(m_nRunFrames)) {
        ForgeMidi(frame, length, bytes);
        return;
    }
    if (m_nPendingMidi >= kMaxPendingMidi) return;
    SPendingMidi& pending = m_PendingMidi[m_nPendingMidi++];
    pending.time = m_nRunStart + frame;
    pending.length = static_cast<uint8_t>(length);
    std::memcpy(pending.bytes, bytes, static_cast<size_t>(length));
}

void CLV2Plugin::SendPendingMidi() {
    size_t kept = 0;
    for (size_t i = 0; i < m_nPendingMidi; ++i) {
        const SPendingMidi pending = m_PendingMidi[i];
        const int64_t frame = pending.time - m_nRunStart;
        if (frame < static_cast<int64_t>(m_nRunFrames))
            ForgeMidi(std::max<int64_t>(frame, 0), pending.length, pending.bytes);
        else
            m_PendingMidi[kept++] = pending;
    }
    m_nPendingMidi = kept;
}

void CLV2Plugin::ForgeMidi(int64_t frame, NSInteger length, const uint8_t* bytes) {
    if (!m_bOutputOpen) return;
    // In the sequence's order, inside the block.
    frame = std::max(frame, m_nLastOutFrame);
    m_nLastOutFrame = frame;
    if (lv2_atom_forge_frame_time(&m_Forge, frame) == 0 ||
        lv2_atom_forge_atom(&m_Forge, static_cast<uint32_t>(length), m_URIDs.midiEvent) == 0 ||
        lv2_atom_forge_write(&m_Forge, bytes, static_cast<uint32_t>(length)) == 0)
        m_bOutputOpen = false;
}

void CLV2Plugin::ForgeStateChanged() {
    // At the block's last frame, after its MIDI.
    const int64_t frame = std::max<int64_t>(m_nLastOutFrame, m_nRunFrames > 0 ? m_nRunFrames - 1 : 0);
    LV2_Atom_Forge_Frame object;
    if (lv2_atom_forge_frame_time(&m_Forge, frame) == 0 ||
        lv2_atom_forge_object(&m_Forge, &object, 0, m_URIDs.stateChanged) == 0) {
        // No room left in the host's buffer: the next block tells it.
        m_bOutputOpen = false;
        const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
        m_bStateChangeToTell = true;
        return;
    }
    lv2_atom_forge_pop(&m_Forge, &object);
}

void CLV2Plugin::RenderSegment(uint32_t start, uint32_t frames) {
    float* left = m_pOutLeft != nullptr ? m_pOutLeft + start : m_Scratch.data();
    float* right = m_pOutRight != nullptr ? m_pOutRight + start : m_Scratch.data();
    CHostLoop::PrepareStereoOutput(*m_pOutputList, frames, left, right);
    const AUAudioUnitStatus status =
        m_pHost->Render(m_nRunStart + start, frames, *m_pOutputList, m_bEffect ? &m_PullInput : nullptr);
    if (status != noErr) {
        std::memset(left, 0, sizeof(float) * frames);
        std::memset(right, 0, sizeof(float) * frames);
    }
}

void CLV2Plugin::Run(uint32_t frames) {
    // What a save beside the render knows of it: a run goes on, for how long a period and since
    // when (see WaitForARunsEnd).
    m_nRunsStarted.fetch_add(1, std::memory_order_relaxed);
    m_nLastRunFrames.store(frames, std::memory_order_relaxed);
    m_nLastRunStart.store(Now(), std::memory_order_relaxed);
    // A host's export (freewheeling) renders as the offline host does: program changes and wave
    // loads complete before the render goes on.
    const bool offline = m_pFreewheel != nullptr && *m_pFreewheel > 0.5f;
    if (offline != m_bOffline) {
        m_bOffline = offline;
        m_pUnit->setRenderingOffline(offline);
        // An export starts from the sound as activated, whatever the host played before it (a
        // session load's cycles, notes still ringing), so that two exports are the same bits.
        if (offline) StartOver();
    }
    m_nRunStart = m_nTime;
    m_nRunFrames = frames;
    m_nLastOutFrame = 0;
    m_bOutputOpen = false;
    if (m_pEventsOut != nullptr && m_pMap != nullptr) {
        // The host gives the buffer's capacity as the sequence's size.
        lv2_atom_forge_set_buffer(&m_Forge, reinterpret_cast<uint8_t*>(m_pEventsOut), m_pEventsOut->atom.size);
        m_bOutputOpen = lv2_atom_forge_sequence_head(&m_Forge, &m_OutFrame, 0) != 0;
    }
    const bool sequenceOpen = m_bOutputOpen;
    // Without a sequence to write into, what waits is dropped.
    if (!sequenceOpen) m_nPendingMidi = 0;
    m_nMidiDelay = ReportedLatency() - m_pUnit->latencyFrames();
    SendPendingMidi();
    const bool hearsEvents = m_pEventsIn != nullptr && m_pMap != nullptr;
    if (m_bEffect && !m_bRightInputHeard && m_pInRight != nullptr && m_pInRight != m_pInLeft)
        m_bRightInputHeard = std::any_of(m_pInRight, m_pInRight + frames, [](float x) { return x != 0.0f; });

    m_RunEvents.clear();
    m_nRunPositions = 0;
    {
        const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
        FollowUnitChanges();
        CollectParameterChanges();
    }
    if (hearsEvents) {
        // Channel messages only, as the unit's render events carry them.
        auto channelMessage = [this](const LV2_Atom_Event* event, MidiPacket& packet) {
            if (event->body.type != m_URIDs.midiEvent || event->body.size < 1 || event->body.size > 3) return false;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
            if (bytes[0] < 0x80 || bytes[0] >= 0xF0) return false;
            packet =
                MakeMidiPacket(0, bytes[0], event->body.size > 1 ? bytes[1] : 0, event->body.size > 2 ? bytes[2] : 0);
            return true;
        };
        // A run with more MIDI than the unit takes whole lets go of some, counted first.
        MidiPacket packet;
        size_t messages = 0;
        LV2_ATOM_SEQUENCE_FOREACH(m_pEventsIn, event) {
            if (channelMessage(event, packet)) ++messages;
        }
        const bool lettingGo = messages > kRunMidiRoom;
        CEventLetGo& letGo = *m_pRunLetGo;
        if (lettingGo) {
            letGo.Start(m_pUnit->getSynth()->GetRemoteControllers());
            LV2_ATOM_SEQUENCE_FOREACH(m_pEventsIn, event) {
                if (channelMessage(event, packet)) letGo.Count(packet);
            }
            letGo.Plan(kRunMidiRoom);
        }
        // A host's sequence is in time order; one that is not plays each event at the later of its
        // frame and the one before, so that the run's list stays in order (the host loop links
        // such a list where it stands, with no copy to make).
        int64_t lastFrame = 0;
        LV2_ATOM_SEQUENCE_FOREACH(m_pEventsIn, event) {
            const int64_t frame =
                std::max(lastFrame, std::clamp<int64_t>(event->time.frames, 0, frames > 0 ? frames - 1 : 0));
            lastFrame = frame;
            if (event->body.type == m_URIDs.midiEvent) {
                if (!channelMessage(event, packet) || (lettingGo && !letGo.Keeps(packet))) continue;
                m_RunEvents.push_back(SHostEvent{
                    m_nTime + frame, MakeMIDIRenderEvent(m_nTime + frame, packet.status, packet.data1, packet.data2)});
            } else if ((event->body.type == m_URIDs.atomObject || event->body.type == m_URIDs.atomBlank) &&
                       reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype == m_URIDs.timePosition) {
                // Each change starts from the one before it in the block.
                SMusicalPosition at = m_nRunPositions > 0 ? m_RunPositions[m_nRunPositions - 1].position : m_Position;
                ReadPosition(reinterpret_cast<const LV2_Atom_Object*>(&event->body), at);
                if (m_nRunPositions < kMaxRunPositions) ++m_nRunPositions;
                m_RunPositions[m_nRunPositions - 1] = SPositionChange{static_cast<uint32_t>(frame), at};
            }
        }
        // Only ends, changes and system messages were left past the room: the channel's turn-off
        // ends what the lost ones would have ended.
        if (lettingGo && letGo.LosesEnds()) m_pUnit->getSynth()->TurnOffVoices(false);
    }
    m_pHost->TakeEvents(m_RunEvents);

    // One render call from each transport change to the next, none longer than the unit takes.
    uint32_t done = 0;
    size_t nextPosition = 0;
    const uint32_t longest = static_cast<uint32_t>(MirovelAUv3AudioUnit::kMaxFrames);
    while (done < frames) {
        while (nextPosition < m_nRunPositions && m_RunPositions[nextPosition].frame <= done)
            m_Position = m_RunPositions[nextPosition++].position;
        uint32_t end = std::min(frames, done + longest);
        if (nextPosition < m_nRunPositions) end = std::min(end, m_RunPositions[nextPosition].frame);
        RenderSegment(done, end - done);
        done = end;
    }
    while (nextPosition < m_nRunPositions) m_Position = m_RunPositions[nextPosition++].position;

    bool tellStateChange = false;
    {
        const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
        // A sound the block itself loaded (a program change offline) first, so that the cells it
        // moved are that one change.
        FollowUnitChanges();
        FollowRenderChanges(false);
        // Whatever changed the unit's state itself since the last block (a program change, a
        // preset from the editor's browser, the render's own changes of its values): the host
        // hears of it, once, so that it takes its session for changed.
        tellStateChange = m_bStateChangeToTell && m_bOutputOpen;
        if (tellStateChange) m_bStateChangeToTell = false;
    }
    if (tellStateChange) ForgeStateChanged();
    PadOutput(frames);
    // After the block, which may have changed the settings' factors.
    if (m_pLatency != nullptr) *m_pLatency = static_cast<float>(ReportedLatency());

    m_bOutputOpen = false;
    if (sequenceOpen) lv2_atom_forge_pop(&m_Forge, &m_OutFrame);
    m_nTime += frames;
    if (m_nTime >= kClockLimit) {
        m_nTime -= kClockStep;
        for (size_t i = 0; i < m_nPendingMidi; ++i) m_PendingMidi[i].time -= kClockStep;
    }
    m_RunThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_nRunsEnded.fetch_add(1, std::memory_order_release);
}

void CLV2Plugin::WaitForARunsEnd() {
    // A host that plays calls run() once a period, and the render takes the preset lock in it:
    // a copy taken between two runs with half a period or more before the next one is due holds
    // up no block, where a copy at any instant may hold up the block that starts meanwhile. A
    // host that ran nothing since the last save, deactivated the instance, or saves on the
    // thread that runs it, between its blocks, is not waited on. Else the save waits one period
    // of the last run (its frames at the rate) at the most: for the run that goes on to end, or
    // for the next one to start and end, which a playing host starts a period after the last
    // one (an eighth more for a thread woken late, other plug-ins before this one in the host's
    // cycle); a host that has not started one by then has stopped, or holds its cycle for the
    // save.
    const uint64_t ended = m_nRunsEnded.load(std::memory_order_acquire);
    const uint32_t frames = m_nLastRunFrames.load(std::memory_order_relaxed);
    if (ended != m_nRunsEndedAtSave && frames > 0 &&
        m_RunThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        const int64_t period = static_cast<int64_t>(static_cast<double>(frames) * 1e9 / m_fRate);
        const int64_t lastStart = m_nLastRunStart.load(std::memory_order_relaxed);
        const int64_t start = Now();
        const bool between = m_nRunsStarted.load(std::memory_order_relaxed) == ended;
        if (!between || start >= lastStart + period / 2) {
            for (int64_t now = start; m_nRunsEnded.load(std::memory_order_acquire) == ended; now = Now()) {
                const bool running = m_nRunsStarted.load(std::memory_order_relaxed) != ended;
                if (now >= start + period || (!running && now >= lastStart + period + period / 8)) break;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
    }
    m_nRunsEndedAtSave = m_nRunsEnded.load(std::memory_order_acquire);
}

void CLV2Plugin::CopyStateToSave() {
    FollowUnitChanges();
    SSaveCopy& copy = *m_pSaveCopy;
    m_pUnit->getPreset()->CopySavedValues(copy.values);
    // A value still gliding to what was set is saved at the glide's end, the value a restore sets
    // again, not where it is now. A port value no run() has taken yet is the host's to hand back
    // with its record of the port: the save reads no port.
    m_pUnit->getSynth()->CopyGlideEnds(copy.values.cells, CComplexMidiSynthPreset::m_cstNumberOfParameters);
    copy.stale.clear();
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_PortStates[i].load(std::memory_order_relaxed) != kPortCurrent)
            copy.stale.push_back({static_cast<uint32_t>(i), m_StalePortValues[i]});
}

LV2_State_Status CLV2Plugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (m_pMap == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    // A host may save while run() renders: the preset lock, which the render takes while it
    // changes the cells, holds them at one instant for the sound and the stale ports alike. It
    // is held for the copy alone; the state is built from the copy after it, so that the render
    // waits no longer than a copy takes. Saves on two threads at once take turns over the copy.
    const CLockScope<CLock> saving(&m_SaveLock);
    WaitForARunsEnd();
    {
        const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
        CopyStateToSave();
    }
    SSaveCopy& copy = *m_pSaveCopy;
    copy.stalePorts.clear();
    for (const SSaveCopy::SStalePort& stale : copy.stale) {
        uint32_t bits = 0;
        std::memcpy(&bits, &stale.value, sizeof bits);
        AppendWord(copy.stalePorts, static_cast<uint32_t>(m_Parameters[stale.parameter]->address()));
        AppendWord(copy.stalePorts, bits);
    }
    SPlugInChunk* chunk = nullptr;
    int32_t size = 0;
    if (m_pUnit->getPreset()->BuildPresetChunk(copy.values, true, copy.codec, &chunk, &size) != 0 || chunk == nullptr ||
        size <= 0)
        return LV2_STATE_ERR_UNKNOWN;
    const LV2_State_Status status = store(handle, m_URIDs.stateData, chunk, static_cast<size_t>(size),
                                          m_URIDs.atomChunk, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (status != LV2_STATE_SUCCESS || copy.stalePorts.empty()) return status;
    return store(handle, m_URIDs.stateStalePorts, copy.stalePorts.data(), copy.stalePorts.size(), m_URIDs.atomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status CLV2Plugin::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (m_pMap == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* value = retrieve(handle, m_URIDs.stateData, &size, &type, &flags);
    if (value == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != m_URIDs.atomChunk) return LV2_STATE_ERR_BAD_TYPE;
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    NSDictionary state;
    state.setObject(NSData(bytes, bytes + size), "data");
    // The host runs no block beside a restore (its instantiation class): the load applies itself
    // at once rather than wait for one.
    m_pUnit->getSynth()->PauseBlocks();
    // Data the unit cannot read is refused, and the sound and what the ports are to it stay as
    // they were.
    if (!m_pUnit->loadFullState(state)) return LV2_STATE_ERR_UNKNOWN;
    CComplexMidiSynthPreset& preset = *m_pUnit->getPreset();

    // The state's sound is the unit's; the ports it names stale hold, in the host's stored
    // values, a sound before, whether the host sets them before this call or after it.
    size_t staleSize = 0;
    uint32_t staleType = 0;
    const void* staleValue = retrieve(handle, m_URIDs.stateStalePorts, &staleSize, &staleType, &flags);
    const uint8_t* record = staleType == m_URIDs.atomChunk ? static_cast<const uint8_t*>(staleValue) : nullptr;
    const CLockScope<CChannelInterface> presetLock(m_pUnit->getSynth());
    m_nSeenSoundChanges = preset.GetSoundChangeCount();
    // The host set this state itself: nothing of the unit's own is left to tell it.
    m_bStateChangeToTell = false;
    m_bRestoredPortsToTake = true;
    FollowRenderChanges(true);
    // The ports are taken afresh from the restored sound: a port whose value differs from it is
    // the host's own (its session's record of a value set just before the save, which the state
    // may not hold yet), whichever order the host sets the ports and the state in, and the next
    // block plays it at once.
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        m_PortStates[i].store(kPortCurrent, std::memory_order_release);
        m_LastPortValues[i] = m_Parameters[i]->value();
    }
    for (size_t at = 0; record != nullptr && at + 8 <= staleSize; at += 8) {
        const uint32_t address = ReadWord(record + at);
        const uint32_t bits = ReadWord(record + at + 4);
        if (address >= m_PortByAddress.size() || m_PortByAddress[address] < 0) continue;
        const size_t i = static_cast<size_t>(m_PortByAddress[address]);
        std::memcpy(&m_StalePortValues[i], &bits, sizeof bits);
        m_PortStates[i].store(kPortStale, std::memory_order_release);
    }
    return LV2_STATE_SUCCESS;
}
