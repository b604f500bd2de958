// The file dialog's folder list box and folder dropdown in view rows: `folder` is the folder
// listed (placeholders allowed), `extension` the list box's file filter.
#include "ui/framework/DropdownViewRows.h"
#include "ui/framework/ListViewRows.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIFolderDropdown.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Registers the file list box and the folder dropdown, building on argument lists from the list
// and dropdown rows and adding the folder settings. Those lists come from functions that build
// them from literals on each call, so it doesn't matter which source file's static objects are
// initialised first. The makers run later, once per row, and turn the arguments into constructor
// parameters.
const bool kFolderViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    std::vector<SViewArgSpec> listArgs = listrows::ListArgs();
    listArgs.push_back({"showFiles", eViewArgKind::Bool});
    listArgs.push_back({"showFolders", eViewArgKind::Bool});
    listArgs.push_back({"folder", eViewArgKind::Text});
    listArgs.push_back({"extension", eViewArgKind::Text});
    r.registerClass({"UIFileFolderListbox", listArgs,
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         // Checked before the view is created, so itemHeight=0 ends with a reason
                         // and no view.
                         if (a.integer("itemHeight") < 1) {
                             reason = "UIFileFolderListbox needs an itemHeight of at least 1";
                             return nullptr;
                         }
                         // The optional keeps two cases apart: it stays without a value when the
                         // row has no extension key, and it holds the text, even an empty one,
                         // when the key is given.
                         std::optional<std::string> extension;
                         if (a.has("extension")) extension = a.text("extension");
                         // The third parameter is null here, where the dropdown below passes its
                         // group; list rows declare no group argument. If the keys are absent, the
                         // scrollbar is 8 wide and both files and folders are shown.
                         return UIBaseView::Create<UIFileFolderListbox>(
                             a.frame, dropdownrows::Strip(a), nullptr, a.tag(), a.editor, a.text("name"),
                             a.look<UIStyle>("backgroundStyle"), a.look<UIStyle>("itemStyle"),
                             a.look<UIStyle>("selectedItemStyle"), a.look<UIStyle>("scrollbarStyle"),
                             static_cast<int>(a.integer("itemHeight")), static_cast<int>(a.integer("itemSpacing")),
                             static_cast<int>(a.integer("scrollbarWidth", 8)),
                             static_cast<int>(a.integer("scrollbarSpacing")), a.flag("multiple"), a.flag("sorted"),
                             a.flag("showFiles", true), a.flag("showFolders", true), a.text("folder"), extension);
                     },
                     nullptr});
    std::vector<SViewArgSpec> dropdownArgs = dropdownrows::CommonArgs();
    dropdownArgs.push_back({"folder", eViewArgKind::Text});
    r.registerClass({"UIFolderDropdown", dropdownArgs,
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UIFolderDropdown>(
                             a.frame, dropdownrows::Strip(a), dropdownrows::Group(a), a.tag(), a.editor, a.text("name"),
                             a.look<UIStyle>("style"), a.text("folder"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
