// Modulation editing: the selected source and the marks on its targets, routes made by dropping
// a source on a control, the matrix fields edited row by row, and the matrix dialog's refresh.
#pragma once

#include <cstdint>
#include <optional>

class IEditorContext;
struct SModulationMatrixRow;

class CModulationEditor {
public:
    explicit CModulationEditor(IEditorContext& context) : _context(context) {}
    CModulationEditor(const CModulationEditor&) = delete;
    CModulationEditor& operator=(const CModulationEditor&) = delete;

    // The selected modulation source (0 none) and its targets.
    int sourceIndex() const { return _modulationSourceIndex; }
    void setSourceIndex(int source);
    int numberOfTargets() const { return _numberOfModulationTargets; }
    // A route from the source to the parameter, additive with the amount the preset derives; the
    // row it took, or -1 when no row is left (the user is told).
    int addDroppedRoute(int16_t source, int16_t parameterIndex);
    // Slot values arrive as whole numbers; a number outside the sources' or types' range
    // stores none.
    void onSourceChanged(int16_t row, int source);
    void onSourceViaChanged(int16_t row, int via);
    void onParameterChanged(int16_t row, int parameterIndex);
    void onTypeChanged(int16_t row, int type);
    // The amount is held inside -1 to 1 before it is scaled to 16384.
    void onAmountChanged(int16_t row, float amount);
    // The 16-bit amount the matrix is given for a control's amount (not a number counts as 0).
    static int16_t amountToStored(float amount);
    // Shows rows 12 to 35 in the matrix dialog's controls.
    void showMatrix();
    static constexpr int kMatrixRows = 36;
    // A copy of the row taken under the preset lock (a load on a worker rewrites the matrix);
    // none while no unit is set or outside rows 0 to 35.
    std::optional<SModulationMatrixRow> matrixRow(int row) const;
    // Every row, copied under one take of the preset lock; false while no unit is set.
    bool copyMatrix(SModulationMatrixRow (&rows)[kMatrixRows]) const;

private:
    // The editors of the row's target redraw when the row uses the selected source.
    void invalidateSelectedSourceRow(int16_t row);
    // Rewrites the row under the preset lock; with reevaluate the whole matrix is brought up to date.
    void writeRow(int16_t row, const SModulationMatrixRow& values, bool reevaluate);

    IEditorContext& _context;
    int _modulationSourceIndex = 0;
    int _numberOfModulationTargets = 0;
    int16_t _modulationTargetParameterIndexes[kMatrixRows] = {};
    int16_t _modulationTargetMatrixIndexes[kMatrixRows] = {};
};
