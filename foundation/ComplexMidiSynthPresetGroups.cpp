// The live preset's parameter-group operations (copy, paste, reset, partial presets, routing the changes since a copy) and its controller mapping table.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/ComplexMidiSynthPresetParts.h"
#include "foundation/KWChunkDataParser.h"

namespace {

using presetparts::kCount;
using presetparts::kRows;
// Both slot constants size the flat controller table: a mapping of controller c on channel n sits
// at n * kControllerSlots + c.
constexpr int kControllerSlots = SComplexMidiSynthChunk::kControllerSlots;
constexpr int kChannelSlots = SComplexMidiSynthChunk::kMidiChannelSlots;
// Two values closer than 0.0078125 count as equal. Against a copied 0.50, a current 0.505 is
// unchanged and 0.51 is a change.
constexpr float kChangeThreshold = 1.0f / 128.0f;

using presetparts::InverseScale;

// The render thread reads slots and counts without a lock: records are published complete
// (release) and read with acquire.
SControllerMapping* LoadSlot(SControllerMapping* const& slot) {
    // std::atomic_ref needs a non-const object, so the const is cast away. Nothing is written
    // through it.
    return std::atomic_ref<SControllerMapping*>(const_cast<SControllerMapping*&>(slot)).load(std::memory_order_acquire);
}

void StoreSlot(SControllerMapping*& slot, SControllerMapping* record) {
    std::atomic_ref<SControllerMapping*>(slot).store(record, std::memory_order_release);
}

int LoadCount(const SControllerMapping* record) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(record->m_nCount)).load(std::memory_order_acquire);
}

void StoreCount(SControllerMapping* record, int count) {
    std::atomic_ref<int32_t>(record->m_nCount).store(count, std::memory_order_release);
}

// The parameters of one group as consecutive indexes. With a null definition or a count of 0 there
// is nothing to work on, and count can be 0 while definition is set.
struct SGroupRange {
    int first = 0;
    int count = 0;
    CParameterChunk* definition = nullptr;
};

// Resolves a group to its index range, and is the common entry check of the group operations. A
// negative first index or a missing copy buffer gives count 0, so a caller's loop never runs and
// the buffer is not touched.
SGroupRange RangeOf(CChunkInstance* group) {
    SGroupRange range;
    if (group == nullptr || group->GetChunkDefinition() == nullptr) {
        return range;
    }
    range.definition = group->GetChunkDefinition();
    range.first = group->GetFirstParameterIndex(nullptr);
    range.count = range.definition->GetNumberOfParameters();
    if (range.first < 0 || range.definition->GetCopyBuffer() == nullptr) {
        range.count = 0;
    }
    return range;
}

// A partial preset's entry of one parameter: the file's key prefix and the parameter's id.
constexpr size_t kGroupKeySize = 40;
// The id is cut at 15 characters and StageParameterGroup's prefix holds at most 15, so the longest
// key takes 31 bytes with its terminator and fits in 40. Prefix "ab" and id "cut" give "abcut".
// The definition must not be null.
void GroupKey(char (&key)[kGroupKeySize], const char* prefix, const SParameterDefinition* p) {
    std::snprintf(key, sizeof(key), "%s%.15s", prefix, p->id);
}

}  // namespace

// ---- Parameter groups ----

float CComplexMidiSynthPreset::GroupValue(int index) const {
    // A group's range may run past kCount. Those indexes read as 0, so a copy still fills its
    // whole buffer.
    return index < kCount ? GetParameterFloatValue(index) : 0.0f;
}

// Marks a staging area as carrying parameter cells only. The counts of -1 stand for no matrix and
// no mapping table, in contrast to 0 or more, which is a real number of rows as in
// AssignChangedParameterGroupParametersToModulationSource.
void CComplexMidiSynthPreset::MarkGroupChange(SStaging& staging) {
    staging.matrixCount = -1;
    staging.mappingCount = -1;
    staging.resetMappings = false;
    staging.announce = false;
    staging.texts = false;
    staging.pending = true;
}

