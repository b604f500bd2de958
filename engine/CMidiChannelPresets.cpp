// The channel's presets: loads from files, banks, memory and MIDI program changes, and saves to files and memory.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/IEngineLibrary.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLock.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"

namespace {

int32_t HeaderWord(const unsigned char* data, int offset) {
    int32_t word = 0;
    std::memcpy(&word, data + offset, sizeof(word));
    return word;
}

// The channel whose posted program change the worker's thread is loading.
thread_local const CMidiChannel* t_pPostedLoadOf = nullptr;

// The last-used preset's file has one writer at a time, and a sound taken earlier never replaces
// one taken later: the saves the serial queue writes in turn and the one the app's quit writes at
// once, past a queue that a task holds, are numbered as they are taken. Never destroyed: a save
// the queue still holds may run while the process's statics go.
struct SLastSoundFile {
    std::mutex writing;
    std::atomic<uint64_t> taken{0};
    // The newest sound written or tried (under writing).
    uint64_t written = 0;
};

SLastSoundFile& LastSoundFile() {
    static SLastSoundFile* const file = new SLastSoundFile;
    return *file;
}

// Writes the sound numbered sound at path, unless a later one was written there already (it
// stays); whether the file holds this sound or a later one.
bool WriteLastSound(const std::string& path, const std::vector<unsigned char>& bytes, uint64_t sound) {
    SLastSoundFile& file = LastSoundFile();
    const std::lock_guard<std::mutex> guard(file.writing);
    if (sound <= file.written) return true;
    file.written = sound;
    return CFileHelpers::ReplaceFile(path.c_str(), bytes.data(), bytes.size());
}

}  // namespace

class CMidiChannel::CLoadTurn {
public:
    // What the load is: a whole sound's (a restore, a file, a bank entry, the defaults), a partial
    // preset's, or a program change's own, which the loads asked before it have let land.
    enum EKind { kWhole, kPartial, kChange };

    explicit CLoadTurn(CMidiChannel& channel, EKind kind = kWhole)
        : m_Channel(channel), m_bTaken(!channel.m_pPreset->HoldsLoadLock()) {
        if (!m_bTaken) return;
        CComplexMidiSynthPreset& preset = *channel.m_pPreset;
        // The program changes the channel took before this load was asked, as it is asked: the
        // last of them that loads a sound, held back or merged or posted (the worker's own job
        // comes after the ones before it).
        const uint64_t before = kind != kChange && t_pPostedLoadOf != &channel
                                    ? channel.m_nLastLoadingChange.load(std::memory_order_acquire)
                                    : 0;
        // The live program changes posted before this load was asked land first (the worker's
        // own job waits for none: the ones before it are done).
        CMessageQueue* queue = t_pPostedLoadOf != &channel ? channel.ProgramChangeQueue() : nullptr;
        const uint64_t earlier = channel.m_nLastPostedLoad.load(std::memory_order_acquire);
        const bool waits = earlier != 0 && queue != nullptr && queue->IsServed() && !queue->FinishedThrough(earlier);
        if (!preset.IsLockedByThisThread()) {
            if (waits) queue->WaitUntilFinishedThrough(earlier);
            preset.LockLoad();
        } else {
            // Inside an offline render, which holds the preset lock the other loads apply under: a
            // load of another thread that handed its apply to the render has it done here; this
            // one waits for those changes and for a load under way on another thread without the
            // lock, then takes it again.
            preset.HandOver().Serve();
            if (waits || !preset.TryLockLoad()) {
                channel.Unlock();
                if (waits) queue->WaitUntilFinishedThrough(earlier);
                preset.LockLoad();
                channel.Lock();
            }
        }
        channel.m_nLoadSupersedes = 0;
        channel.m_nLoadOfChange = 0;
        // Those that have not landed yet (held back or merged, or posted after this load looked)
        // come before it all the same: a whole sound takes their place once it applies, a partial
        // preset goes on the last one's sound, loaded here.
        const uint32_t change = static_cast<uint32_t>(before >> 32);
        if (change == 0 || channel.IsSettled(change)) return;
        if (kind == kWhole) {
            channel.m_nLoadSupersedes = change;
            return;
        }
        channel.LoadChange(change, static_cast<short>((before >> 16) & 0xFFFF), static_cast<short>(before & 0xFFFF));
    }
    ~CLoadTurn() {
        if (!m_bTaken) return;
        m_Channel.m_nLoadSupersedes = 0;
        m_Channel.m_nLoadOfChange = 0;
        m_Channel.m_pPreset->UnlockLoad();
    }
    CLoadTurn(const CLoadTurn&) = delete;
    CLoadTurn& operator=(const CLoadTurn&) = delete;

private:
    CMidiChannel& m_Channel;
    const bool m_bTaken;
};

