// A small LV2 host over lilv for the plug-in's tests: the build's bundle through LV2_PATH,
// instances with their ports, MIDI and transport sequences, state and presets.
#include "tests/lv2/LilvHost.h"

#include <dlfcn.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "tests/support/SpectrumMeasure.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace lv2test {

namespace {

// Every audio buffer of an instance holds this many frames and RunBlock does not check against it,
// so a block length given to Render has to be 8192 or less.
constexpr uint32_t kMaxBlock = 8192;
// Room for a run of more than 10,000 MIDI events (24 bytes each in the sequence), as a host with
// a dense stream in a long block hands over; the input's for a flood of over 100,000.
constexpr size_t kSequenceBytes = 1 << 19;
constexpr size_t kInputSequenceBytes = 1 << 22;

// The process's one table of URIDs and of logged text, shared by every instance. The two
// containers mirror each other: the URI with number n is uris[n - 1], and ids maps it back to n,
// so both have to change together under the lock.
struct SUrids {
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    std::vector<std::string> logged;
};

// Allocated on first use and not freed, so it is still there for a thread of the plug-in that maps
// or logs while the process's statics are being destroyed.
SUrids& Urids() {
    static SUrids* urids = new SUrids();
    return *urids;
}

// Numbers a new URI by the table's size after appending it: the first gets 1, the second 2. Zero
// stays unused because LV2 reserves it for "no URID". A known URI gets its old number back, so ids
// are stable for the process.
LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
    SUrids& u = Urids();
    std::lock_guard<std::mutex> g(u.lock);
    const auto found = u.ids.find(uri);
    if (found != u.ids.end()) return found->second;
    u.uris.emplace_back(uri);
    return u.ids[uri] = static_cast<LV2_URID>(u.uris.size());
}

// Zero and numbers that Map has not handed out give null; the lower bound also keeps urid - 1 from
// wrapping.
const char* Unmap(LV2_URID_Unmap_Handle, LV2_URID urid) {
    SUrids& u = Urids();
    std::lock_guard<std::mutex> g(u.lock);
    return urid >= 1 && urid <= u.uris.size() ? u.uris[urid - 1].c_str() : nullptr;
}

// Stores at most 1023 characters of a message, but returns the full formatted length as vsnprintf
// reports it, so a long message's result is larger than what is kept.
int LogV(LV2_Log_Handle, LV2_URID, const char* format, va_list args) {
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    SUrids& u = Urids();
    std::lock_guard<std::mutex> g(u.lock);
    u.logged.emplace_back(text);
    return n;
}

int LogF(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = LogV(handle, type, format, args);
    va_end(args);
    return n;
}

// These have static storage because the features passed to instantiate point at them, and an
// instance may go on calling map, unmap and log for as long as it lives.
LV2_URID_Map g_Map = {nullptr, Map};
LV2_URID_Unmap g_Unmap = {nullptr, Unmap};
LV2_Log_Log g_Log = {nullptr, LogF, LogV};
const LV2_Feature g_MapFeature = {LV2_URID__map, &g_Map};
const LV2_Feature g_UnmapFeature = {LV2_URID__unmap, &g_Unmap};
const LV2_Feature g_LogFeature = {LV2_LOG__log, &g_Log};
// The features for saving and restoring state; the null ends the list. The constructor builds its
// own list, which can carry one feature more.
const LV2_Feature* const g_Features[] = {&g_MapFeature, &g_UnmapFeature, &g_LogFeature, nullptr};

LV2_URID Id(const char* uri) { return Map(nullptr, uri); }

