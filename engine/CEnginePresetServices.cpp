// The engine's answers to what the live preset and the parameter value lists ask of it.
#include "engine/CEnginePresetServices.h"

#include <cstdio>

#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CResourceObject.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/CSynthVoice.h"
#include "engine/IEngineLibrary.h"
#include "foundation/CLock.h"
#include "foundation/CSettings.h"

// Finds the engine a request is about, passes the request to that engine, its waveform manager or
// its library, and supplies a fallback when a link in that chain is null. The two Engine overloads
// make the choice: what the caller names comes first, then m_pEngine. Playing state is read from
// the channel's last voice instead. Oscillator data is held by reference: MoveWaveResource swaps
// references without a lock, while StageWaveResources and RunInLoadTurn run a caller's function
// under the manager's load lock or in the channel's load turn.
CMidiSynthEngine* CEnginePresetServices::Engine(CMidiSynthEngine* engine) const {
    return engine != nullptr ? engine : m_pEngine;
}

// A channel that has no engine counts like no channel, so m_pEngine answers for both. The result
// is still null when m_pEngine is null too, which is why callers test it.
CMidiSynthEngine* CEnginePresetServices::Engine(CMidiChannel* channel) const {
    if (channel != nullptr && channel->GetEngine() != nullptr) return channel->GetEngine();
    return m_pEngine;
}

// The manager is asked of the engine at each call and not kept here, because an engine has none
// before its start-up makes one or after its teardown frees it. Callers must expect null.
CWaveTableManager* CEnginePresetServices::WaveTables(CMidiChannel* channel) const {
    CMidiSynthEngine* e = Engine(channel);
    return e != nullptr ? e->GetWaveTables() : nullptr;
}

int CEnginePresetServices::GetNumberOfHissNoiseModels(CMidiSynthEngine* engine) {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->GetNumberOfHissNoiseModels() : 0;
}

// The range is tested here because GetHissNoiseModel stops the program for an index outside its
// list. With six models, 0 to 5 give a name, while -1 and 6 give the empty text.
const char* CEnginePresetServices::GetHissNoiseModelName(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    if (e == nullptr || index < 0 || index >= e->GetNumberOfHissNoiseModels()) return "";
    return e->GetHissNoiseModel(index)->m_szName;
}

int CEnginePresetServices::GetNumberOfScalaScales(CMidiSynthEngine* engine) {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->GetNumberOfScales() : 0;
}

// The index needs no test here: GetScale answers null outside the list, and the call then does
// nothing. The name and group lookups below rely on the same rule.
void CEnginePresetServices::LoadScalaScale(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    if (scale != nullptr) scale->LoadScale();
}

const char* CEnginePresetServices::GetScalaScaleName(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    return scale != nullptr ? scale->GetName() : "";
}

const char* CEnginePresetServices::GetScalaScaleGroup(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    return scale != nullptr ? scale->GetCategory() : "";
}

int CEnginePresetServices::GetNumberOfWavetables(CMidiSynthEngine* engine) {
    CMidiSynthEngine* e = Engine(engine);
    CWaveTableManager* manager = e != nullptr ? e->GetWaveTables() : nullptr;
    return manager != nullptr ? manager->GetNumberOfWavetables() : 0;
}

// Null means either no engine or an engine that runs without a library. The skin, tag and bank
// methods treat both cases alike.
IEngineLibrary* CEnginePresetServices::Library(CMidiSynthEngine* engine) const {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->Library() : nullptr;
}

int CEnginePresetServices::GetNumberOfSkins(CMidiSynthEngine* engine) {
    IEngineLibrary* library = Library(engine);
    return library != nullptr ? library->GetNumberOfSkins() : 0;
}

// The index goes to the library unchecked. A null answer becomes the empty text, so the caller can
// use the result as a C string without a test.
const char* CEnginePresetServices::GetSkinFullName(CMidiSynthEngine* engine, int index) {
    IEngineLibrary* library = Library(engine);
    const char* name = library != nullptr ? library->GetSkinFullName(index) : nullptr;
    return name != nullptr ? name : "";
}

const char* CEnginePresetServices::GetSkinName(CMidiSynthEngine* engine, int index) {
    IEngineLibrary* library = Library(engine);
    const char* name = library != nullptr ? library->GetSkinName(index) : nullptr;
    return name != nullptr ? name : "";
}

