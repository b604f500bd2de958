// The editor controller's tag dispatch, edit gestures and undo history.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CCataloguePage.h"
#include "engine/CChannelInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/views/UIPianoView.h"

namespace {

// Must agree with the float[6] arrays that readInsertSlots and writeInsertSlots take.
constexpr int kNumberOfInsertSlots = 6;

bool IsInsertTag(int tag) {
    // The slots have consecutive tags, so subtracting kInsert1 gives a slot from 0 to 5.
    return tag >= ParameterIndex::kInsert1 && tag < ParameterIndex::kInsert1 + kNumberOfInsertSlots;
}

}  // namespace

// What no int holds (NaN, huge values) is 0 or the nearest end rather than undefined.
int BaseViewController::wholeNumber(float value) {
    // NaN needs its own test because it compares false with both limits and would reach the cast.
    if (std::isnan(value)) return 0;
    // The largest int has no exact float and becomes 2147483648, one too many for an int, hence >=
    // and not >. The next lower float, 2147483520, fits. Values between the limits are cut toward
    // zero: 2.9 gives 2 and -2.9 gives -2.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// ---- The dispatch ----

void BaseViewController::onControlValueChanged(UIView* control) { onControlValueChanged(control, false); }

// Each control change passes through here: it is recorded for undo, shown on the other controls of
// the tag, then carried out according to the range the tag lies in. Views that aren't controls and
// tags outside the editor lists are dropped before anything changes.
void BaseViewController::onControlValueChanged(UIView* view, bool forceRedraw) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    if (control == nullptr) return;
    const int tag = control->getControlTag();
    if (tag < 0 || tag >= kNumberOfEditorLists) return;
    _valueChangedCalled = true;
    const float value = control->getControlValue();
    // Recorded before anything below touches the preset, because the undo step takes its old
    // values from the live preset.
    recordChange(tag, value);
    // The sending view is passed along so that the tag's list can tell it from the other controls
    // showing this value.
    _controlEditors[static_cast<size_t>(tag)].setValue(tag, value, view, forceRedraw);
    // Tested before the ranges because one slot change can alter a second slot, which a plain
    // setParameter to the host would miss.
    if (IsInsertTag(tag)) {
        setLayerInsertFX(0, tag - ParameterIndex::kInsert1, wholeNumber(value));
        // The slots the move emptied belong to the same step.
        if (_parameterUpdateCommand && getPreset() != nullptr) {
            // Read back after the move. If effect 5 goes from slot 1 to slot 0, the step then
            // holds slot 0 as 5 and slot 1 as 0, and undo can put both back.
            float slots[kNumberOfInsertSlots];
            readInsertSlots(slots);
            for (int slot = 0; slot < kNumberOfInsertSlots; ++slot)
                _parameterUpdateCommand->doCommand(ParameterIndex::kInsert1 + slot, slots[slot]);
        }
    } else if (tag < ParameterIndex::kMatrixTargets) {
        // From here the ranges are told apart by their upper bound alone, so the tests must stay
        // in rising order of the tag constants.
        if (_host) _host->setParameter(tag, value);
        // The modulation sources depend on the drive curve parameters, so they are rebuilt after
        // the host has the new value.
        if (isDriveCurveTag(tag)) updateModulationSources();
    } else if (tag < ParameterIndex::kMatrixSources) {
        onModulationParameterChanged(static_cast<int16_t>(tag - ParameterIndex::kMatrixTargets), wholeNumber(value));
    } else if (tag < ParameterIndex::kMatrixTypes) {
        onModulationSourceChanged(static_cast<int16_t>(tag - ParameterIndex::kMatrixSources), wholeNumber(value));
    } else if (tag < ParameterIndex::kMatrixAmounts) {
        onModulationTypeChanged(static_cast<int16_t>(tag - ParameterIndex::kMatrixTypes), wholeNumber(value));
    } else if (tag < ParameterIndex::kMatrixVias) {
        // The amount is passed as a float; the other matrix fields are choices and go through
        // wholeNumber.
        onModulationAmountChanged(static_cast<int16_t>(tag - ParameterIndex::kMatrixAmounts), value);
    } else if (tag < CommandTag::kFirst) {
        onModulationSourceViaChanged(static_cast<int16_t>(tag - ParameterIndex::kMatrixVias), wholeNumber(value));
    } else if (tag == CommandTag::kListMenu) {
        // The preset list asks for its menu with the sending list.
        showPopupMenuForListbox(view);
    } else if (!runEditorCommand(view, tag, value)) {
        runCommand(tag, value);
    }
    updateTooltip();
    _valueChangedCalled = false;
}

