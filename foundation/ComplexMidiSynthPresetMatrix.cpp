// The live preset's modulation matrix: 36 rows in the record kept in step with the modulation lists of their target parameters.
#include <cstring>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/ComplexMidiSynthPresetParts.h"

namespace {

using presetparts::kRows;
// Rows 0 to 11 are treated apart from the rest: RemoveModulation refuses to blank them, and below
// this count AddModulation grows the matrix by one row instead of two.
constexpr int kDefaultRows = CComplexMidiSynthPreset::kDefaultRoutings;

// target, source, type, amount, via, curve of rows 0 to 11.
const int16_t kDefaultRoutingTable[kDefaultRows][6] = {
    {414, 1408, 0, 0, 0, 8192},      {429, 1408, 0, 0, 0, 8192},      {444, 1408, 0, 0, 0, 8192},
    {459, 1408, 0, 0, 0, 8192},      {356, 2176, 128, 8192, 0, 8192}, {396, 2304, 128, 8192, 0, 8192},
    {356, 1664, 128, 8192, 0, 8192}, {396, 1792, 128, 8192, 0, 8192}, {359, 1920, 0, 16256, 0, 8192},
    {399, 2048, 0, 16256, 0, 8192},  {340, 3072, 128, 8192, 0, 8192}, {380, 3072, 128, 8192, 0, 8192},
};

int16_t Clamp14(int value) { return static_cast<int16_t>(CModulateableParameter::ClampToFullScale(value)); }

// Stores a row's values in the record.
void StoreRow(SModulationMatrixRow& row, int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via,
              int16_t curve) {
    row.m_nSource = source;
    row.m_nVia = via;
    row.m_nType = type;
    row.m_nAmount = amount;
    row.m_nCurve = curve;
    row.m_nTarget = target;
}

}  // namespace

// Works in place and swaps each unusable field for a neutral value instead of rejecting the row.
// Amount and type are left alone, so callers have to settle those themselves.
void CComplexMidiSynthPreset::NormaliseRow(int16_t& target, int16_t& source, int16_t& via, int16_t& curve) const {
    // A source number n * 128 stands for source index n - 1; indexes outside 0..24 would read
    // beyond the render path's source arrays.
    auto sourceOk = [](int16_t number) {
        // 1408 / 128 - 1 gives index 10, and 3200 gives 24, the last one accepted. Numbers from 1
        // to 127 give -1 and are refused. A number that is not a multiple of 128 passes unrounded.
        const int index = number / 128 - 1;
        return number > 0 && index >= 0 && index < kNumberOfModulationSources;
    };
    if (!sourceOk(source)) {
        source = 0;
    }
    if (!sourceOk(via)) {
        via = 0;
    }
    // 16383 >> 10 is 15 and is kept; 16384 >> 10 is 16 and falls back to 8192.
    if (curve < 0 || (curve >> 10) > 15) {
        curve = 8192;
    }
    // Zero marks a row without a target, so parameter 0 can never be modulated through the matrix.
    if (target <= 0 || GetModulateableParameter(target) == nullptr) {
        target = 0;
    }
}

// Adds half of the distance between the parameter's present value and full scale to 8192. A
// parameter already at full scale gives exactly 8192, and a lower value gives more. A target
// without a cell counts as value 0.
int16_t CComplexMidiSynthPreset::FullTravelAmount(int target) const {
    const int32_t* cell = GetParameterAddress(target);
    const int value = cell != nullptr ? *cell : 0;
    return static_cast<int16_t>((CModulateableParameter::kFullScale - value) / 2 + 8192);
}

// A target's list holds its entries in row order, so an entry's position is the number of earlier
// rows with the same target. With the default table, rows 4 and 6 both aim at 356, so row 6 has
// position 1. The row itself is not counted, which makes the result the same before and after that
// row is stored.
int CComplexMidiSynthPreset::EntryPosition(int row, int target) const {
    int position = 0;
    for (int r = 0; r < row && r < kRows; ++r) {
        if (m_pRecord->m_ModulationMatrix[r].m_nTarget == target) {
            ++position;
        }
    }
    return position;
}

