// The panels, root views, dialogs and tab views in view rows: a tab view's child rows are its
// pages.
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Makes the container classes usable in view rows by registering each with the shared
// UIViewRegistry while static objects are initialised. An entry joins a class name, the arguments
// its rows may carry, a maker and, for the tab view, a hook that attaches children. A maker runs
// later, when a row is built: it reads typed values from CViewArgs and passes them to the view's
// constructor. The panel, frame and dialog makers get their image list from Strip, which combines
// the image look with the opaque flag.
UIImageListPtr Strip(const CViewArgs& a) {
    return UIImageStripLook::List(a.look<UIImageStripLook>("image"), a.flag("opaque"));
}

// The lambda is called on the spot, and the constant gives that call a place to run at namespace
// scope. The makers inside it are only stored here; no view is built yet.
const bool kContainerViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    // Both UIViewContainer and UIFrame copy this list, so an argument added here is declared for
    // both classes, but it has no effect until their makers read it.
    const std::vector<SViewArgSpec> panel = {{"image", eViewArgKind::Look, false, "image"},
                                             {"opaque", eViewArgKind::Bool},
                                             {"style", eViewArgKind::Look, false, "style"},
                                             {"totalWidth", eViewArgKind::Integer},
                                             {"totalHeight", eViewArgKind::Integer}};
    r.registerClass({"UIViewContainer", panel,
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return std::make_shared<UIViewContainer>(a.frame, Strip(a), a.look<UIStyle>("style"),
                                                                  static_cast<int>(a.integer("totalWidth")),
                                                                  static_cast<int>(a.integer("totalHeight")));
                     },
                     nullptr});
    // Takes the same five values as the plain panel; the one addition is the editor, passed last.
    r.registerClass({"UIFrame", panel,
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return std::make_shared<UIFrame>(a.frame, Strip(a), a.look<UIStyle>("style"),
                                                          static_cast<int>(a.integer("totalWidth")),
                                                          static_cast<int>(a.integer("totalHeight")), a.editor);
                     },
                     nullptr});
    r.registerClass({"UIDialogContainer",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"opaque", eViewArgKind::Bool},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"backColor", eViewArgKind::Look, false, "color"},
                      {"header", eViewArgKind::Integer},
                      {"title", eViewArgKind::Text},
                      {"padding", eViewArgKind::Integer},
                      {"closeOn", eViewArgKind::Look, false, "style"},
                      {"closeOff", eViewArgKind::Look, false, "style"},
                      {"modal", eViewArgKind::Bool},
                      {"show", eViewArgKind::Integer},
                      {"hide", eViewArgKind::Integer},
                      {"swipe", eViewArgKind::Integer},
                      {"name", eViewArgKind::ViewName}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         SDialogLook look;
                         look.backColor = a.look<UIColor>("backColor");
                         look.headerHeight = static_cast<int>(a.integer("header"));
                         // The header's height doubles as its switch: header=24 shows a header of
                         // 24, while 0 or a negative number leaves it off.
                         look.showHeader = look.headerHeight > 0;
                         look.title = a.text("title");
                         look.padding = static_cast<int>(a.integer("padding"));
                         look.closeBoxOnStyle = a.look<UIStyle>("closeOn");
                         look.closeBoxOffStyle = a.look<UIStyle>("closeOff");
                         // Needs showHeader to be set already. One of the two styles is enough for
                         // a close box, but without a header there is none: header=0 with closeOn
                         // given still yields false.
                         look.showCloseBox = look.showHeader && (look.closeBoxOnStyle || look.closeBoxOffStyle);
                         return std::make_shared<UIDialogContainer>(
                             a.frame, Strip(a), a.look<UIStyle>("style"), look, a.editor, a.flag("modal"),
                             static_cast<int>(a.integer("show")), static_cast<int>(a.integer("hide")),
                             static_cast<int>(a.integer("swipe")));
                     },
                     nullptr});
    r.registerClass({"UIMultiview",
                     {{"id", eViewArgKind::Text}, {"name", eViewArgKind::ViewName}, {"swipe", eViewArgKind::Bool}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UIMultiview>(a.frame, a.text("id"), a.editor, "", a.flag("swipe"));
                     },
                     [](UIView& parent, const UIViewPtr& child) {
                         // A child becomes a page only if it is a UIViewContainer or derives from
                         // it; the cast gives null for other views, such as a plain UIView row,
                         // and those are added as ordinary subviews.
                         auto page = std::dynamic_pointer_cast<UIViewContainer>(child);
                         if (page) {
                             // The static_cast does no check, so this hook must stay tied to the
                             // UIMultiview entry, whose maker creates the parent.
                             static_cast<UIMultiview&>(parent).addChildView(page);
                         } else {
                             parent.addSubview(child);
                         }
                     }});
    return true;
}();

}  // namespace
