// The metallic iPad layout of the standalone app's editor, 1024 by 768 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadApp.rows).
#include "skins/MrvIPadApp.h"

extern const char kMrvIPadAppRows[];

MrvIPadApp::MrvIPadApp(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadApp", 1024, 768, true, false, true, "", kMrvIPadAppRows, "skins/MrvIPadApp.rows"}) {}
