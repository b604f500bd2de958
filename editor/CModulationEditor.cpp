// Modulation editing: the selected source and the marks on its targets, routes made by dropping
// a source on a control, the matrix fields edited row by row, and the matrix dialog's refresh.
#include "editor/CModulationEditor.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorContext.h"
#include "editor/ParameterEditorList.h"
#include "engine/CChannelInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/EngineStructures.h"
#include "foundation/generated/ParameterNames.h"
#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIBaseControl.h"

namespace {

constexpr int kRows = CComplexMidiSynthPreset::kMatrixRows;
static_assert(kRows == CModulationEditor::kMatrixRows);
// The first row of the pairs: an odd row from here on takes source, via and curve from the
// row before it.
constexpr int kFirstPairedRow = 12;
// Source, via and type are stored as number x 128; amounts as value x 16384.
constexpr int kNumberShift = 7;

// A source, via or type number in the matrix's stored form; a number the stored form cannot
// hold (a control's value from outside its list) stores none.
int16_t Stored(int number) { return number >= 0 && number < 256 ? static_cast<int16_t>(number << kNumberShift) : 0; }
constexpr float kAmountScale = 16384.0f;
// A dropped route: additive, the preset derives the amount from the target, no via, no curve.
constexpr int16_t kDroppedType = 128;
constexpr int16_t kDerivedAmount = -1;
constexpr int16_t kNoCurve = 8192;

// The matrix is read by the render thread under the channel's preset lock: every change to it
// is made while holding that lock, so that no block sees a route half moved.
using PresetLock = CLockScope<CChannelInterface>;

int16_t Field(int32_t value) { return static_cast<int16_t>(value); }

}  // namespace

// The stored form of a matrix amount: held inside -1 to 1, times 16384, truncated.
int16_t CModulationEditor::amountToStored(float amount) {
    if (std::isnan(amount)) amount = 0.0f;
    amount = std::clamp(amount, -1.0f, 1.0f);
    return static_cast<int16_t>(std::trunc(amount * kAmountScale));
}

std::optional<SModulationMatrixRow> CModulationEditor::matrixRow(int row) const {
    CComplexMidiSynthPreset* preset = _context.preset();
    if (preset == nullptr || preset->GetChunk() == nullptr || row < 0 || row >= kRows) return std::nullopt;
    PresetLock lock(_context.synth());
    return preset->GetChunk()->m_ModulationMatrix[row];
}

bool CModulationEditor::copyMatrix(SModulationMatrixRow (&rows)[kMatrixRows]) const {
    CComplexMidiSynthPreset* preset = _context.preset();
    if (preset == nullptr || preset->GetChunk() == nullptr) return false;
    PresetLock lock(_context.synth());
    std::copy_n(preset->GetChunk()->m_ModulationMatrix, kMatrixRows, rows);
    return true;
}

void CModulationEditor::setSourceIndex(int source) {
    auto markEditors = [this](int parameter, int mark) {
        const ParameterEditorList* list = _context.editorList(parameter);
        if (list == nullptr) return;
        for (UIView* editor : list->editors())
            if (auto* control = dynamic_cast<UIBaseControl*>(editor)) control->setModulationSource(mark);
    };
    if (_modulationSourceIndex > 0) {
        for (int i = 0; i < _numberOfModulationTargets; ++i) markEditors(_modulationTargetParameterIndexes[i], 0);
    }
    _modulationSourceIndex = source;
    if (source <= 0) return;
    int count = 0;
    if (CComplexMidiSynthPreset* preset = _context.preset()) {
        // The matrix as one instant holds it: a restore rewrites it meanwhile.
        PresetLock lock(_context.synth());
        preset->GetModulationSourceTargets(static_cast<int16_t>(source), _modulationTargetParameterIndexes,
                                           _modulationTargetMatrixIndexes, count);
    }
    _numberOfModulationTargets = count;
    for (int i = 0; i < _numberOfModulationTargets; ++i) markEditors(_modulationTargetParameterIndexes[i], source);
    for (UIView* listener : _context.modulationSourceListeners()) listener->setNeedsDisplay();
}

int CModulationEditor::addDroppedRoute(int16_t source, int16_t parameterIndex) {
    CComplexMidiSynthPreset* preset = _context.preset();
    if (preset == nullptr) return -1;
    int row = -1;
    {
        PresetLock lock(_context.synth());
        row = preset->AddModulation(parameterIndex, static_cast<int16_t>(source << kNumberShift), kDroppedType,
                                    kDerivedAmount, 0, kNoCurve);
        if (row >= 0) preset->UpdateModulationSources();
    }
    // Every row routes something already: the drop is refused, and the user is told.
    if (row < 0)
        _context.alert(CUIHelpers::kMessageTitle,
                       "All 36 modulation slots are in use. Remove a modulation before adding another.", 0, {}, {});
    return row;
}