void CComplexMidiSynthPreset::StageGroupChange(SStaging& staging) {
    MarkGroupChange(staging);
    ApplyStaging(staging, false);
}

// The buffer belongs to the chunk definition, not to the group, so a later copy from another group
// with the same definition overwrites it. Returns the number of values copied, 0 if there were
// none.
int CComplexMidiSynthPreset::CopyParameterGroup(CChunkInstance* group) {
    const SGroupRange range = RangeOf(group);
    if (range.definition == nullptr || range.count == 0) {
        return 0;
    }
    float* buffer = range.definition->GetCopyBuffer();
    for (int i = 0; i < range.count; ++i) {
        buffer[i] = GroupValue(range.first + i);
    }
    range.definition->SetCopied(true);
    // The serial ties the copy to this group. Pasting ignores it, so the values can go to another
    // group of the same definition, while the change test and the modulation assignment require it
    // to match.
    range.definition->SetCopySource(group->GetSerial());
    return range.count;
}

// Turns the copied float values back into integer cells and applies them in one step. Needs an
// earlier copy on the same definition, and returns 0 without touching the staging area if there is
// none.
int CComplexMidiSynthPreset::PasteParameterGroup(CChunkInstance* group) {
    const SGroupRange range = RangeOf(group);
    if (range.definition == nullptr || range.count == 0 || !range.definition->IsCopied()) {
        return 0;
    }
    // Under the preset lock, in the editor's own area: a load staged outside the lock stays.
    ClearStaging(m_Edit);
    const float* buffer = range.definition->GetCopyBuffer();
    for (int i = 0; i < range.count; ++i) {
        const int index = range.first + i;
        // Indexes only rise, so the first one past the table ends the work.
        if (index >= kCount) {
            break;
        }
        // Zero skips the division. Other values are divided by the parameter's inverse scale and
        // lose their fraction, so a quotient of 100.7 becomes 100 and -100.7 becomes -100.
        const float value = buffer[i];
        const double cell =
            value == 0.0f ? 0.0 : std::trunc(static_cast<double>(value) / InverseScale(GetDefinition(index)));
        // Converting a double outside the int32 range is undefined in C++, so very large
        // quotients, infinity included, are bounded first.
        const double bounded = cell > 2147483647.0 ? 2147483647.0 : (cell < -2147483647.0 ? -2147483647.0 : cell);
        m_Edit.cells[index] = static_cast<int32_t>(bounded);
        // Only visible parameters have an entry in m_fValues. It takes the copied float directly,
        // while the cell holds the truncated form.
        if (index < kNumberOfVisibleParameters) {
            m_fValues[index] = value;
        }
    }
    StageGroupChange(m_Edit);
    return 1;
}

// Works like a paste, but takes each cell from the parameter's definition, so it needs no earlier
// copy and leaves the copy buffer as it was.
void CComplexMidiSynthPreset::ResetParameterGroup(CChunkInstance* group) {
    const SGroupRange range = RangeOf(group);
    if (range.definition == nullptr || range.count == 0) {
        return;
    }
    ClearStaging(m_Edit);
    for (int i = 0; i < range.count; ++i) {
        const int index = range.first + i;
        if (index >= kCount) {
            break;
        }
        const SParameterDefinition* p = GetDefinition(index);
        // Cells hold the default in steps of 1/128: a default of 64 becomes 8192. An index without
        // a definition gets 0. The largest whole default that fits in 16 bits is 255, as 32640.
        const auto cell = static_cast<int16_t>((p != nullptr ? p->defaultValue : 0) * 128);
        m_Edit.cells[index] = cell;
    }
    StageGroupChange(m_Edit);
}

// Fills the shared group codec, which StageParameterGroup reads next. It is cleared before the
// read so that no key of an earlier file answers for this one, and again on failure so that no
// partial content stays. LoadChunkFromFile reports success as 0, this method as 1.
int CComplexMidiSynthPreset::ReadParameterGroupFile(const char* path) {
    KWChunkDataParser* codec = GetGroupCodec();
    codec->Clear();
    if (path == nullptr || codec->LoadChunkFromFile(path, true, false) != 0) {
        codec->Clear();
        return 0;
    }
    return 1;
}

