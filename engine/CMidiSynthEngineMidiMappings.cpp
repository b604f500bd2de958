// The engine's global MIDI mappings: the table, its configuration keys and its export text; and the engine's jobs for the worker.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CChannelInterface.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CSettings.h"
#include "foundation/CWorkerJobHandlers.h"
#include "foundation/SParameterDefinition.h"

// Keeps a table of entries that tie a parameter index and a channel to a controller number, and
// moves it between the engine's arrays, the settings and an export text. Only entries below the
// count are valid, so adding and removing write the entry arrays first and store the new count
// last. The settings hold a parameter by the id of its definition, which loading turns back into
// an index. Saving and exporting share one walk over the table, so both produce the same keys and
// values. The last part gathers the engine's job functions into one handler table and registers
// it.
char CMidiSynthEngine::strmidilearnparameters[CMidiSynthEngine::kMidiParamsStrSize] = "";

namespace {

constexpr int kKeyNameSize = 32;

// The number is padded to two digits, so 7 gives "Global Midi Mapping 07". That is 22 characters
// and a terminator, well inside kKeyNameSize.
void GlobalMidiMappingKey(int number, char (&key)[kKeyNameSize]) {
    snprintf(key, sizeof(key), "Global Midi Mapping %02d", number);
}

CMasterChunk* MasterChunk() { return CParameterMetadata::GetInstance()->GetMasterChunk(); }

// The stored value of an entry: "<parameter id>,<controller>,<channel>"; false when the
// parameter has no definition (the entry cannot be stored by name).
bool FormatMapping(int parameter, int controller, int channel, char* out, size_t size) {
    CMasterChunk* master = MasterChunk();
    const SParameterDefinition* definition = master != nullptr ? master->GetParameter(parameter) : nullptr;
    if (definition == nullptr) return false;
    // snprintf returns the length the full text would have had, so the check below turns a cut-off
    // value into false instead of letting half an entry be stored.
    const int written = snprintf(out, size, "%s,%d,%d", definition->id, controller, channel);
    return written > 0 && static_cast<size_t>(written) < size;
}

void RemoveGlobalMidiMappingKeys(CSettings* settings) {
    if (settings == nullptr) return;
    char key[kKeyNameSize];
    // Goes through every possible number, not just the current count, because the settings may
    // hold more entries than the table does now.
    for (int i = 0; i < CMidiSynthEngine::kMaxGlobalMidiMappings; ++i) {
        GlobalMidiMappingKey(i, key);
        settings->RemoveSetting(key);
    }
}

}  // namespace

// Copies one entry out; a caller passes null for a part it does not need. False means the index is
// outside the count, and the outputs are then left untouched.
bool CMidiSynthEngine::GetGlobalMidiMapping(int index, int16_t* controller, int16_t* parameter,
                                            int16_t* channel) const {
    if (index < 0 || index >= GetNumberOfGlobalMidiMappings()) return false;
    if (controller != nullptr) *controller = m_nGlobalMidiMappingController[index].load(std::memory_order_relaxed);
    if (parameter != nullptr) *parameter = m_nGlobalMidiMappingParameter[index].load(std::memory_order_relaxed);
    if (channel != nullptr) *channel = m_nGlobalMidiMappingChannel[index].load(std::memory_order_relaxed);
    return true;
}

// Adds the stored entries to those already in the table and returns the resulting count. Reading
// ends at the first number whose key lacks a name or a controller, so stored keys have to be
// numbered without gaps.
int CMidiSynthEngine::LoadGlobalMidiMappings() {
    CMasterChunk* master = MasterChunk();
    char key[kKeyNameSize];
    for (int i = 0; i < kMaxGlobalMidiMappings; ++i) {
        // Entries past the count are not valid; clearing keeps stale values out of view.
        if (i >= GetNumberOfGlobalMidiMappings()) {
            m_nGlobalMidiMappingParameter[i].store(0, std::memory_order_relaxed);
            m_nGlobalMidiMappingController[i].store(0, std::memory_order_relaxed);
            m_nGlobalMidiMappingChannel[i].store(0, std::memory_order_relaxed);
        }
        if (m_pSettings == nullptr) break;
        GlobalMidiMappingKey(i, key);
        const char* name = m_pSettings->GetSetting(key, 0);
        const char* controllerText = m_pSettings->GetSetting(key, 1);
        if (name == nullptr || controllerText == nullptr) break;
        const char* channelText = m_pSettings->GetSetting(key, 2);
        // An entry without a third field gets channel 0.
        const int channel = channelText != nullptr ? atoi(channelText) : 0;
        const int index = master != nullptr ? master->GetParameterIndex(name) : -1;
        const int controller = atoi(controllerText);
        // An unknown parameter name or a controller of 0 or below skips just this entry; the keys
        // after it are still read.
        if (index < 0 || controller <= 0) continue;
        AddGlobalMidiMapping(index, controller, channel);
    }
    return GetNumberOfGlobalMidiMappings();
}