// Without a library the answer is 100, not 0 as for the counts.
int CEnginePresetServices::GetSkinScale(CMidiSynthEngine* engine, int index) {
    IEngineLibrary* library = Library(engine);
    return library != nullptr ? library->GetSkinScale(index) : 100;
}

int CEnginePresetServices::GetNumberOfProductTags(CMidiSynthEngine* engine) {
    IEngineLibrary* library = Library(engine);
    return library != nullptr ? library->GetNumberOfProductTags() : 0;
}

const char* CEnginePresetServices::GetProductTag(CMidiSynthEngine* engine, int index) {
    IEngineLibrary* library = Library(engine);
    const char* tag = library != nullptr ? library->GetProductTag(index) : nullptr;
    return tag != nullptr ? tag : "";
}

// 0 is also the index of the first scale, so a caller cannot tell an unknown name, a null name or
// a missing engine from a match at the head of the list.
int CEnginePresetServices::GetScaleIndex(CMidiChannel* channel, const char* name) {
    CMidiSynthEngine* e = Engine(channel);
    return (e != nullptr && name != nullptr) ? e->GetScaleIndex(name) : 0;
}

// On false nothing was loaded and name is untouched. On true the scale has been loaded and name,
// when given, holds its name.
bool CEnginePresetServices::LoadPresetScale(CMidiChannel* channel, int index, char* name) {
    CMidiSynthEngine* e = Engine(channel);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    if (scale == nullptr) return false;
    scale->LoadScale();
    // The buffer behind name must hold 64 bytes: a longer scale name is cut to 63 characters plus
    // the terminator.
    if (name != nullptr) snprintf(name, 64, "%s", scale->GetName());
    return true;
}

// The setting numbers are fixed by this switch, so callers depend on their order. An unknown
// number gives 0, the same as no engine.
int CEnginePresetServices::GetEngineSetting(CMidiChannel* channel, int setting) {
    CMidiSynthEngine* e = Engine(channel);
    if (e == nullptr) return 0;
    switch (setting) {
        case 0: return e->GetEngineQuality();
        case 1: return e->GetEngineBufferSize();
        case 2: return e->GetOfflineEngineQuality();
        case 3: return e->GetOfflineEngineBufferSize();
        default: return 0;
    }
}

// A channel's own rate wins over the engine's. 44100 is used only when there is neither a channel
// nor m_pEngine.
int CEnginePresetServices::GetSampleRate(CMidiChannel* channel) {
    if (channel != nullptr) return channel->GetSampleRate();
    return m_pEngine != nullptr ? m_pEngine->GetPlaybackRate() : 44100;
}

// The table is chosen by the channel's sample rate and the engine's shortest and longest envelope
// durations. When there is no engine, or no table for those three values, the base class supplies
// one. GetDelays works the same way and must use the same three values, so that both tables
// describe the same steps.
const float* CEnginePresetServices::GetEnvelopeDurations(CMidiChannel* channel) {
    const CMidiSynthEngine* e = Engine(channel);
    const float* durations = e != nullptr
                                 ? CSynthTables::EnvelopeDurationsAt(
                                       GetSampleRate(channel), e->GetMinEnvelopeDuration(), e->GetMaxEnvelopeDuration())
                                 : nullptr;
    return durations != nullptr ? durations : CPresetEngineServices::GetEnvelopeDurations(channel);
}

const int32_t* CEnginePresetServices::GetDelays(CMidiChannel* channel) {
    const CMidiSynthEngine* e = Engine(channel);
    const int32_t* delays = e != nullptr ? CSynthTables::DelaysAt(GetSampleRate(channel), e->GetMinEnvelopeDuration(),
                                                                  e->GetMaxEnvelopeDuration())
                                         : nullptr;
    return delays != nullptr ? delays : CPresetEngineServices::GetDelays(channel);
}

int CEnginePresetServices::GetAutomationRampLength(CMidiChannel* channel) {
    return channel != nullptr ? channel->GetAutomationSmoothingLength() : 0;
}

CSynthVoice* CEnginePresetServices::GetLastVoice(CMidiChannel* channel) {
    return channel != nullptr ? channel->GetLastVoice() : nullptr;
}

// The voice's sources are one array, and the result points into it. It is therefore usable only as
// long as the voice keeps that array, and the range test is what keeps the pointer inside it.
CModulationSource* CEnginePresetServices::GetModulationSource(CSynthVoice* voice, int index) {
    if (voice == nullptr || index < 0 || index >= CComplexMidiSynth::kNumberOfSources) return nullptr;
    CModulationSource* sources = voice->GetModulationSources();
    return sources != nullptr ? sources + index : nullptr;
}