// Second step of a partial preset's load: checks the codec's content against the group and stages
// the values without applying them. ReadParameterGroupFile must have succeeded before. Returns 0,
// with nothing staged, if the file does not suit the group.
int CComplexMidiSynthPreset::StageParameterGroup(CChunkInstance* group) {
    const SGroupRange range = RangeOf(group);
    if (range.definition == nullptr || range.count == 0) {
        return 0;
    }
    KWChunkDataParser* codec = GetGroupCodec();
    // The result of the lookup is ignored, so 59 is the version set beforehand for a file without
    // this entry.
    short version = 59;
    codec->FindInt16("VERS", &version);
    short groups = 0;
    char prefix[16] = {};
    // GRPn only has to be present, its number is not used. The prefix of the first group, GRP0,
    // builds all the keys below.
    if (!codec->FindInt16("GRPn", &groups) || !codec->FindChar("GRP0", prefix, sizeof(prefix))) {
        return 0;
    }
    // A file of another instance of the kind (oscillator 2's "xo2..." chosen on oscillator 1) or
    // of another kind of group holds no value under this group's keys: loaded, it would set every
    // parameter of the group to its default. It is no partial preset of this group.
    bool holdsSetting = false;
    // One matching key is enough, so the search stops at the first hit and a file that lacks some
    // of the group's parameters is still accepted.
    for (int i = 0; i < range.count && !holdsSetting; ++i) {
        const SParameterDefinition* p = GetDefinition(range.first + i);
        if (p == nullptr) {
            break;
        }
        char key[kGroupKeySize];
        GroupKey(key, prefix, p);
        short value = 0;
        long long checksum = 0;
        // A waveform parameter is stored as a 64-bit checksum and the others as 16-bit values, so
        // the lookup has to follow the parameter's kind.
        holdsSetting = p->isWaveform ? codec->FindInt64(key, &checksum) : codec->FindInt16(key, &value);
    }
    if (!holdsSetting) {
        return 0;
    }
    // Staged as a whole preset is: the waves resolved and built here, outside the preset lock
    // (a wavetable's build takes long, and waits for the worker's loads), each held by the load
    // until the apply step moves the references.
    CPresetEngineServices::Get()->StageWaveResources(m_pChannel, [&] {
        BeginLoad();
        for (int i = 0; i < range.count; ++i) {
            const int index = range.first + i;
            const SParameterDefinition* p = GetDefinition(index);
            if (p == nullptr) {
                break;
            }
            char key[kGroupKeySize];
            GroupKey(key, prefix, p);
            LoadParameter(index, codec, version, key);
        }
        // Stored last, after every value is staged: this pointer tells the apply step that m_Load
        // is complete and which group it is for.
        m_pStagedGroup.store(group);
    });
    return 1;
}

// Applies a group staged earlier. The exchange claims the staged group, so one staging is applied
// at most once and a second call returns 0.
int CComplexMidiSynthPreset::LoadParameterGroup(CChunkInstance* group) {
    CChunkInstance* staged = group;
    // A null group is refused first, since it would equal the empty mark and pass the exchange.
    // The exchange overwrites its expected value on failure, hence the local copy of the pointer.
    if (group == nullptr || !m_pStagedGroup.compare_exchange_strong(staged, nullptr)) {
        return 0;
    }
    StageGroupChange(m_Load);
    return 1;
}

int CComplexMidiSynthPreset::LoadParameterGroupFile(const char* path, CChunkInstance* group) {
    // In the channel's turn, as its whole loads run: a program change posted before this choice
    // lands first, so that it never replaces the group's values this load reports applied.
    int result = 0;
    // The lambda writes to a local variable, so this relies on it having run before RunInLoadTurn
    // returns. If it did not run, the result stays 0.
    CPresetEngineServices::Get()->RunInLoadTurn(m_pChannel,
                                                [&] { result = LoadParameterGroupFileInTurn(path, group); });
    return result;
}

