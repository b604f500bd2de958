// The editor's seam to the audio side: the preset loads it runs for the editor.
#include "editor/CEditorHost.h"

#include "engine/CChannelInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/foundation/DispatchGlobalQueue.h"

void CEditorHost::runLoad(std::function<int()> load, std::function<void(int)> finished) {
    DispatchGlobalQueue::global().async(
        [owner = channelOwner(), load = std::move(load), finished = std::move(finished)]() {
            const int result = load();
            if (finished) finished(result);
        });
}

void CEditorHost::loadPresetRecord(const SPresetRecordLoad& load, std::function<void(int)> finished) {
    CChannelInterface* synth = getSynth();
    runLoad(
        [synth, load] {
            // Named within the load's turn, so that no other load's sound takes the record's name.
            return synth != nullptr
                       ? synth->LoadLibraryPreset(load.name.c_str(), load.path.c_str(), load.bankFile.c_str(), -1,
                                                  load.setName ? load.name.c_str() : nullptr)
                       : -1;
        },
        std::move(finished));
}

void CEditorHost::loadPartialPreset(const std::string& path, CChunkInstance* group, std::function<void(int)> finished) {
    CLivePresetInterface* preset = LivePresetInterface(getPreset());
    runLoad(
        [preset, path, group] { return preset != nullptr ? preset->LoadParameterGroupFile(path.c_str(), group) : 0; },
        std::move(finished));
}
