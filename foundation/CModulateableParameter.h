// The value cell of a continuous preset parameter: a 14-bit value, its modulation list, a curve per entry and an automation ramp.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

// One routing of the modulation matrix onto a parameter.
struct SModulation {
    int16_t m_nSource;  // modulation source index, -1 = none
    int16_t m_nVia;     // source that scales the first, -1 = none
    int16_t m_nType;    // 0 = scaling (multiplicative), otherwise additive (bipolar)
    int16_t m_nAmount;  // raw amount; for additive entries 8192 is zero
    int16_t m_nCurve;   // response curve 0..15; 8 = linear
};

// Values run from 0 to 16256 (127 x 128); the centre of a bipolar parameter is 8192. The render
// thread calls the getters and the ramp once per sub-block without a lock while the preset
// edits the list on its own thread: entries are written before the count that makes them
// visible is published, and an array replaced by a grow stays allocated until the parameter is
// destroyed, so a reader never touches freed memory.
class CModulateableParameter {
public:
    static constexpr int32_t kFullScale = 16256;
    // v limited to 0..kFullScale.
    static constexpr int32_t ClampToFullScale(int32_t v) { return v < 0 ? 0 : (v > kFullScale ? kFullScale : v); }
    // A record's discrete index (value >> 7) kept inside a table of count entries.
    static constexpr int ClampIndex(int32_t value, int count) {
        const int i = value >> 7;
        return i < 0 ? 0 : (i >= count ? count - 1 : i);
    }
    static constexpr int32_t kCentre = 8192;
    static constexpr int16_t kNoCurve = 8;
    // A fine tune's value, shown as (v - 8192) / 128 cents, as a pitch offset in 1/2048
    // semitone, rounded: a fine tune plays the cents its text shows.
    static constexpr int32_t CentsToFinePitch(int32_t v) {
        const int32_t d = (v - kCentre) * 16;
        return (d + (d < 0 ? -50 : 50)) / 100;
    }

    // Value 0, no list, no ramp.
    CModulateableParameter();
    ~CModulateableParameter();
    CModulateableParameter(const CModulateableParameter&) = delete;
    CModulateableParameter& operator=(const CModulateableParameter&) = delete;

    // ---- Render-thread getters; sources[i] points at modulation source i's current output ----

    // The getters read an unmodulated value inline (most parameters of a voice have no routing)
    // and apply a modulation list out of line.

    // value / 16256 with the modulations applied, clamped to 0..1.
    float GetValue(float* const* sources) const {
        const float a = static_cast<float>(m_nValue) * kInverseFullScale;
        return HasModulations() ? ModulatedValue(a, sources) : a;
    }
    // The same, clamped branch-free as (|a| - |a - 1| + 1) / 2.
    float GetValueClipped(float* const* sources) const {
        const float a = static_cast<float>(m_nValue) * kInverseFullScale;
        return HasModulations() ? ModulatedValueClipped(a, sources) : a;
    }
    // What GetValueClipped gave one reader last, with what it was worked out from.
    class CKeptValue {
        friend class CModulateableParameter;
        uint64_t m_nInputs = 0;  // the unmodulated value's bits, the source's (times its via's) above
        uint64_t m_nEntry = 0;   // the entry's type, amount and curve, and kKept once a value is kept
        float m_fValue = 0.0f;
    };
    // GetValueClipped for a reader that keeps its last value: with one routing whose entry,
    // source and unmodulated value are as they were, the same value again without the routing's
    // arithmetic. Inline, with the comparison in two words: an envelope asks every tick.
    float GetValueClipped(float* const* sources, CKeptValue& kept) const {
        const float a = static_cast<float>(m_nValue) * kInverseFullScale;
        const int count = m_nModulationCount.load(std::memory_order_acquire);
        if (count == 0) return a;
        if (count != 1) return ModulatedValueClipped(a, sources);
        // The one entry is read once: the value is worked out from what is compared.
        const SModulation* list = m_pModulations.load(std::memory_order_acquire);
        const SModulation e{
            __atomic_load_n(&list->m_nSource, __ATOMIC_RELAXED), __atomic_load_n(&list->m_nVia, __ATOMIC_RELAXED),
            __atomic_load_n(&list->m_nType, __ATOMIC_RELAXED), __atomic_load_n(&list->m_nAmount, __ATOMIC_RELAXED),
            __atomic_load_n(&list->m_nCurve, __ATOMIC_RELAXED)};
        if (e.m_nSource < 0) return ModulatedValueClipped(a, sources);  // the entry is skipped
        float s = *sources[e.m_nSource];
        if (e.m_nVia >= 0) s *= *sources[e.m_nVia];
        const uint64_t inputs =
            static_cast<uint64_t>(std::bit_cast<uint32_t>(a)) | static_cast<uint64_t>(std::bit_cast<uint32_t>(s)) << 32;
        const uint64_t entry = static_cast<uint64_t>(static_cast<uint16_t>(e.m_nType)) |
                               static_cast<uint64_t>(static_cast<uint16_t>(e.m_nAmount)) << 16 |
                               static_cast<uint64_t>(static_cast<uint16_t>(e.m_nCurve)) << 32 | kKept;
        if (inputs == kept.m_nInputs && entry == kept.m_nEntry) return kept.m_fValue;
        return KeepValueClipped(a, s, e, kept, inputs, entry);
    }
    // The centre 8192 maps to exactly 0.5, 0 to 0 and 16256 to 1.
    float GetBipolarValue(float* const* sources) const {
        const int32_t value = m_nValue;
        const float a = 0.5f + static_cast<float>(value - 8192) / (value < 8192 ? 16384.0f : 16128.0f);
        return HasModulations() ? ModulatedValue(a, sources) : a;
    }
    // The clamped modulated value in value units looked up in a value table with slopes.
    float GetValue(float* const* sources, const float* table) const {
        // The stored value is in range already; clamping it too keeps the table read inside the
        // table whatever was stored.
        const int32_t v = ClampToFullScale(HasModulations() ? ModulatedUnits(sources) : m_nValue);
        const int i = v >> 7;
        return table[i] + static_cast<float>(v & 127) * table[128 + i];
    }
    // Modulated value in value units (an additive amount moves it by up to 16384), truncated.
    int32_t GetIntValue(float* const* sources) const { return HasModulations() ? ModulatedUnits(sources) : m_nValue; }
    // The same, clamped to 0..16256. Callers index tables with the result, so a stored value
    // outside the scale (a corrupt preset, or a cell a module set beyond full scale) is clamped
    // too.
    int32_t GetIntValueClipped(float* const* sources) const {
        return ClampToFullScale(HasModulations() ? ModulatedUnits(sources) : m_nValue);
    }

