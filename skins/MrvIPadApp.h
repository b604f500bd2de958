// The metallic iPad layout of the standalone app's editor, 1024 by 768 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadApp.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadApp : public UISkin {
public:
    explicit MrvIPadApp(UIEditorInterface* controller);
};
