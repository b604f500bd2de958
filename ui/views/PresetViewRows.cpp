// The preset browser's controls in view rows: the save button and the parameter group's edit
// button (its group by name; with `lock` the lock strip and a text of its own, with `style` the
// background strip alone).
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIPresetEditButton.h"
#include "ui/views/UIPresetSaveDropdown.h"
#include "ui/views/ViewRowArgs.h"

namespace {

const bool kRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIPresetSaveDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      {"offStyle", eViewArgKind::Look, false, "style"},
                      {"onStyle", eViewArgKind::Look, false, "style"},
                      {"text", eViewArgKind::Text}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UIPresetSaveDropdown>(
                             a.frame, viewrows::Strip(a, "image"), nullptr, a.text("tag").c_str(), a.editor, "",
                             a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("text"));
                     },
                     nullptr});
    r.registerClass({"UIPresetEditButton",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"lock", eViewArgKind::Look, false, "image"},
                      {"group", eViewArgKind::Group, true},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"offStyle", eViewArgKind::Look, false, "style"},
                      {"onStyle", eViewArgKind::Look, false, "style"},
                      {"text", eViewArgKind::Text}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!viewrows::Group(a, group, reason)) return nullptr;
                         const std::string name = a.text("group");
                         if (a.has("lock")) {
                             return UIBaseView::Create<UIPresetEditButton>(
                                 a.frame, viewrows::Strip(a, "image"), viewrows::Strip(a, "lock"), name.c_str(),
                                 a.editor, a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("text"));
                         }
                         if (a.has("style")) {
                             return UIBaseView::Create<UIPresetEditButton>(a.frame, viewrows::Strip(a, "image"),
                                                                           name.c_str(), a.editor,
                                                                           a.look<UIStyle>("style"));
                         }
                         return UIBaseView::Create<UIPresetEditButton>(
                             a.frame, viewrows::Strip(a, "image"), name.c_str(), a.editor, a.look<UIStyle>("offStyle"),
                             a.look<UIStyle>("onStyle"), a.text("text"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
