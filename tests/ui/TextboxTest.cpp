// Text boxes: one line or a text area by the box's height, the Return that reports the box, the
// C-string copies the editor makes; the tempo box's range, drag, typed entry and disabled state;
// and the dialog that moves its edited box out of the keyboard's way in the app.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIKeyboardNotifications.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UITempoTextboxControl.h"
#include "ui/framework/UITextboxControl.h"

namespace {

// Drives text boxes and the tempo box as a user would, with touches sent through the window and
// typing sent to the text field, and compares their state with what reached a recording editor.
// Box and Tempo put a new control into the window and hand it back, and Reports counts the value
// changes in the editor's log, which adds up over a whole test. The controls hold a plain pointer
// to the editor, so the window that keeps them has to go before the editor does. The last test
// swaps in a larger window and posts keyboard notifications to dialogs.
class TextboxTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        style = std::make_shared<UIStyle>("Arial", 0, 14, 1, 1.0f, UIColor::whiteColor(), UIColor::grayColor(),
                                          UIColor::blackColor(), nullptr, nullptr, nullptr, 4, false, true, false, 1);
        disabled = std::make_shared<UIStyle>("Arial", 0, 14, 1, 1.0f, UIColor::darkGrayColor(), UIColor::grayColor(),
                                             UIColor::grayColor(), nullptr, nullptr, nullptr, 4, false, true, false, 1);
        // Taken from the same style that the boxes get, so a test can choose heights just above or
        // below the two-line limit.
        lineHeight = style->getFont()->lineHeight();
    }
    void TearDown() override {
        // The window is released while the editor still exists: the editor is a member of this
        // class and would otherwise be destroyed before the base class lets go of the window and
        // its views.
        window.reset();
        // This switch is static and outlives the fixture, so it is put back for the tests that
        // follow, even when the test that turned it on stopped early.
        UIDialogContainer::setKeyboardAvoidance(false);
        UiTest::TearDown();
    }
    std::shared_ptr<UITextboxControl> Box(double height, const char* tag = "FDFT") {
        auto box = UIBaseView::Create<UITextboxControl>(CGRectMake(10, 10, 150, height), &editor, tag,
                                                        "_fileNameTextbox", style);
        window->addSubview(box);
        return box;
    }
    std::shared_ptr<UITempoTextboxControl> Tempo() {
        auto box = UIBaseView::Create<UITempoTextboxControl>(CGRectMake(0, 0, 80, 30), &editor, "TEMP", "_tempoTextbox",
                                                             style, disabled);
        window->addSubview(box);
        return box;
    }
    int Reports() const {
        int n = 0;
        // Searching backwards from position 0 can match at the very start alone, so this tests for
        // a prefix; a line with the words further in is not counted.
        for (const std::string& line : editor.log()) n += line.rfind("onControlValueChanged:", 0) == 0 ? 1 : 0;
        return n;
    }
    CRecordingEditor editor;
    UIStylePtr style, disabled;
    double lineHeight = 0;
};

TEST_F(TextboxTest, ABoxTallerThanTwoLinesIsATextAreaAndAShorterOneASingleLineWithItsBorder) {
    // The smallest whole height above two lines. With a line height of 16.1, two lines are 32.2,
    // so 33 makes a text area and the 32 used further down a single line.
    auto area = Box(std::floor(2 * lineHeight) + 1);
    EXPECT_TRUE(area->isMultiline());
    EXPECT_EQ(area->getTextField(), nullptr);
    ASSERT_NE(area->getTextView(), nullptr);
    area->setText("A description");
    EXPECT_EQ(area->getText(), "A description");

    auto line = Box(std::floor(2 * lineHeight));
    EXPECT_FALSE(line->isMultiline());
    ASSERT_NE(line->getTextField(), nullptr);
    EXPECT_EQ(line->getTextField()->borderStyle(), UITextBorderStyleRoundedRect);
    EXPECT_EQ(line->getTextField()->layer().cornerRadius, 4);
    EXPECT_EQ(line->getTextField()->layer().borderWidth, 1);
    // Both boxes were created under this name, and the lookup is expected to give the later one.
    EXPECT_EQ(editor.getViewWithName("_fileNameTextbox").get(), line.get());
}

