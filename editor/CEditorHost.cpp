// The editor's seam to the audio side: the preset loads it runs for the editor.
#include "editor/CEditorHost.h"

#include "engine/CChannelInterface.h"
#include "platform/foundation/DispatchGlobalQueue.h"

void CEditorHost::loadPresetRecord(const SPresetRecordLoad& load, std::function<void(int)> finished) {
    CChannelInterface* synth = getSynth();
    DispatchGlobalQueue::global().async([owner = channelOwner(), synth, load, finished = std::move(finished)]() {
        int result = -1;
        if (synth != nullptr) {
            // Named within the load's turn, so that no other load's sound takes the record's name.
            result = synth->LoadLibraryPreset(load.name.c_str(), load.path.c_str(), load.bankFile.c_str(), -1,
                                              load.setName ? load.name.c_str() : nullptr);
        }
        if (finished) finished(result);
    });
}