// Fills all count places whatever the voice offers: the first n come from the voice and the rest
// become 0. If count is two more than kNumberOfModulators, the last two values are 0. A count of 0
// writes nothing and still returns true.
bool CEnginePresetServices::GetLastVoiceModulators(CMidiChannel* channel, float* values, int count) {
    CSynthVoice* voice = GetLastVoice(channel);
    if (voice == nullptr || values == nullptr) return false;
    const int n = count < CSynthVoice::kNumberOfModulators ? count : CSynthVoice::kNumberOfModulators;
    for (int i = 0; i < n; ++i) values[i] = voice->GetPublishedModulator(i);
    for (int i = n; i < count; ++i) values[i] = 0.0f;
    return true;
}

bool CEnginePresetServices::GetLastVoiceSourceRange(CMidiChannel* channel, int index, float* minimum, float* maximum) {
    CSynthVoice* voice = GetLastVoice(channel);
    // The pointers are tested before they are dereferenced for GetModulatorRange, which takes
    // references, so the order of this condition matters.
    return voice != nullptr && minimum != nullptr && maximum != nullptr &&
           voice->GetModulatorRange(index, *minimum, *maximum);
}

bool CEnginePresetServices::GetLastVoiceSourcePosition(CMidiChannel* channel, int index, float* position) {
    // Turns a modulation source index into an envelope number: kSourceEnvelope1 gives 0 and the
    // next source gives 1. A source before it gives a negative number and is refused below, as is
    // one past the last envelope.
    const int envelope = index - CComplexMidiSynth::kSourceEnvelope1;
    if (position == nullptr || envelope < 0 || envelope >= CSynthVoice::kNumberOfEnvelopes) return false;
    CSynthVoice* voice = GetLastVoice(channel);
    if (voice == nullptr) return false;
    *position = voice->GetPublishedEnvelopePosition(envelope);
    return true;
}

// The kind names and the manager's lists cross over: eBasicOscWaveWaveform indexes the wavetables,
// eBasicOscWaveWavetable the wavesequences. Other kinds hold no resource and are ignored, and so
// is the -1 that the lookups return for "not found".
void CEnginePresetServices::ReleaseWaveResource(CMidiChannel* channel, int kind, int index) {
    CWaveTableManager* manager = WaveTables(channel);
    if (manager == nullptr || index < 0) return;
    if (kind == eBasicOscWaveWaveform && index < manager->GetNumberOfWavetables()) manager->ReleaseWavetable(index);
    if (kind == eBasicOscWaveWavetable && index < manager->GetNumberOfWavesequences()) {
        manager->ReleaseWavesequence(index);
    }
}

void CEnginePresetServices::LoadWaveResource(CMidiChannel* channel, int kind, int index) {
    CWaveTableManager* manager = WaveTables(channel);
    if (manager == nullptr || index < 0) return;
    if (kind == eBasicOscWaveWaveform && index < manager->GetNumberOfWavetables()) manager->LoadWavetable(index);
    if (kind == eBasicOscWaveWavetable && index < manager->GetNumberOfWavesequences()) manager->LoadWavesequence(index);
}

// The stage function runs even when there is no manager, so the caller's work is not lost. The
// lock scope lasts until the method returns and so covers the whole of stage().
void CEnginePresetServices::StageWaveResources(CMidiChannel* channel, const std::function<void()>& stage) {
    CWaveTableManager* manager = WaveTables(channel);
    const CLockScope<CWaveTableManager> lock(manager != nullptr ? manager->LockForLoad() : nullptr);
    stage();
}

void CEnginePresetServices::RunInLoadTurn(CMidiChannel* channel, const std::function<void()>& load) {
    // Without a channel there is no turn to wait for, so the load runs at once on the calling
    // thread.
    if (channel == nullptr) {
        load();
        return;
    }
    // The channel takes a plain function and a context pointer, which a capturing lambda cannot be
    // turned into. This struct carries the caller's function through that pointer. It lives on
    // this stack frame and only refers to load, so the channel must have finished with it when
    // RunInLoadTurn returns.
    struct SLoad {
        const std::function<void()>& run;
    } turn{load};
    channel->RunInLoadTurn([](void* context) { static_cast<SLoad*>(context)->run(); }, &turn);
}