// lilv's world is no thread-safe object: a host that makes instances on several threads asks it
// one thread at a time, and calls the plug-in's own instantiate and cleanup outside that lock.
std::mutex& WorldLock() {
    // The mutex is not recursive: Plugin takes it itself, so it must not be called by code that
    // already holds it.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// The plug-in's descriptor, from its library opened once for the process (as lilv opens it for an
// instance). Under the world lock.
const LV2_Descriptor* Descriptor(const LilvPlugin* plugin) {
    // Failed lookups are cached too: a library that did not open, or that has no such URI, stays
    // null for the rest of the process and is not tried again.
    static std::map<std::string, const LV2_Descriptor*>* found = new std::map<std::string, const LV2_Descriptor*>();
    const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    const auto known = found->find(uri);
    if (known != found->end()) return known->second;
    const LV2_Descriptor* descriptor = nullptr;
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    // The handle is not kept or closed, since the descriptor returned points into the library and
    // has to stay valid for every later instance.
    void* library = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    lilv_free(path);
    auto entry =
        library != nullptr ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor")) : nullptr;
    // LV2 libraries list their plug-ins by index and end the list with null, so the search stops
    // at the URI wanted or at the first null.
    for (uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i) {
        const LV2_Descriptor* candidate = entry(i);
        if (candidate == nullptr) break;
        if (uri == candidate->URI) descriptor = candidate;
    }
    return (*found)[uri] = descriptor;
}

}  // namespace

// The initialiser of the static runs once, even when several threads arrive together, and the
// others wait for it. The environment has to be complete before lilv_world_load_all, which
// searches LV2_PATH, and before the first instance, which is why the lookups here go through this
// function.
LilvWorld* World() {
    static LilvWorld* world = [] {
        // The unit's library keeps its user folders below a folder of this process; the bundle
        // finds its resources beside itself.
        const testsupport::TempFolder* folder = &testsupport::ProcessFolder();
        // An installed copy's test names its own bundles.
        const char* bundles = std::getenv("MIROVEL_LV2_TEST_BUNDLES");
        setenv("LV2_PATH", bundles != nullptr ? bundles : (testpaths::BuildDir() + "/lv2").c_str(), 1);
        setenv("MIROVEL_LIBRARY_DIR", folder->File("Library").c_str(), 1);
        setenv("MIROVEL_APP_GROUP_DIR", folder->File("AppGroup").c_str(), 1);
        setenv("MIROVEL_DOCUMENTS_DIR", folder->File("Documents").c_str(), 1);
        setenv("MIROVEL_CACHES_DIR", folder->File("Caches").c_str(), 1);
        setenv("MIROVEL_TMP_DIR", folder->File("tmp").c_str(), 1);
        unsetenv("MIROVEL_RESOURCE_ROOT");
        LilvWorld* made = lilv_world_new();
        lilv_world_load_all(made);
        return made;
    }();
    return world;
}

// World() is called before the lock is taken. The plug-in returned belongs to the world, so the
// caller does not free it; it is null when no loaded bundle has the URI.
const LilvPlugin* Plugin(const char* uri) {
    LilvWorld* world = World();
    std::lock_guard<std::mutex> guard(WorldLock());
    LilvNode* node = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return plugin;
}

LV2_URID_Map* UridMap() { return &g_Map; }
LV2_URID_Unmap* UridUnmap() { return &g_Unmap; }

// Returns a copy made under the lock, so a test can read it while instances go on logging.
std::vector<std::string> LoggedMessages() {
    SUrids& u = Urids();
    std::lock_guard<std::mutex> g(u.lock);
    return u.logged;
}