void BaseViewController::runCommand(int tag, float value) {
    // The preset loads and the browser (BaseViewControllerPresets.cpp).
    if (runPresetCommand(tag, value)) return;
    switch (tag) {
        case CommandTag::kUndo: undoLastEdit(); break;
        case CommandTag::kRedo: redoLastEdit(); break;
        case CommandTag::kSkin: {
            // The switch tears down the views, the sending control among them: it runs once the
            // control's own handling is over.
            const int index = wholeNumber(value);
            // Only the index is captured, since the control may be gone by the time the posted
            // work runs.
            postToMain([index](BaseViewController& c) { c.changeSkinIndex(index); });
            break;
        }
        case CommandTag::kPanic: onPanicButtonPressed(); break;
        // With no modal dialog open this passes null, and closeDialog returns at once.
        case CommandTag::kCloseDialog: closeDialog(modalDialog()); break;
        // The catalogue page's lists, choices and picture strip.
        case CommandTag::kNews:
        case CommandTag::kProductList:
        case CommandTag::kAudioDemo:
        case CommandTag::kProductImage:
        case CommandTag::kProductTag:
        case CommandTag::kProductPlatform:
        case CommandTag::kProductType:
        case CommandTag::kProductGroup: _catalogue->runCommand(tag, wholeNumber(value)); break;
        default: break;
    }
}

void BaseViewController::writeInsertSlots(const float (&slots)[6]) {
    CComplexMidiSynthPreset* preset = getPreset();
    if (preset == nullptr) return;
    // The controls are set first and outside the lock, so the render isn't held up by work on
    // views.
    for (int slot = 0; slot < kNumberOfInsertSlots; ++slot) setParameter(ParameterIndex::kInsert1 + slot, slots[slot]);
    {
        // The render reads the slots in every block, a restore rewrites them.
        CLockScope<CChannelInterface> lock(getSynth());
        for (int slot = 0; slot < kNumberOfInsertSlots; ++slot)
            preset->SetParameterFloatValue(ParameterIndex::kInsert1 + slot, slots[slot], false);
    }
    // Done after the slots are stored, because both calls concern the selection the preset now
    // holds.
    if (CChannelInterface* synth = getSynth()) {
        synth->SetEffectOrderingChanged();
        // What the slots now select, made on this thread for the next block to play.
        synth->MakeSelectedEffectMemory();
    }
}

void BaseViewController::readInsertSlots(float (&slots)[6]) const {
    // Zeroed first, so the slots read as empty when no preset is there to fill them.
    std::fill(std::begin(slots), std::end(slots), 0.0f);
    readPreset([&](const CLivePresetInterface& preset) {
        for (int slot = 0; slot < kNumberOfInsertSlots; ++slot)
            slots[slot] = preset.GetParameterFloatValue(ParameterIndex::kInsert1 + slot);
    });
}

float BaseViewController::presetValue(int index) const {
    // Stays 0 when the callback isn't run. beginEdit hands this method to each undo step as its
    // way to read a parameter.
    float value = 0.0f;
    readPreset([&](const CLivePresetInterface& preset) { value = preset.GetParameterFloatValue(index); });
    return value;
}

// Puts an effect into one slot and writes all six back together. Values below 1 count as no effect
// and may stand in several slots. The layer is not used.
void BaseViewController::setLayerInsertFX(int /*layer*/, int slot, int effect) {
    if (getPreset() == nullptr || slot < 0 || slot >= kNumberOfInsertSlots) return;
    float slots[kNumberOfInsertSlots];
    readInsertSlots(slots);
    // An effect stands in the chain once: it leaves the first slot that holds it.
    if (effect >= 1) {
        // Cleared before the target is set, so choosing an effect again in its own slot leaves it
        // there. With slots 3, 5, 0, 0, 0, 0, putting 5 into slot 0 gives 5, 0, 0, 0, 0, 0: the 3
        // is replaced, not moved.
        for (float& held : slots) {
            if (wholeNumber(held) == effect) {
                held = 0.0f;
                break;
            }
        }
    }
    slots[slot] = static_cast<float>(effect);
    writeInsertSlots(slots);
}

void BaseViewController::updateTooltip() {
    auto* name = dynamic_cast<UILabelControl*>(_tooltipParameterName.get());
    auto* value = dynamic_cast<UILabelControl*>(_tooltipParameterValue.get());
    auto* control = dynamic_cast<UIBaseView*>(_editControl);
    // The tooltip follows the control of the current gesture, so nothing is updated outside a
    // gesture or during a transfer.
    if (name == nullptr || value == nullptr || control == nullptr || _transferInProgress) return;
    // A control without a tag has no parameter to name. Views that aren't UIBaseControl pass this
    // test and supply their own text.
    if (auto* tagged = dynamic_cast<UIBaseControl*>(control); tagged != nullptr && tagged->getControlTag() < 0) return;
    // Zeroed, so a view that writes nothing gives empty labels. The sizes aren't passed on, so
    // each getTooltipName must keep its texts within 128 bytes, the closing zero included.
    char nameText[128] = {};
    char valueText[128] = {};
    control->getTooltipName(nameText, valueText);
    name->setText(nameText);
    name->setNeedsDisplay();
    value->setText(valueText);
    value->setNeedsDisplay();
}

