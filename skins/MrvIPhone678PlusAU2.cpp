// The instrument unit's editor for iPhones whose view is about 736 points wide, in its tall form of
// 736 by 354 points: its identity; its registries and view tree are its view rows
// (MrvIPhone678PlusAU2.rows), the short form's spread over a taller page.
#include "skins/MrvIPhone678PlusAU2.h"

extern const char kMrvIPhone678PlusAU2Rows[];

// Like the short form, the layout claims all three device kinds.
MrvIPhone678PlusAU2::MrvIPhone678PlusAU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678PlusAU2", 736, 354, true, true, true, "", kMrvIPhone678PlusAU2Rows,
                                   "skins/MrvIPhone678PlusAU2.rows"}) {}