bool CMidiChannel::IsSettled(uint32_t change) const {
    return change != 0 && static_cast<int32_t>(m_nChangesSettled.load(std::memory_order_acquire) - change) >= 0;
}

void CMidiChannel::Settle(uint32_t change) {
    if (change != 0 && !IsSettled(change)) m_nChangesSettled.store(change, std::memory_order_release);
}

int CMidiChannel::LoadChange(uint32_t change, short bank, short program) {
    const CLoadTurn turn(*this, CLoadTurn::kChange);
    if (IsSettled(change)) return 0;
    // The turn a partial preset loads the change in is the partial preset's.
    const uint32_t outer = m_nLoadOfChange;
    m_nLoadOfChange = change;
    const int result = LoadProgramChange(bank, program);
    m_nLoadOfChange = outer;
    Settle(change);
    return result;
}

void CMidiChannel::RunInLoadTurn(void (*load)(void* context), void* context) {
    const CLoadTurn turn(*this, CLoadTurn::kPartial);
    load(context);
}

void CMidiChannel::ReportLoadFailure(const char* reason) {
    char message[256];
    snprintf(message, sizeof(message), "Error occurred while loading preset: \n%s", reason != nullptr ? reason : "");
    CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, message, eMessageBoxButtonsOK, eMessageBoxTypeError);
}

void CMidiChannel::MarkTextsLoading(bool loading) { m_pPreset->SetTextsLoading(loading); }

void CMidiChannel::ApplyLoadedPreset(const char* name) {
    struct SApply {
        CMidiChannel& channel;
        const char* name;
        bool clearBuffers;
        bool posted;
    } apply{*this, name, m_pEngine != nullptr ? m_pEngine->GetClearBuffersOnPresetLoad() : true,
            t_pPostedLoadOf == this};
    m_pPreset->PrepareStagedApply();
    // What the sound uses made before the apply, outside the preset lock (but a load inside an
    // offline render's, which holds it), freed after it.
    OfferLoadMemory(apply.clearBuffers);
    m_pPreset->AnnounceStagedLoad();
    // Done by the live render at its next block's start, else here under the preset lock.
    m_pPreset->ApplyInTurn(
        [](void* context, bool onRender) {
            const SApply& a = *static_cast<const SApply*>(context);
            return a.channel.PutLoadInPlace(a.name, a.clearBuffers, a.posted, onRender);
        },
        &apply);
    m_pPreset->FinishStagedApply();
    CollectLoadMemory();
}

bool CMidiChannel::PutLoadInPlace(const char* name, bool clearBuffers, bool posted, bool onRender) {
    if (m_pPreset->PutStagedLoadInPlace(false, onRender) < 0) return false;
    // A program change's sound keeps what the host set since the change came; a whole sound asked
    // after changes that have not landed takes their place.
    ApplyHostValuesAfter(m_nLoadOfChange);
    Settle(m_nLoadSupersedes);
    // The effects the sound selects take their blocks before the start's clear, which then finds
    // them zeroed.
    FitEffectMemory(true, clearBuffers, false, onRender);
    StartPlayback(clearBuffers, false, false);
    if (name != nullptr) m_pPreset->SetName(name);
    // Before the lock is let go: the editor answers the load's notice under it.
    m_pPreset->SetTextsLoading(false);
    ++m_nLoadsApplied;
    if (posted) MarkHeldChangeLoaded();
    return true;
}

