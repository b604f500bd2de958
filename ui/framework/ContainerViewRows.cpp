// The panels and tab views in view rows: a tab view's child rows are its pages.
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

const bool kRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIViewContainer",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"opaque", eViewArgKind::Bool},
                      {"totalWidth", eViewArgKind::Integer},
                      {"totalHeight", eViewArgKind::Integer}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         UIImageListPtr strip;
                         if (auto look = a.look<UIImageStripLook>("image")) {
                             strip = UIImageList::initWithStrip(look->image, a.flag("opaque"), look->frames);
                         }
                         return std::make_shared<UIViewContainer>(a.frame, strip, nullptr,
                                                                  static_cast<int>(a.integer("totalWidth")),
                                                                  static_cast<int>(a.integer("totalHeight")));
                     },
                     nullptr});
    r.registerClass({"UIMultiview",
                     {{"id", eViewArgKind::Text}, {"name", eViewArgKind::ViewName}, {"swipe", eViewArgKind::Bool}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UIMultiview>(a.frame, a.text("id"), a.editor, "",
                                                                a.flag("swipe"));
                     },
                     [](UIView& parent, const UIViewPtr& child) {
                         auto page = std::dynamic_pointer_cast<UIViewContainer>(child);
                         if (page) {
                             static_cast<UIMultiview&>(parent).addChildView(page);
                         } else {
                             parent.addSubview(child);
                         }
                     }});
    return true;
}();

}  // namespace
