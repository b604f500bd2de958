// The value cell of a continuous preset parameter: a 14-bit value, its modulation list, a curve per entry and an automation ramp.
#include "foundation/CModulateableParameter.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "dsp/core/CSynthTables.h"

namespace {

// Each list array is preceded by this header, which links it to the array it replaced. Replaced
// arrays stay allocated until the parameter is destroyed: the render thread may still be
// reading one. The list grows two entries at a time and never shrinks, so a parameter with n
// routings keeps at most n^2 / 4 + n entries in all.
struct SModulationArrayHeader {
    SModulation* m_pPrevious;
    int64_t m_nReserved;
};
static_assert(sizeof(SModulationArrayHeader) % alignof(SModulation) == 0);

SModulationArrayHeader* HeaderOf(SModulation* entries) {
    return reinterpret_cast<SModulationArrayHeader*>(entries) - 1;
}

// The header keeps the array's capacity.
SModulation* AllocateArray(int capacity, SModulation* previous) {
    void* raw = ::operator new(sizeof(SModulationArrayHeader) + sizeof(SModulation) * static_cast<size_t>(capacity));
    auto* header = new (raw) SModulationArrayHeader{previous, capacity};
    return new (header + 1) SModulation[capacity];
}

int CapacityOf(const SModulation* entries) {
    return static_cast<int>(reinterpret_cast<const SModulationArrayHeader*>(entries)[-1].m_nReserved);
}

void FreeArray(SModulation* entries) {
    SModulationArrayHeader* header = HeaderOf(entries);
    header->~SModulationArrayHeader();
    ::operator delete(header);
}

// Entry fields are read on the render thread while the editing thread writes them; relaxed
// atomic accesses keep that well defined and compile to plain loads and stores.
int16_t Load(const int16_t& field) { return __atomic_load_n(&field, __ATOMIC_RELAXED); }

void Store(int16_t& field, int16_t value) { __atomic_store_n(&field, value, __ATOMIC_RELAXED); }

SModulation Read(const SModulation& entry) {
    return SModulation{Load(entry.m_nSource), Load(entry.m_nVia), Load(entry.m_nType), Load(entry.m_nAmount),
                       Load(entry.m_nCurve)};
}

void Write(SModulation& entry, const SModulation& value) {
    Store(entry.m_nSource, value.m_nSource);
    Store(entry.m_nVia, value.m_nVia);
    Store(entry.m_nType, value.m_nType);
    Store(entry.m_nAmount, value.m_nAmount);
    Store(entry.m_nCurve, value.m_nCurve);
}

// A matrix row's parameter values as an entry.
SModulation Encode(int16_t amount, int16_t source, int16_t via, int16_t curve, int16_t type) {
    return SModulation{static_cast<int16_t>(source / 128 - 1), static_cast<int16_t>(via / 128 - 1),
                       static_cast<int16_t>(type >> 7), amount, static_cast<int16_t>(curve >> 10)};
}

// Curve c of the engine's shared curve set; odd-symmetric, and values of magnitude 1 or more
// pass unchanged. Fixed-point indexing: 2^18 steps over 0..1, 1/256 interpolation.
float ApplyCurve(float s, int16_t curve) {
    if (curve == CModulateableParameter::kNoCurve || static_cast<uint16_t>(curve) > 16) {
        return s;
    }
    const float* table = CSynthTables::EnvelopeCurves2[curve];
    if (s >= 0.0f && s < 1.0f) {
        const int k = static_cast<int>(s * 262144.0f);
        const int i = k >> 8;
        const float f = static_cast<float>(k & 255) * (1.0f / 256.0f);
        return table[i] + f * (table[i + 1] - table[i]);
    }
    if (s > -1.0f && s < 0.0f) {
        const int k = static_cast<int>(-s * 262144.0f);
        const int i = k >> 8;
        const float f = static_cast<float>(k & 255) * (1.0f / 256.0f);
        return -(table[i] + f * (table[i + 1] - table[i]));
    }
    return s;
}

// The value of an entry's source, times its via's.
inline float SourceValue(const SModulation& e, float* const* sources) {
    float s = *sources[e.m_nSource];
    if (e.m_nVia >= 0) {
        s *= *sources[e.m_nVia];
    }
    return s;
}

// a with entry e applied, s being its source's value. A scaling entry multiplies by
// 1 - d + d * s (d = amount / 16256); an additive one adds (amount - 8192) * additiveScale * s,
// where additiveScale, a power of two, gives the step in the caller's value units.
inline float ApplyEntry(float a, float additiveScale, const SModulation& e, float s) {
    s = ApplyCurve(s, e.m_nCurve);
    if (e.m_nType != 0) {
        return a + static_cast<float>(e.m_nAmount - 8192) * additiveScale * s;
    }
    const float d = static_cast<float>(e.m_nAmount) / CModulateableParameter::kFullScale;
    return a * (1.0f - d + d * s);
}

// a with the first count entries of list applied in order.
inline float Modulate(float a, float additiveScale, int count, const SModulation* list, float* const* sources) {
    for (int i = 0; i < count; ++i) {
        const SModulation e = Read(list[i]);
        if (e.m_nSource < 0) {
            continue;
        }
        a = ApplyEntry(a, additiveScale, e, SourceValue(e, sources));
    }
    return a;
}

// The branch-free clamp to 0..1, (|m| - |m - 1| + 1) / 2.
inline float ClipBranchFree(float m) { return (std::fabs(m) - std::fabs(m - 1.0f) + 1.0f) * 0.5f; }

// Truncation towards zero that stays defined for values beyond the int32 range.
int32_t Truncate(float a) {
    if (a >= 2147483520.0f) {
        return INT32_MAX;
    }
    if (a <= -2147483648.0f) {
        return INT32_MIN;
    }
    if (a != a) {
        return 0;
    }
    return static_cast<int32_t>(a);
}

}  // namespace

