// Text fields and text views, the first responder, keyboard notifications, recorded alerts and
// drop sessions.
#include <string>
#include <vector>

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDropInteraction.h"
#include "platform/uikit/UIDropSession.h"
#include "platform/uikit/UIKeyboardNotifications.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tests/ui/UiTestSupport.h"

namespace {

class EditingTest : public uitest::UiTest {};

// Logs the calls it gets, in order, and lets a test choose the answer to the return key.
class ReturnDelegate : public UITextFieldDelegate {
public:
    bool allowReturn = true;
    std::vector<std::string> calls;
    bool textFieldShouldReturn(UITextField*) override {
        // Logged before the answer is given, so a refused return shows up too.
        calls.push_back("return?");
        return allowReturn;
    }
    void textFieldDidEndEditing(UITextField* f) override { calls.push_back("ended " + f->text()); }
};

// Walks one edit from the tap to the accepted return, checking the order of control events and
// delegate calls on the way.
TEST_F(EditingTest, TextFieldEditsAsFirstResponderAndEndsOnReturn) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 100, 24));
    field->setText("Pad");
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    window->addSubview(field);
    std::vector<unsigned> events;
    // The mask picks the four editing events. The field's first text is set before this target is
    // added, so it cannot show up in `events`.
    field->addTarget([&](UIControl*, unsigned e) { events.push_back(e); },
                     UIControlEventEditingDidBegin | UIControlEventEditingChanged | UIControlEventEditingDidEnd |
                         UIControlEventEditingDidEndOnExit);
    ReturnDelegate delegate;
    field->setDelegate(&delegate);

    field->insertText("x");  // not editing: ignored
    EXPECT_EQ(field->text(), "Pad");
    // The point lies inside the field's frame, and a plain tap is what starts the editing.
    window->touchDown(1, CGPointMake(20, 20));
    window->touchUp(1, CGPointMake(20, 20));
    ASSERT_TRUE(field->isFirstResponder());
    // "Pad" becomes "Pads", then "Pad" again, then "Pad 2". That makes three change events, as the
    // two characters of " 2" arrive in one call and count once.
    field->insertText("s");
    field->deleteBackward();
    field->insertText(" 2");
    delegate.allowReturn = false;
    // The delegate refuses, so editing goes on and no end event is sent.
    field->returnKey();
    EXPECT_TRUE(field->isEditing());
    delegate.allowReturn = true;
    field->returnKey();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "Pad 2");
    // Ending by the return key sends two events, DidEndOnExit first and DidEnd after it.
    EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventEditingDidBegin, UIControlEventEditingChanged,
                                             UIControlEventEditingChanged, UIControlEventEditingChanged,
                                             UIControlEventEditingDidEndOnExit, UIControlEventEditingDidEnd}));
    // The refused return logs only its question. "ended" comes once, with the text as it stood
    // when editing ended.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"return?", "return?", "ended Pad 2"}));
}

// The first responder is shared by all views, so a view that takes it pushes out the one that had
// it, without an explicit resign.
TEST_F(EditingTest, OneFirstResponderAtATimeAndRemovalEndsEditing) {
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 24));
    auto text = std::make_shared<UITextView>(CGRectMake(0, 30, 100, 60));
    window->addSubview(field);
    window->addSubview(text);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    // A text view keeps the newline as text; it does not end editing as the return key can in a
    // text field.
    text->insertText("line\n");
    EXPECT_EQ(text->text(), "line\n");
    // A removed view must not stay first responder, or typing would go on to a view that is no
    // longer shown.
    text->removeFromSuperview();
    EXPECT_EQ(UIView::currentFirstResponder(), nullptr);
    text->setEditable(false);
    EXPECT_FALSE(text->becomeFirstResponder());
    field->becomeFirstResponder();
    // Ends the editing of whichever view inside the window holds it; the caller need not know that
    // it is the field.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
}

