// An alert with a title, a message and buttons; the open alerts are recorded so that a test or the
// probe can read them and answer one by its button's title.
#include "platform/uikit/UIAlertController.h"

#include <algorithm>

namespace {
// Keeps one list of the presented alerts, oldest first, which owns them while they are open.
// wasPresented adds to it and wasDismissed removes from it, while answerAlert takes an alert off
// the list, dismisses it and then runs the chosen action. Callers get copies of the list or shared
// pointers, so only the functions here change it.
std::vector<std::shared_ptr<UIAlertController>>& OpenAlerts() {
    static std::vector<std::shared_ptr<UIAlertController>> alerts;
    return alerts;
}
}  // namespace

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(const std::string& title, UIAlertActionStyle style,
                                                              Handler handler) {
    return std::make_shared<UIAlertAction>(title, style, std::move(handler));
}

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(const std::string& title,
                                                                               const std::string& message,
                                                                               UIAlertControllerStyle style) {
    return std::make_shared<UIAlertController>(title, message, style);
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    if (action) m_Actions.push_back(std::move(action));
}

void UIAlertController::addTextFieldWithConfigurationHandler(const std::function<void(UITextField*)>& configure) {
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 240, 24));
    // The field is set up before it joins the list; without a handler it is added as it was made.
    if (configure) configure(field.get());
    m_TextFields.push_back(std::move(field));
}

void UIAlertController::wasPresented() {
    OpenAlerts().push_back(std::static_pointer_cast<UIAlertController>(shared_from_this()));
}

void UIAlertController::wasDismissed() {
    auto& open = OpenAlerts();
    // Finds nothing when answerAlert has already removed the alert, so a dismissal that follows an
    // answer does no harm.
    open.erase(std::remove_if(open.begin(), open.end(), [this](const auto& a) { return a.get() == this; }), open.end());
}

std::vector<std::shared_ptr<UIAlertController>> UIAlertController::openAlerts() { return OpenAlerts(); }

std::shared_ptr<UIAlertController> UIAlertController::currentAlert() {
    return OpenAlerts().empty() ? nullptr : OpenAlerts().back();
}

bool UIAlertController::answerCurrentAlert(const std::string& buttonTitle) {
    return answerAlert(currentAlert(), buttonTitle);
}

bool UIAlertController::answerAlert(const std::shared_ptr<UIAlertController>& answered,
                                    const std::string& buttonTitle) {
    auto& open = OpenAlerts();
    const auto at = std::find(open.begin(), open.end(), answered);
    // An alert that was already answered or dismissed is no longer listed, so answering it twice
    // runs no second handler.
    if (!answered || at == open.end()) return false;
    // Kept while its handler runs.
    const std::shared_ptr<UIAlertController> alert = answered;
    // When several buttons share a title, the first one added is taken.
    auto it = std::find_if(alert->m_Actions.begin(), alert->m_Actions.end(),
                           [&buttonTitle](const auto& a) { return a->title() == buttonTitle; });
    // Checked before anything changes: an unknown title leaves the alert open and still
    // answerable.
    if (it == alert->m_Actions.end()) return false;
    std::shared_ptr<UIAlertAction> action = *it;
    // Removed before the dismissal and the handler run, both because the iterator would not
    // survive changes to the list and so that a handler asking for currentAlert gets the next open
    // alert, or one it has just presented, not this one.
    open.erase(at);
    alert->dismissViewControllerAnimated(false, nullptr);
    action->run();
    return true;
}

// Only the records go: no alert is dismissed and no handler runs.
void UIAlertController::forgetOpenAlerts() { OpenAlerts().clear(); }
