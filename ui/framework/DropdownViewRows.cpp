// The dropdowns in view rows: a value list shown as text or strip frames, with a tab view
// named by its view name; the semitone, skin and insert-effect dropdowns.
#include "ui/framework/DropdownViewRows.h"

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UISemitoneDropdown.h"
#include "ui/framework/UISkinDropdown.h"
#include "ui/framework/UIViewRegistry.h"

namespace dropdownrows {

// Registers the dropdown classes and supplies the argument handling that they share with other
// view-row code. Each maker collects a strip, a parameter group, a tag, a name and a style and
// hands them to UIBaseView::Create; the makers that take a multiview argument first resolve it
// through TabView and build nothing if that fails. Group and TabView ask the row's editor, so
// their results depend on the preset and the named views it has at that moment. The argument list
// is returned by value, which lets a class extend its own copy.
std::vector<SViewArgSpec> CommonArgs() {
    return {{"image", eViewArgKind::Look, false, "image"},
            {"group", eViewArgKind::Group},
            {"tag", eViewArgKind::Tag},
            {"name", eViewArgKind::ViewName},
            {"style", eViewArgKind::Look, false, "style"}};
}

// Without an image the result is a null list, not an empty one. The frame count travels with the
// look, so an image entry with a count of 3 is passed on as three frames.
UIImageListPtr Strip(const CViewArgs& a) {
    auto look = a.look<UIImageStripLook>("image");
    return look ? UIImageList::initWithStrip(look->image, false, look->frames) : nullptr;
}

// Null has several causes that a caller can't tell apart: no group argument, no editor, no preset
// or no root chunk. The editor is tested before its preset is asked for, so the order of the
// conditions matters.
CChunkInstance* Group(const CViewArgs& a) {
    if (!a.has("group") || a.editor == nullptr || a.editor->getPreset() == nullptr) return nullptr;
    CChunkInstance* root = LivePresetInterface(a.editor->getPreset())->GetChunkInstance(nullptr);
    return root != nullptr ? root->GetSubChunk(a.text("group").c_str()) : nullptr;
}

// Callers must look at the return value and not at tabs alone: true with a null tabs means the row
// named none, which is valid, while false means that reason is filled in.
bool TabView(const CViewArgs& a, const char* key, UIMultiview*& tabs, std::string& reason) {
    tabs = nullptr;
    if (!a.has(key)) return true;
    // The tab view must be findable when the dropdown is made. An unknown name and a view of
    // another class both end as null after the cast and give the same reason. The pointer handed
    // out is borrowed, because the local handle ends with this call.
    UIViewPtr view = a.editor != nullptr ? a.editor->getViewWithName(a.text(key)) : nullptr;
    tabs = dynamic_cast<UIMultiview*>(view.get());
    if (tabs == nullptr) reason = "no tab view is named \"" + a.text(key) + "\"";
    return tabs != nullptr;
}

}  // namespace dropdownrows

namespace {

const bool kDropdownViewRowsRegistered = [] {
    using namespace dropdownrows;
    UIViewRegistry& r = UIViewRegistry::shared();
    std::vector<SViewArgSpec> args = CommonArgs();
    args.push_back({"multiview", eViewArgKind::Text});
    r.registerClass({"UIDropdown", args,
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         UIMultiview* tabs = nullptr;
                         if (!TabView(a, "multiview", tabs, reason)) return nullptr;
                         return UIBaseView::Create<UIDropdown>(a.frame, Strip(a), Group(a), a.tag(), a.editor,
                                                               a.text("name"), a.look<UIStyle>("style"), tabs);
                     },
                     nullptr});
    r.registerClass({"UISemitoneDropdown", CommonArgs(),
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UISemitoneDropdown>(a.frame, Strip(a), Group(a), a.tag(), a.editor,
                                                                       a.text("name"), a.look<UIStyle>("style"));
                     },
                     nullptr});
    r.registerClass({"UISkinDropdown", CommonArgs(),
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UISkinDropdown>(a.frame, Strip(a), Group(a), a.tag(), a.editor,
                                                                   a.text("name"), a.look<UIStyle>("style"));
                     },
                     nullptr});
    // Starts again from the common arguments, since args still holds the multiview entry added for
    // UIDropdown and would otherwise list it twice.
    args = CommonArgs();
    args.push_back({"onStyle", eViewArgKind::Look, false, "style"});
    args.push_back({"multiview", eViewArgKind::Text});
    r.registerClass({"UIInsertDropdown", args,
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         UIMultiview* tabs = nullptr;
                         if (!TabView(a, "multiview", tabs, reason)) return nullptr;
                         return UIBaseView::Create<UIInsertDropdown>(a.frame, Strip(a), Group(a), a.tag(), a.editor,
                                                                     a.text("name"), a.look<UIStyle>("style"),
                                                                     a.look<UIStyle>("onStyle"), tabs);
                     },
                     nullptr});
    return true;
}();

}  // namespace