int CComplexMidiSynthPreset::LoadParameterGroupFileInTurn(const char* path, CChunkInstance* group) {
    // Held from the file's read to the apply: the group codec, the staging area and the load's
    // waves are this load's alone, and a whole preset's load asked before it applies first.
    struct SLoadTurn {
        // Takes the load lock only if the caller does not hold it already, and remembers which
        // case it was, so the destructor never releases a lock that belongs to the caller.
        explicit SLoadTurn(CComplexMidiSynthPreset& preset) : preset(preset), taken(!preset.HoldsLoadLock()) {
            if (taken) preset.LockLoad();
        }
        ~SLoadTurn() {
            if (taken) preset.UnlockLoad();
        }
        // A copy would release the same lock a second time.
        SLoadTurn(const SLoadTurn&) = delete;
        SLoadTurn& operator=(const SLoadTurn&) = delete;
        CComplexMidiSynthPreset& preset;
        const bool taken;
    } turn(*this);
    // The order matters: staging reads what the file read left in the codec, and is skipped when
    // that read failed.
    if (ReadParameterGroupFile(path) == 0 || StageParameterGroup(group) == 0) {
        return 0;
    }
    // Applied by the live render at its next block's start, or here under the preset lock.
    PrepareStagedApply();
    // ApplyInTurn takes a plain function and a context pointer, so the arguments and the result
    // travel in this struct. It lives on the stack and must not be used after this method returns.
    struct SGroupApply {
        CComplexMidiSynthPreset& preset;
        CChunkInstance* group;
        int result;
    } apply{*this, group, 0};
    ApplyInTurn(
        [](void* context, bool onRender) {
            SGroupApply& a = *static_cast<SGroupApply*>(context);
            // There are three outcomes. 1 or more means applied, 0 means there was nothing to
            // apply, and both end the turn with true. -1 means not ready yet: the callback returns
            // false and the group stays staged.
            const int result = a.preset.PutGroupInPlace(a.group, onRender);
            a.result = result > 0 ? 1 : 0;
            return result >= 0;
        },
        &apply);
    // The closing step belongs to a completed apply only.
    if (apply.result != 0) {
        FinishStagedApply();
    }
    return apply.result;
}

// Returns -1 if the render thread cannot apply yet, 0 if this group is not the staged one, and
// otherwise the result of putting the staging in place.
int CComplexMidiSynthPreset::PutGroupInPlace(CChunkInstance* group, bool onRender) {
    if (group == nullptr || m_pStagedGroup.load() != group) {
        return 0;
    }
    MarkGroupChange(m_Load);
    // Tested before the group is claimed, so that -1 leaves m_pStagedGroup set and a later attempt
    // can still find it. Outside the render thread the test is skipped.
    if (onRender && !IsReadyToApply(&m_Load, false, false)) {
        return -1;
    }
    CChunkInstance* staged = group;
    // The check at the top was only a look. This exchange decides who applies, so if another call
    // claimed the group in between, this one does nothing.
    if (!m_pStagedGroup.compare_exchange_strong(staged, nullptr)) {
        return 0;
    }
    return PutStagingInPlace(m_Load, false, false);
}

// Tells whether a continuous parameter of the group has moved since the group was copied. A copy
// taken from another group of the same definition does not count, and the answer is then 0.
int CComplexMidiSynthPreset::IsParameterGroupParametersChanged(CChunkInstance* group) const {
    const SGroupRange range = RangeOf(group);
    if (range.definition == nullptr || !range.definition->IsCopied() ||
        range.definition->GetCopySource() != group->GetSerial()) {
        return 0;
    }
    const float* buffer = range.definition->GetCopyBuffer();
    for (int i = 0; i < range.count; ++i) {
        const int index = range.first + i;
        // Discrete parameters are left out, as in the modulation assignment, so switching one
        // alone does not report a change.
        if (IsParameterDiscrete(index)) {
            continue;
        }
        if (std::fabs(GroupValue(index) - buffer[i]) >= kChangeThreshold) {
            return 1;
        }
    }
    return 0;
}

