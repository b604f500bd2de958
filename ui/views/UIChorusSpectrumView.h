// The chorus's frequency response, display only.
#pragma once

#include "ui/views/UISpectrumView.h"

class UIChorusSpectrumView : public UISpectrumView {
public:
    // Tags "chdl", "chfb", "cham"; the initialiser of the response editors.
    template <typename... Args>
    explicit UIChorusSpectrumView(Args&&... args) : UISpectrumView(std::forward<Args>(args)...) {}
    const char* className() const override { return "UIChorusSpectrumView"; }

protected:
    bool render(float* out, int columns) const override;
};
