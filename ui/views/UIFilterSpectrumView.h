// A voice filter's response with one handle, cutoff sideways and resonance up and down, which
// a touch anywhere in the view drags.
#pragma once

#include "ui/views/UISpectrumView.h"

class UIFilterSpectrumView : public UISpectrumView {
public:
    // Tags "f1cf", "f1re", "f1ft", "f1gn", "f1bo" (or filter 2's).
    template <typename... Args>
    explicit UIFilterSpectrumView(Args&&... args) : UISpectrumView(std::forward<Args>(args)...) {
        _numberOfPoints = 1;
    }
    const char* className() const override { return "UIFilterSpectrumView"; }

    void positionChanged(CGPoint p) { moveHandle(p); }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    bool render(float* out, int columns) const override;
    void handleTags(int i, int& x, int& y) const override;
    bool dataContainsMinMax() const override { return true; }
    bool drawsHighlight() const override { return false; }

private:
    bool _touching = false;
};