// Turns the edits made since a copy into modulation: each changed parameter goes back to its
// copied value, and a new matrix row with the given source carries the difference. Returns 0 if
// the copy is not this group's, the matrix is full or the source is out of range, and otherwise 1,
// even when no parameter had changed.
int CComplexMidiSynthPreset::AssignChangedParameterGroupParametersToModulationSource(CChunkInstance* group,
                                                                                     int sourceNumber) {
    const SGroupRange range = RangeOf(group);
    if (range.definition == nullptr || !range.definition->IsCopied() ||
        range.definition->GetCopySource() != group->GetSerial() || m_nNumberOfModulations >= kRows ||
        sourceNumber < 0 || sourceNumber >= kNumberOfModulationSources) {
        return 0;
    }
    ClearStaging(m_Edit);
    int rows = m_nNumberOfModulations < 0 ? 0 : m_nNumberOfModulations;
    // The staged matrix is applied with its total row count, so the existing rows are copied in
    // first and the new ones follow them.
    for (int r = 0; r < rows; ++r) {
        const SModulationMatrixRow& row = m_pRecord->m_ModulationMatrix[r];
        int32_t* staged = m_Edit.matrix[r];
        staged[0] = row.m_nTarget;
        staged[1] = row.m_nSource;
        staged[2] = row.m_nType;
        staged[3] = row.m_nAmount;
        staged[4] = row.m_nVia;
        staged[5] = row.m_nCurve;
    }
    const float* buffer = range.definition->GetCopyBuffer();
    // Ends when the matrix is full. Changed parameters after that point get no row and keep their
    // current values.
    for (int i = 0; i < range.count && rows < kRows; ++i) {
        const int index = range.first + i;
        if (index >= kCount || IsParameterDiscrete(index)) {
            continue;
        }
        // Must be taken before the parameter is set back below, or the difference would be zero.
        const float d = GroupValue(index) - buffer[i];
        if (std::fabs(d) < kChangeThreshold) {
            continue;
        }
        SetParameterFloatValue(index, buffer[i], true);
        // 8192 is the centre, meaning no modulation. The two factors keep the ends in range: a
        // difference of 1 gives 16256, 0.5 gives 12224, -0.5 gives 4096 and -1 gives 0.
        const int amount = d >= 0.0f ? static_cast<int>(d * 8064.0f) + 8192 : static_cast<int>(d * 8192.0f) + 8192;
        int32_t* staged = m_Edit.matrix[rows];
        // The columns follow the order of the rows copied above: target, source, type, amount,
        // via, curve. The target is the plain index, while the source is scaled, so source 0 is
        // stored as 128 and source 2 as 384.
        staged[0] = index;
        staged[1] = (sourceNumber + 1) * 128;
        staged[2] = 128;
        staged[3] = static_cast<int16_t>(amount);
        staged[4] = 0;
        staged[5] = 8192;
        ++rows;
    }
    m_Edit.announce = false;
    m_Edit.pending = true;
    m_Edit.mappingCount = -1;
    // A real row count here, where a group change has -1, makes the apply step take the matrix as
    // well.
    m_Edit.matrixCount = rows;
    ApplyStaging(m_Edit, false);
    return 1;
}

// ---- Controller mappings ----

