// The echo's two-band equaliser: a low and a high band, each a handle (frequency, gain).
#pragma once

#include "ui/views/UISpectrumView.h"

class UIEQ2SpectrumView : public UISpectrumView {
public:
    // Tags "eclc", "eclg", "eclt", "eclp", "echg", "echt" (or the same of another group).
    template <typename... Args>
    explicit UIEQ2SpectrumView(Args&&... args) : UISpectrumView(std::forward<Args>(args)...) {
        _numberOfPoints = 2;
    }
    const char* className() const override { return "UIEQ2SpectrumView"; }

protected:
    bool render(float* out, int columns) const override;
    void handleTags(int i, int& x, int& y) const override;
};