// Works in four stages: the descriptor and bundle path are looked up under the world's lock, the
// plug-in is instantiated outside it, the ports are read and connected under it again, and the
// instance is activated after it is released. A failure on the way returns early with m_pInstance
// still null, which callers test through instance().
CInstance::CInstance(const char* uri, double rate, const LV2_Feature* feature) : m_pPlugin(Plugin(uri)), m_fRate(rate) {
    if (m_pPlugin == nullptr) return;
    LilvWorld* world = World();
    const LV2_Descriptor* descriptor = nullptr;
    std::string bundle;
    {
        std::lock_guard<std::mutex> guard(WorldLock());
        descriptor = Descriptor(m_pPlugin);
        char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(m_pPlugin)), nullptr);
        if (path != nullptr) bundle = path;
        lilv_free(path);
    }
    // With no extra feature the null in its place already ends the list, and the last entry is
    // simply not reached.
    const LV2_Feature* const features[] = {&g_MapFeature, &g_UnmapFeature, &g_LogFeature, feature, nullptr};
    LV2_Handle handle =
        descriptor != nullptr ? descriptor->instantiate(descriptor, rate, bundle.c_str(), features) : nullptr;
    if (handle == nullptr) return;
    // Made by hand rather than by lilv so that instantiate can run outside the lock; the
    // lilv_instance_ calls work on it through its descriptor and handle. The destructor therefore
    // cleans up and deletes it itself instead of passing it to lilv_instance_free.
    m_pInstance = new LilvInstance{descriptor, handle, nullptr};
    std::unique_lock<std::mutex> guard(WorldLock());
    const uint32_t count = lilv_plugin_get_num_ports(m_pPlugin);
    // All buffers get their final size before any port is connected. The plug-in keeps the
    // addresses given to connect_port, so resizing one of these vectors later would leave it with
    // a dangling pointer.
    m_Controls.assign(count, 0.0f);
    m_EventsIn.assign(kInputSequenceBytes, 0);
    m_EventsOut.assign(kSequenceBytes, 0);
    m_BlockLeft.assign(kMaxBlock, 0.0f);
    m_BlockRight.assign(kMaxBlock, 0.0f);
    m_BlockInLeft.assign(kMaxBlock, 0.0f);
    m_BlockInRight.assign(kMaxBlock, 0.0f);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    std::vector<float> defaults(count, 0.0f);
    lilv_plugin_get_port_ranges_float(m_pPlugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(m_pPlugin, i);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(m_pPlugin, port));
        m_PortBySymbol[symbol] = i;
        const bool isInput = lilv_port_is_a(m_pPlugin, port, input);
        if (lilv_port_is_a(m_pPlugin, port, control)) {
            // lilv reports a port without a default as NaN, which would otherwise reach the
            // plug-in as a control value.
            m_Controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port(m_pInstance, i, &m_Controls[i]);
            // The freewheel port is a control input that tells of the host's mode, so it is
            // connected but left out of the parameters.
            if (isInput && symbol != "freewheel") m_ParameterPorts.push_back(i);
        } else if (lilv_port_is_a(m_pPlugin, port, audio)) {
            // Audio ports are told apart by symbol, and one that matches none of the three named
            // here gets the right input's buffer.
            float* buffer = symbol == "out_left"    ? m_BlockLeft.data()
                            : symbol == "out_right" ? m_BlockRight.data()
                            : symbol == "in_left"   ? m_BlockInLeft.data()
                                                    : m_BlockInRight.data();
            // A left input marks the plug-in as an effect, which makes RunBlock fill the input
            // buffers before each run.
            if (symbol == "in_left") m_bEffect = true;
            lilv_instance_connect_port(m_pInstance, i, buffer);
        } else {
            // What is neither control nor audio is taken for an event port and gets the atom
            // sequence of its direction.
            lilv_instance_connect_port(m_pInstance, i, isInput ? m_EventsIn.data() : m_EventsOut.data());
        }
    }
    lilv_node_free(input);
    lilv_node_free(control);
    lilv_node_free(audio);
    // Released first because Activate runs the plug-in's own code.
    guard.unlock();
    Activate();
}

// LV2 wants an active instance deactivated before cleanup. An instance whose construction failed
// has nothing to release.
CInstance::~CInstance() {
    if (m_pInstance == nullptr) return;
    Deactivate();
    // The library stays open for the process (Descriptor): the instance is the plug-in's alone.
    m_pInstance->lv2_descriptor->cleanup(m_pInstance->lv2_handle);
    delete m_pInstance;
}

