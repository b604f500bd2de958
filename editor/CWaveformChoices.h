// The waveform menus' entries: the installed waveforms and wavetables by category, and the load a
// choice asks of the engine's worker.
#pragma once

#include <vector>

#include "ui/framework/UIEditorInterface.h"

class CEngineInterface;
class CWaveTableManager;

namespace CWaveformChoices {

// The engine's noise models (type 5) by name, and the installed waveforms (type 6, the single
// cycles and multi-sample groups after the five drawn shapes) and wavetables (type 8) by
// category, as the waveform manager lists them.
// The waveforms and wavetables come from the manager (none without one).
std::vector<UIEditorInterface::SWaveformMenuEntry> menuEntries(CEngineInterface* engine,
                                                               const CWaveTableManager* manager, int type);
// Asks the engine's worker to load the chosen resource; nothing without an engine, for a
// negative index or another type.
void load(CEngineInterface* engine, int type, int index);

}  // namespace CWaveformChoices
