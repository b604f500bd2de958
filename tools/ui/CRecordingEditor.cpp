// The stand-in of the editor controller until it exists: it keeps the registries, answers with the
// channel's live preset and records in order what the views and controls ask of it.
#include "tools/ui/CRecordingEditor.h"

#include <cstdio>

#include "foundation/CLivePresetInterface.h"
#include "library/DropPresetFile.h"
#include "library/SPresetMetadata.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIInspectable.h"
#include "ui/framework/UIKWMenu.h"

// Keeps looks, views and dialogs in maps under their names and appends a line of text to m_Log for
// the requests it records, so that a caller can compare the whole exchange afterwards. Lines name
// a view through describe, which asks the installed describer first. Menus and dialog containers
// are also really hidden, shown or closed, while most other requests end with their log line. The
// edit control, the current menu and the listeners are plain pointers that own nothing, so a view
// has to be taken out of them before it is destroyed.
void CRecordingEditor::addLook(const std::string& kind, const std::string& name, std::any look) {
    m_Looks[{kind, name}] = std::move(look);
}

// An unknown kind and name give an empty std::any, so the caller has to test it before casting to
// a value.
std::any CRecordingEditor::getLook(const std::string& kind, const std::string& name) const {
    auto it = m_Looks.find({kind, name});
    return it != m_Looks.end() ? it->second : std::any();
}

void CRecordingEditor::addView(const UIViewPtr& view, const std::string& name) {
    // A second view under the same name replaces the first in the registry.
    m_Views[name] = view;
    m_Log.push_back("addView:withName: " + name);
}

// The callback runs before this returns, or not at all when there is no live preset, so the caller
// sets its fallback value beforehand.
void CRecordingEditor::readPreset(const std::function<void(const CLivePresetInterface&)>& read) const {
    if (const CLivePresetInterface* preset = LivePresetInterface(m_pPreset)) read(*preset);
}

void CRecordingEditor::writePreset(const std::function<void(CLivePresetInterface&)>& write) {
    if (CLivePresetInterface* preset = LivePresetInterface(m_pPreset)) write(*preset);
}

UIViewPtr CRecordingEditor::getViewWithName(const std::string& name) const {
    auto it = m_Views.find(name);
    return it != m_Views.end() ? it->second : nullptr;
}

// Searches by address. The map is sorted by name, so a view registered as both "a" and "b" answers
// "a".
std::string CRecordingEditor::nameOfView(const UIView* view) const {
    for (const auto& [name, named] : m_Views) {
        if (named.get() == view) return name;
    }
    return "";
}

// A null control becomes "nil", so the logging methods can pass on whatever they were given.
std::string CRecordingEditor::describe(UIView* control) const {
    if (control == nullptr) return "nil";
    return m_Describe ? m_Describe(control) : std::string(control->className());
}

void CRecordingEditor::beginEdit(UIView* control) {
    m_pEditControl = control;
    m_Log.push_back("beginEdit: " + describe(control));
}
void CRecordingEditor::endEdit(UIView* control) {
    // Only the control that holds the edit can end it. If B began after A, a late end from A
    // leaves B as the edit control.
    if (m_pEditControl == control) m_pEditControl = nullptr;
    m_Log.push_back("endEdit: " + describe(control));
}
void CRecordingEditor::cancelEdit(UIView* control) {
    if (m_pEditControl == control) m_pEditControl = nullptr;
    m_Log.push_back("cancelEdit: " + describe(control));
}

void CRecordingEditor::onControlValueChanged(UIView* control) {
    std::string line = "onControlValueChanged: " + describe(control);
    if (const auto* inspectable = dynamic_cast<const UIInspectable*>(control)) {
        // The value is added only when the control has one to show; otherwise the line ends with
        // its name. Six significant digits turn a float 0.1 into "0.1" rather than its longer
        // binary value.
        if (auto value = inspectable->inspectedValue()) {
            char text[32];
            std::snprintf(text, sizeof text, " %.6g", *value);
            line += text;
        }
    }
    m_Log.push_back(line);
}

void CRecordingEditor::addEditor(UIView* control, int parameterIndex) {
    // A negative index stands for no parameter and leaves no line in the log.
    if (parameterIndex < 0) return;
    m_Log.push_back("addEditor:forParameter: " + describe(control) + " " + std::to_string(parameterIndex));
}

void CRecordingEditor::removeEditor(UIView* control, int parameterIndex) {
    if (parameterIndex < 0) return;
    m_Log.push_back("removeEditor:forParameter: " + describe(control) + " " + std::to_string(parameterIndex));
}

void CRecordingEditor::hideMenu(UIView* menu) {
    m_Log.push_back("hideMenu: " + describe(menu));
    if (auto* kwMenu = dynamic_cast<UIKWMenu*>(menu)) {
        // The control may drop the menu: hide it first.
        const auto keep = kwMenu->shared_from_this();
        // The log line is already written and the menu is hidden before its control hears of the
        // closing, since keep holds the menu only to the end of this block. After it the pointer
        // is just compared, not followed.
        kwMenu->hideMenu();
        if (kwMenu->control() != nullptr) kwMenu->control()->menuClosing(kwMenu);
    }
    if (menu == m_pMenu) m_pMenu = nullptr;
}