bool CMidiChannel::IsChunkTypeValid(const char* path, bool* partial) {
    bool isPartial = false;
    int32_t maker = 0, product = 0, type = 0, id = 0;
    bool valid = KWChunkDataParser::GetChunkFileHeader(path, &maker, &product, &type, &id) == 0 &&
                 maker == MakeFourCC("drvo") && (product == MakeFourCC("tv1p") || product == MakeFourCC("t1pr"));
    if (valid && type == MakeFourCC("tvpp")) isPartial = true;
    if (partial != nullptr) *partial = isPartial;
    return valid;
}

int CMidiChannel::LoadPreset(const char* path, int argument) { return LoadPresetFile(path, argument, true); }

int CMidiChannel::LoadPresetFile(const char* path, int argument, bool nameFromFile, const char* shownName) {
    if (path == nullptr || !CFileHelpers::FileExists(path)) return -1;
    bool partial = false;
    // Neither a foreign file nor a partial preset is a whole preset: nothing is loaded, and the
    // caller learns that nothing was.
    if (!IsChunkTypeValid(path, &partial) || partial) return -2;
    const CLoadTurn turn(*this);
    const int read = m_ChunkDataParser.LoadChunkFromFile(path, true, false);
    if (read != 0) return read;
    int result;
    MarkTextsLoading(true);
    {
        // Parsing resolves the preset's waveforms; the waveform manager must not change meanwhile.
        CLockScope<CWaveTableManager> waveforms(m_pWaveTables);
        result = m_pPreset->LoadPreset(false, ePresetLoadSourceFile, argument);
    }
    if (result != 0) {
        MarkTextsLoading(false);
        return result;
    }
    char name[64] = {};
    if (nameFromFile) CFileHelpers::GetFileName(path, name, false, static_cast<int>(sizeof(name)));
    ApplyLoadedPreset(shownName != nullptr ? shownName : (nameFromFile ? name : nullptr));
    return 0;
}

int CMidiChannel::LoadPreset(const char* name, const char* bankFile, int argument) {
    return LoadBankEntry(name, bankFile, argument, nullptr);
}

int CMidiChannel::LoadBankEntry(const char* name, const char* bankFile, int argument, const char* shownName) {
    const CLoadTurn turn(*this);
    int result;
    MarkTextsLoading(true);
    {
        CLockScope<CWaveTableManager> waveforms(m_pWaveTables);
        result = m_pPreset->LoadPresetFromBankFile(name, bankFile, ePresetLoadSourceBank, argument);
    }
    if (result != 0) {
        MarkTextsLoading(false);
        return result;
    }
    ApplyLoadedPreset(shownName);
    return 0;
}

int CMidiChannel::LoadPreset(const unsigned char* data, int length) {
    const CLoadTurn turn(*this);
    int result = 0;
    if (data == nullptr || length < SPlugInChunk::kHeaderSize) {
        result = -5;
    } else if (HeaderWord(data, 8) != MakeFourCC("drvo")) {
        result = -1;
    } else if (const int32_t product = HeaderWord(data, 12);
               product != MakeFourCC("tv1p") && product != MakeFourCC("t1pr")) {
        result = -2;
    } else if (const int32_t type = HeaderWord(data, 16); type != MakeFourCC("tv1t") && type != MakeFourCC("t1pl")) {
        result = -3;
    } else if (HeaderWord(data, 20) != MakeFourCC("elck")) {
        result = -4;
    } else if (const int32_t total = HeaderWord(data, 0); total < SPlugInChunk::kHeaderSize || total > length) {
        // A stated size beyond the bytes handed in is a cut chunk.
        result = -2;
    } else if (!m_ChunkDataParser.ReserveChunkBuffer(length)) {
        result = -444;
    } else {
        std::memcpy(m_ChunkDataParser.GetChunkBuffer(), data, static_cast<size_t>(length));
        result = m_ChunkDataParser.LoadChunk(m_ChunkDataParser.GetChunkBuffer(), false, length);
    }
    if (result != 0) {
        ReportLoadFailure("Preset data is invalid");
        return result;
    }
    MarkTextsLoading(true);
    {
        CLockScope<CWaveTableManager> waveforms(m_pWaveTables);
        result = m_pPreset->LoadPreset(false, ePresetLoadSourceFile, -1);
    }
    if (result != 0) {
        MarkTextsLoading(false);
        if (m_pPreset->GetNumberOfLoadMessages() > 0) ReportLoadFailure(m_pPreset->GetLoadMessage(0));
        return result;
    }
    ApplyLoadedPreset();
    return 0;
}