void CInstance::Reactivate() {
    Deactivate();
    Activate();
}

// The m_bActive flag keeps activate and deactivate strictly paired, as LV2 demands, so a repeated
// call of either has no effect.
void CInstance::Deactivate() {
    if (m_pInstance == nullptr || !m_bActive) return;
    lilv_instance_deactivate(m_pInstance);
    m_bActive = false;
}

void CInstance::Activate() {
    if (m_pInstance == nullptr || m_bActive) return;
    lilv_instance_activate(m_pInstance);
    m_bActive = true;
}

// An unknown symbol gives 0, which is also the first port's index, so the result does not tell a
// miss from that port.
uint32_t CInstance::PortIndex(const std::string& symbol) const {
    const auto found = m_PortBySymbol.find(symbol);
    return found != m_PortBySymbol.end() ? found->second : 0;
}

std::vector<std::string> CInstance::ParameterSymbols() const {
    std::vector<std::string> symbols;
    for (const uint32_t port : m_ParameterPorts)
        symbols.push_back(
            lilv_node_as_string(lilv_port_get_symbol(m_pPlugin, lilv_plugin_get_port_by_index(m_pPlugin, port))));
    return symbols;
}

// Runs one block: forges the input sequence, offers the plug-in an empty output sequence, fills an
// effect's inputs, runs, then collects audio and events. Both event lists must be sorted by frame
// and lie within this block, as Render prepares them. Callers count frames from the instance's
// start, while the plug-in sees them from the block's start.
void CInstance::RunBlock(uint32_t frames, const std::vector<SMidiEvent>& midi,
                         const std::vector<SPositionEvent>& positions) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &g_Map);
    lv2_atom_forge_set_buffer(&forge, m_EventsIn.data(), m_EventsIn.size());
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    // Transport first at a frame, as hosts send it before the notes there.
    size_t p = 0, m = 0;
    // A merge that compares just the heads of the two lists. With a position and a note both at
    // frame 100, 100 <= 100 takes the position first; with the note at 99 the note goes first.
    while (p < positions.size() || m < midi.size()) {
        const bool takePosition = p < positions.size() && (m >= midi.size() || positions[p].frame <= midi[m].frame);
        if (takePosition) {
            const SPositionEvent& at = positions[p++];
            // Made relative to the block: an event at frame 300 in a block that starts at 256 is
            // sent as 44.
            lv2_atom_forge_frame_time(&forge, at.frame - m_nFrame);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object(&forge, &object, 0, Id(LV2_TIME__Position));
            lv2_atom_forge_key(&forge, Id(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, at.tempo);
            lv2_atom_forge_key(&forge, Id(LV2_TIME__speed));
            lv2_atom_forge_float(&forge, at.speed);
            lv2_atom_forge_key(&forge, Id(LV2_TIME__beatsPerBar));
            lv2_atom_forge_float(&forge, 4.0f);
            lv2_atom_forge_key(&forge, Id(LV2_TIME__beatUnit));
            lv2_atom_forge_int(&forge, 4);
            lv2_atom_forge_key(&forge, Id(LV2_TIME__bar));
            lv2_atom_forge_long(&forge, at.bar);
            lv2_atom_forge_key(&forge, Id(LV2_TIME__barBeat));
            lv2_atom_forge_float(&forge, at.barBeat);
            // Closes the object before the next event is forged; otherwise that event would be
            // counted as part of it.
            lv2_atom_forge_pop(&forge, &object);
        } else {
            const SMidiEvent& e = midi[m++];
            lv2_atom_forge_frame_time(&forge, e.frame - m_nFrame);
            // The header announces 3 bytes and the write pads them to 8, so with the 8-byte time
            // stamp and the 8-byte header an event takes 24 bytes.
            lv2_atom_forge_atom(&forge, 3, Id(LV2_MIDI__MidiEvent));
            // A run the sequence cannot hold would lose its last events before the plug-in.
            if (lv2_atom_forge_write(&forge, e.bytes, 3) == 0) ADD_FAILURE() << "the run's MIDI fills the sequence";
        }
    }
    lv2_atom_forge_pop(&forge, &sequence);
    LV2_Atom_Sequence* out = reinterpret_cast<LV2_Atom_Sequence*>(m_EventsOut.data());
    out->atom.type = Id(LV2_ATOM__Sequence);
    // On the way in, the size tells the plug-in how much room follows the header: 524288 - 8 =
    // 524280 bytes. It is set again for every block because the plug-in writes the size it used
    // over it.
    out->atom.size = static_cast<uint32_t>(m_EventsOut.size() - sizeof(LV2_Atom));
    if (m_bEffect) {
        for (uint32_t i = 0; i < frames; ++i) {
            // Input is read at the instance's running frame, and past the end of either channel
            // the effect hears silence.
            const size_t at = static_cast<size_t>(m_nFrame + i);
            m_BlockInLeft[i] = at < m_InputLeft.size() ? m_InputLeft[at] : 0.0f;
            m_BlockInRight[i] = at < m_InputRight.size() ? m_InputRight[at] : 0.0f;
        }
    }
    lilv_instance_run(m_pInstance, frames);
    m_Left.insert(m_Left.end(), m_BlockLeft.begin(), m_BlockLeft.begin() + frames);
    m_Right.insert(m_Right.end(), m_BlockRight.begin(), m_BlockRight.begin() + frames);
    // Times in the output are relative to the block, so m_nFrame is added to bring them back to
    // the instance's count. State change notices are kept as frames alone, and MIDI messages
    // longer than 3 bytes are left out, as SMidiEvent has no room for them.
    LV2_ATOM_SEQUENCE_FOREACH(out, event) {
        if (event->body.type == Id(LV2_ATOM__Object) &&
            reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype == Id(LV2_STATE__StateChanged))
            m_StateChanges.push_back(m_nFrame + event->time.frames);
        if (event->body.type != Id(LV2_MIDI__MidiEvent) || event->body.size > 3) continue;
        SMidiEvent e;
        e.frame = m_nFrame + event->time.frames;
        std::memcpy(e.bytes, LV2_ATOM_BODY_CONST(&event->body), event->body.size);
        m_MidiOut.push_back(e);
    }
    // Advanced last, since the input, the events sent and the events received are all placed by
    // the block's first frame.
    m_nFrame += frames;
}

