// A view bound to one preset parameter or to several, through tags resolved inside a parameter
// group of the live preset: its value, the edit protocol with the controller, and the state of a
// modulation source dragged onto it and of its pop-up menu.
#include "ui/framework/UIBaseControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

// Preset parameters and the fields of the modulation slots; above are commands and settings.
constexpr int kNumberOfPresetValues = 879;

// Guards the reads of values and defaults. An unbound tag of -1 and a command index from 879 up
// both fail, so 878 is the last index that reaches the preset.
bool IsPresetValue(int index) { return index >= 0 && index < kNumberOfPresetValues; }

}  // namespace

// The base class sets _controller and the initialiser list sets _preset before the body runs, and
// resolveGroup and valueOf depend on both. Without an editor both are null: the value and the
// default stay 0 and nothing is registered.
UIBaseControl::UIBaseControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName)
    : UIBaseView(frame, std::move(backgroundImage), editor, std::move(viewName)),
      _preset(editor != nullptr ? LivePresetInterface(editor->getPreset()) : nullptr) {
    _controlTag = tag != nullptr ? resolveTag(resolveGroup(group), tag) : 0;
    _controlValue = valueOf(_controlTag);
    _defaultValue = defaultOf(_controlTag);
    // _controlTags stays empty in this form, and the destructor branches on that.
    if (_controller != nullptr) _controller->addEditor(this, _controlTag);
}

UIBaseControl::UIBaseControl(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                             const char* const* tags, int numberOfTags, UIEditorInterface* editor, std::string viewName)
    : UIBaseView(frame, std::move(backgroundImage), editor, std::move(viewName)),
      _preset(editor != nullptr ? LivePresetInterface(editor->getPreset()) : nullptr) {
    CChunkInstance* resolved = resolveGroup(group);
    // A negative count is taken as zero, since resize would read it as a huge unsigned size.
    const int n = std::max(0, numberOfTags);
    _numberOfTags = n;
    _controlTags.resize(n);
    _controlValues.resize(n);
    for (int i = 0; i < n; ++i) {
        _controlTags[i] = resolveTag(resolved, tags[i]);
        _controlValues[i] = valueOf(_controlTags[i]);
        if (_controller != nullptr) _controller->addEditor(this, _controlTags[i]);
    }
    // The first tag is the current entry at the start, matching _currentParameterIndex, which
    // begins at 0. With no tags the control holds -1, which the value, default and tooltip reads
    // all reject.
    _controlTag = n > 0 ? _controlTags[0] : -1;
    _controlValue = n > 0 ? _controlValues[0] : 0.0f;
    _defaultValue = defaultOf(_controlTag);
    if (_backgroundImage) setOpaque(_backgroundImage->opaque());
}

UIBaseControl::~UIBaseControl() {
    if (_controller == nullptr) return;
    // A gesture cut off by its control leaving ends as a cancel: the controller keeps no
    // pointer to it.
    if (_isEditing) _controller->cancelEdit(this);
    if (_controlTags.empty()) {
        _controller->removeEditor(this, _controlTag);
    } else {
        // One removal for each addEditor call of the constructor, so a tag listed twice is also
        // removed twice.
        for (int index : _controlTags) _controller->removeEditor(this, index);
    }
}

CChunkInstance* UIBaseControl::resolveGroup(CChunkInstance* group) const {
    if (group != nullptr || _preset == nullptr) return group;
    return _preset->GetChunkInstance(nullptr);
}

// Answers -1 when there is no tag or no group to search; valueOf and defaultOf turn that into 0.
int UIBaseControl::resolveTag(CChunkInstance* group, const char* tag) const {
    if (tag == nullptr || group == nullptr) return -1;
    return group->GetParameterIndex(tag, nullptr);
}

float UIBaseControl::valueOf(int index) const {
    float value = 0.0f;
    if (_controller != nullptr && IsPresetValue(index))
        _controller->readPreset(
            [&](const CLivePresetInterface& preset) { value = preset.GetParameterFloatValue(index); });
    return value;
}

float UIBaseControl::defaultOf(int index) const {
    return _preset != nullptr && IsPresetValue(index) ? _preset->GetParameterDefaultFloatValue(index) : 0.0f;
}

// With tags {12, 40, 41}, passing 40 makes index 1 current and loads _controlValues[1]. A tag
// outside the list leaves the current entry and its value as they were.
void UIBaseControl::setControlTag(int tag) {
    _controlTag = tag;
    if (_numberOfTags < 2) return;
    auto it = std::find(_controlTags.begin(), _controlTags.end(), tag);
    if (it == _controlTags.end()) return;
    _currentParameterIndex = static_cast<int32_t>(it - _controlTags.begin());
    _controlValue = _controlValues[_currentParameterIndex];
}

