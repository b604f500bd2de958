// The knob, the slider, the modulation source button and the modulation amount knob in view
// rows.
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UISliderControl.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIModulationAmountKnob.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/ViewRowArgs.h"

namespace {

using viewrows::Group;
using viewrows::Strip;

// Registers the knob, the slider, the modulation source button and the modulation amount knob
// during static initialisation, so that view rows can create them by class name. Three of them are
// bound to a tag and resolve the row's group first, returning null when that fails. The source
// button has neither group nor tag and is identified by an integer source instead. Argument values
// are read when a row is built, not when the class is registered.
const bool kModulationViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIKnobControl",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"group", eViewArgKind::Group},
                      {"name", eViewArgKind::ViewName},
                      {"quantized", eViewArgKind::Bool},
                      {"scale", eViewArgKind::Number}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!Group(a, group, reason)) return nullptr;
                         // A row without scale gets 64 here, whereas the slider below falls back
                         // to 0, so a scale left out does not mean the same for both controls.
                         return UIBaseView::Create<UIKnobControl>(
                             a.frame, Strip(a, "image"), group, a.text("tag").c_str(), a.editor, "",
                             a.flag("quantized"), static_cast<float>(a.number("scale", 64.0)));
                     },
                     nullptr});
    r.registerClass(
        {"UISliderControl",
         {{"image", eViewArgKind::Look, false, "image"},
          {"handle", eViewArgKind::Look, true, "image"},
          {"tag", eViewArgKind::Tag, true},
          {"group", eViewArgKind::Group},
          {"name", eViewArgKind::ViewName},
          {"quantized", eViewArgKind::Bool},
          {"scale", eViewArgKind::Number},
          {"horizontal", eViewArgKind::Bool}},
         [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
             CChunkInstance* group = nullptr;
             if (!Group(a, group, reason)) return nullptr;
             // Held in a named string because either of the two Create calls below may need its
             // c_str(), which is valid only as long as the string is.
             const std::string tag = a.text("tag");
             const auto scale = static_cast<float>(a.number("scale", 0.0));
             // horizontal has three states. Left out, the constructor without an orientation
             // argument is used, and the choice stays with the slider's own default. Written, it
             // is passed on explicitly: true gives kHorizontal and false gives kVertical. Reading
             // only the flag would merge "left out" with "false".
             if (!a.has("horizontal")) {
                 return UIBaseView::Create<UISliderControl>(a.frame, Strip(a, "image"), group, tag.c_str(), a.editor,
                                                            "", a.flag("quantized"), scale, Strip(a, "handle"));
             }
             // Same arguments as the call above plus the orientation at the end; a change to one
             // call usually belongs in the other as well.
             return UIBaseView::Create<UISliderControl>(
                 a.frame, Strip(a, "image"), group, tag.c_str(), a.editor, "", a.flag("quantized"), scale,
                 Strip(a, "handle"), a.flag("horizontal") ? UISliderControl::kHorizontal : UISliderControl::kVertical);
         },
         nullptr});
    r.registerClass({"UIModulationSourceButton",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"name", eViewArgKind::ViewName},
                      {"offStyle", eViewArgKind::Look, false, "style"},
                      {"onStyle", eViewArgKind::Look, false, "style"},
                      {"dragStyle", eViewArgKind::Look, false, "style"},
                      {"text", eViewArgKind::Text},
                      {"source", eViewArgKind::Integer, true}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // The null group and empty tag take the places the other controls fill
                         // from the row. The styles go in the order off, on, drag and share one
                         // type, so a swap would compile unnoticed. This factory has no check of
                         // its own and leaves its reason parameter unnamed.
                         return UIBaseView::Create<UIModulationSourceButton>(
                             a.frame, Strip(a, "image"), nullptr, "", a.editor, "", a.look<UIStyle>("offStyle"),
                             a.look<UIStyle>("onStyle"), a.look<UIStyle>("dragStyle"), a.text("text"),
                             static_cast<int32_t>(a.integer("source")));
                     },
                     nullptr});
    // Uses two strips: image for the knob itself and, as the last constructor argument, the one
    // given under unipolar. Unlike the plain knob it takes no quantized or scale argument.
    r.registerClass({"UIModulationAmountKnob",
                     {{"image", eViewArgKind::Look, true, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"group", eViewArgKind::Group},
                      {"name", eViewArgKind::ViewName},
                      {"unipolar", eViewArgKind::Look, false, "image"}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!Group(a, group, reason)) return nullptr;
                         return UIBaseView::Create<UIModulationAmountKnob>(a.frame, Strip(a, "image"), group,
                                                                           a.text("tag").c_str(), a.editor, "",
                                                                           Strip(a, "unipolar"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
