// What the graph editors do alike with their several tags: read the value or the parameter at
// a position of the tag list (0 or -1 past its end), and change one parameter as one step of
// an edit.
#pragma once

#include <vector>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"

namespace graphtags {

inline float Value(const std::vector<float>& values, int position) {
    return position >= 0 && position < static_cast<int>(values.size()) ? values[static_cast<size_t>(position)] : 0.0f;
}

inline int Tag(const std::vector<int>& tags, int position) {
    return position >= 0 && position < static_cast<int>(tags.size()) ? tags[static_cast<size_t>(position)] : -1;
}

// The parameter `tag` of the control takes v, and the editor hears of it.
inline void Set(UIBaseControl& control, int tag, float v) {
    control.setControlTag(tag);
    control.setControlValue(v);
    if (UIEditorInterface* editor = control.getEditor()) editor->onControlValueChanged(&control);
}

}  // namespace graphtags
