// The four-band equaliser with its low and high cuts: the two shelves and the two peaks are
// handles (frequency, gain).
#pragma once

#include "ui/views/UISpectrumView.h"

class UIEQ4SpectrumView : public UISpectrumView {
public:
    // Tags "eq1f", "eq1g", "eq4f", "eq4g", "eq2f", "eq2g", "eq2r", "eq3f", "eq3g", "eq3r",
    // "eq0t", "eq0s", "eq0f", "eq5t", "eq5s", "eq5f".
    template <typename... Args>
    explicit UIEQ4SpectrumView(Args&&... args) : UISpectrumView(std::forward<Args>(args)...) {
        _numberOfPoints = 4;
    }
    const char* className() const override { return "UIEQ4SpectrumView"; }

protected:
    bool render(float* out, int columns) const override;
    void handleTags(int i, int& x, int& y) const override;
};