// The caller must pass a row within the matrix that has no target yet, because this only inserts
// an entry and never deletes an old one. Returns the entry's position in the target's list, or -1
// when the row ends up without a target.
int CComplexMidiSynthPreset::WriteRow(int row, int16_t target, int16_t source, int16_t type, int16_t amount,
                                      int16_t via, int16_t curve, int usedBefore) {
    NormaliseRow(target, source, via, curve);
    int position = -1;
    if (target != 0) {
        // A negative amount asks for full travel. It is resolved only when there is a target,
        // since the result depends on that parameter's value.
        if (amount < 0) {
            amount = FullTravelAmount(target);
        }
        position = EntryPosition(row, target);
        GetModulateableParameter(target)->InsertModulation(position, amount, source, via, curve, type);
    }
    StoreRow(m_pRecord->m_ModulationMatrix[row], target, source, type, amount, via, curve);
    // Beyond the default rows, an even row and the odd row after it form a pair for one source.
    // Writing row 12 gives row 13 the same source, via and curve, while its target, type and
    // amount stay as they were.
    if (usedBefore >= kDefaultRows && (row & 1) == 0 && row + 1 < kRows) {
        SModulationMatrixRow& partner = m_pRecord->m_ModulationMatrix[row + 1];
        partner.m_nSource = source;
        partner.m_nVia = via;
        partner.m_nCurve = curve;
    }
    return position;
}

// Returns the row used, or -1 when the matrix is full. If a row already joins this source and
// target, its number is returned and the new type, amount, via and curve are ignored.
int CComplexMidiSynthPreset::AddModulation(int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via,
                                           int16_t curve) {
    // Must come before the search, which compares against rows that hold normalised values.
    NormaliseRow(target, source, via, curve);
    const int used = m_nNumberOfModulations < kRows ? m_nNumberOfModulations : kRows;
    int row = -1;
    for (int r = 0; r < used; ++r) {
        const SModulationMatrixRow& existing = m_pRecord->m_ModulationMatrix[r];
        if (existing.m_nSource != source) {
            continue;
        }
        if (existing.m_nTarget == target) {
            return r;
        }
        // The first row that has this source but no target is remembered for reuse, while the
        // search goes on in case the exact routing exists further down. This is how the second row
        // of a pair gets filled.
        if (existing.m_nTarget == 0 && row < 0) {
            row = r;
        }
    }
    const int usedBefore = m_nNumberOfModulations;
    if (row < 0) {
        if (usedBefore >= kRows) {
            return -1;
        }
        row = usedBefore;
        // With 12 rows used, the new routing takes row 12 and the count becomes 14, so that row 13
        // is already within the range searched next time. The cap keeps the count from passing
        // kRows.
        const int grown = usedBefore + (usedBefore < kDefaultRows ? 1 : 2);
        m_nNumberOfModulations = grown < kRows ? grown : kRows;
    }
    WriteRow(row, target, source, type, amount, via, curve, usedBefore);
    return row;
}

// Unlike the overload that picks a row, this returns the position in the target's list, or -1 for
// a bad row or no target.
int CComplexMidiSynthPreset::AddModulation(int16_t row, int16_t target, int16_t source, int16_t type, int16_t amount,
                                           int16_t via, int16_t curve) {
    if (row < 0 || row >= kRows) {
        return -1;
    }
    const int usedBefore = m_nNumberOfModulations;
    const int position = WriteRow(row, target, source, type, amount, via, curve, usedBefore);
    // The count is set, not raised, so a call for a lower row shrinks it. Fill rows in ascending
    // order, as ResetModulations does.
    m_nNumberOfModulations = row + 1;
    return position;
}

