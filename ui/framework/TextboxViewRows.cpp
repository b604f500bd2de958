// Text and tempo boxes in view rows: bound to a command tag, found by the editor by view name.
#include "ui/framework/UITempoTextboxControl.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Adds two text box classes to the shared view registry while static objects are being
// initialised, so that a view row can ask for either by its class name. Each entry pairs the
// arguments a row may give with a factory that turns the parsed arguments into a view. The
// factories go through UIBaseView::Create, which also lists a named view with the editor.
const bool kTextboxViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UITextboxControl",
                     {{"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, true, "style"}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         const std::string tag = a.text("tag");
                         // The local string owns the characters that tag.c_str() points to, so
                         // they stay valid until the constructor has resolved the tag.
                         return UIBaseView::Create<UITextboxControl>(a.frame, a.editor, tag.c_str(), a.text("name"),
                                                                     a.look<UIStyle>("style"));
                     },
                     nullptr});
    r.registerClass({"UITempoTextboxControl",
                     {{"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, true, "style"},
                      {"disabledStyle", eViewArgKind::Look, true, "style"}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         const std::string tag = a.text("tag");
                         return UIBaseView::Create<UITempoTextboxControl>(a.frame, a.editor, tag.c_str(),
                                                                          a.text("name"), a.look<UIStyle>("style"),
                                                                          a.look<UIStyle>("disabledStyle"));
                     },
                     nullptr});
    // The value carries no information; the constant exists so that its initialiser runs.
    return true;
}();

}  // namespace