// The two ends are given differently: fromResource is a list index used as it stands, while
// toNumber is first translated by GetPlayedIndex. The new reference is taken before the old one is
// dropped, so a move from a resource to itself goes from a count of 1 to 2 and back to 1, without
// touching 0. Without a manager no reference moves.
int CEnginePresetServices::MoveWaveResource(CMidiChannel* channel, int fromKind, int fromResource, int toKind,
                                            int toNumber) {
    CWaveTableManager* manager = WaveTables(channel);
    if (manager == nullptr) return -1;
    // Gives null for a kind without a list and for an index outside its list, so both ends of the
    // move can be passed in unchecked. The stated return type lets both lists and null share one
    // lambda.
    auto resourceOf = [manager](int kind, int index) -> CResourceObject* {
        if (kind == eBasicOscWaveWaveform && index >= 0 && index < manager->GetNumberOfWavetables())
            return manager->GetWavetable(index);
        if (kind == eBasicOscWaveWavetable && index >= 0 && index < manager->GetNumberOfWavesequences())
            return manager->GetWavesequence(index);
        return nullptr;
    };
    // What the voices play for the number, so that the choice keeps that resource loaded.
    const bool table = toKind == eBasicOscWaveWaveform || toKind == eBasicOscWaveWavetable;
    // The second argument picks the list, true for wavesequences. For a kind without a list the
    // index stays -1, which resourceOf turns into null.
    const int chosen = table ? manager->GetPlayedIndex(toKind == eBasicOscWaveWavetable, toNumber) : -1;
    // The choice reads nothing of the data, so its reference is taken even while the unload pass
    // frees that resource (a choice refused then would be a host's event or a controller's move
    // lost on whether the worker was freeing at that instant); one not loaded, or being freed, is
    // asked of the worker. No lock is taken and nothing is built here: the render thread moves
    // references too, and the voices play the table they have until the new one is there
    // (offline the request waits for it).
    CResourceObject* resource = resourceOf(toKind, chosen);
    if (resource != nullptr) {
        const bool kept = resource->AddKeepingReference();
        // A refused reference is reason enough to ask the worker, whatever IsLoaded says. The
        // request names chosen, not toNumber, so that the worker loads what the voices will play.
        // Without a channel there is nobody to ask.
        if ((!kept || !resource->IsLoaded()) && channel != nullptr) channel->RequestWaveResourceLoad(toKind, chosen);
    }
    // A kind that selects no table (a drawn shape, noise, an input) held nothing.
    if (CResourceObject* previous = resourceOf(fromKind, fromResource)) previous->RemoveReference();
    // This is the list index, in the form fromResource expects when this choice is later replaced.
    // It is returned even when the data is still to be loaded; -1 means that the new choice holds
    // nothing.
    return resource != nullptr ? chosen : -1;
}

// Any kind other than eBasicOscWaveWavetable gets the number of wavetables, unlike the lookups
// below, which refuse kinds they do not know.
int CEnginePresetServices::GetNumberOfWaveResources(CMidiChannel* channel, int kind) {
    const CWaveTableManager* manager = WaveTables(channel);
    if (manager == nullptr) return 0;
    return kind == eBasicOscWaveWavetable ? manager->GetNumberOfWavesequences() : manager->GetNumberOfWavetables();
}

// -1 means not found here, since 0 is a valid index; GetScaleIndex differs in this.
int CEnginePresetServices::GetWaveResourceIndexByName(CMidiChannel* channel, int kind, const char* name) {
    CWaveTableManager* manager = WaveTables(channel);
    if (manager == nullptr || name == nullptr) return -1;
    if (kind == eBasicOscWaveWaveform) return manager->GetWavetableIndexByName(name, false);
    if (kind == eBasicOscWaveWavetable) return manager->GetWavesequenceIndexByName(name, false);
    return -1;
}

int CEnginePresetServices::GetWaveResourceIndexByChecksum(CMidiChannel* channel, int kind, long long checksum,
                                                          int version) {
    CWaveTableManager* manager = WaveTables(channel);
    if (manager == nullptr) return -1;
    if (kind == eBasicOscWaveWaveform) return manager->GetWavetableIndexByChecksum64(checksum, false, version);
    if (kind == eBasicOscWaveWavetable) return manager->GetWavesequenceIndexByChecksum64(checksum, false, version);
    return -1;
}