TEST_F(TextboxTest, ReturnReportsTheBoxAndTellsWhetherTheTextChanged) {
    auto box = Box(24);
    UITextField* field = box->getTextField();
    ASSERT_NE(field, nullptr);
    box->setText("Pad");
    EXPECT_FALSE(box->getTextChanged());

    struct Step {
        const char* typed;
        // The steps build on each other: "Pad" becomes "Pad 2", stays so, then becomes "Pad 2!".
        // The empty step is a Return without typing.
        bool changed;
    } steps[] = {{" 2", true}, {"", false}, {"!", true}};
    int reports = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        ASSERT_TRUE(field->becomeFirstResponder());
        field->insertText(s.typed);
        field->returnKey();
        // Each Return reports once, even when the text is the same; the changed flag is what tells
        // the cases apart.
        EXPECT_EQ(Reports(), ++reports);
        EXPECT_FALSE(field->isEditing()) << "the keyboard goes";
        EXPECT_EQ(box->getTextChanged(), s.changed);
    }
    EXPECT_EQ(box->getText(), "Pad 2!");

    box->setCText("Lead");
    EXPECT_EQ(box->getText(), "Lead");
    // The last step left the flag true, so this shows that setting the text from the editor clears
    // it.
    EXPECT_FALSE(box->getTextChanged());
    // A null pointer is ignored and does not empty the box.
    box->setCText(nullptr);
    EXPECT_EQ(box->getText(), "Lead");
    ASSERT_TRUE(field->becomeFirstResponder());
    field->returnKey();
    EXPECT_FALSE(box->getTextChanged()) << "the text the editor set counts as accepted";
}

TEST_F(TextboxTest, CTextFillsAtMostTheLengthGivenAndNeverCutsACharacter) {
    auto box = Box(24);
    // In the third case the two-byte character takes bytes 31 and 32, so a limit of 31 falls
    // inside it; the whole character is dropped and 30 letters remain.
    struct Case {
        std::string text;
        int maxLength;
        std::string copied;
    } cases[] = {
        {std::string(40, 'a'), 31, std::string(31, 'a')},
        {"short", 31, "short"},
        {std::string(30, 'a') + "\xC3\xA9" + "b", 31, std::string(30, 'a')},
        {"", 31, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box->setText(c.text);
        char buffer[32];
        // The buffer starts full of x, so any byte that the copy fails to write shows up below.
        std::memset(buffer, 'x', sizeof buffer);
        // The copy may fill all 31 bytes it is given, as the first case does, so the terminator in
        // the 32nd is the caller's task.
        buffer[31] = 0;
        box->getCText(buffer, c.maxLength);
        EXPECT_EQ(std::string(buffer), c.copied);
        // The rest of the given length must be zeroed, not just ended with one zero; for the full
        // 31 letters this loop has nothing to check.
        for (int i = static_cast<int>(c.copied.size()); i < c.maxLength; ++i) EXPECT_EQ(buffer[i], 0) << i;
        EXPECT_EQ(buffer[31], 0) << "the caller's last byte stays";
    }
}

TEST_F(TextboxTest, TheTempoIsHeldInItsRangeAndShownWithOneDecimal) {
    auto tempo = Tempo();
    EXPECT_EQ(tempo->getTempo(), 120.0);
    EXPECT_EQ(tempo->getTempoText(), "120.0");
    // 95.25 is exact in binary and so lies halfway between two decimals; the expected text takes
    // the even digit, 95.2. The first two cases are held at the ends of the range, 10 and 240.
    struct Case {
        double set;
        const char* shown;
    } cases[] = {{300, "240.0"}, {5, "10.0"}, {119.96, "120.0"}, {95.25, "95.2"}};
    for (const Case& c : cases) {
        tempo->setTempo(c.set);
        EXPECT_EQ(tempo->getTempoText(), c.shown) << c.set;
    }
    tempo->setTempo(100);
    // NaN fails every ordering comparison, so a range check alone may let it pass; the previous
    // tempo has to stay.
    tempo->setTempo(std::nan(""));
    EXPECT_EQ(tempo->getTempo(), 100.0);
}

TEST_F(TextboxTest, DraggingTheTempoChangesItTwoPointsABeatAndReportsIt) {
    auto tempo = Tempo();
    ASSERT_TRUE(window->touchDown(1, CGPointMake(40, 15)));
    // From 15 up to -5 is 20 points, which at two points a beat adds 10 to the starting 120.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(40, -5)));
    EXPECT_EQ(tempo->getTempo(), 130.0);
    // The whole way up is now 515 points, worth 257.5 beats, and the result is held at 240.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(40, -500)));
    EXPECT_EQ(tempo->getTempo(), 240.0);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(40, -500)));
    // One report for each of the two moves and none for the release.
    EXPECT_EQ(Reports(), 2);
    EXPECT_EQ(tempo->getTextField(), nullptr) << "a drag is no tap";

    tempo->setDisabled(true);
    // A downward drag would lower the tempo from 240 if the box still listened, and the tap after
    // it would open a field.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(40, 15)));
    ASSERT_TRUE(window->touchMove(1, CGPointMake(40, 100)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(40, 100)));
    ASSERT_TRUE(window->touchDown(1, CGPointMake(40, 15)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(40, 15)));
    EXPECT_EQ(tempo->getTempo(), 240.0);
    EXPECT_EQ(tempo->getTextField(), nullptr);
    EXPECT_EQ(Reports(), 2);
}