// Cuts the span into blocks so that every control change falls on a block's start. For 256 frames
// from 0 with blocks of {128} and a change at 64, the runs are 0 to 64, 64 to 192 and 192 to 256.
// The block list must not be empty and its lengths must be above zero, or the loop could not
// advance. Changes and events placed outside the span are not applied.
void CInstance::Render(int64_t frames, const std::vector<uint32_t>& blocks, const std::vector<SMidiEvent>& midi,
                       const std::vector<SPositionEvent>& positions, const std::vector<SControlChange>& changes) {
    const int64_t end = m_nFrame + frames;
    size_t next = 0;
    while (m_nFrame < end) {
        // Written on the thread that runs the instance, as a host writes its control ports in its
        // render cycle: nothing else of the plug-in's reads them.
        for (const SControlChange& change : changes)
            if (change.frame == m_nFrame) Control(change.symbol) = change.value;
        // The lengths are used in rotation. A block cut short still uses up its entry: with {128,
        // 256} and a change at 64, the second block asks for 256, not for the remaining 64.
        int64_t length = std::min<int64_t>(blocks[next++ % blocks.size()], end - m_nFrame);
        // Each hit shortens the block further, so the nearest change wins whatever the order of
        // the list: changes at 100 and then 64 give 100, then 64.
        for (const SControlChange& change : changes)
            if (change.frame > m_nFrame && change.frame < m_nFrame + length) length = change.frame - m_nFrame;
        std::vector<SMidiEvent> blockMidi;
        // Half-open on the right, so an event on a boundary goes to the block that starts there
        // and is sent once. The list's order is kept, which is why it has to be sorted by frame
        // already.
        for (const SMidiEvent& e : midi)
            if (e.frame >= m_nFrame && e.frame < m_nFrame + length) blockMidi.push_back(e);
        std::vector<SPositionEvent> blockPositions;
        for (const SPositionEvent& e : positions)
            if (e.frame >= m_nFrame && e.frame < m_nFrame + length) blockPositions.push_back(e);
        RunBlock(static_cast<uint32_t>(length), blockMidi, blockPositions);
    }
}