// The category, name and checksum are collected first and written only once a resource is found.
// resourceName doubles as the sign of success: while it is null, the base class answers instead.
bool CEnginePresetServices::GetWaveResourceInfo(CMidiChannel* channel, int kind, int index, long long* checksum,
                                                char* name, int size) {
    CWaveTableManager* manager = WaveTables(channel);
    const char* category = nullptr;
    const char* resourceName = nullptr;
    long long sum = 0;
    if (manager != nullptr && index >= 0) {
        if (kind == eBasicOscWaveWaveform && index < manager->GetNumberOfWavetables()) {
            const CPeriodicWaveTable* table = manager->GetWavetable(index);
            category = table->m_szCategory;
            resourceName = table->GetName();
            sum = table->m_nChecksumA;
        } else if (kind == eBasicOscWaveWavetable && index < manager->GetNumberOfWavesequences()) {
            const CWavesequence* sequence = manager->GetWavesequence(index);
            category = sequence->m_szCategory;
            resourceName = sequence->GetName();
            sum = sequence->m_nChecksumA;
        }
    }
    if (resourceName == nullptr)
        return CPresetEngineServices::GetWaveResourceInfo(channel, kind, index, checksum, name, size);
    *checksum = sum;
    // The text is the category, a backslash and the name, cut to fit size. Category "Pads" and
    // name "Soft" need 10 bytes with the terminator; with a size of 8 only the first 7 characters
    // remain, and the result is still true. A size of 0 or less leaves name unwritten.
    if (size > 0) snprintf(name, static_cast<size_t>(size), "%s\\%s", category, resourceName);
    return true;
}

// Tells which wavetable a single table belongs to, by way of its parent. A table without a parent,
// or an index outside the list, is left to the base class.
int CEnginePresetServices::GetWaveFrameOf(CMidiChannel* channel, int index, char* wavetable, int size) {
    CWaveTableManager* manager = WaveTables(channel);
    const CPeriodicWaveTable* table = manager != nullptr && index >= 0 && index < manager->GetNumberOfWavetables()
                                          ? manager->GetWavetable(index)
                                          : nullptr;
    if (table == nullptr || table->m_pParent == nullptr)
        return CPresetEngineServices::GetWaveFrameOf(channel, index, wavetable, size);
    if (size > 0) snprintf(wavetable, static_cast<size_t>(size), "%s", table->m_pParent->GetName());
    // Frames are counted from 0 in the table and from 1 in the answer: m_nFrameIndex 0 returns 1.
    return table->m_nFrameIndex + 1;
}

CPresetBank* CEnginePresetServices::GetPresetBank(const char* path) {
    // No engine or channel comes with this request, so the null makes Library use m_pEngine. The
    // two mapping methods below use m_pEngine directly for the same reason.
    IEngineLibrary* library = Library(nullptr);
    return library != nullptr && path != nullptr ? library->GetPresetBank(path) : nullptr;
}

int CEnginePresetServices::GetNumberOfGlobalMidiMappings() {
    return m_pEngine != nullptr ? m_pEngine->GetNumberOfGlobalMidiMappings() : 0;
}

// Without an engine the outputs stay untouched, just as they do for an index outside the table.
bool CEnginePresetServices::GetGlobalMidiMapping(int index, int16_t* controller, int16_t* parameter, int16_t* channel) {
    return m_pEngine != nullptr && m_pEngine->GetGlobalMidiMapping(index, controller, parameter, channel);
}

// Both texts are changed in place, so each buffer must hold maxLength characters. If either is
// null, or there is no engine, neither is changed.
void CEnginePresetServices::MapPresetCategory(CMidiChannel* channel, char* category, char* attributes, int version,
                                              int maxLength) {
    CMidiSynthEngine* e = Engine(channel);
    if (e != nullptr && category != nullptr && attributes != nullptr)
        e->MapPresetCategoryToNKS(category, attributes, version, maxLength);
}

int CEnginePresetServices::GetMaxPolyphony() { return CMidiSynthEngine::GetMaxPolyphony(); }

// The settings are reached through a static call, so this works without m_pEngine. Missing
// settings and a missing value both give the empty text.
const char* CEnginePresetServices::GetUserEmailAddress() {
    CSettings* settings = CMidiSynthEngine::GetSettings();
    const char* address = settings != nullptr ? settings->GetSetting("User Email Address") : nullptr;
    return address != nullptr ? address : "";
}