int CMidiChannel::LoadLibraryRecord(const char* name, const char* path, const char* bankFile, int argument,
                                    const char* shownName) {
    // The name it is shown under goes in with the load's apply: no other load's sound gets it.
    const CLoadTurn turn(*this);
    return bankFile != nullptr && bankFile[0] != '\0' ? LoadBankEntry(name, bankFile, argument, shownName)
                                                      : LoadPresetFile(path, argument, true, shownName);
}

int CMidiChannel::LoadLibraryPreset(const char* name, const char* path, const char* bankFile, int argument,
                                    const char* shownName) {
    return LoadLibraryRecord(name, path, bankFile, argument, shownName);
}

int CMidiChannel::LoadPreset(short bank, short program) {
    IEngineLibrary* library = m_pEngine != nullptr ? m_pEngine->Library() : nullptr;
    SLibraryRecord entry;
    if (library == nullptr || !library->GetProgramInMidiBank(bank, program, &entry)) return 0;
    return LoadLibraryRecord(entry.name.c_str(), entry.path.c_str(), entry.bankFile.c_str(), bank, nullptr);
}

int CMidiChannel::LoadPostedProgramChange(short bank, short program, uint32_t change) {
    const CMidiChannel* const before = t_pPostedLoadOf;
    t_pPostedLoadOf = this;
    const int result = LoadChange(change, bank, program);
    t_pPostedLoadOf = before;
    return result;
}

int CMidiChannel::LoadProgramChange(short bank, short program) {
    IEngineLibrary* library = m_pEngine != nullptr ? m_pEngine->Library() : nullptr;
    if (library == nullptr) return 0;
    if (library->GetNumberOfProgramsInMidiBank(bank) <= 128) program = static_cast<short>(program % 128);
    return LoadPreset(bank, program);
}

void CMidiChannel::SetMidiProgram(short program) { TakeMidiProgram(program, 0); }

void CMidiChannel::TakeMidiProgram(short program, uint32_t change) {
    // The size of the selected bank is the preset library's, behind its lock; the render thread
    // takes no lock, so the worker resolves the bank-select LSB (LoadProgramChange).
    const short requested = static_cast<short>((program & 0x7F) + 128 * (m_nBankSelectLSB & 0x7F));
    m_nProgram = requested;
    if (m_bRenderingOffline) {
        // The load's turn lets the preset lock go while it waits for the loads before it: a load
        // of another thread it waited for ended the voices and the block's keys as its own does.
        const uint32_t applied = m_nLoadsApplied;
        LoadChange(change, m_nBankSelectMSB, requested);
        m_bLoadedInsideRender = m_nLoadsApplied != applied;
        return;
    }
    CMessageQueue* queue = ProgramChangeQueue();
    m_nPostedChangeSequence = 0;
    // One a load asked after it has taken the place of is not loaded.
    m_bPostedChange =
        !IsSettled(change) && queue != nullptr &&
        queue->WriteProgramChangeMessage(this, m_nBankSelectMSB, requested, &m_nPostedChangeSequence, change);
    if (m_bPostedChange) m_nLastPostedLoad.store(m_nPostedChangeSequence, std::memory_order_release);
}

bool CMidiChannel::SavePreset(const char* path) {
    // One instant's values, copied under the preset lock (the render changes the cells and a
    // restore rewrites them meanwhile); the chunk is built and written after it, in a codec that no
    // load on another thread reads.
    const auto values = std::make_unique<CComplexMidiSynthPreset::SSavedValues>();
    Lock();
    m_pPreset->CopySavedValues(*values);
    Unlock();
    KWChunkDataParser codec;
    return m_pPreset->SavePresetToFile(*values, true, codec, path) == 0;
}

