// Link's settings screen as the app's window shows it: the switch that turns Link on and off,
// the number of peers in the session and the session's tempo, read from the Link instance each
// time it is drawn (and twice a second while it is shown and Link is on).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/link/ABLLink.h"
#include "platform/uikit/UIView.h"

class NSTimer;

class CLinkSettingsView : public UIView {
public:
    explicit CLinkSettingsView(ABLLinkRef link);
    ~CLinkSettingsView() override;
    const char* className() const override { return "CLinkSettingsView"; }

    // The texts of the rows as drawn now, left then right: "Link", "On"/"Off", "Peers", the
    // count, "Tempo", the tempo in BPM.
    std::vector<std::string> rowTexts() const;
    // The line under the rows: what Link does on the network in the state it is in.
    const char* note() const;
    // The switch's row, which a tap toggles, in the view's coordinates.
    CGRect switchRow() const;

    // The refresh runs only while the view is in a panel.
    void didMoveToSuperview() override;
    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    ABLLinkRef m_pLink;
    std::shared_ptr<NSTimer> m_pRefresh;
};
