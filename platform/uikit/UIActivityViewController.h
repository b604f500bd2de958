// The share sheet over a list of files, recorded while it is presented.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

class UIActivityViewController : public UIViewController {
public:
    // initWithActivityItems:applicationActivities: file paths or texts.
    explicit UIActivityViewController(std::vector<std::string> activityItems) : m_Items(std::move(activityItems)) {}
    const std::vector<std::string>& activityItems() const { return m_Items; }

    void wasPresented() override;
    void wasDismissed() override;
    // The share sheet presented now, or null.
    static std::shared_ptr<UIActivityViewController> currentSheet();

private:
    std::vector<std::string> m_Items;
};
