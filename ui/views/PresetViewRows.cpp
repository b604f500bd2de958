// The preset controls in view rows: the preset name dropdown, the save button, the preset list
// and the parameter-group preset button. Until their own classes are written each is the plain
// control it extends (a dropdown, a push button, a list box, a popup button) under its own
// class name, so that skins can place them now.
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIPopupButton.h"
#include "ui/framework/UIPushButton.h"
#include "ui/views/ViewRowArgs.h"

namespace {

template <typename Base>
class CNamedControl : public Base {
public:
    template <typename... Args>
    CNamedControl(const char* className, Args&&... args) : Base(std::forward<Args>(args)...), m_szClass(className) {}
    const char* className() const override { return m_szClass; }

private:
    const char* m_szClass;
};

const char* TagOf(const CViewArgs& a, const std::string& tag) { return a.has("tag") && !tag.empty() ? tag.c_str() : nullptr; }

SViewArgSpec StyleArg(const char* key, bool required = false) { return {key, eViewArgKind::Look, required, "style"}; }

// The strip, the tag, the group and the view name, then the class's own arguments.
std::vector<SViewArgSpec> BoundArgs(std::vector<SViewArgSpec> own) {
    std::vector<SViewArgSpec> args = {{"image", eViewArgKind::Look, false, "image"},
                                      {"tag", eViewArgKind::Tag, true},
                                      {"group", eViewArgKind::Group},
                                      {"name", eViewArgKind::ViewName}};
    args.insert(args.end(), own.begin(), own.end());
    return args;
}

const bool kRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIPresetDropdown",
                     BoundArgs({StyleArg("style"), {"favourite", eViewArgKind::Look, false, "image"}}),
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!viewrows::Group(a, group, reason)) return nullptr;
                         const std::string tag = a.text("tag");
                         return UIBaseView::Create<CNamedControl<UIDropdown>>(
                             "UIPresetDropdown", a.frame, viewrows::Strip(a, "image"), group, TagOf(a, tag), a.editor,
                             "", a.look<UIStyle>("style"), nullptr);
                     },
                     nullptr});
    r.registerClass({"UIPresetSaveDropdown",
                     BoundArgs({StyleArg("offStyle"), StyleArg("onStyle"), {"text", eViewArgKind::Text}}),
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!viewrows::Group(a, group, reason)) return nullptr;
                         const std::string tag = a.text("tag");
                         return UIBaseView::Create<CNamedControl<UIPushButton>>(
                             "UIPresetSaveDropdown", a.frame, viewrows::Strip(a, "image"), group, TagOf(a, tag),
                             a.editor, "", a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("text"),
                             nullptr);
                     },
                     nullptr});
    r.registerClass({"UIPresetEditButton",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"lock", eViewArgKind::Look, false, "image"},
                      {"group", eViewArgKind::Group, true},
                      StyleArg("offStyle"),
                      StyleArg("onStyle"),
                      {"text", eViewArgKind::Text}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         // Without a preset (a skin looked at alone) the button edits no group.
                         CChunkInstance* group = nullptr;
                         const bool hasPreset = a.editor != nullptr && a.editor->getPreset() != nullptr;
                         if (hasPreset && !viewrows::Group(a, group, reason)) return nullptr;
                         return UIBaseView::Create<CNamedControl<UIPopupButton>>(
                             "UIPresetEditButton", a.frame, viewrows::Strip(a, "image"), group, nullptr, a.editor, "",
                             a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("text"));
                     },
                     nullptr});
    r.registerClass({"UIPresetListbox",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      StyleArg("backgroundStyle"),
                      StyleArg("itemStyle", true),
                      StyleArg("selectedItemStyle", true),
                      StyleArg("favouriteItemStyle"),
                      StyleArg("scrollbarStyle"),
                      {"itemHeight", eViewArgKind::Integer, true},
                      {"itemSpacing", eViewArgKind::Integer},
                      {"scrollbarWidth", eViewArgKind::Integer},
                      {"scrollbarSpacing", eViewArgKind::Integer},
                      {"lineNumbers", eViewArgKind::Bool},
                      {"favourite", eViewArgKind::Look, false, "image"}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         if (a.integer("itemHeight") < 1) {
                             reason = "UIPresetListbox needs an itemHeight of at least 1";
                             return nullptr;
                         }
                         const std::string tag = a.text("tag");
                         return UIBaseView::Create<CNamedControl<UIListbox>>(
                             "UIPresetListbox", a.frame, viewrows::Strip(a, "image"), nullptr, TagOf(a, tag), a.editor,
                             "", a.look<UIStyle>("backgroundStyle"), a.look<UIStyle>("itemStyle"),
                             a.look<UIStyle>("selectedItemStyle"), a.look<UIStyle>("scrollbarStyle"),
                             static_cast<int>(a.integer("itemHeight")), static_cast<int>(a.integer("itemSpacing")),
                             static_cast<int>(a.integer("scrollbarWidth", 8)),
                             static_cast<int>(a.integer("scrollbarSpacing")), false, false);
                     },
                     nullptr});
    return true;
}();

}  // namespace
