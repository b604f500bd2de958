// Link's settings screen for one instance: its switch is the only way Link is turned on.
#pragma once

#include <memory>

#include "platform/link/ABLLink.h"
#include "platform/uikit/UIViewController.h"

class ABLLinkSettingsViewController : public UIViewController {
public:
    // +instance: the screen of that Link instance.
    static std::shared_ptr<ABLLinkSettingsViewController> instance(ABLLinkRef link);
    explicit ABLLinkSettingsViewController(ABLLinkRef link) : m_pLink(link) { setTitle("Link"); }
    // The switch, the peers and the tempo (CLinkSettingsView).
    void loadView() override;

    // The user's switch on the screen.
    void setLinkEnabled(bool enabled);
    bool isLinkEnabled() const { return m_pLink != nullptr && ABLLinkIsEnabled(m_pLink); }

private:
    ABLLinkRef m_pLink;
};