// The center is shared by the whole process, and the observers hold a reference to the local
// `heard`. Both must be removed before the test returns, or a later post would write to a dead
// vector.
TEST_F(EditingTest, KeyboardNotificationsReachTheirObservers) {
    std::vector<std::string> heard;
    auto& center = UIKeyboardNotifications::shared();
    // The returned number is the only handle for taking the observer out again.
    const uint64_t shown = center.addObserver(UIKeyboardDidShowNotification, [&](const UIKeyboardNotification& n) {
        heard.push_back("shown " + std::to_string(static_cast<int>(n.frameEnd.size.height)));
    });
    const uint64_t hidden = center.addObserver(UIKeyboardDidHideNotification,
                                               [&](const UIKeyboardNotification&) { heard.push_back("hidden"); });
    // The keyboard's end frame is 368 high, which gives "shown 368".
    center.post({UIKeyboardDidShowNotification, CGRect{}, CGRectMake(0, 400, 1024, 368), 0.25});
    center.post({UIKeyboardDidHideNotification, CGRect{}, CGRect{}, 0.25});
    center.removeObserver(shown);
    // Posted after the observer was removed, so it must not add a second "shown 368".
    center.post({UIKeyboardDidShowNotification, CGRect{}, CGRectMake(0, 400, 1024, 368), 0.25});
    center.removeObserver(hidden);
    EXPECT_EQ(heard, (std::vector<std::string>{"shown 368", "hidden"}));
}

// A presented alert stays current until one of its buttons is named. An answer reports whether a
// button was found and pressed.
TEST_F(EditingTest, AlertsAreRecordedUntilAnsweredByTheirButton) {
    UIViewController host;
    std::vector<std::string> answers;
    auto alert =
        UIAlertController::alertControllerWithTitle("Error", "Could not open the preset!", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("Yes", UIAlertActionStyleDefault,
                                                    [&](UIAlertAction* a) { answers.push_back(a->title()); }));
    alert->addAction(UIAlertAction::actionWithTitle("No", UIAlertActionStyleCancel, nullptr));
    // The alert exists but has not been presented, so there is nothing to answer.
    EXPECT_FALSE(UIAlertController::answerCurrentAlert("Yes"));
    host.presentViewController(alert, true, nullptr);
    ASSERT_EQ(UIAlertController::currentAlert(), alert);
    EXPECT_EQ(host.presentedViewController(), alert);
    // An unknown title presses nothing and leaves the alert up, which is why the next answer still
    // works.
    EXPECT_FALSE(UIAlertController::answerCurrentAlert("Maybe"));
    EXPECT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_EQ(answers, (std::vector<std::string>{"Yes"}));
    EXPECT_EQ(UIAlertController::currentAlert(), nullptr);
    EXPECT_EQ(host.presentedViewController(), nullptr);
    // A button without a handler just closes the alert.
    host.presentViewController(alert, true, nullptr);
    EXPECT_TRUE(UIAlertController::answerCurrentAlert("No"));
    // Still the one answer from before: closing with "No" must not run the handler of "Yes".
    EXPECT_EQ(answers.size(), 1u);
}

// Accepts a session by its types, then asks each item for preset bytes and notes its name with the
// size or the error.
class PresetDropTarget : public UIDropInteractionDelegate {
public:
    // One item of a listed type is enough: a preset next to a picture is accepted, a picture alone
    // is not.
    bool canHandleSession(const std::shared_ptr<UIDropSession>& s) override {
        return s->hasItemsConformingToTypeIdentifiers({"com.mirovel.preset", "com.microsoft.waveform-audio"});
    }
    void performDrop(const std::shared_ptr<UIDropSession>& s) override {
        for (const UIDragItem& item : s->items()) {
            // The callback runs later from the main queue, when the loop variable is gone. It
            // therefore holds a copy of the item, while `this` is a plain pointer and the target
            // must live until the queue has been drained.
            item.itemProvider->loadDataRepresentationForTypeIdentifier(
                "com.mirovel.preset", [this, item](const NSItemProvider::Data* data, const std::string& error) {
                    // `data` is null when the item has no such type, and then the error text takes
                    // the place of the size.
                    loaded.push_back(item.itemProvider->suggestedName() + ":" +
                                     (data != nullptr ? std::to_string(data->size()) : error));
                });
        }
    }
    std::vector<std::string> loaded;
};