void CComplexMidiSynthPreset::PushFreeMappings(SControllerMapping* first, SControllerMapping* last, int count) {
    SControllerMapping* head = m_pFreeMappings.load(std::memory_order_relaxed);
    do {
        // Inside the loop because a failed exchange loads the new head, and the chain's end has to
        // point to that one before the next try.
        last->m_pNextSpare = head;
    } while (!m_pFreeMappings.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
    // Raised after the exchange, so records are not counted before they can be taken.
    m_nFreeMappings.fetch_add(count, std::memory_order_release);
}

SControllerMapping* CComplexMidiSynthPreset::PopFreeMapping() {
    // Only the preset lock's holder takes records: no other thread takes the head meanwhile, so
    // the head it read cannot come back with another next (the other threads only push).
    SControllerMapping* head = m_pFreeMappings.load(std::memory_order_acquire);
    // Acquire makes the next pointer written by the pushing thread visible. The failure order
    // needs it too, since the following try reads the next pointer of the newly loaded head.
    while (head != nullptr && !m_pFreeMappings.compare_exchange_weak(
                                  head, head->m_pNextSpare, std::memory_order_acquire, std::memory_order_acquire)) {
    }
    if (head != nullptr) m_nFreeMappings.fetch_sub(1, std::memory_order_relaxed);
    return head;
}

SControllerMapping* CComplexMidiSynthPreset::NewMappingRecord() {
    SControllerMapping* record = PopFreeMapping();
    // Never on the render thread: a learn there draws on a free record only, and an apply there
    // has its records made ready first.
    if (record == nullptr) {
        // The vector owns the record for good. Slots, the free list and the retired list hold
        // plain pointers to it, so a record is recycled rather than deleted.
        m_OwnedMappings.push_back(std::make_unique<SControllerMapping>());
        record = m_OwnedMappings.back().get();
    }
    *record = SControllerMapping();
    return record;
}

// Sets aside a record that was just taken out of its slot. A reader may still be inside, so its
// mappings stay intact and only the list link is written. The caller must have replaced or emptied
// the slot first.
void CComplexMidiSynthPreset::RetireMappingRecord(SControllerMapping* record) {
    if (record == nullptr) {
        return;
    }
    record->m_pNextSpare = m_pRetiredMappings;
    if (m_pRetiredMappings == nullptr) {
        // The first record retired becomes the tail, since later ones go in front. Keeping it lets
        // the whole chain be returned in one push.
        m_pLastRetiredMapping = record;
    }
    m_pRetiredMappings = record;
    ++m_nRetiredMappings;
}

// Makes retired records available for reuse. NewMappingRecord overwrites what it takes, so call
// this only when no reader can still hold one of them.
void CComplexMidiSynthPreset::ReturnRetiredMappings() {
    if (m_pRetiredMappings == nullptr) {
        return;
    }
    PushFreeMappings(m_pRetiredMappings, m_pLastRetiredMapping, m_nRetiredMappings);
    m_pRetiredMappings = nullptr;
    m_pLastRetiredMapping = nullptr;
    m_nRetiredMappings = 0;
}

void CComplexMidiSynthPreset::ReclaimRetiredMappings() {
    // Returned first so that they count towards the reserve, and fewer new records have to be
    // made.
    ReturnRetiredMappings();
    ReserveMappingRecords();
}

void CComplexMidiSynthPreset::ReserveMappingRecords() {
    // Tops the free list up to kSpareMappings, which is what a learn on the render thread draws
    // on.
    while (m_nFreeMappings.load(std::memory_order_acquire) < kSpareMappings) {
        m_OwnedMappings.push_back(std::make_unique<SControllerMapping>());
        SControllerMapping* record = m_OwnedMappings.back().get();
        PushFreeMappings(record, record, 1);
    }
}

// Makes enough free records for a load's mappings, with the usual spare left after it has taken
// them. A load of 10 needs 10 + kSpareMappings. They are owned by m_LoadMappings, so the vector
// NewMappingRecord grows is not touched here.
void CComplexMidiSynthPreset::ReserveLoadMappingRecords(int count) {
    while (m_nFreeMappings.load(std::memory_order_acquire) < count + kSpareMappings) {
        m_LoadMappings.push_back(std::make_unique<SControllerMapping>());
        SControllerMapping* record = m_LoadMappings.back().get();
        PushFreeMappings(record, record, 1);
    }
}

bool CComplexMidiSynthPreset::LearnControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) {
    // One binding takes at most one record.
    if (m_pFreeMappings.load(std::memory_order_acquire) == nullptr) {
        return false;
    }
    AddControllerParameterMapping(controller, parameter, channel);
    return true;
}

