// What views and controls ask of the editor controller: its registries of looks and named
// views, the edits of a parameter, the editor lists of the parameters and the MIDI of the
// on-screen keyboard. The editor controller answers it; until it exists, a recording stand-in
// does.
#pragma once

#include <any>
#include <cstdint>
#include <string>

#include "platform/uikit/UIView.h"

class CComplexMidiSynthPreset;

class UIEditorInterface {
public:
    virtual ~UIEditorInterface() = default;

    // The registries of colours, images and styles (kind "color", "image", "style"): a name
    // registered again replaces the earlier entry; an empty result when none.
    virtual void addLook(const std::string& kind, const std::string& name, std::any look) = 0;
    virtual std::any getLook(const std::string& kind, const std::string& name) const = 0;
    // addView:withName: and getViewWithName: (names begin with an underscore).
    virtual void addView(const UIViewPtr& view, const std::string& name) = 0;
    virtual UIViewPtr getViewWithName(const std::string& name) const = 0;

    // One gesture on a control is one edit.
    virtual void beginEdit(UIView* control) = 0;
    virtual void endEdit(UIView* control) = 0;
    virtual void cancelEdit(UIView* control) = 0;
    virtual void onControlValueChanged(UIView* control) = 0;
    // The open pop-up menu, or null; hideMenu: closes it.
    virtual UIView* getCurrentMenu() const = 0;
    virtual void hideMenu(UIView* menu) = 0;
    // closeDialog: the controller closes the dialog (its closeDialog) and forgets it.
    virtual void closeDialog(UIView* dialog) = 0;
    // The control whose edit is open, or null.
    virtual UIView* getEditControl() const = 0;
    // addEditor:forParameter: / removeEditor:forParameter: (negative indexes are ignored).
    virtual void addEditor(UIView* control, int parameterIndex) = 0;
    virtual void removeEditor(UIView* control, int parameterIndex) = 0;
    // addAnimatedControl: / removeAnimatedControl: (the views the animation tick steps).
    virtual void addAnimatedControl(UIView* view) = 0;
    virtual void removeAnimatedControl(UIView* view) = 0;
    // Three bytes: status, data1, data2.
    virtual void onMidiMessageReceivedFromUI(const uint8_t* message) = 0;

    // The channel's live preset, or null.
    virtual CComplexMidiSynthPreset* getPreset() const = 0;
    // The root view of the editor.
    virtual UIView* getTopView() const = 0;

    // ---- Pop-up menus and MIDI learn ----
    // showMenu:withValue: hides the current menu (its control is not told), makes this one
    // current and shows it with the row of that id marked (-1 none).
    virtual void showMenu(UIView* /*menu*/, int /*value*/) {}
    // onMenuSelected:NewValue: runs the command chosen in one of the editor's own menus.
    virtual void onMenuSelected(int /*tag*/, int /*id*/) {}
    // The channel maps the next controller that arrives to the parameter, in the preset or for
    // every preset.
    virtual void learnMidiController(int /*parameterIndex*/, bool /*global*/) {}
    // The engine forgets its global controller mapping of the parameter and saves its mappings
    // and settings.
    virtual void removeGlobalMidiMapping(int /*parameterIndex*/) {}
};