void BaseViewController::onPanicButtonPressed() {
    // Silences the voices first, then releases the drawn keys so that the keyboards don't show
    // notes that no longer sound.
    if (CChannelInterface* synth = getSynth()) synth->TurnOffVoices(true);
    // The keyboards of the dialogs are found by name while their dialog is open.
    for (UIView* keys :
         {_pianoKeys.get(), getViewWithName("_pianoKeys2").get(), getViewWithName("_pianoKeys3").get()}) {
        // The cast gives null for a keyboard that isn't there, and it is skipped.
        if (auto* piano = dynamic_cast<UIPianoView*>(keys)) piano->clearKeys();
    }
}

bool BaseViewController::isDriveCurveTag(int tag) const {
    CComplexMidiSynthPreset* preset = getPreset();
    if (preset == nullptr) return false;
    // The curve parameters are taken as one unbroken run between these two names. If either is not
    // found or they are out of order, no tag counts as one.
    const int first = preset->GetParameterIndex("dtcvil");
    const int last = preset->GetParameterIndex("dtcv3s");
    return first >= 0 && last >= first && tag >= first && tag <= last;
}

void BaseViewController::updateModulationSources() {
    CComplexMidiSynthPreset* preset = getPreset();
    if (preset == nullptr) return;
    CChannelInterface* synth = getSynth();
    // Locked because the render reads what this call rebuilds. Without a synth the rebuild goes
    // ahead unlocked.
    if (synth != nullptr) synth->Lock();
    preset->UpdateModulationSources();
    if (synth != nullptr) synth->Unlock();
}

// ---- Edit gestures ----

void BaseViewController::beginEdit(UIView* control) {
    _editControl = control;
    _parameterUpdateCommand.reset();
    auto* tagged = dynamic_cast<UIBaseControl*>(control);
    const int tag = tagged != nullptr ? tagged->getControlTag() : -1;
    // Only parameter tags get an undo step. A command tag, or a view without a tag (-1), still
    // becomes the edit control, so the tooltip can follow it.
    if (tag >= 0 && tag < CommandTag::kFirst) {
        // The step works through two callbacks: one reads a parameter's present value, the other
        // applies a list of changes for undo or redo.
        _parameterUpdateCommand = std::make_unique<ParameterUpdateCommand>(
            [this](int index) { return presetValue(index); },
            [this](const std::vector<SParameterChange>& changes, bool useNewValues) {
                restoreParameters(changes, useNewValues);
            });
        if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) header->setSelectedIndex(1);
        // The routing page comes forward when the routing view is among the views listed for this
        // tag.
        if (_routingView && _controlEditors[static_cast<size_t>(tag)].contains(_routingView.get())) showRoutingView();
    }
    updateTooltip();
}

// Only the control of the gesture ends or cancels it: a stray call from another leaves it open.
void BaseViewController::endEdit(UIView* control) {
    if (control != _editControl) return;
    if (_parameterUpdateCommand) {
        // The gesture's values are in place already: the step is kept as it stands.
        _commandManager.keepCommand(std::move(_parameterUpdateCommand));
        _parameterUpdateCommand.reset();
        if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) header->setSelectedIndex(0);
        updateEditButtons();
    }
    // Cleared for command controls too, which had no step to keep.
    _editControl = nullptr;
}

void BaseViewController::cancelEdit(UIView* control) {
    if (control != _editControl) return;
    // The step never reaches the command manager, so the undo history stays as it was before the
    // gesture.
    _parameterUpdateCommand.reset();
    _editControl = nullptr;
}

void BaseViewController::recordChange(int tag, float value) {
    // Changes outside a gesture, and those of command controls, have no step and are not recorded.
    if (!_parameterUpdateCommand) return;
    // An insert change can empty another slot, so all six are noted with their present values
    // before the move. The test for an existing entry keeps later changes in the same gesture from
    // overwriting what is recorded.
    if (IsInsertTag(tag) && getPreset() != nullptr) {
        float slots[kNumberOfInsertSlots];
        readInsertSlots(slots);
        for (int slot = 0; slot < kNumberOfInsertSlots; ++slot) {
            const int index = ParameterIndex::kInsert1 + slot;
            if (_parameterUpdateCommand->findIndexOfParameter(index) < 0)
                _parameterUpdateCommand->doCommand(index, slots[slot]);
        }
    }
    _parameterUpdateCommand->doCommand(tag, value);
}