void UIBaseControl::setControlValue(float value) {
    if (value == _controlValue) return;
    _controlValue = value;
    setNeedsDisplay();
    // The entry's own copy follows the shown value, so that moving to another tag and back through
    // setControlTag brings this value back rather than an older one.
    if (_numberOfTags >= 2) _controlValues[_currentParameterIndex] = value;
}

void UIBaseControl::setControlState(int state) {
    if (state == _controlState) return;
    _controlState = state;
    setNeedsDisplay();
}

void UIBaseControl::setModulationSource(int source) {
    if (source == _modulationSource) return;
    _modulationSource = source;
    setNeedsDisplay();
}

// Only the hover bit changes: a selected control goes from state 1 to 3 here, and dragEnded takes
// it back to 1.
void UIBaseControl::dragBegan(UIBaseControl*, CGPoint) { setControlState(_controlState | kStateDragHover); }

void UIBaseControl::dragEnded(UIBaseControl*) { setControlState(_controlState & ~kStateDragHover); }

void UIBaseControl::beginEdit() {
    // Repeated calls within one gesture reach the controller once. The flag is set before the
    // controller is called, so a call coming back from it returns here.
    if (_isEditing) return;
    _isEditing = true;
    if (_controller != nullptr) _controller->beginEdit(this);
    setNeedsDisplay();
}

void UIBaseControl::endEdit() {
    // Does nothing without an open gesture, so an endEdit that follows a cancelEdit does not reach
    // the controller.
    if (!_isEditing) return;
    _isEditing = false;
    if (_controller != nullptr) _controller->endEdit(this);
    setNeedsDisplay();
}

void UIBaseControl::cancelEdit() {
    if (!_isEditing) return;
    _isEditing = false;
    if (_controller != nullptr) _controller->cancelEdit(this);
    setNeedsDisplay();
}

void UIBaseControl::resetToDefaultValue() {
    beginEdit();
    if (_numberOfTags < 2) {
        setControlValue(defaultOf(_controlTag));
        if (_controller != nullptr) _controller->onControlValueChanged(this);
    } else {
        for (int i = 0; i < _numberOfTags; ++i) {
            // The tag has to change before the value: setControlValue writes into the current
            // entry, and the controller is notified while _controlTag names the parameter being
            // reset.
            setControlTag(_controlTags[i]);
            // The default is looked up for each tag because _defaultValue holds only that of the
            // first one.
            setControlValue(defaultOf(_controlTags[i]));
            if (_controller != nullptr) _controller->onControlValueChanged(this);
        }
    }
    endEdit();
}

void UIBaseControl::getTooltipName(char* name, char* value) {
    // The base class empties both buffers first, so each early return below leaves empty strings
    // rather than old text.
    UIBaseView::getTooltipName(name, value);
    if (_controlTag < 0 || _preset == nullptr || _controller == nullptr || name == nullptr || value == nullptr) return;
    if (const char* parameterName = _preset->GetParameterName(_controlTag)) {
        // At most 63 characters and the terminating zero are written; a longer name is cut.
        std::snprintf(name, 64, "%s", parameterName);
    }
    // The text of the value the cell holds now (a glide's step, a restored sound's), and of the
    // channel's rate for times: the render writes both meanwhile.
    const int tag = _controlTag;
    _controller->readPreset(
        [&](const CLivePresetInterface& preset) { preset.GetParameterText(tag, value, 63, false); });
}

int UIBaseControl::FrameForValue(float value, int frames) {
    if (frames <= 1 || !(value > 0.0f)) return 0;  // NaN shows the first frame
    const float clamped = std::min(value, 1.0f);
    // Rounds to the nearest frame: 0.5 on a strip of 128 frames gives 63.5, so frame 64, and 1.0
    // gives the last frame, 127.
    return static_cast<int>(std::lround(clamped * static_cast<float>(frames - 1)));
}

void UIBaseControl::drawRect(CGRect rect) {
    if (_backgroundImage) {
        // The frame is selected before the base class draws, because the base class paints
        // whichever image is selected. The number is also kept for inspectedImageFrame.
        m_nDrawnFrame = FrameForValue(_controlValue, _backgroundImage->getNumberOfImages());
        _backgroundImage->setSelectedIndex(m_nDrawnFrame);
    }
    UIBaseView::drawRect(rect);
}

void UIBaseControl::drawBackgroundFrame(CGRect rect, int frame) {
    if (!_backgroundImage) return;
    const int frames = _backgroundImage->getNumberOfImages();
    // The inner max keeps the upper bound at 0 for a strip without frames; std::clamp must not get
    // an upper bound below its lower one.
    m_nDrawnFrame = std::clamp(frame, 0, std::max(0, frames - 1));
    _backgroundImage->setSelectedIndex(m_nDrawnFrame);
    UIBaseView::drawRect(rect);
}

std::optional<int> UIBaseControl::inspectedImageFrame() const {
    // The initial -1 means that no strip frame has been drawn yet.
    if (m_nDrawnFrame < 0) return std::nullopt;
    return m_nDrawnFrame;
}
