// Labels in view rows: one-line and wrapped texts, shadows, and the scrolling list of lines.
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Registers the label classes and maps their row arguments to constructors. UILabelControl has two
// forms, a shadow and a text label, and the maker picks one by the arguments present;
// UIMultilineLabel has a single form that takes its lines as a list. Both get their image list
// through UIImageStripLook::List.
const bool kLabelViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UILabelControl",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"text", eViewArgKind::Text},
                      {"multiline", eViewArgKind::Bool},
                      {"opacity", eViewArgKind::Integer},
                      {"name", eViewArgKind::ViewName}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // Made before the choice below because both constructors take it.
                         UIImageListPtr strip = UIImageStripLook::List(a.look<UIImageStripLook>("image"));
                         // An opacity makes a shadow of the image.
                         if (a.has("opacity")) {
                             // The presence of the key decides, not its value, so opacity=0 still
                             // takes this form. Style, text and multiline are not read here, and a
                             // row that gives them along with an opacity gets no text from them.
                             return UIBaseView::Create<UILabelControl>(a.frame, static_cast<int>(a.integer("opacity")),
                                                                       strip, a.editor, a.text("name"));
                         }
                         return UIBaseView::Create<UILabelControl>(a.frame, strip, a.look<UIStyle>("style"),
                                                                   a.text("text"), a.flag("multiline"), a.editor,
                                                                   a.text("name"));
                     },
                     nullptr});
    r.registerClass({"UIMultilineLabel",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"lines", eViewArgKind::Texts},
                      {"lineHeight", eViewArgKind::Integer, true}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // Held in a local so that the characters behind c_str() last through the
                         // whole Create call. The pointer is good only until this maker returns.
                         const std::string tag = a.text("tag");
                         return UIBaseView::Create<UIMultilineLabel>(
                             a.frame, UIImageStripLook::List(a.look<UIImageStripLook>("image")), tag.c_str(), a.editor,
                             a.text("name"), a.look<UIStyle>("style"), a.list("lines"),
                             static_cast<int>(a.integer("lineHeight")));
                     },
                     nullptr});
    return true;
}();

}  // namespace