void CModulationEditor::writeRow(int16_t row, const SModulationMatrixRow& values, bool reevaluate) {
    CComplexMidiSynthPreset* preset = _context.preset();
    if (preset == nullptr) return;
    PresetLock lock(_context.synth());
    preset->UpdateModulation(row, Field(values.m_nTarget), Field(values.m_nSource), Field(values.m_nType),
                             Field(values.m_nAmount), Field(values.m_nVia), Field(values.m_nCurve));
    if (reevaluate) preset->UpdateModulationSources();
}

void CModulationEditor::onSourceChanged(int16_t row, int source) {
    if (const std::optional<SModulationMatrixRow> r = matrixRow(row)) {
        SModulationMatrixRow values = *r;
        values.m_nSource = Stored(source);
        writeRow(row, values, true);
    }
    setSourceIndex(source);
}

void CModulationEditor::onSourceViaChanged(int16_t row, int via) {
    const std::optional<SModulationMatrixRow> r = matrixRow(row);
    if (!r) return;
    SModulationMatrixRow values = *r;
    values.m_nVia = Stored(via);
    writeRow(row, values, true);
}

void CModulationEditor::onParameterChanged(int16_t row, int parameterIndex) {
    const std::optional<SModulationMatrixRow> r = matrixRow(row);
    if (!r) return;
    // The second row of a pair has no source, via or curve of its own.
    const std::optional<SModulationMatrixRow> shared =
        (row > kFirstPairedRow && (row & 1) != 0) ? matrixRow(row - 1) : r;
    if (!shared) return;
    SModulationMatrixRow values = *r;
    values.m_nTarget = parameterIndex;
    values.m_nSource = shared->m_nSource;
    values.m_nVia = shared->m_nVia;
    values.m_nCurve = shared->m_nCurve;
    writeRow(row, values, true);
    setSourceIndex(values.m_nSource >> kNumberShift);
}

void CModulationEditor::onTypeChanged(int16_t row, int type) {
    const std::optional<SModulationMatrixRow> r = matrixRow(row);
    if (!r) return;
    SModulationMatrixRow values = *r;
    values.m_nType = Stored(type);
    writeRow(row, values, false);
    invalidateSelectedSourceRow(row);
}

void CModulationEditor::onAmountChanged(int16_t row, float amount) {
    const std::optional<SModulationMatrixRow> r = matrixRow(row);
    if (!r) return;
    SModulationMatrixRow values = *r;
    values.m_nAmount = amountToStored(amount);
    writeRow(row, values, false);
    invalidateSelectedSourceRow(row);
}

void CModulationEditor::invalidateSelectedSourceRow(int16_t row) {
    const std::optional<SModulationMatrixRow> r = matrixRow(row);
    if (!r || _modulationSourceIndex != (r->m_nSource >> kNumberShift)) return;
    for (int i = 0; i < _numberOfModulationTargets; ++i) {
        if (_modulationTargetMatrixIndexes[i] != row) continue;
        if (const ParameterEditorList* list = _context.editorList(_modulationTargetParameterIndexes[i]))
            for (UIView* editor : list->editors()) editor->setNeedsDisplay();
        return;
    }
}

void CModulationEditor::showMatrix() {
    SModulationMatrixRow rows[kRows];
    if (!copyMatrix(rows)) return;
    for (int row = kFirstPairedRow; row < kRows; ++row) {
        const SModulationMatrixRow* r = &rows[row];
        const std::pair<int, float> fields[] = {
            {ParameterIndex::kMatrixSources + row, static_cast<float>(r->m_nSource >> kNumberShift)},
            {ParameterIndex::kMatrixVias + row, static_cast<float>(r->m_nVia >> kNumberShift)},
            {ParameterIndex::kMatrixTargets + row, static_cast<float>(r->m_nTarget)},
            {ParameterIndex::kMatrixAmounts + row, static_cast<float>(r->m_nAmount) / kAmountScale},
            {ParameterIndex::kMatrixTypes + row, static_cast<float>(r->m_nType >> kNumberShift)},
        };
        for (const auto& [tag, value] : fields) _context.showParameterValue(tag, value);
    }
}
