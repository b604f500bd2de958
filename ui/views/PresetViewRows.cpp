// The preset browser's controls in view rows: the preset name field with its star, the preset list (`items` fills it, valued 0, 1,
// 2..., the names in `favourites` starred), the save button and the parameter group's edit
// button (its group by name; with `lock` the lock strip and a text of its own, with `style` the
// background strip alone).
#include <algorithm>

#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetEditButton.h"
#include "ui/views/UIPresetListbox.h"
#include "ui/views/UIPresetSaveDropdown.h"
#include "ui/views/ViewRowArgs.h"

namespace {

// The lambda is called on the spot while this file's statics are initialised, so registration
// happens as a side effect of giving the constant its value, before main() when the file is linked
// into the program itself. Nothing here reads the constant, so a linker that drops unreferenced
// objects from a static library would drop these four classes with it.
const bool kPresetViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass(
        {"UIPresetListbox",
         {{"image", eViewArgKind::Look, false, "image"},
          {"tag", eViewArgKind::Tag},
          {"name", eViewArgKind::ViewName},
          {"backgroundStyle", eViewArgKind::Look, false, "style"},
          {"itemStyle", eViewArgKind::Look, true, "style"},
          {"selectedItemStyle", eViewArgKind::Look, true, "style"},
          {"favouriteItemStyle", eViewArgKind::Look, false, "style"},
          {"scrollbarStyle", eViewArgKind::Look, false, "style"},
          {"itemHeight", eViewArgKind::Integer, true},
          {"itemSpacing", eViewArgKind::Integer},
          {"scrollbarWidth", eViewArgKind::Integer},
          {"scrollbarSpacing", eViewArgKind::Integer},
          {"lineNumbers", eViewArgKind::Bool},
          {"favourite", eViewArgKind::Look, false, "image"},
          {"items", eViewArgKind::Texts},
          {"favourites", eViewArgKind::Texts}},
         [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
             // An item height of 0 or less is refused before the list is built; the caller gets a
             // null view and the text in reason.
             if (a.integer("itemHeight") < 1) {
                 reason = "UIPresetListbox needs an itemHeight of at least 1";
                 return nullptr;
             }
             // The arguments follow the constructor's order, not the table's: the favourite strip
             // is last here, after the line number flag. The integers are narrowed to int, and 8
             // is passed as the fallback for scrollbarWidth alone.
             auto list = UIBaseView::Create<UIPresetListbox>(
                 a.frame, viewrows::Strip(a, "image"), nullptr, a.tag(), a.editor, a.text("name"),
                 a.look<UIStyle>("backgroundStyle"), a.look<UIStyle>("itemStyle"), a.look<UIStyle>("selectedItemStyle"),
                 a.look<UIStyle>("favouriteItemStyle"), a.look<UIStyle>("scrollbarStyle"),
                 static_cast<int>(a.integer("itemHeight")), static_cast<int>(a.integer("itemSpacing")),
                 static_cast<int>(a.integer("scrollbarWidth", 8)), static_cast<int>(a.integer("scrollbarSpacing")),
                 a.flag("lineNumbers"), viewrows::Strip(a, "favourite"));
             // Fetched once before the loop, since every item is looked up in it.
             const std::vector<std::string> favourites = a.list("favourites");
             // The value is the item's position in `items` and counts up whether or not the item
             // is starred, so changing the favourites never renumbers the list. Items A, B, C with
             // B as a favourite become 0, 1 (starred) and 2.
             int64_t value = 0;
             for (const std::string& item : a.list("items")) {
                 // The whole name has to match, case included. A favourite that is not among the
                 // items has no effect, and a name occurring twice in the items is starred both
                 // times.
                 const bool star = std::find(favourites.begin(), favourites.end(), item) != favourites.end();
                 list->addItem(item.c_str(), value++, star, true);
             }
             return list;
         },
         nullptr});
    r.registerClass({"UIPresetDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"favourite", eViewArgKind::Look, false, "image"},
                      {"text", eViewArgKind::Text}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // The tag goes in as text here, where the list box takes a.tag(). The
                         // pointer from c_str() may belong to a temporary, which lives to the end
                         // of this whole expression: long enough for the constructor, but not for
                         // use after it.
                         auto dropdown = UIBaseView::Create<UIPresetDropdown>(
                             a.frame, viewrows::Strip(a, "image"), nullptr, a.text("tag").c_str(), a.editor,
                             a.text("name"), a.look<UIStyle>("style"), viewrows::Strip(a, "favourite"));
                         // Without a text argument the field keeps whatever name its constructor
                         // gave it, instead of being overwritten with an empty one.
                         if (a.has("text")) dropdown->setPresetName(a.text("text"));
                         return dropdown;
                     },
                     nullptr});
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
                         // Without a preset (a skin looked at alone) there is no group to check.
                         CChunkInstance* group = nullptr;
                         // The editor is tested first, so getPreset() is not called through a null
                         // pointer.
                         const bool hasPreset = a.editor != nullptr && a.editor->getPreset() != nullptr;
                         // The lookup serves as a check alone: group is not read again, and the
                         // button is given the group's name instead. A failed lookup ends in a
                         // null view, with reason handed to the helper for its explanation.
                         if (hasPreset && !viewrows::Group(a, group, reason)) return nullptr;
                         // A named copy keeps the characters behind name.c_str() alive through
                         // whichever of the three constructor calls below is taken.
                         const std::string name = a.text("group");
                         // The order of the tests decides between the three forms. A row with both
                         // lock and style gets the lock form, and its style is ignored; a row with
                         // neither gets the off and on styles and the text without a lock strip.
                         if (a.has("lock")) {
                             return UIBaseView::Create<UIPresetEditButton>(
                                 a.frame, viewrows::Strip(a, "image"), viewrows::Strip(a, "lock"), name.c_str(),
                                 a.editor, a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("text"));
                         }
                         // This overload takes a single style and no text, so offStyle, onStyle
                         // and text in such a row have no effect.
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
