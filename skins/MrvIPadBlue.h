// The blue iPad layout of the standalone app's editor, 1024 by 768 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadBlue.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPadBlue : public UISkin {
public:
    explicit MrvIPadBlue(UIEditorInterface* controller);
};