// A parameter and channel pair occurs once: adding it again replaces its controller in place. With
// parameter 12 on channel 0 tied to controller 20, adding (12, 74, 0) changes 20 to 74 and leaves
// the count alone, while (12, 74, 1) becomes a new entry.
void CMidiSynthEngine::AddGlobalMidiMapping(int parameterIndex, int controller, int channel) {
    const int count = GetNumberOfGlobalMidiMappings();
    if (count >= kMaxGlobalMidiMappings) return;
    const int16_t parameter = static_cast<int16_t>(parameterIndex);
    const int16_t midiChannel = static_cast<int16_t>(channel);
    for (int i = 0; i < count; ++i) {
        if (m_nGlobalMidiMappingParameter[i].load(std::memory_order_relaxed) == parameter &&
            m_nGlobalMidiMappingChannel[i].load(std::memory_order_relaxed) == midiChannel) {
            m_nGlobalMidiMappingController[i].store(static_cast<int16_t>(controller), std::memory_order_relaxed);
            return;
        }
    }
    m_nGlobalMidiMappingParameter[count].store(parameter, std::memory_order_relaxed);
    m_nGlobalMidiMappingController[count].store(static_cast<int16_t>(controller), std::memory_order_relaxed);
    m_nGlobalMidiMappingChannel[count].store(midiChannel, std::memory_order_relaxed);
    // The count goes up after the three values are in place, with release order, so a thread that
    // reads the new count with acquire order also sees the entry it covers.
    m_nNumberOfGlobalMidiMappings.store(count + 1, std::memory_order_release);
}

// Removes the first entry of the parameter, whatever its channel; a parameter without an entry
// changes nothing.
void CMidiSynthEngine::RemoveGlobalMidiMapping(int parameterIndex) {
    const int count = GetNumberOfGlobalMidiMappings();
    const int16_t parameter = static_cast<int16_t>(parameterIndex);
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
        if (m_nGlobalMidiMappingParameter[i].load(std::memory_order_relaxed) == parameter) found = i;
    if (found < 0) return;
    // Closes the gap by moving the later entries down one place, which keeps their order. With
    // four entries and found at 1, entries 2 and 3 move to 1 and 2 and the count becomes 3.
    for (int i = found; i + 1 < count; ++i) {
        m_nGlobalMidiMappingParameter[i].store(m_nGlobalMidiMappingParameter[i + 1].load(std::memory_order_relaxed),
                                               std::memory_order_relaxed);
        m_nGlobalMidiMappingController[i].store(m_nGlobalMidiMappingController[i + 1].load(std::memory_order_relaxed),
                                                std::memory_order_relaxed);
        m_nGlobalMidiMappingChannel[i].store(m_nGlobalMidiMappingChannel[i + 1].load(std::memory_order_relaxed),
                                             std::memory_order_relaxed);
    }
    m_nNumberOfGlobalMidiMappings.store(count - 1, std::memory_order_release);
}

