// The instrument unit's editor for iPhones whose view is about 896 points wide, in its tall form of
// 896 by 354 points: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPhone11XRAU2.rows).
#include "skins/MrvIPhone11XRAU2.h"

extern const char kMrvIPhone11XRAU2Rows[];

// The layout claims all three device kinds, though only the iPhone list offers it.
MrvIPhone11XRAU2::MrvIPhone11XRAU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone11XRAU2", 896, 354, true, true, true, "", kMrvIPhone11XRAU2Rows,
                                   "skins/MrvIPhone11XRAU2.rows"}) {}
