#include "skins/MrvIPhone678PlusAU2.h"

extern const char kMrvIPhone678PlusAU2Rows[];

// Like the short form, the layout claims all three device kinds.
MrvIPhone678PlusAU2::MrvIPhone678PlusAU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678PlusAU2", 736, 354, true, true, true, "", kMrvIPhone678PlusAU2Rows,
                                   "skins/MrvIPhone678PlusAU2.rows"}) {}