// Returns the record of one slot, or null if the slot is empty or the numbers are out of range.
// Callers must read only the entries below its count.
const SControllerMapping* CComplexMidiSynthPreset::GetControllerMapping(int channel, int controller) const {
    if (m_pRecord == nullptr || channel < 0 || channel >= kChannelSlots || controller < 0 ||
        controller >= kControllerSlots) {
        return nullptr;
    }
    return LoadSlot(m_pRecord->m_pControllerMappings[channel * kControllerSlots + controller]);
}

void CComplexMidiSynthPreset::AddControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) {
    AddControllerParameterMapping(controller, parameter, channel, false, SParameterTransformation());
}

// Binds a parameter to a controller, in one of three ways: a new record for an empty slot, a
// changed copy if the parameter is already bound there, or an entry appended in place. Numbers out
// of range and a full record are ignored silently.
void CComplexMidiSynthPreset::AddControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel,
                                                            bool flag, const SParameterTransformation& transformation) {
    if (controller < 1 || controller > 131 || parameter < 0 || parameter > kCount || channel < 0 ||
        channel >= kChannelSlots || m_pRecord == nullptr) {
        return;
    }
    // A reference, so that StoreSlot changes the table itself and not a local pointer.
    SControllerMapping*& slot = m_pRecord->m_pControllerMappings[channel * kControllerSlots + controller];
    SControllerMapping* record = LoadSlot(slot);
    const bool discrete = IsParameterDiscrete(parameter);
    if (record == nullptr) {
        record = NewMappingRecord();
        record->m_nParameters[0] = parameter;
        record->m_nFlags[0] = flag ? 1 : 0;
        record->m_Transformations[0] = transformation;
        record->m_nDiscrete = discrete ? 1 : 0;
        // A plain write is enough, as no reader can reach the record before StoreSlot publishes
        // it.
        record->m_nCount = 1;
        StoreSlot(slot, record);
        ++m_nNumberOfControllerMappings;
        return;
    }
    const int count = LoadCount(record);
    for (int m = 0; m < count; ++m) {
        if (record->m_nParameters[m] == parameter) {
            // A reader may be inside this record: the changed mapping goes into a copy.
            SControllerMapping* copy = NewMappingRecord();
            *copy = *record;
            // Rebinding replaces the flag and the transformation. The number of mappings stays the
            // same, so neither counter moves.
            copy->m_nFlags[m] = flag ? 1 : 0;
            copy->m_Transformations[m] = transformation;
            copy->m_nDiscrete = discrete ? 1 : 0;
            StoreSlot(slot, copy);
            RetireMappingRecord(record);
            return;
        }
    }
    if (count >= SControllerMapping::kMaxMappings) {
        return;
    }
    // The new entry is complete before the count that makes it visible.
    record->m_nParameters[count] = parameter;
    // Appending needs no copy, because readers stop at the count. With two mappings the new one
    // goes to index 2, unseen until the count becomes 3.
    record->m_nFlags[count] = flag ? 1 : 0;
    record->m_Transformations[count] = transformation;
    record->m_nDiscrete = discrete ? 1 : 0;
    StoreCount(record, count + 1);
    ++m_nNumberOfControllerMappings;
}