bool CMidiChannel::SavePreset(std::vector<unsigned char>& chunk) {
    // As the file's save: a copy under the preset lock, the chunk built from it in a codec of its
    // own, so that a load on another thread, parsing in the channel's codec, is never met.
    // A preset's notice of a load applied (the app's save of its last-used preset) saves under
    // the lock already.
    chunk.clear();
    const auto values = std::make_unique<CComplexMidiSynthPreset::SSavedValues>();
    const bool locked = m_pPreset->IsLockedByThisThread();
    if (!locked) Lock();
    m_pPreset->CopySavedValues(*values);
    if (!locked) Unlock();
    KWChunkDataParser codec;
    SPlugInChunk* built = nullptr;
    int32_t size = 0;
    if (m_pPreset->BuildPresetChunk(*values, true, codec, &built, &size) != 0 || built == nullptr || size <= 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(built);
    chunk.assign(bytes, bytes + size);
    return true;
}

// ---- The app's last-used preset ----

std::string CChannelInterface::GetLastUsedPresetPath() {
    char folder[512] = {0};
    CMidiSynthEngine::GetPath(folder, 511, eSettingAppGroupFolder);
    return std::string(folder) + "/LastUsedPreset.tvpr";
}

bool CMidiChannel::LoadLastUsedPreset() {
    // The sound keeps the name it was saved with, not the file's.
    return LoadPresetFile(GetLastUsedPresetPath().c_str(), -1, false) != 0;
}

bool CMidiChannel::SaveLastUsedPreset() {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    if (!SavePreset(*bytes)) return false;
    const std::string path = GetLastUsedPresetPath();
    // One serial queue writes every save in the order taken, so the newest save lands last.
    const uint64_t sound = LastSoundFile().taken.fetch_add(1) + 1;
    DispatchGlobalQueue::global().async([bytes, path, sound] { WriteLastSound(path, *bytes, sound); });
    return true;
}

bool CMidiChannel::WriteLastUsedPresetNow() {
    std::vector<unsigned char> bytes;
    if (!SavePreset(bytes)) return false;
    return WriteLastSound(GetLastUsedPresetPath(), bytes, LastSoundFile().taken.fetch_add(1) + 1);
}

void CMidiChannel::ResetPresetToParameterDefaults(void (*shape)(CComplexMidiSynthPreset& preset)) {
    // A load of the defaults: in turn with the other loads, the cells changed under the preset
    // lock that the render reads them under, by the live render itself.
    const CLoadTurn turn(*this);
    m_pPreset->PrepareDefaults();
    struct SApply {
        CMidiChannel& channel;
        void (*shape)(CComplexMidiSynthPreset& preset);
    } apply{*this, shape};
    m_pPreset->ApplyInTurn(
        [](void* context, bool onRender) {
            const SApply& a = *static_cast<const SApply*>(context);
            if (a.channel.m_pPreset->ResetSoundToDefaults(onRender) < 0) return false;
            if (a.shape != nullptr) a.shape(*a.channel.m_pPreset);
            a.channel.Settle(a.channel.m_nLoadSupersedes);
            // What the slots no longer select goes; what the shape selects is made after.
            a.channel.FitEffectMemory(true, false, false, onRender);
            return true;
        },
        &apply);
    CollectLoadMemory();
}

int CMidiChannel::ResetToDefaultPreset(bool loadDefault) {
    // The default's load and, where it fails, the defaults in one turn.
    const CLoadTurn turn(*this);
    int result = 0;
    if (loadDefault) {
        char name[64] = {0};
        CMidiSynthEngine::GetDefaultPreset(name);
        IEngineLibrary* library = m_pEngine != nullptr ? m_pEngine->Library() : nullptr;
        if (name[0] != '\0' && library != nullptr) {
            SLibraryRecord entry;
            // A default the library does not have leaves the preset as it is.
            if (!library->FindPresetByName(name, &entry)) return 0;
            result = LoadLibraryRecord(entry.name.c_str(), entry.path.c_str(), entry.bankFile.c_str(), -1, nullptr);
            if (result == 0) return 0;
        }
    }
    ResetPresetToParameterDefaults();
    return result;
}