TEST_F(TextboxTest, ATapOpensAFieldWhoseNumberBecomesTheTempo) {
    auto tempo = Tempo();
    // The cases share one box and one log, so the reports are running totals. Text without a
    // number and a zero leave the tempo alone and report nothing, while 500 is accepted and held
    // at 240.
    struct Case {
        const char* typed;
        double tempo;
        int reports;
    } cases[] = {{"abc", 120.0, 0}, {"0", 120.0, 0}, {"95", 95.0, 1}, {"500", 240.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(window->touchDown(1, CGPointMake(40, 15)));
        Tick(0.1);
        ASSERT_TRUE(window->touchUp(1, CGPointMake(41, 15)));
        UITextField* field = tempo->getTextField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->superview(), tempo.get());
        // The field is the 80 by 30 box inset by 4 points on each side.
        EXPECT_TRUE(CGRectEqualToRect(field->frame(), CGRectMake(4, 4, 72, 22)));
        EXPECT_TRUE(field->isEditing());
        field->insertText(c.typed);
        field->returnKey();
        EXPECT_EQ(tempo->getTextField(), nullptr) << "the field closes";
        EXPECT_EQ(tempo->getTempo(), c.tempo);
        EXPECT_EQ(Reports(), c.reports);
        // Return already makes the box forget its field; draining runs whatever was queued on the
        // main queue before the next tap and before the final count of subviews.
        DispatchQueue::main().drain();
    }
    EXPECT_EQ(tempo->subviews().size(), 0u);
}

TEST_F(TextboxTest, InTheAppAModalDialogMovesItsEditedBoxAboveTheKeyboard) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 1024, 768));
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
    window->addSubview(root);
    // The dialogs are shown in this view, so the editor must know it before the first one is made.
    editor.setTopView(root.get());
    auto make = [&](bool modal) {
        auto dialog = std::make_shared<UIDialogContainer>(CGRectMake(0, 0, 400, 300), nullptr, nullptr, SDialogLook{},
                                                          &editor, modal);
        auto box = UIBaseView::Create<UITextboxControl>(CGRectMake(20, 250, 200, 24), &editor, "SERT",
                                                        "_presetSearchTextbox", style);
        dialog->addSubview(box);
        dialog->showDialogAtPoint(CGPointMake(300, 434));
        Tick(0.4);
        return std::make_pair(dialog, box);
    };
    // The two rectangles are where the keyboard starts and ends: it rises from below the screen at
    // 768 to a top edge at 468.
    const UIKeyboardNotification shown{UIKeyboardDidShowNotification, CGRectMake(0, 768, 1024, 300),
                                       CGRectMake(0, 468, 1024, 300)};
    const UIKeyboardNotification hidden{UIKeyboardDidHideNotification, CGRectMake(0, 468, 1024, 300),
                                        CGRectMake(0, 768, 1024, 300)};

    // The extension's dialogs stay where they are.
    auto [plugin, pluginBox] = make(true);
    ASSERT_TRUE(pluginBox->getTextField()->becomeFirstResponder());
    UIKeyboardNotifications::shared().post(shown);
    EXPECT_EQ(plugin->frame().origin.y, 434);
    // Editing ends here, so that the next dialog can be tested with no box being edited.
    pluginBox->getTextField()->resignFirstResponder();

    UIDialogContainer::setKeyboardAvoidance(true);
    auto [dialog, box] = make(true);
    EXPECT_EQ(dialog->findTextField(), nullptr);
    UIKeyboardNotifications::shared().post(shown);
    EXPECT_EQ(dialog->frame().origin.y, 434) << "no box is being edited";

    ASSERT_TRUE(box->getTextField()->becomeFirstResponder());
    EXPECT_EQ(dialog->findTextField(), box->getTextField());
    UIKeyboardNotifications::shared().post(shown);
    // The field's bottom at 434 + 274 = 708 goes up to 768 - 300 - 10 = 458.
    EXPECT_EQ(dialog->frame().origin.y, 184);
    // The field had to rise by 708 - 458 = 250 points, and the dialog went up by the same amount,
    // from 434 to 184.
    EXPECT_TRUE(dialog->isKeyboardShown());
    UIKeyboardNotifications::shared().post(hidden);
    EXPECT_EQ(dialog->frame().origin.y, 434);
    EXPECT_FALSE(dialog->isKeyboardShown());
    box->getTextField()->resignFirstResponder();

    auto [floating, floatingBox] = make(false);
    ASSERT_TRUE(floatingBox->getTextField()->becomeFirstResponder());
    UIKeyboardNotifications::shared().post(shown);
    EXPECT_EQ(floating->frame().origin.y, 434) << "only modal dialogs move";

    // A dialog that has gone hears no more.
    dialog->removeFromSuperview();
    // The test gives up its own references as well, since a held pointer would keep the dialog
    // alive. The post that follows has no expectation: it must simply get through without calling
    // the dialog that has gone.
    dialog.reset();
    box.reset();
    UIKeyboardNotifications::shared().post(shown);
}

}  // namespace
