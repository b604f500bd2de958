// The bundle's UI entry point: the editor of the instrument and of the music effect. It lives in
// the plug-ins' own module, so that the editor and the instance it reaches share the process's
// engine, queues and clock.
#include <lv2/ui/ui.h>

#include <cstring>
#include <string>

#include "lv2/LV2Ports.h"
#include "lv2/ui/CLV2EditorUI.h"
#include "platform/uikit/UIScreen.h"

namespace {

CLV2EditorUI* UI(LV2UI_Handle handle) { return static_cast<CLV2EditorUI*>(handle); }

// Every callback of the editor runs on the host's UI thread, one at a time (the UI class of the
// threading rules): instantiate, port_event, idle, resize and cleanup; what they hand the instance
// goes through its own thread-safe paths, since run() and save() may run meanwhile. Each runs the
// editor's views at the editor's own scale (instantiate once it knows it), whatever another
// editor of the process runs at.
using Scale = UIScreen::CScaleScope;

template <bool Effect>
LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    return CLV2EditorUI::Instantiate(Effect, write, controller, widget, features);
}

void Cleanup(LV2UI_Handle handle) {
    const Scale scale(UI(handle)->ScreenScale());
    delete UI(handle);
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    const Scale scale(UI(handle)->ScreenScale());
    UI(handle)->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle handle) {
    const Scale scale(UI(handle)->ScreenScale());
    return UI(handle)->Idle();
}

int Resize(LV2UI_Feature_Handle handle, int width, int height) {
    const Scale scale(UI(handle)->ScreenScale());
    return UI(handle)->Resize(width, height);
}

const LV2UI_Idle_Interface kIdle = {Idle};
const LV2UI_Resize kResize = {nullptr, Resize};
// A text of the UI's, kept until the next one is asked for on the thread.
const char* Kept(std::string text) {
    static thread_local std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

const SLV2EditorInspect kInspect = {
    [](LV2UI_Handle ui) { return Kept(UI(ui)->SkinName()); },
    [](LV2UI_Handle ui) { return UI(ui)->SkinIndex(); },
    [](LV2UI_Handle ui) { return UI(ui)->Scale(); },
    [](LV2UI_Handle ui, double frame[4]) {
        const CGRect f = UI(ui)->SkinFrame();
        frame[0] = f.origin.x;
        frame[1] = f.origin.y;
        frame[2] = f.size.width;
        frame[3] = f.size.height;
    },
    [](LV2UI_Handle ui) { return UI(ui)->Frames(); },
    [](LV2UI_Handle ui) { return UI(ui)->PartialFrames(); },
    [](LV2UI_Handle ui, double x, double y, double* value, int* imageFrame) {
        const Scale scale(UI(ui)->ScreenScale());
        return UI(ui)->ControlAt(CGPointMake(x, y), *value, *imageFrame);
    },
    [](LV2UI_Handle ui) { return UI(ui)->FrontPanel(); },
    [](LV2UI_Handle ui) { return Kept(UI(ui)->EditedText()); },
    [](LV2UI_Handle ui) { return Kept(UI(ui)->PresetName()); },
    [](LV2UI_Handle ui, double x, double y) {
        const Scale scale(UI(ui)->ScreenScale());
        return UI(ui)->ImageScaleAt(CGPointMake(x, y));
    },
};

const void* ExtensionData(const char* uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
    if (std::strcmp(uri, CLV2EditorUI::kInspectURI) == 0) return &kInspect;
    return nullptr;
}

const LV2UI_Descriptor kDescriptors[2] = {
    {lv2ports::kInstrumentUIURI, Instantiate<false>, Cleanup, PortEvent, ExtensionData},
    {lv2ports::kEffectUIURI, Instantiate<true>, Cleanup, PortEvent, ExtensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index < 2 ? &kDescriptors[index] : nullptr;
}
