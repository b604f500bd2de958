// The phaser's frequency response, display only.
#pragma once

#include "ui/views/UISpectrumView.h"

class UIPhaserSpectrumView : public UISpectrumView {
public:
    // Tags "phcf", "phsp", "phfb", "pham", "phns"; the initialiser of the response editors.
    template <typename... Args>
    explicit UIPhaserSpectrumView(Args&&... args) : UISpectrumView(std::forward<Args>(args)...) {}
    const char* className() const override { return "UIPhaserSpectrumView"; }

protected:
    bool render(float* out, int columns) const override;
};