    // ---- Automation ramp ----

    // Starts a ramp from the current value; the automation slot is set by the channel.
    void StartAutomation(float increment);
    // Stops any ramp (increment 0, start = value, slot -1, step 0).
    void ResetaAutomation();
    // The ramp's value at step (the stored value when no ramp runs).
    int32_t GetAutomatedValue(int step) const;
    // Where a ramp of stepCount steps ends: the cell nearest its target, as a value set at once
    // is stored (the stored value when no ramp runs).
    int32_t GetRampEnd(int stepCount) const;
    // Where a ramp from start by increment a step ends after stepCount steps.
    static int32_t RampEndFrom(int32_t start, float increment, int stepCount);
    // One ramp step towards stepCount, the last one onto the ramp's end; the call after the last
    // step ends the ramp.
    void UpdateValue(int stepCount);
    // A ramp of stepCount steps that runs lands at once on its end, and stops.
    void EndAutomation(int stepCount);

    // ---- Modulation list (the thread that edits the preset) ----

    // The arguments are the matrix row's parameter values (0..16383). 1, or 0 for an index
    // outside 0..count.
    int InsertModulation(int index, int16_t amount, int16_t source, int16_t via, int16_t curve, int16_t type);
    // 1, or 0 for an index outside the used entries.
    int UpdateModulation(int index, int16_t amount, int16_t source, int16_t via, int16_t curve, int16_t type);
    int DeleteModulation(int index);
    // Count 0, every allocated entry back to the default; the array stays.
    void ResetModulations();
    // Room for two more entries, or the room a load made ready where it is larger.
    void GrowArray();
    // Room for count entries made ready off the preset lock (by a load before it hands its apply
    // to the render; lock-free): the list's next growth takes it instead of allocating, so that
    // an apply on the render thread allocates nothing.
    void ReserveRoom(int count);
    // Whether the list takes count entries without allocating (its room, or the room made ready).
    bool HasRoomFor(int count) const;

    // Position of the first entry whose source is sourceNumber - 1; -1 when none.
    int GetModutionSourceIndex(int sourceNumber) const;
    // Scaling entries (type 0 or negative): amount / 16256; additive: (amount - 8192) / 8192.
    float GetModulationAmount(int index) const;
    int16_t GetModulationAmountShort(int index) const;
    void SetModulationAmount(int index, int16_t amount);
    // (source + 1) * 128, (via + 1) * 128, type * 128; 0 for a negative index.
    int16_t GetModulationSource(int index) const;
    int16_t GetModulationSourceVia(int index) const;
    int16_t GetModulationType(int index) const;

    int GetNumberOfModulations() const { return m_nModulationCount.load(std::memory_order_acquire); }
    int GetModulationCapacity() const { return m_nModulationCapacity.load(std::memory_order_relaxed); }

    static SModulation DefaultModulation() { return SModulation{-1, -1, 1, 8192, kNoCurve}; }

    // Fields in record order. The value is a plain 32-bit cell that the live preset addresses
    // directly; the automation slot is written by the channel.
    int32_t m_nValue = 0;
    int32_t m_nRampStart = 0;
    int32_t m_nAutomationIndex = -1;
    int32_t m_nRampStep = 0;
    std::atomic<int32_t> m_nModulationCount{0};
    // Read by a load off the preset lock, to make room ready.
    std::atomic<int32_t> m_nModulationCapacity{0};
    float m_fRampIncrement = 0.0f;
    std::atomic<SModulation*> m_pModulations{nullptr};

private:
    static constexpr float kInverseFullScale = 1.0f / kFullScale;

    // The room a load made ready (ReserveRoom), until a growth takes it.
    std::atomic<SModulation*> m_pRoom{nullptr};

    // GetRampEnd's value whether or not the channel still lists the ramp.
    int32_t RampEnd(int stepCount) const;

    bool HasModulations() const { return m_nModulationCount.load(std::memory_order_acquire) != 0; }
    // The entry at index when it lies inside the allocated array, else null.
    const SModulation* EntryAt(int index) const;
    // Inlined into the getters.
    inline float ModulateNormalised(float a, float* const* sources) const;
    inline float ModulateUnits(float* const* sources) const;
    // a with the list applied, clamped to 0..1 (the second branch-free).
    float ModulatedValue(float a, float* const* sources) const;
    float ModulatedValueClipped(float a, float* const* sources) const;
    // The kept form's value of a with entry e applied at source value s, kept with the inputs
    // and the entry it was worked out from.
    static float KeepValueClipped(float a, float s, const SModulation& e, CKeptValue& kept, uint64_t inputs,
                                  uint64_t entry);
    static constexpr uint64_t kKept = uint64_t{1} << 63;
    // The list applied in value units, truncated.
    int32_t ModulatedUnits(float* const* sources) const;
};
