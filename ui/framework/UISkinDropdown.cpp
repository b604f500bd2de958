// Chooses the art of the app's iPad editor: a dropdown of the two skin sets, "Blue Skin" (0) and
// "Metallic Skin" (1), whatever value list its tag's parameter has.
#include "ui/framework/UISkinDropdown.h"

#include "ui/framework/UIKWMenu.h"

UISkinDropdown::UISkinDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                               UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)) {
    // The entries are the skin sets, not the tag's value list: the text is always drawn.
    _valueList = nullptr;
    _noText = false;
    _minValue = 0.0f;
    _maxValue = static_cast<float>(kSkinNames.size() - 1);
}

int UISkinDropdown::EntryOfValue(float value) {
    const int last = static_cast<int>(kSkinNames.size()) - 1;
    // NaN, from a stored setting gone bad, is the first entry.
    if (!(value > 0.0f)) return 0;
    return value >= static_cast<float>(last) ? last : static_cast<int>(value);
}

void UISkinDropdown::populateMenuItems() {
    if (_menu) return;
    createMenu();
    for (size_t i = 0; i < kSkinNames.size(); ++i) _menu->addMenuItem(kSkinNames[i], static_cast<int>(i));
}

void UISkinDropdown::drawRect(CGRect) {
    drawStripFrame(0);
    if (_backgroundStyle) {
        const char* text = kSkinNames[static_cast<size_t>(elementIndex())];
        _backgroundStyle->drawText(text, text, bounds(), false);
    }
    drawMidiFrame();
}