CModulateableParameter::CModulateableParameter() {
    ResetModulations();
    ResetaAutomation();
}

CModulateableParameter::~CModulateableParameter() {
    SModulation* entries = m_pModulations.load(std::memory_order_relaxed);
    while (entries != nullptr) {
        SModulation* previous = HeaderOf(entries)->m_pPrevious;
        FreeArray(entries);
        entries = previous;
    }
    if (SModulation* room = m_pRoom.load(std::memory_order_relaxed)) FreeArray(room);
}

const SModulation* CModulateableParameter::EntryAt(int index) const {
    if (index < 0 || index >= m_nModulationCapacity.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    return m_pModulations.load(std::memory_order_acquire) + index;
}

// ---- Getters ----

inline float CModulateableParameter::ModulateNormalised(float a, float* const* sources) const {
    return Modulate(a, 1.0f / 8192.0f, m_nModulationCount.load(std::memory_order_acquire),
                    m_pModulations.load(std::memory_order_acquire), sources);
}

inline float CModulateableParameter::ModulateUnits(float* const* sources) const {
    return Modulate(static_cast<float>(m_nValue), 2.0f, m_nModulationCount.load(std::memory_order_acquire),
                    m_pModulations.load(std::memory_order_acquire), sources);
}

float CModulateableParameter::ModulatedValue(float a, float* const* sources) const {
    const float m = ModulateNormalised(a, sources);
    return m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
}

float CModulateableParameter::ModulatedValueClipped(float a, float* const* sources) const {
    return ClipBranchFree(ModulateNormalised(a, sources));
}

float CModulateableParameter::KeepValueClipped(float a, float s, const SModulation& e, CKeptValue& kept,
                                               uint64_t inputs, uint64_t entry) {
    kept.m_fValue = ClipBranchFree(ApplyEntry(a, 1.0f / 8192.0f, e, s));
    kept.m_nInputs = inputs;
    kept.m_nEntry = entry;
    return kept.m_fValue;
}

int32_t CModulateableParameter::ModulatedUnits(float* const* sources) const { return Truncate(ModulateUnits(sources)); }

// ---- Automation ramp ----

void CModulateableParameter::StartAutomation(float increment) {
    m_fRampIncrement = increment;
    m_nRampStart = m_nValue;
    m_nRampStep = 0;
}

void CModulateableParameter::ResetaAutomation() {
    m_fRampIncrement = 0.0f;
    m_nRampStart = m_nValue;
    m_nAutomationIndex = -1;
    m_nRampStep = 0;
}

int32_t CModulateableParameter::GetAutomatedValue(int step) const {
    if (m_nAutomationIndex == -1) {
        return m_nValue;
    }
    return ClampToFullScale(Truncate(static_cast<float>(m_nRampStart) + static_cast<float>(step) * m_fRampIncrement));
}

int32_t CModulateableParameter::RampEnd(int stepCount) const {
    return RampEndFrom(m_nRampStart, m_fRampIncrement, stepCount);
}

int32_t CModulateableParameter::RampEndFrom(int32_t start, float increment, int stepCount) {
    return ClampToFullScale(Truncate(static_cast<float>(start) + static_cast<float>(stepCount) * increment + 0.5f));
}

int32_t CModulateableParameter::GetRampEnd(int stepCount) const {
    return m_nAutomationIndex == -1 ? m_nValue : RampEnd(stepCount);
}

void CModulateableParameter::EndAutomation(int stepCount) {
    if (m_nAutomationIndex < 0) return;
    m_nValue = RampEnd(stepCount);
    ResetaAutomation();
}

void CModulateableParameter::UpdateValue(int stepCount) {
    if (m_nRampStep < stepCount) {
        ++m_nRampStep;
    } else {
        m_nAutomationIndex = -1;
        m_nRampStep = stepCount;
    }
    // The steps between truncate; the last lands where the same value set at once would, so that
    // a glide and a restore of its value give the same cell.
    m_nValue = m_nRampStep >= stepCount
                   ? RampEnd(stepCount)
                   : ClampToFullScale(Truncate(static_cast<float>(m_nRampStart) +
                                               static_cast<float>(m_nRampStep) * m_fRampIncrement));
}

// ---- Modulation list ----

void CModulateableParameter::GrowArray() {
    const int capacity = m_nModulationCapacity.load(std::memory_order_relaxed);
    SModulation* old = m_pModulations.load(std::memory_order_relaxed);
    // The room a load made ready, where it is larger; else an array two entries larger (never on
    // the render thread, whose applies have their room made ready).
    SModulation* grown = m_pRoom.exchange(nullptr, std::memory_order_acq_rel);
    if (grown != nullptr && CapacityOf(grown) <= capacity) {
        // Overtaken by a growth since (a load read the capacity before it): kept with the
        // replaced arrays until the parameter goes, as that load may still read its size.
        HeaderOf(grown)->m_pPrevious = HeaderOf(old)->m_pPrevious;
        HeaderOf(old)->m_pPrevious = grown;
        grown = nullptr;
    }
    if (grown != nullptr)
        HeaderOf(grown)->m_pPrevious = old;
    else
        grown = AllocateArray(capacity + 2, old);
    const int grownCapacity = CapacityOf(grown);
    for (int i = 0; i < capacity; ++i) {
        grown[i] = Read(old[i]);
    }
    for (int i = capacity; i < grownCapacity; ++i) {
        grown[i] = DefaultModulation();
    }
    // The new array is complete before a reader can see it; the old one stays allocated.
    m_pModulations.store(grown, std::memory_order_release);
    m_nModulationCapacity.store(grownCapacity, std::memory_order_relaxed);
}

void CModulateableParameter::ReserveRoom(int count) {
    if (count <= m_nModulationCapacity.load(std::memory_order_relaxed)) return;
    const SModulation* room = m_pRoom.load(std::memory_order_acquire);
    if (room != nullptr && CapacityOf(room) >= count) return;
    SModulation* made = AllocateArray(count, nullptr);
    // The room it replaces is this thread's alone once exchanged: a growth takes a room only by
    // exchanging it too.
    if (SModulation* before = m_pRoom.exchange(made, std::memory_order_acq_rel)) FreeArray(before);
}

bool CModulateableParameter::HasRoomFor(int count) const {
    if (count <= m_nModulationCapacity.load(std::memory_order_relaxed)) return true;
    const SModulation* room = m_pRoom.load(std::memory_order_acquire);
    return room != nullptr && CapacityOf(room) >= count;
}

int CModulateableParameter::InsertModulation(int index, int16_t amount, int16_t source, int16_t via, int16_t curve,
                                             int16_t type) {
    const int count = m_nModulationCount.load(std::memory_order_relaxed);
    if (index < 0 || index > count) {
        return 0;
    }
    if (count == m_nModulationCapacity.load(std::memory_order_relaxed)) {
        GrowArray();
    }
    SModulation* list = m_pModulations.load(std::memory_order_relaxed);
    for (int j = count; j > index; --j) {
        Write(list[j], Read(list[j - 1]));
    }
    Write(list[index], Encode(amount, source, via, curve, type));
    m_nModulationCount.store(count + 1, std::memory_order_release);
    return 1;
}

int CModulateableParameter::UpdateModulation(int index, int16_t amount, int16_t source, int16_t via, int16_t curve,
                                             int16_t type) {
    const int count = m_nModulationCount.load(std::memory_order_relaxed);
    if (index < 0 || index >= count) {
        return 0;
    }
    Write(m_pModulations.load(std::memory_order_relaxed)[index], Encode(amount, source, via, curve, type));
    return 1;
}

int CModulateableParameter::DeleteModulation(int index) {
    const int count = m_nModulationCount.load(std::memory_order_relaxed);
    if (index < 0 || index >= count) {
        return 0;
    }
    SModulation* list = m_pModulations.load(std::memory_order_relaxed);
    for (int j = index; j < count - 1; ++j) {
        Write(list[j], Read(list[j + 1]));
    }
    m_nModulationCount.store(count - 1, std::memory_order_release);
    return 1;
}

void CModulateableParameter::ResetModulations() {
    // Hide the entries first, then reset them.
    m_nModulationCount.store(0, std::memory_order_release);
    SModulation* list = m_pModulations.load(std::memory_order_relaxed);
    const int capacity = m_nModulationCapacity.load(std::memory_order_relaxed);
    for (int i = 0; i < capacity; ++i) {
        Write(list[i], DefaultModulation());
    }
}

int CModulateableParameter::GetModutionSourceIndex(int sourceNumber) const {
    const int count = m_nModulationCount.load(std::memory_order_acquire);
    const SModulation* list = m_pModulations.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (Load(list[i].m_nSource) == sourceNumber - 1) {
            return i;
        }
    }
    return -1;
}

