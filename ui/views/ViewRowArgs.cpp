// What the synthesizer views' rows read alike: the background strip and the parameter group.
#include "ui/views/ViewRowArgs.h"

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "ui/framework/UIEditorInterface.h"

namespace viewrows {

bool Group(const CViewArgs& a, CChunkInstance*& group, std::string& reason) {
    group = nullptr;
    if (!a.has("group")) return true;
    CLivePresetInterface* preset = a.editor != nullptr ? LivePresetInterface(a.editor->getPreset()) : nullptr;
    CChunkInstance* root = preset != nullptr ? preset->GetChunkInstance(nullptr) : nullptr;
    group = root != nullptr ? root->GetSubChunk(a.text("group").c_str()) : nullptr;
    if (group == nullptr) reason = "no parameter group \"" + a.text("group") + "\"";
    return group != nullptr;
}

}  // namespace viewrows
