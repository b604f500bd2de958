// The waveform menus' entries: the installed waveforms and wavetables by category, and the load a
// choice asks of the engine's worker.
#include "editor/CWaveformChoices.h"

#include <algorithm>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "engine/CEngineInterface.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CTarvexWorkerThread.h"

namespace {

// Builds menu entries from the lists the engine and the waveform manager hold, and turns a choice
// into a message. menuEntries fills a new vector on each call, one branch per type, and ends each
// entry with the resource's number. load does no loading itself: it only writes to the worker's
// queue.
constexpr int kNoise = 5, kSingleCycles = 6, kWavetables = 8, kDrawnShapes = 5;

// "Analog\Soft" as the menu's nested path "Analog/Soft".
std::string MenuPath(const char* category) {
    // A std::string may not be built from a null pointer, so a null category becomes an empty
    // path.
    std::string path = category != nullptr ? category : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

std::vector<UIEditorInterface::SWaveformMenuEntry> CWaveformChoices::menuEntries(CEngineInterface* engine,
                                                                                 const CWaveTableManager* manager,
                                                                                 int type) {
    std::vector<UIEditorInterface::SWaveformMenuEntry> entries;
    if (type == kNoise) {
        // The null test sits in the loop condition, so a missing engine gives an empty list. A
        // null model is skipped without renumbering the rest: with models 0 and 2 present, the
        // entries carry 0 and 2.
        for (int i = 0; engine != nullptr && i < engine->GetNumberOfNoiseModels(); ++i)
            if (const SNoiseModel* model = engine->GetNoiseModel(i)) entries.push_back({model->m_szName, "", i});
        return entries;
    }
    // Tested only after the noise branch, which needs no manager.
    if (manager == nullptr) return entries;
    if (type == kSingleCycles) {
        // Frames of wavetables are tables too; the menu offers them through their wavetable.
        for (int i = kDrawnShapes; i < manager->GetNumberOfWavetables(); ++i) {
            const CPeriodicWaveTable* table = manager->GetWavetable(i);
            if (table->m_pParent == nullptr)
                entries.push_back({table->GetName(), MenuPath(table->m_szCategory), table->m_nIndex});
        }
    } else if (type == kWavetables) {
        for (int i = 0; i < manager->GetNumberOfWavesequences(); ++i) {
            const CWavesequence* sequence = manager->GetWavesequence(i);
            entries.push_back({sequence->GetName(), MenuPath(sequence->m_szCategory), i});
        }
    }
    return entries;
}

void CWaveformChoices::load(CEngineInterface* engine, int type, int index) {
    // The drawn shapes and the noise models have other types and so send no message.
    if (engine == nullptr || index < 0 || (type != kSingleCycles && type != kWavetables)) return;
    engine->GetWorkerThread()->GetMessageQueue()->WriteLoadWaveResourceMessage(type, index);
}
