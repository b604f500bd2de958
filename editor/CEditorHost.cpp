// The editor's seam to the audio side: the preset loads it runs for the editor.
#include "editor/CEditorHost.h"

#include "engine/CChannelInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/foundation/DispatchGlobalQueue.h"

void CEditorHost::loadPresetRecord(const SPresetRecordLoad& load, std::function<void(int)> finished) {
    CChannelInterface* synth = getSynth();
    DispatchGlobalQueue::global().async([owner = channelOwner(), synth, load, finished = std::move(finished)]() {
        int result = -1;
        if (synth != nullptr) {
            result = load.bankFile.empty() ? synth->LoadPreset(load.path.c_str(), -1)
                                           : synth->LoadPreset(load.name.c_str(), load.bankFile.c_str(), -1);
            if (result == 0 && load.setName) LivePresetInterface(synth->GetPreset())->SetName(load.name.c_str());
        }
        if (finished) finished(result);
    });
}
