#include "skins/MrvIPhone678PlusAU.h"

extern const char kMrvIPhone678PlusAURows[];

// The layout claims all three device kinds, though only the iPhone list offers it.
MrvIPhone678PlusAU::MrvIPhone678PlusAU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678PlusAU", 736, 242, true, true, true, "", kMrvIPhone678PlusAURows,
                                   "skins/MrvIPhone678PlusAU.rows"}) {}