namespace {

// Called by lilv for each port while a state is made. It hands out the address of the instance's
// own value, so the control must not be changed during the save.
const void* GetPortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
    CInstance* instance = static_cast<CInstance*>(self);
    *size = sizeof(float);
    *type = Id(LV2_ATOM__Float);
    return &instance->Control(symbol);
}

// Takes a float and ignores a value of another type or size, leaving the port as it was.
void SetPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
    CInstance* instance = static_cast<CInstance*>(self);
    if (type == Id(LV2_ATOM__Float) && size == sizeof(float))
        std::memcpy(&instance->Control(symbol), value, sizeof(float));
}

}  // namespace

// The caller owns the result and frees it with lilv_state_free. With ports false no getter is
// passed, so the state holds just what the plug-in itself stores.
LilvState* CInstance::Save(bool ports) {
    return lilv_state_new_from_instance(m_pPlugin, m_pInstance, &g_Map, nullptr, nullptr, nullptr, nullptr,
                                        ports ? GetPortValue : nullptr, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                        g_Features);
}

// By default one lilv call restores the plug-in's own state and then sets the ports. With
// portsFirst the ports are written beforehand, and the restore gets no setter so that they are not
// written again. Either way this writes the controls the plug-in reads in run, so the instance
// must not be rendering meanwhile.
void CInstance::Restore(const LilvState* state, bool portsFirst) {
    if (!portsFirst) {
        lilv_state_restore(state, m_pInstance, SetPortValue, this, 0, g_Features);
        return;
    }
    lilv_state_emit_port_values(state, SetPortValue, this);
    lilv_state_restore(state, m_pInstance, nullptr, nullptr, 0, g_Features);
}

SMidiEvent Note(int64_t frame, uint8_t status, uint8_t key, uint8_t velocity) {
    SMidiEvent e;
    e.frame = frame;
    e.bytes[0] = status;
    e.bytes[1] = key;
    e.bytes[2] = velocity;
    return e;
}

// The nodes returned are borrowed from holder, so the caller frees holder with lilv_nodes_free,
// and not before it has finished with the list. A preset without a label is listed under an empty
// name.
std::vector<std::pair<const LilvNode*, std::string>> Presets(const LilvPlugin* plugin, LilvNodes*& holder) {
    LilvWorld* world = World();
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    holder = lilv_plugin_get_related(plugin, presetClass);
    std::vector<std::pair<const LilvNode*, std::string>> presets;
    LILV_FOREACH(nodes, i, holder) {
        const LilvNode* preset = lilv_nodes_get(holder, i);
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        presets.emplace_back(preset, name != nullptr ? lilv_node_as_string(name) : "");
        lilv_node_free(name);
    }
    lilv_node_free(presetClass);
    lilv_node_free(label);
    return presets;
}

