// The editor's reads and writes of the live preset's controller links that the views and rooms share.
#include "ui/framework/UIEditorInterface.h"

#include "foundation/CLivePresetInterface.h"

// Looks up and removes a parameter's controller link inside the preset callbacks. Without a preset
// the callback does not run, so the lookup keeps its default and answers -1.
int UIEditorInterface::linkedController(int parameterIndex) const {
    int16_t controller = -1, channel = 0, position = -1;
    bool linked = false;
    readPreset([&](const CLivePresetInterface& preset) {
        linked = preset.GetControllerMappingForParameter(parameterIndex, controller, channel, position) != 0;
    });
    return linked ? controller : -1;
}

void UIEditorInterface::removeControllerLink(int parameterIndex) {
    writePreset([parameterIndex](CLivePresetInterface& preset) {
        // Lookup and removal share one write step, so no other thread can change the link between
        // them.
        int16_t controller = -1, channel = 0, position = -1;
        if (preset.GetControllerMappingForParameter(parameterIndex, controller, channel, position) != 0)
            preset.RemoveControllerParameterMapping(controller, static_cast<int16_t>(parameterIndex), channel);
    });
}
