// The wheels and the level meter in view rows.
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIMidiSlider.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/framework/UIVolumeMeter.h"

namespace {

// Registers the MIDI slider and the volume meter, so that rows can create them with strips, a tag
// and a parameter group. The group is taken directly from CViewArgs and not looked up from an
// argument of the row.
const bool kMeterViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIMidiSlider",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      {"scale", eViewArgKind::Number},
                      {"handle", eViewArgKind::Look, false, "image"},
                      {"type", eViewArgKind::Integer}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // Keeps the tag's characters alive while Create runs, since the
                         // constructor is given a bare pointer to them; it is valid only until the
                         // maker returns.
                         const std::string tag = a.text("tag");
                         // Two strips are passed, the slider's own image and a separate one for
                         // the handle, and both arguments are optional lookups of the image kind.
                         // The scale is read as a double and narrowed to float.
                         return UIBaseView::Create<UIMidiSlider>(
                             a.frame, UIImageStripLook::List(a.look<UIImageStripLook>("image")), a.group, tag.c_str(),
                             a.editor, a.text("name"), static_cast<float>(a.number("scale")),
                             UIImageStripLook::List(a.look<UIImageStripLook>("handle")),
                             static_cast<int>(a.integer("type")));
                     },
                     nullptr});
    // The meter takes its tag through a.tag(), where the slider above passes the text of the
    // argument.
    r.registerClass(
        {"UIVolumeMeter",
         {{"image", eViewArgKind::Look, false, "image"}, {"tag", eViewArgKind::Tag}, {"name", eViewArgKind::ViewName}},
         [](const CViewArgs& a, std::string&) -> UIViewPtr {
             return UIBaseView::Create<UIVolumeMeter>(a.frame,
                                                      UIImageStripLook::List(a.look<UIImageStripLook>("image")),
                                                      a.group, a.tag(), a.editor, a.text("name"));
         },
         nullptr});
    return true;
}();

}  // namespace