bool AssignMidiPrograms(const std::vector<std::string>& files) {
    // Called for its effect: it sets the folder variable read on the next line, which may not
    // exist before the world is made.
    World();
    const std::filesystem::path folder = std::getenv("MIROVEL_APP_GROUP_DIR");
    std::filesystem::create_directories(folder);
    std::string programs;
    for (size_t i = 0; i < files.size(); ++i)
        programs += "<MidiProgram index=\"" + std::to_string(i) + "\" filePath=\"" + testpaths::BuildDir() +
                    "/share/mirovel/Presets/" + files[i] + ".tvpr\"/>";
    return testsupport::WriteTextFile((folder / "MidiPrograms.xml").string(),
                                      "<TarvexMidiBanks><MidiBank bankName=\"Test\" bankNumber=\"0\">" + programs +
                                          "</MidiBank></TarvexMidiBanks>\n");
}

// Gives the plug-in's own data as Turtle text, for comparing two sounds. Port values are left out
// by Save(false), so a difference comes from the stored data alone. Without that data in the state
// the result is empty.
std::string SoundOf(CInstance& instance) {
    LilvState* state = instance.Save(false);
    char* text = lilv_state_to_string(World(), UridMap(), UridUnmap(), state, "urn:sound", nullptr);
    const std::string all = text != nullptr ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    const size_t key = all.find("urn:dravo-audio:mirovel#data");
    // The slice runs from the key to the " ;" that ends its statement. If there is none, the
    // length is larger than what remains and substr stops at the end of the text.
    return key == std::string::npos ? std::string() : all.substr(key, all.find(" ;", key) - key);
}

// Takes the first preset whose label matches exactly. True means that its state was found and
// passed to Restore, which sets the ports after the plug-in's state; it does not report how the
// plug-in took it.
bool LoadPreset(CInstance& instance, const char* uri, const std::string& name) {
    LilvNodes* holder = nullptr;
    bool found = false;
    for (const auto& [node, label] : Presets(Plugin(uri), holder)) {
        if (label != name) continue;
        // The preset's data, as a host reads it when the preset is chosen.
        lilv_world_load_resource(World(), node);
        LilvState* state = lilv_state_new_from_world(World(), &g_Map, node);
        if (state != nullptr) instance.Restore(state);
        found = state != nullptr;
        lilv_state_free(state);
        break;
    }
    // Freed after the loop because the node used inside it belongs to this collection.
    lilv_nodes_free(holder);
    return found;
}

// Writes a format 0 file: one track, 480 ticks to the quarter note, a tempo and then the events.
// They must be in frame order, as a delta time cannot be negative, and each must be a full
// three-byte message.
std::string StandardMidiFile(const std::vector<SMidiEvent>& events, double tempo, double rate) {
    std::string track;
    // MIDI's variable-length number: seven bits a byte, highest group first, the top bit set on
    // all but the last. The groups are collected lowest first and written backwards: 480 is 3 *
    // 128 + 96, stored as 60 and 83 and written as 83 60. Five bytes are enough for 32 bits.
    auto variable = [&track](uint32_t value) {
        uint8_t bytes[5];
        int n = 0;
        bytes[n++] = value & 0x7F;
        while ((value >>= 7) != 0) bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
        while (n > 0) track += static_cast<char>(bytes[--n]);
    };
    // The tempo event holds microseconds per quarter note in three bytes, highest first: 120 beats
    // a minute gives 500000, or 07 A1 20.
    const uint32_t microseconds = static_cast<uint32_t>(std::lround(60000000.0 / tempo));
    variable(0);
    track += std::string("\xFF\x51\x03", 3);
    for (int shift = 16; shift >= 0; shift -= 8) track += static_cast<char>((microseconds >> shift) & 0xFF);
    const double ticksPerFrame = 480.0 * tempo / 60.0 / rate;
    int64_t last = 0;
    for (const SMidiEvent& e : events) {
        // Each tick is computed from the absolute frame and then subtracted from the last, so
        // rounding does not build up over the track. The small addition keeps a product that lands
        // just under a whole tick from being floored to the one before.
        const int64_t tick = static_cast<int64_t>(std::floor(static_cast<double>(e.frame) * ticksPerFrame + 1e-9));
        variable(static_cast<uint32_t>(tick - last));
        last = tick;
        track.append(reinterpret_cast<const char*>(e.bytes), 3);
    }
    // The end-of-track event with its zero delta. The explicit length is needed because the bytes
    // contain zeros, at which a plain C string would end.
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk";
    // Taken after the end-of-track event is appended, since the chunk's length counts it.
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((track.size() >> shift) & 0xFF);
    return file + track;
}