// Returns 1 once the row is written and 0 for a row out of range. The number of used rows is not
// changed here.
int CComplexMidiSynthPreset::UpdateModulation(int16_t row, int16_t target, int16_t source, int16_t type, int16_t amount,
                                              int16_t via, int16_t curve) {
    if (row < 0 || row >= kRows) {
        return 0;
    }
    NormaliseRow(target, source, via, curve);
    // Types 0 to 127 have their amount clamped; for type 128 and up a negative amount means full
    // travel.
    if ((type >> 7) == 0) {
        amount = Clamp14(amount);
    } else if (amount < 0) {
        amount = FullTravelAmount(target);
    }
    SModulationMatrixRow& r = m_pRecord->m_ModulationMatrix[row];
    // The old target has to be read before StoreRow overwrites it. One that no longer resolves to
    // a parameter has no reachable list entry, so it is treated as none.
    int16_t oldTarget = static_cast<int16_t>(r.m_nTarget);
    if (oldTarget > 0 && GetModulateableParameter(oldTarget) == nullptr) {
        oldTarget = 0;
    }
    // With the target unchanged the entry keeps its position and can be rewritten in place.
    // Otherwise it moves from one list to the other, and both positions depend only on earlier
    // rows, so the row's old contents do not disturb them.
    if (target != 0 && target == oldTarget) {
        GetModulateableParameter(target)->UpdateModulation(EntryPosition(row, target), amount, source, via, curve,
                                                           type);
    } else {
        if (oldTarget != 0) {
            GetModulateableParameter(oldTarget)->DeleteModulation(EntryPosition(row, oldTarget));
        }
        if (target != 0) {
            GetModulateableParameter(target)->InsertModulation(EntryPosition(row, target), amount, source, via, curve,
                                                               type);
        }
    }
    StoreRow(r, target, source, type, amount, via, curve);
    return 1;
}

// Takes a position in the target's list, not a row number. Returns 1 if the routing was removed
// and 0 if nothing was done.
int CComplexMidiSynthPreset::RemoveModulation(int16_t target, int16_t position) {
    CModulateableParameter* parameter = GetModulateableParameter(target);
    if (parameter == nullptr || position < 0 || position >= parameter->GetNumberOfModulations()) {
        return 0;
    }
    const int16_t source = parameter->GetModulationSource(position);
    // The row that the entry mirrors is the position-th row with this target; fall back to the
    // first used row with this target and source.
    const int used = m_nNumberOfModulations < kRows ? m_nNumberOfModulations : kRows;
    int row = -1;
    int seen = 0;
    // Rows are counted over the whole matrix to keep in step with list positions, but a match is
    // accepted only among the used rows and only if its source agrees with the entry.
    for (int r = 0; r < kRows; ++r) {
        if (m_pRecord->m_ModulationMatrix[r].m_nTarget == target) {
            if (seen == position && m_pRecord->m_ModulationMatrix[r].m_nSource == source && r < used) {
                row = r;
            }
            ++seen;
        }
    }
    for (int r = 0; row < 0 && r < used; ++r) {
        if (m_pRecord->m_ModulationMatrix[r].m_nTarget == target &&
            m_pRecord->m_ModulationMatrix[r].m_nSource == source) {
            row = r;
        }
    }
    // Covers two cases at once: no row was found (-1), or the row is one of the default rows 0 to
    // 11, which keep their routing.
    if (row < kDefaultRows) {
        return 0;
    }
    // Target 0 makes UpdateModulation delete the list entry. Source and via stay in the row, so
    // AddModulation can reuse it for the same source, and the used count does not drop.
    const SModulationMatrixRow& r = m_pRecord->m_ModulationMatrix[row];
    UpdateModulation(static_cast<int16_t>(row), 0, static_cast<int16_t>(r.m_nSource), 128, 8192,
                     static_cast<int16_t>(r.m_nVia), 8192);
    return 1;
}

void CComplexMidiSynthPreset::ClearModulations(int16_t target) {
    CModulateableParameter* parameter = GetModulateableParameter(target);
    if (parameter == nullptr) {
        return;
    }
    // Runs from the last position down so that a removal does not shift entries still to be
    // visited. Entries that belong to default rows survive, because RemoveModulation refuses them.
    for (int position = parameter->GetNumberOfModulations() - 1; position >= 0; --position) {
        RemoveModulation(target, static_cast<int16_t>(position));
    }
}