float CModulateableParameter::GetModulationAmount(int index) const {
    const SModulation* entry = EntryAt(index);
    if (entry == nullptr) {
        return 0.0f;
    }
    const SModulation e = Read(*entry);
    if (e.m_nType <= 0) {
        return static_cast<float>(e.m_nAmount) / CModulateableParameter::kFullScale;
    }
    return static_cast<float>(e.m_nAmount - 8192) / 8192.0f;
}

int16_t CModulateableParameter::GetModulationAmountShort(int index) const {
    const SModulation* entry = EntryAt(index);
    return entry == nullptr ? static_cast<int16_t>(8192) : Load(entry->m_nAmount);
}

void CModulateableParameter::SetModulationAmount(int index, int16_t amount) {
    const SModulation* entry = EntryAt(index);
    if (entry != nullptr) {
        Store(const_cast<SModulation*>(entry)->m_nAmount, amount);
    }
}

int16_t CModulateableParameter::GetModulationSource(int index) const {
    const SModulation* entry = EntryAt(index);
    return entry == nullptr ? static_cast<int16_t>(0) : static_cast<int16_t>((Load(entry->m_nSource) + 1) * 128);
}

int16_t CModulateableParameter::GetModulationSourceVia(int index) const {
    const SModulation* entry = EntryAt(index);
    return entry == nullptr ? static_cast<int16_t>(0) : static_cast<int16_t>((Load(entry->m_nVia) + 1) * 128);
}

int16_t CModulateableParameter::GetModulationType(int index) const {
    const SModulation* entry = EntryAt(index);
    return entry == nullptr ? static_cast<int16_t>(0) : static_cast<int16_t>(Load(entry->m_nType) * 128);
}
