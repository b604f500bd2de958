// The list box and the tree view in view rows. `items` fills the rows, valued 0, 1, 2...; a
// tree's items are paths, or children written "\Child" under the last top-level item.
#include "ui/framework/ListViewRows.h"

#include "foundation/CMyStringList.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITreeView.h"
#include "ui/framework/UIViewRegistry.h"

// Declares the arguments of list rows and registers the list box and the tree view, which share
// one template for construction and filling. A row is first checked for a usable itemHeight; then
// MakeList creates the view and adds its items. The argument list is also the base for other list
// classes, so a change here reaches their rows too.
std::vector<SViewArgSpec> listrows::ListArgs() {
    return {{"image", eViewArgKind::Look, false, "image"},
            {"tag", eViewArgKind::Tag},
            {"name", eViewArgKind::ViewName},
            {"backgroundStyle", eViewArgKind::Look, false, "style"},
            {"itemStyle", eViewArgKind::Look, true, "style"},
            {"selectedItemStyle", eViewArgKind::Look, true, "style"},
            {"scrollbarStyle", eViewArgKind::Look, false, "style"},
            {"itemHeight", eViewArgKind::Integer, true},
            {"itemSpacing", eViewArgKind::Integer},
            {"scrollbarWidth", eViewArgKind::Integer},
            {"scrollbarSpacing", eViewArgKind::Integer},
            {"multiple", eViewArgKind::Bool},
            {"sorted", eViewArgKind::Bool},
            {"items", eViewArgKind::Texts}};
}

namespace {

using listrows::ListArgs;

// The view of a list row, made with its arguments, then given its items.
template <typename T>
UIViewPtr MakeList(const CViewArgs& a) {
    // The look may be absent, and the view then gets a null image list. Its frame count goes along
    // with the image, as the strip is one picture holding several frames.
    auto look = a.look<UIImageStripLook>("image");
    auto view = UIBaseView::Create<T>(
        a.frame, look ? UIImageList::initWithStrip(look->image, false, look->frames) : nullptr, nullptr, a.tag(),
        a.editor, a.text("name"), a.look<UIStyle>("backgroundStyle"), a.look<UIStyle>("itemStyle"),
        a.look<UIStyle>("selectedItemStyle"), a.look<UIStyle>("scrollbarStyle"),
        static_cast<int>(a.integer("itemHeight")), static_cast<int>(a.integer("itemSpacing")),
        static_cast<int>(a.integer("scrollbarWidth", 8)), static_cast<int>(a.integer("scrollbarSpacing")),
        a.flag("multiple"), a.flag("sorted"));
    // The view is created first because filling it is a call on the finished object. This list is
    // a local and ends with the function, so its address is valid only during addMultipleItems.
    // With no items the loop is skipped and the view is given an empty list.
    CMyStringList items;
    for (const std::string& item : a.list("items")) items.Add(item.c_str(), false, true);
    view->addMultipleItems(&items);
    return view;
}

// Leaves reason untouched on success. For itemHeight=0 and the name UIListbox it reports
// "UIListbox needs an itemHeight of at least 1".
bool ItemHeightIsValid(const CViewArgs& a, const std::string& name, std::string& reason) {
    if (a.integer("itemHeight") >= 1) return true;
    reason = name + " needs an itemHeight of at least 1";
    return false;
}

const bool kListViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIListbox", ListArgs(),
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         // MakeList is evaluated only after the check has passed; otherwise the
                         // null view goes back together with the reason already set.
                         return ItemHeightIsValid(a, "UIListbox", reason) ? MakeList<UIListbox>(a) : nullptr;
                     },
                     nullptr});
    // Differs from the list box entry only in the class and the name used in the reason, so both
    // accept the same arguments.
    r.registerClass({"UITreeView", ListArgs(),
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         return ItemHeightIsValid(a, "UITreeView", reason) ? MakeList<UITreeView>(a) : nullptr;
                     },
                     nullptr});
    return true;
}();

}  // namespace