// Takes the source number before scaling: 11 matches a stored 1408. Returns the first such row, or
// -1.
int CComplexMidiSynthPreset::FindModMatrixIndex(int16_t target, int16_t sourceNumber) const {
    const int used = m_nNumberOfModulations < kRows ? m_nNumberOfModulations : kRows;
    for (int r = 0; r < used; ++r) {
        const SModulationMatrixRow& row = m_pRecord->m_ModulationMatrix[r];
        if (row.m_nTarget == target && row.m_nSource == sourceNumber * 128) {
            return r;
        }
    }
    return -1;
}

int CComplexMidiSynthPreset::GetModulationType(int row) const {
    if (row < 0 || row >= kRows) {
        return 0;
    }
    return m_pRecord->m_ModulationMatrix[row].m_nType / 128;
}

// Either array may be null, but one that is given needs room for up to kRows values. Rows with the
// source but no target are reported too, with target 0.
void CComplexMidiSynthPreset::GetModulationSourceTargets(int16_t sourceNumber, int16_t* targets, int16_t* rows,
                                                         int& count) const {
    count = 0;
    const int used = m_nNumberOfModulations < kRows ? m_nNumberOfModulations : kRows;
    for (int r = 0; r < used; ++r) {
        const SModulationMatrixRow& row = m_pRecord->m_ModulationMatrix[r];
        if ((row.m_nSource >> 7) == sourceNumber) {
            if (targets != nullptr) {
                targets[count] = static_cast<int16_t>(row.m_nTarget);
            }
            if (rows != nullptr) {
                rows[count] = static_cast<int16_t>(r);
            }
            ++count;
        }
    }
}

// Adds to the caller's counts without clearing them, and indexes by parameter number, so the array
// must reach at least 459. Parameter 356 gains 2, as two default rows aim at it.
void CComplexMidiSynthPreset::CountDefaultRoutings(int16_t* counts) const {
    for (const int16_t* row : kDefaultRoutingTable) ++counts[row[0]];
}

void CComplexMidiSynthPreset::ResetModulations(bool defaults) {
    m_nNumberOfModulations = 0;
    // Rows and lists are both emptied before any default is added, since adding only inserts and
    // takes positions from the rows already present.
    for (SModulationMatrixRow& row : m_pRecord->m_ModulationMatrix) {
        row = SModulationMatrixRow();
    }
    // Goes through the cells directly, so that lists of cells not currently modulatable are
    // emptied as well.
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        if (m_pModulateableCells[i] != nullptr) {
            m_pModulateableCells[i]->ResetModulations();
        }
    }
    if (defaults) {
        for (int row = 0; row < kDefaultRows; ++row) {
            const int16_t* d = kDefaultRoutingTable[row];
            AddModulation(static_cast<int16_t>(row), d[0], d[1], d[2], d[3], d[4], d[5]);
        }
    }
    UpdateModulationSources();
}