// Moves the controls of a parameter and no more. Callers that also want to change the sound must
// write to the host or the preset themselves, as restoreParameters and writeInsertSlots do. An
// index outside the lists is ignored.
void BaseViewController::setParameter(int index, float value) {
    if (index < 0 || index >= kNumberOfEditorLists) return;
    _controlEditors[static_cast<size_t>(index)].setValue(index, value, nullptr, true);
}

void BaseViewController::syncValuesFromPreset() {
    CComplexMidiSynthPreset* preset = getPreset();
    if (preset == nullptr) return;
    // The values as one instant holds them: a load on a worker may be rewriting the cells under
    // the preset lock meanwhile. The controls are set after the lock.
    std::vector<float> values(static_cast<size_t>(CComplexMidiSynthPreset::m_cstNumberOfParameters));
    {
        CLockScope<CChannelInterface> lock(getSynth());
        for (size_t index = 0; index < values.size(); ++index)
            values[index] = preset->GetParameterFloatValue(static_cast<int>(index));
        // Taken under the same lock as the values, so the count belongs to exactly the sound that
        // is shown. Read later, it could include a load whose values the controls don't have.
        _shownSoundChanges = preset->GetSoundChangeCount();
    }
    _soundShown = true;
    for (size_t index = 0; index < values.size(); ++index) setParameter(static_cast<int>(index), values[index]);
}

// ---- Undo and redo ----

void BaseViewController::restoreParameters(const std::vector<SParameterChange>& changes, bool useNewValues) {
    CComplexMidiSynthPreset* preset = getPreset();
    if (preset == nullptr) return;
    float slots[kNumberOfInsertSlots];
    // Starts from the present slots, so a step that names only some of them leaves the others
    // alone.
    readInsertSlots(slots);
    bool slotsChanged = false;
    bool matrixChanged = false;
    std::vector<SParameterChange> matrix;
    for (const SParameterChange& change : changes) {
        const float value = useNewValues ? change.newValue : change.oldValue;
        if (IsInsertTag(change.index)) {
            slots[change.index - ParameterIndex::kInsert1] = value;
            slotsChanged = true;
        } else if (change.index >= 0 && change.index < ParameterIndex::kMatrixTargets) {
            // As the user's own change: the host hears it.
            if (_host) _host->setParameter(change.index, value);
            setParameter(change.index, value);
            // A drive curve change sets the flag without adding to matrix, so the block below then
            // only rebuilds the sources.
            matrixChanged = matrixChanged || isDriveCurveTag(change.index);
        } else if (change.index >= ParameterIndex::kMatrixTargets && change.index < CommandTag::kFirst) {
            matrix.push_back(change);
            matrixChanged = true;
        }
        // Command tags recorded in a gesture have nothing to restore.
    }
    if (matrixChanged) {
        // The render thread reads the matrix in every block: its fields and the routes built
        // from them change together.
        CChannelInterface* synth = getSynth();
        std::vector<float> shown;
        if (synth != nullptr) synth->Lock();
        for (const SParameterChange& change : matrix)
            preset->SetParameterFloatValue(change.index, useNewValues ? change.newValue : change.oldValue, true);
        preset->UpdateModulationSources();
        // Read back under the lock after the rebuild, so the controls show what the preset now
        // holds and not merely what was asked for.
        for (const SParameterChange& change : matrix) shown.push_back(preset->GetParameterFloatValue(change.index));
        if (synth != nullptr) synth->Unlock();
        for (size_t i = 0; i < matrix.size(); ++i) setParameter(matrix[i].index, shown[i]);
    }
    // All six are written in one go after the loop, so the render never meets a half-restored
    // chain.
    if (slotsChanged) writeInsertSlots(slots);
}

void BaseViewController::undoLastEdit() {
    _valueChangedCalled = false;
    _commandManager.undo();
    // The buttons are refreshed after the move through the history, since it changes what can be
    // undone and redone.
    updateEditButtons();
}

void BaseViewController::redoLastEdit() {
    _valueChangedCalled = false;
    // Redo reaches restoreParameters by the same callback as undo, but with the new values.
    _commandManager.redo();
    updateEditButtons();
}

void BaseViewController::updateEditButtons() {
    if (auto* undo = dynamic_cast<UIBaseControl*>(_undoButton.get())) {
        // The control value serves as the button's lit state: 1 when there is a step to take, 0
        // when there is none.
        undo->setControlValue(_commandManager.canUndo() ? 1.0f : 0.0f);
        undo->setNeedsDisplay();
    }
    if (auto* redo = dynamic_cast<UIBaseControl*>(_redoButton.get())) {
        redo->setControlValue(_commandManager.canRedo() ? 1.0f : 0.0f);
        redo->setNeedsDisplay();
    }
}

void BaseViewController::showRoutingView() {
    if (auto* pages = dynamic_cast<UIMultiview*>(_multiViewRoutingFxArp.get()))
        pages->setSelectedIndexWithButtonName("routing");
}
