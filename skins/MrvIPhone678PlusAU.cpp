// The instrument unit's editor for iPhones whose view is about 736 points wide, in its short form
// of 736 by 242 points: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPhone678PlusAU.rows).
#include "skins/MrvIPhone678PlusAU.h"

extern const char kMrvIPhone678PlusAURows[];

// The layout claims all three device kinds, though only the iPhone list offers it.
MrvIPhone678PlusAU::MrvIPhone678PlusAU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678PlusAU", 736, 242, true, true, true, "", kMrvIPhone678PlusAURows,
                                   "skins/MrvIPhone678PlusAU.rows"}) {}
