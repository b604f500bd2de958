// The modulation matrix's source and target dropdowns in view rows.
#include "ui/views/UIModulationParameterDropdown.h"
#include "ui/views/UIModulationSourceDropdown.h"
#include "ui/views/ViewRowArgs.h"

namespace {

// Registers the two dropdowns of the modulation matrix during static initialisation; the bool only
// serves to run this lambda. Both factories work alike: they resolve the row's group, give up with
// a null view if that fails, and otherwise build the dropdown from the strip, the tag and the
// styles.
const bool kMatrixDropdownViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    // Differs from the parameter dropdown below in taking a second style, selectedStyle, after the
    // ordinary one. Both have the same type, so exchanging them would compile.
    r.registerClass({"UIModulationSourceDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"group", eViewArgKind::Group},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"selectedStyle", eViewArgKind::Look, false, "style"}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         // A refused group ends the row here, before a view exists; the reason
                         // string was handed to Group for the explanation.
                         if (!viewrows::Group(a, group, reason)) return nullptr;
                         // The tag's text is a temporary that lasts until Create has returned, so
                         // its c_str() is valid during construction.
                         return UIBaseView::Create<UIModulationSourceDropdown>(
                             a.frame, viewrows::Strip(a, "image"), group, a.text("tag").c_str(), a.editor, "",
                             a.look<UIStyle>("style"), a.look<UIStyle>("selectedStyle"));
                     },
                     nullptr});
    // Takes one tag and one style; a selectedStyle is not among its declared arguments.
    r.registerClass({"UIModulationParameterDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"group", eViewArgKind::Group},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!viewrows::Group(a, group, reason)) return nullptr;
                         return UIBaseView::Create<UIModulationParameterDropdown>(
                             a.frame, viewrows::Strip(a, "image"), group, a.text("tag").c_str(), a.editor, "",
                             a.look<UIStyle>("style"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