void CComplexMidiSynthPreset::UpdateModulationSources() {
    // Rows may have been written directly (matrix parameters, loads), so every row is brought
    // into its normal form and each target's list is made to mirror the rows again: rewritten
    // in place when it already has the right number of entries, rebuilt otherwise.
    int desired[m_cstNumberOfParameters];
    std::memset(desired, 0, sizeof(desired));
    for (int row = 0; row < kRows; ++row) {
        SModulationMatrixRow& r = m_pRecord->m_ModulationMatrix[row];
        int16_t target = static_cast<int16_t>(r.m_nTarget);
        int16_t source = static_cast<int16_t>(r.m_nSource);
        int16_t via = static_cast<int16_t>(r.m_nVia);
        int16_t curve = static_cast<int16_t>(r.m_nCurve);
        int16_t amount = static_cast<int16_t>(r.m_nAmount);
        const int16_t type = static_cast<int16_t>(r.m_nType);
        // The range is tested on the stored value before the narrowed copy is used: 65892 would
        // narrow to 356 and look like a valid target.
        if (r.m_nTarget < 0 || r.m_nTarget >= m_cstNumberOfParameters) {
            target = 0;
        }
        NormaliseRow(target, source, via, curve);
        // This needs the normalised target, because full travel is computed from it. For types
        // outside 0 to 127, an amount from 0 to 32767 is kept as it is.
        if ((type >> 7) == 0) {
            amount = Clamp14(r.m_nAmount);
        } else if (r.m_nAmount < 0 || r.m_nAmount > 32767) {
            amount = r.m_nAmount < 0 ? FullTravelAmount(target) : 16383;
        }
        StoreRow(r, target, source, type, amount, via, curve);
        if (target != 0) {
            ++desired[target];
        }
    }
    bool rebuild[m_cstNumberOfParameters];
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        rebuild[i] = false;
        CModulateableParameter* parameter = GetModulateableParameter(i);
        if (parameter == nullptr) {
            // A cell that is not (or no longer) modulatable keeps no routings.
            if (m_pModulateableCells[i] != nullptr && m_pModulateableCells[i]->GetNumberOfModulations() > 0) {
                m_pModulateableCells[i]->ResetModulations();
            }
            continue;
        }
        // Only a differing length forces a rebuild; with equal lengths the next loop overwrites
        // each entry, so stale contents do not matter.
        if (parameter->GetNumberOfModulations() != desired[i]) {
            parameter->ResetModulations();
            rebuild[i] = true;
        }
    }
    int last = -1;
    for (int row = 0; row < kRows; ++row) {
        const SModulationMatrixRow& r = m_pRecord->m_ModulationMatrix[row];
        // A row with a source but no target still counts as used, which keeps the second row of a
        // pair in range: a target in row 12 and only a source in row 13 give a count of 14.
        if (r.m_nTarget > 0 || r.m_nSource > 0) {
            last = row;
        }
        if (r.m_nTarget == 0) {
            continue;
        }
        CModulateableParameter* parameter = GetModulateableParameter(r.m_nTarget);
        const int position = EntryPosition(row, r.m_nTarget);
        const auto amount = static_cast<int16_t>(r.m_nAmount);
        const auto source = static_cast<int16_t>(r.m_nSource);
        const auto via = static_cast<int16_t>(r.m_nVia);
        const auto curve = static_cast<int16_t>(r.m_nCurve);
        const auto type = static_cast<int16_t>(r.m_nType);
        // Rows are visited in ascending order, so in a list being rebuilt each position equals the
        // number of entries already inserted.
        if (rebuild[r.m_nTarget]) {
            parameter->InsertModulation(position, amount, source, via, curve, type);
        } else {
            parameter->UpdateModulation(position, amount, source, via, curve, type);
        }
    }
    m_nNumberOfModulations = last + 1;

    // Usage is counted from the lists, so rows without a target add nothing. An entry counts once
    // for its source and once for its via; a via of 0 gives index -1 and is skipped.
    std::memset(m_nSourceUsage, 0, sizeof(m_nSourceUsage));
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        CModulateableParameter* parameter = GetModulateableParameter(i);
        if (parameter == nullptr) {
            continue;
        }
        const int count = parameter->GetNumberOfModulations();
        for (int e = 0; e < count; ++e) {
            const int source = parameter->GetModulationSource(e) / 128 - 1;
            const int via = parameter->GetModulationSourceVia(e) / 128 - 1;
            if (source >= 0 && source < kNumberOfModulationSources) {
                ++m_nSourceUsage[source];
            }
            if (via >= 0 && via < kNumberOfModulationSources) {
                ++m_nSourceUsage[via];
            }
        }
    }
    m_pRecord->m_Layer.m_Distortion.m_DriveCurve.BuildCurveData();
}

// Takes the zero-based index, so source number 1408 is looked up as 10. The counters are refreshed
// only by UpdateModulationSources, so after adding or changing a routing they are old until it
// runs.
int CComplexMidiSynthPreset::GetModulationSourceUsage(int source) const {
    if (source < 0 || source >= kNumberOfSourceCounters) {
        return 0;
    }
    return m_nSourceUsage[source];
}
