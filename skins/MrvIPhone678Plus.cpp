#include "skins/MrvIPhone678Plus.h"

extern const char kMrvIPhone678PlusRows[];

// Only the app offers the layout, though it claims all three device kinds.
MrvIPhone678Plus::MrvIPhone678Plus(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678Plus", 736, 414, true, true, true, "", kMrvIPhone678PlusRows,
                                   "skins/MrvIPhone678Plus.rows"}) {}