// Hands each entry that can be stored to visit as key and value text, until visit returns false.
// Both texts live in local buffers that the next entry overwrites, so visit must copy what it
// wants to keep.
template <typename Visit>
void CMidiSynthEngine::ForEachStoredGlobalMidiMapping(Visit visit) const {
    char key[kKeyNameSize];
    char value[128];
    int number = 0;
    const int count = GetNumberOfGlobalMidiMappings();
    for (int i = 0; i < count; ++i) {
        int16_t controller = 0, parameter = 0, channel = 0;
        GetGlobalMidiMapping(i, &controller, &parameter, &channel);
        if (!FormatMapping(parameter, controller, channel, value, sizeof(value))) continue;
        // The number advances only for entries that are handed out. If the second of three entries
        // has no definition, the others get 00 and 01; a gap at 01 would make
        // LoadGlobalMidiMappings stop before the third.
        GlobalMidiMappingKey(number++, key);
        if (!visit(key, value)) break;
    }
}

void CMidiSynthEngine::SaveGlobalMidiMappings() {
    if (m_pSettings == nullptr) return;
    // The old keys go first. After a save of five entries and then one of three, keys 03 and 04
    // would otherwise remain and come back at the next load.
    RemoveGlobalMidiMappingKeys(m_pSettings);
    ForEachStoredGlobalMidiMapping([](const char* key, const char* value) {
        m_pSettings->SetSetting(key, value);
        return true;
    });
}

// Empties both the stored keys and the table. Without settings the table is still emptied, and the
// old values stay in the arrays but lie past the count.
void CMidiSynthEngine::ClearGlobalMidiMappings() {
    RemoveGlobalMidiMappingKeys(m_pSettings);
    m_nNumberOfGlobalMidiMappings.store(0, std::memory_order_release);
}

// Builds one "key:value" line per entry in the static buffer and returns that buffer, so the next
// call overwrites the text an earlier caller received.
const char* CMidiSynthEngine::GetMidiParamsStr() {
    char* text = strmidilearnparameters;
    size_t used = 0;
    text[0] = '\0';
    ForEachStoredGlobalMidiMapping([&](const char* key, const char* value) {
        char line[256];
        const int length = snprintf(line, sizeof(line), "%s:%s\n", key, value);
        // Only whole lines: one that does not fit ends the text.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof(line) ||
            used + static_cast<size_t>(length) >= sizeof(strmidilearnparameters))
            return false;
        // The extra byte copies the terminator, so the text is complete after each line and the
        // next line starts on top of it. The size test above leaves room for that byte.
        memcpy(text + used, line, static_cast<size_t>(length) + 1);
        used += static_cast<size_t>(length);
        return true;
    });
    return text;
}

namespace {

int EngineReferences() { return CMidiSynthEngine::m_nReferences; }

// The change number is passed on untouched to the channel, together with the bank and program it
// was posted with.
void LoadPresetJob(CMidiChannel* channel, short bank, short program, uint32_t change) {
    if (channel != nullptr) ChannelInterface(channel)->LoadPostedProgramChange(bank, program, change);
}

void MakeEffectMemoryJob(CMidiChannel* channel) {
    if (channel != nullptr) ChannelInterface(channel)->MakeEffectMemory();
}

void SaveGlobalMidiMappingsJob() {
    CMidiSynthEngine* engine = CMidiSynthEngine::m_pInstance;
    if (engine == nullptr) return;
    // The mappings go into the settings before SaveConfig is called, so that the configuration
    // already has the current keys at that point.
    engine->SaveGlobalMidiMappings();
    engine->SaveConfig();
}

SEngineJobHandlers MakeEngineJobHandlers() {
    // Starting from an empty struct leaves any handler that is not filled in here as null. The
    // wave table manager fills in its own part, and the assignments after it set the engine's.
    SEngineJobHandlers handlers = {};
    handlers.pGetEngineReferences = EngineReferences;
    CWaveTableManager::FillJobHandlers(&handlers);
    handlers.pLoadPreset = LoadPresetJob;
    handlers.pSaveGlobalMidiMappings = SaveGlobalMidiMappingsJob;
    handlers.pMakeEffectMemory = MakeEffectMemoryJob;
    return handlers;
}

}  // namespace

void CMidiSynthEngine::RegisterJobHandlers() {
    // Only the address is handed over, so the table is static: it is built at the first call and
    // keeps its place for the rest of the process.
    static const SEngineJobHandlers handlers = MakeEngineJobHandlers();
    CWorkerJobHandlers::SetEngineHandlers(&handlers);
}
