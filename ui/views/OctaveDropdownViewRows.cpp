// The octave dropdown in view rows: the dropdown's strip, group, tag, name and style.
#include "ui/framework/DropdownViewRows.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIOctaveDropdown.h"

namespace {

// Registers the octave dropdown during static initialisation, with the argument list and the strip
// and group helpers taken from dropdownrows.
const bool kOctaveDropdownViewRowsRegistered = [] {
    using namespace dropdownrows;
    UIViewRegistry::shared().registerClass({"UIOctaveDropdown", CommonArgs(),
                                            [](const CViewArgs& a, std::string&) -> UIViewPtr {
                                                // Kept in a local so that its c_str() outlives the
                                                // conditional expression below.
                                                const std::string tag = a.text("tag");
                                                // A row without a tag passes a null pointer, not an
                                                // empty string, so the constructor can tell the two
                                                // apart. The row's name is passed on here too.
                                                return UIBaseView::Create<UIOctaveDropdown>(
                                                    a.frame, dropdownrows::Strip(a), dropdownrows::Group(a),
                                                    a.has("tag") ? tag.c_str() : nullptr, a.editor, a.text("name"),
                                                    a.look<UIStyle>("style"));
                                            },
                                            nullptr});
    return true;
}();

}  // namespace
