#include "ui/views/ViewRowArgs.h"

#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"

namespace viewrows {

bool Group(const CViewArgs& a, CChunkInstance*& group, std::string& reason) {
    group = nullptr;
    if (!a.has("group")) return true;
    CComplexMidiSynthPreset* preset = a.editor != nullptr ? a.editor->getPreset() : nullptr;
    CChunkInstance* root = preset != nullptr ? preset->GetChunkInstance(nullptr) : nullptr;
    group = root != nullptr ? root->GetSubChunk(a.text("group").c_str()) : nullptr;
    if (group == nullptr) reason = "no parameter group \"" + a.text("group") + "\"";
    return group != nullptr;
}

}  // namespace viewrows