// Walks the chunks that follow the 12-byte RIFF header until it finds the samples. The format
// chunk is not looked at: the data is taken as 32-bit floats, and channels stay interleaved. A
// file without a complete data chunk gives an empty vector.
std::vector<float> ReadFloatWave(const std::string& path) {
    const std::string bytes = testsupport::ReadTextFile(path);
    std::vector<float> frames;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0 && at + 8 + size <= bytes.size()) {
            frames.resize(size / 4);
            std::memcpy(frames.data(), bytes.data() + at + 8, frames.size() * 4);
            break;
        }
        // Chunks start at even offsets, so an odd size has a padding byte after it: a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return frames;
}

// Writes a stereo file of 32-bit floats; the longer channel is cut to the length of the shorter.
bool WriteFloatWave(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                    int rate) {
    const uint32_t frames = static_cast<uint32_t>(std::min(left.size(), right.size()));
    std::string file = "RIFF";
    auto put = [&file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The RIFF size counts all that follows it: the WAVE tag, the format chunk and the data chunk
    // with their headers. For 100 frames that is 36 + 800 = 836, eight less than the file's
    // length.
    put(4 + 8 + 16 + 8 + frames * 8, 4);
    file += "WAVEfmt ";
    // The format chunk's fields in order: its size, 3 for IEEE float, two channels, the rate,
    // bytes per second, bytes per frame and bits per sample. At 44100 Hz the bytes per second are
    // 352800.
    put(16, 4);
    put(3, 2);
    put(2, 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate) * 8, 4);
    put(8, 2);
    put(32, 2);
    file += "data";
    put(frames * 8, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (const float sample : {left[i], right[i]}) file.append(reinterpret_cast<const char*>(&sample), 4);
    return testsupport::WriteTextFile(path, file);
}

// Starts this same test binary again to run the test DISABLED_<suite>.Run in a process of its own,
// with a fresh world, URID table and environment-driven folders. The step and its folder travel in
// two variables, which the child reads through StepName and StepFolder.
int RunStep(const std::string& suite, const std::string& step, const std::string& folder) {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::vector<std::string> environment =
        testsupport::EnvironmentWith({"MIROVEL_LV2_STEP=" + step, "MIROVEL_LV2_STEP_FOLDER=" + folder});
    return testsupport::RunShowingFailures(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_" + suite + ".Run"}, &environment);
}

// Null when the variable is not set, as in a test run that RunStep did not start.
const char* StepName() { return std::getenv("MIROVEL_LV2_STEP"); }
const char* StepFolder() { return std::getenv("MIROVEL_LV2_STEP_FOLDER"); }

// The comparison is strict, a negative start counts as 0, and -1 means that no sample from there
// on is louder than the threshold.
int64_t FirstFrameAbove(const std::vector<float>& x, int64_t from, float threshold) {
    for (int64_t i = std::max<int64_t>(from, 0); i < static_cast<int64_t>(x.size()); ++i)
        if (std::fabs(x[static_cast<size_t>(i)]) > threshold) return i;
    return -1;
}

// Ten times the logarithm of the mean square, which equals twenty times that of the RMS: a
// constant 0.5 gives 0.25, about -6 dB. Silence and an empty range give -400 instead of minus
// infinity. A NaN among the samples also gives -400, because the sum then fails the comparison
// with zero.
double RmsDecibels(const float* x, size_t n) {
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i];
    return n > 0 && sum > 0.0 ? 10.0 * std::log10(sum / static_cast<double>(n)) : -400.0;
}

}  // namespace lv2test