void CRecordingEditor::showMenu(UIView* menu, int value) {
    m_Log.push_back("showMenu:withValue: " + describe(menu) + " " + std::to_string(value));
    // The menu being replaced is hidden directly, not through this class's hideMenu, so it gets no
    // log line and its control no menuClosing call.
    if (auto* current = dynamic_cast<UIKWMenu*>(m_pMenu)) current->hideMenu();
    m_pMenu = menu;
    if (auto* kwMenu = dynamic_cast<UIKWMenu*>(menu)) kwMenu->showMenu(value);
}

void CRecordingEditor::onMenuSelected(int tag, int id) {
    m_Log.push_back("onMenuSelected:NewValue: " + std::to_string(tag) + " " + std::to_string(id));
}

void CRecordingEditor::learnMidiController(int parameterIndex, bool global) {
    m_Log.push_back("learnMidiController: " + std::to_string(parameterIndex) + (global ? " global" : " preset"));
}

void CRecordingEditor::removeGlobalMidiMapping(int parameterIndex) {
    m_Log.push_back("removeGlobalMidiMapping: " + std::to_string(parameterIndex));
}

void CRecordingEditor::closeDialog(UIView* dialog) {
    // Logged before closing, while the dialog can still be described.
    m_Log.push_back("closeDialog: " + describe(dialog));
    if (auto* container = dynamic_cast<UIDialogContainer*>(dialog)) container->closeDialog();
}

void CRecordingEditor::addAnimatedControl(UIView* view) { m_Log.push_back("addAnimatedControl: " + describe(view)); }
void CRecordingEditor::removeAnimatedControl(UIView* view) {
    m_Log.push_back("removeAnimatedControl: " + describe(view));
}

void CRecordingEditor::addMidiListener(UIView* view) {
    m_Log.push_back("addMidiListener: " + describe(view));
    // A view that asks twice is listed twice; removeMidiListener takes out all its entries at
    // once.
    m_MidiListeners.push_back(view);
}

void CRecordingEditor::removeMidiListener(UIView* view) {
    m_Log.push_back("removeMidiListener: " + describe(view));
    std::erase(m_MidiListeners, view);
}

void CRecordingEditor::onMidiMessageReceivedFromUI(const uint8_t* message) {
    if (message == nullptr) return;
    char text[64];
    // Three bytes are read whatever the message is, so the caller must supply at least three. A
    // note-on reads as "90 3C 64".
    std::snprintf(text, sizeof text, "onMidiMessageReceivedFromUI: %02X %02X %02X", message[0], message[1], message[2]);
    m_Log.push_back(text);
}

UIView* CRecordingEditor::showDialog(const std::string& name, CChunkInstance*, CGPoint point, bool isModal,
                                     UIView* pushButton, bool useButtonCoordinates) {
    char text[160];
    // The text is cut to 159 characters, so a very long name or description loses its end. The
    // dialog is only looked up and returned, not shown.
    std::snprintf(text, sizeof text, "showDialog: %s %g,%g %s %s %s", name.c_str(), point.x, point.y,
                  isModal ? "modal" : "modeless", describe(pushButton).c_str(), useButtonCoordinates ? "YES" : "NO");
    m_Log.push_back(text);
    auto it = m_Dialogs.find(name);
    return it != m_Dialogs.end() ? it->second : nullptr;
}

void CRecordingEditor::onPresetDragged(int presetIndex, UIView* listbox, int row) {
    m_Log.push_back("onPresetDragged:ToListbox:AtRow: " + std::to_string(presetIndex) + " " + describe(listbox) + " " +
                    std::to_string(row));
}

void CRecordingEditor::onPresetMetadataChanged(SPresetMetadata* record, UIView* control) {
    m_Log.push_back("onPresetMetadataChanged:ByControl: " + std::string(record != nullptr ? record->m_szName : "nil") +
                    " " + describe(control));
}

void CRecordingEditor::loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file) {
    m_Log.push_back("loadDroppedPreset: " + std::to_string(file ? file->getData().size() : 0) + " bytes");
}

bool CRecordingEditor::showPopupMenuForControl(UIView* control) {
    m_Log.push_back("showPopupMenuForControl: " + describe(control));
    return true;
}

void CRecordingEditor::hidePopupMenuForControl(UIView* control) {
    m_Log.push_back("hidePopupMenuForControl: " + describe(control));
}

void CRecordingEditor::onModulationSourceDragged(int16_t source, int16_t parameterIndex) {
    m_Log.push_back("onModulationSourceDragged:ParameterId: " + std::to_string(source) + " " +
                    std::to_string(parameterIndex));
}

void CRecordingEditor::onModulationAmountChanged(int16_t row, float amount) {
    char text[80];
    std::snprintf(text, sizeof text, "onModulationAmountChanged:ModulationAmount: %d %.6g", row, amount);
    m_Log.push_back(text);
}

void CRecordingEditor::setModulationSourceIndex(int source) {
    // Stored before the listeners are told to redraw, so one that asks for the source gets the new
    // index. Setting the same index again redraws them too.
    m_nModulationSource = source;
    m_Log.push_back("setModulationSourceIndex: " + std::to_string(source));
    for (UIView* view : m_SourceListeners) view->setNeedsDisplay();
}
