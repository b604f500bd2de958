// What the synthesizer views' rows read alike: the background strip and the parameter group.
#pragma once

#include <string>

#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIViewRegistry.h"

namespace viewrows {

// The strip of the image entry under `key`, or none.
inline UIImageListPtr Strip(const CViewArgs& a, const std::string& key) {
    auto look = a.look<UIImageStripLook>(key);
    return look ? UIImageList::initWithStrip(look->image, false, look->frames) : nullptr;
}

// The row's parameter group: none is the preset's root group; false for a group the preset
// does not have.
inline bool Group(const CViewArgs& a, CChunkInstance*& group, std::string& reason) {
    group = nullptr;
    if (!a.has("group")) return true;
    CComplexMidiSynthPreset* preset = a.editor != nullptr ? a.editor->getPreset() : nullptr;
    CChunkInstance* root = preset != nullptr ? preset->GetChunkInstance(nullptr) : nullptr;
    group = root != nullptr ? root->GetSubChunk(a.text("group").c_str()) : nullptr;
    if (group == nullptr) reason = "no parameter group \"" + a.text("group") + "\"";
    return group != nullptr;
}

}  // namespace viewrows