// Unbinds a parameter from one slot. Does nothing if it is not bound there. May need a new record,
// for the copy that replaces the old one.
void CComplexMidiSynthPreset::RemoveControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) {
    if (controller < 1 || controller > 131 || parameter < 0 || parameter > kCount || channel < 0 ||
        channel >= kChannelSlots || m_pRecord == nullptr) {
        return;
    }
    SControllerMapping*& slot = m_pRecord->m_pControllerMappings[channel * kControllerSlots + controller];
    SControllerMapping* record = LoadSlot(slot);
    if (record == nullptr) {
        return;
    }
    const int count = LoadCount(record);
    int found = -1;
    // The first match is the only one, since adding a bound parameter again replaces its entry.
    for (int m = 0; m < count && found < 0; ++m) {
        if (record->m_nParameters[m] == parameter) {
            found = m;
        }
    }
    if (found < 0) {
        return;
    }
    --m_nNumberOfControllerMappings;
    // An empty slot is a null pointer, not a record with count 0, so the last mapping takes the
    // whole record out and no copy is needed.
    if (count == 1) {
        StoreSlot(slot, nullptr);
        RetireMappingRecord(record);
        return;
    }
    // The later mappings move down in a copy, published whole, so a reader never sees a
    // mapping twice or half moved.
    SControllerMapping* copy = NewMappingRecord();
    *copy = *record;
    // With parameters 5, 8, 9 and 8 removed, 9 moves from index 2 to 1, index 2 is cleared and the
    // count becomes 2.
    for (int m = found; m + 1 < count; ++m) {
        copy->m_nParameters[m] = record->m_nParameters[m + 1];
        copy->m_nFlags[m] = record->m_nFlags[m + 1];
        copy->m_Transformations[m] = record->m_Transformations[m + 1];
    }
    copy->m_nParameters[count - 1] = 0;
    copy->m_nFlags[count - 1] = 0;
    copy->m_Transformations[count - 1] = SParameterTransformation();
    copy->m_nCount = count - 1;
    StoreSlot(slot, copy);
    RetireMappingRecord(record);
}

// Finds the first slot that binds the parameter, going through channel 0's controllers first, then
// channel 1's. Further bindings are not reported. If there is none it returns 0 with controller
// and position at -1 and channel at 0.
int CComplexMidiSynthPreset::GetControllerMappingForParameter(int parameter, int16_t& controller, int16_t& channel,
                                                              int16_t& position) const {
    controller = -1;
    channel = 0;
    position = -1;
    if (m_pRecord == nullptr) {
        return 0;
    }
    for (int slot = 0; slot < kChannelSlots * kControllerSlots; ++slot) {
        const SControllerMapping* record = LoadSlot(m_pRecord->m_pControllerMappings[slot]);
        if (record == nullptr) {
            continue;
        }
        const int count = LoadCount(record);
        for (int m = 0; m < count && m < SControllerMapping::kMaxMappings; ++m) {
            if (record->m_nParameters[m] == parameter) {
                // Reverses the slot formula: slot 2 * kControllerSlots + 7 gives controller 7 on
                // channel 2.
                controller = static_cast<int16_t>(slot % kControllerSlots);
                channel = static_cast<int16_t>(slot / kControllerSlots);
                position = static_cast<int16_t>(m);
                return 1;
            }
        }
    }
    return 0;
}

void CComplexMidiSynthPreset::DeleteControllers() {
    if (m_pRecord != nullptr) {
        for (SControllerMapping*& slot : m_pRecord->m_pControllerMappings) {
            SControllerMapping* record = LoadSlot(slot);
            if (record != nullptr) {
                // The slot is emptied before the record is retired, so a reader arriving later
                // cannot pick up a retired record.
                StoreSlot(slot, nullptr);
                RetireMappingRecord(record);
            }
        }
    }
    m_nNumberOfControllerMappings = 0;
}

void CComplexMidiSynthPreset::InitializeParameterMappings() { DeleteControllers(); }

// Replaces all of the preset's mappings with the global ones. The old ones are removed first, so
// none of them survives beside the global set.
void CComplexMidiSynthPreset::ResetControllers() {
    DeleteControllers();
    CPresetEngineServices* services = CPresetEngineServices::Get();
    const int count = services->GetNumberOfGlobalMidiMappings();
    for (int i = 0; i < count; ++i) {
        int16_t controller = 0;
        // Starts at -1 so that an entry without a parameter is skipped. The add checks the other
        // ranges.
        int16_t parameter = -1;
        int16_t channel = 0;
        if (services->GetGlobalMidiMapping(i, &controller, &parameter, &channel) && parameter >= 0) {
            AddControllerParameterMapping(controller, parameter, channel);
        }
    }
}