// The drop goes to the view with the interaction even when another view lies on top, and the bytes
// come only once the main queue runs.
TEST_F(EditingTest, DropSessionsCarryTypesNamesAndBytesToTheViewUnderThePoint) {
    PresetDropTarget target;
    auto well = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    well->addInteraction(std::make_shared<UIDropInteraction>(&target));
    // Covers 10 to 20 in both directions and has no interaction of its own, so a drop at (15, 15)
    // has to be passed up to `well`.
    auto inner = std::make_shared<UIView>(CGRectMake(10, 10, 10, 10));
    well->addSubview(inner);
    window->addSubview(well);

    auto preset = std::make_shared<NSItemProvider>();
    preset->registerData("com.mirovel.preset", NSItemProvider::Data(42, 7));
    preset->setSuggestedName("Bass");
    auto picture = std::make_shared<NSItemProvider>();
    picture->registerData("public.png", NSItemProvider::Data(3, 1));
    picture->setSuggestedName("Photo");
    auto session = std::make_shared<UIDropSession>();
    session->addItem(preset);
    session->addItem(picture);

    // The point lies outside the 50 x 50 well, so no view takes the drop.
    EXPECT_FALSE(window->performDrop(session, CGPointMake(100, 100)));
    ASSERT_TRUE(window->performDrop(session, CGPointMake(15, 15)));  // through the inner view
    EXPECT_TRUE(target.loaded.empty());                              // the bytes come on the main queue
    DispatchQueue::main().drain();
    // The picture gets an entry too, as a failed load also calls back.
    ASSERT_EQ(target.loaded.size(), 2u);
    EXPECT_EQ(target.loaded[0], "Bass:42");
    // rfind with position 0 matches only at the start, so this checks the beginning of the message
    // and leaves its end open.
    EXPECT_EQ(target.loaded[1].rfind("Photo:The item offers no data", 0), 0u);

    auto other = std::make_shared<UIDropSession>();
    other->addItem(picture);
    EXPECT_FALSE(window->performDrop(other, CGPointMake(15, 15)));
}

// A reader of dropped waveforms: a WAV file or else a folder.
struct WaveReader {
    // The order is a preference: an item that offers both types is read as a waveform.
    static std::vector<std::string> readableTypeIdentifiersForItemProvider() {
        return {"com.microsoft.waveform-audio", "public.folder"};
    }
    static std::shared_ptr<WaveReader> objectWithItemProviderData(const NSItemProvider::Data& data,
                                                                  const std::string& type) {
        return std::make_shared<WaveReader>(WaveReader{data.size(), type});
    }
    // objectWithItemProviderData fills the struct by position, so the size has to stay before the
    // type.
    size_t bytes;
    std::string type;
};

// Each item gives at most one object, of the first type in the reader's list that it offers.
TEST_F(EditingTest, DropSessionLoadsReaderObjectsForTheItemsThatOfferTheirTypes) {
    auto both = std::make_shared<NSItemProvider>();
    // The folder is registered first on purpose of the check: the result must follow the reader's
    // order of types, not the order of registration.
    both->registerData("public.folder", NSItemProvider::Data(1, 0));
    both->registerData("com.microsoft.waveform-audio", NSItemProvider::Data(44, 0));
    auto folder = std::make_shared<NSItemProvider>();
    folder->registerData("public.folder", NSItemProvider::Data(2, 0));
    // Offers neither type, so it is left out of the result without a null in its place.
    auto text = std::make_shared<NSItemProvider>();
    text->registerData("public.plain-text", NSItemProvider::Data(5, 0));
    UIDropSession session;
    session.addItem(both);
    session.addItem(text);
    session.addItem(folder);
    std::vector<std::string> loaded;
    // Called once with all objects together, not once per item.
    session.loadObjectsOfClass<WaveReader>([&](const std::vector<std::shared_ptr<WaveReader>>& objects) {
        for (const auto& o : objects) loaded.push_back(o->type + ":" + std::to_string(o->bytes));
    });
    EXPECT_TRUE(loaded.empty());
    DispatchQueue::main().drain();
    // The objects keep the order of the items in the session, with the text item between them
    // skipped.
    EXPECT_EQ(loaded, (std::vector<std::string>{"com.microsoft.waveform-audio:44", "public.folder:2"}));
}

}  // namespace
