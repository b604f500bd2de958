// An alert with a title, a message and buttons; the open alerts are recorded so that a test or
// the probe can read them and answer one by its button's title.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

enum UIAlertActionStyle {
    UIAlertActionStyleDefault = 0,
    UIAlertActionStyleCancel = 1,
    UIAlertActionStyleDestructive = 2
};
enum UIAlertControllerStyle { UIAlertControllerStyleActionSheet = 0, UIAlertControllerStyleAlert = 1 };

class UIAlertAction {
public:
    using Handler = std::function<void(UIAlertAction*)>;
    static std::shared_ptr<UIAlertAction> actionWithTitle(const std::string& title, UIAlertActionStyle style,
                                                          Handler handler);
    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : m_strTitle(std::move(title)), m_Style(style), m_Handler(std::move(handler)) {}
    const std::string& title() const { return m_strTitle; }
    UIAlertActionStyle style() const { return m_Style; }
    void run() {
        if (m_Handler) m_Handler(this);
    }

private:
    std::string m_strTitle;
    UIAlertActionStyle m_Style;
    Handler m_Handler;
};

class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(const std::string& title,
                                                                       const std::string& message,
                                                                       UIAlertControllerStyle style);
    UIAlertController(std::string title, std::string message, UIAlertControllerStyle style)
        : m_strTitle(std::move(title)), m_strMessage(std::move(message)), m_Style(style) {}

    const std::string& title() const { return m_strTitle; }
    const std::string& message() const { return m_strMessage; }
    UIAlertControllerStyle preferredStyle() const { return m_Style; }
    void addAction(std::shared_ptr<UIAlertAction> action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_Actions; }
    // addTextFieldWithConfigurationHandler: a text field below the message, handed to the
    // handler to be set up; a test types into it before it answers.
    void addTextFieldWithConfigurationHandler(const std::function<void(UITextField*)>& configure);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return m_TextFields; }

    // Recorded as open from its presentation until it is answered.
    void wasPresented() override;
    // Dismissed unanswered (its presenter went), it is no longer open.
    void wasDismissed() override;

    // The open alerts, the oldest first.
    static std::vector<std::shared_ptr<UIAlertController>> openAlerts();
    // The newest open alert, or null.
    static std::shared_ptr<UIAlertController> currentAlert();
    // Taps the button of that title on the newest open alert: it is dismissed, then the
    // button's handler runs. False when there is no alert or no such button.
    static bool answerCurrentAlert(const std::string& buttonTitle);
    // The same for an open alert that need not be the newest (each editor's window answers its
    // own); false when it is not open.
    static bool answerAlert(const std::shared_ptr<UIAlertController>& alert, const std::string& buttonTitle);
    static void forgetOpenAlerts();

private:
    std::string m_strTitle;
    std::string m_strMessage;
    UIAlertControllerStyle m_Style;
    std::vector<std::shared_ptr<UIAlertAction>> m_Actions;
    std::vector<std::shared_ptr<UITextField>> m_TextFields;
};
