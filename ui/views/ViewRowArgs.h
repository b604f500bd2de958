// What the synthesizer views' rows read alike: the background strip and the parameter group.
#pragma once

#include <string>

#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIViewRegistry.h"

class CChunkInstance;

namespace viewrows {

// The strip of the image entry under `key`, or none.
inline UIImageListPtr Strip(const CViewArgs& a, const std::string& key) {
    auto look = a.look<UIImageStripLook>(key);
    return look ? UIImageList::initWithStrip(look->image, false, look->frames) : nullptr;
}

// The row's parameter group: none is the preset's root group; false for a group the preset
// does not have.
bool Group(const CViewArgs& a, CChunkInstance*& group, std::string& reason);

}  // namespace viewrows
