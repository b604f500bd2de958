// The base view and base control over a live preset made from the installed parameter
// definitions: tags, values, the edit protocol, animation registration and the frame a value
// picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "support/TestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIBaseControl.h"

namespace {

// Drives bare base views and controls through creation, edits, resets, animation and drawing, and
// judges them by the recording editor's log as much as by their own getters. The fixture supplies
// a live preset, an editor bound to it and a clock that the tests advance by hand. Many checks
// compare the log from a remembered length onwards, because creating a control with a known tag
// already writes a registration line. The definitions behind the preset must contain the
// oscillator group and the tags used here.
class BaseControlTest : public uitest::PresetUiTest {};

// The three rows of a 10-point-wide strip of three 10-point frames: red, green, blue.
UIImageListPtr ThreeFrameStrip(testsupport::TempFolder& folder) {
    auto c = CGBitmapContextCreate(CGSizeMake(10, 30), 1.0);
    const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Row band i covers y from 10 * i to 10 * i + 10, so the colour found in a rendering tells
    // which frame was drawn.
    for (int i = 0; i < 3; ++i) {
        CGContextSetRGBFillColor(c.get(), colours[i][0], colours[i][1], colours[i][2], 1);
        CGContextFillRect(c.get(), CGRectMake(0, 10 * i, 10, 10));
    }
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void. The caller checks the returned strip instead.
    EXPECT_TRUE(CGImageWritePNGFile(c->target(), folder.File("three.png")));
    UIImage::setImageFolder(folder.Path());
    // The folder is switched and the cache emptied before the strip is loaded; a picture cached
    // earlier under the same name could otherwise be returned in place of the new file.
    UIImage::clearCache();
    return UIImageList::initWithImageName("three.png", false, 3);
}

TEST_F(BaseControlTest, TagsResolveInTheirGroupAndUnknownTagsBindToNothing) {
    CChunkInstance* o1 = preset->GetChunkInstance(nullptr)->GetSubChunk("o1");
    ASSERT_NE(o1, nullptr);
    const int pan = preset->GetChunkInstance(nullptr)->GetParameterIndex("o1a1", nullptr);
    ASSERT_GE(pan, 0);
    // Puts the parameter at a value chosen here, so both bound controls have to pick it up from
    // the live preset.
    preset->SetParameterNormalizedFloatValue(pan, 0.25f, false);
    struct Case {
        const char* name;
        CChunkInstance* group;
        const char* tag;
        int index;
        bool registers;
    } cases[] = {
        {"root group", nullptr, "o1a1", pan, true},
        {"oscillator group", o1, "a1", pan, true},
        {"tag the group lacks", o1, "zz", -1, false},
        {"null tag", nullptr, nullptr, 0, true},
    };
    // The full tag from the root and the short tag from its group must end at the same index. An
    // unknown tag gives -1, no registration and zero values, while a null tag gives index 0 and
    // does register.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingEditor recorder(preset.get());
        auto control = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, c.group, c.tag, &recorder);
        EXPECT_EQ(control->getControlTag(), c.index);
        EXPECT_FLOAT_EQ(control->getControlValue(), c.index >= 0 ? preset->GetParameterFloatValue(c.index) : 0.0f);
        EXPECT_FLOAT_EQ(control->getDefaultValue(),
                        c.index >= 0 ? preset->GetParameterDefaultFloatValue(c.index) : 0.0f);
        EXPECT_EQ(recorder.log().size(), c.registers ? 1u : 0u);
        // Both buffers start with text, so a control without a parameter has to write empty
        // strings; leaving the buffers untouched would fail the check.
        char name[128] = "x", value[128] = "x";
        control->getTooltipName(name, value);
        EXPECT_EQ(std::string(name).empty(), c.index < 0);
        EXPECT_EQ(std::string(value).empty(), c.index < 0);
        EXPECT_TRUE(control->isTypeOf("Control"));
        EXPECT_FALSE(control->isTypeOf("Knob"));
    }
}

TEST_F(BaseControlTest, OneGestureIsOneEditAndEqualValuesDoNotRedraw) {
    auto control =
        UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, "o1a1", editor.get(), "_pan");
    EXPECT_EQ(editor->getViewWithName("_pan").get(), control.get());
    // Taken after creation, so the registration line is not counted among the edits.
    const size_t before = editor->log().size();
    control->cancelEdit();  // nothing open
    control->beginEdit();
    // Edits do not nest: the second begin is ignored, the first end closes the edit and the second
    // end finds nothing to close. The log therefore holds a single pair.
    control->beginEdit();
    EXPECT_TRUE(control->isEditing());
    control->endEdit();
    control->endEdit();
    EXPECT_FALSE(control->isEditing());
    const std::vector<std::string> edits(editor->log().begin() + static_cast<long>(before), editor->log().end());
    EXPECT_EQ(edits, (std::vector<std::string>{"beginEdit: UIBaseControl", "endEdit: UIBaseControl"}));

    const int redraws = control->redrawCount();
    control->setControlValue(control->getControlValue());
    EXPECT_EQ(control->redrawCount(), redraws);
    control->setControlValue(0.9f);
    EXPECT_EQ(control->redrawCount(), redraws + 1);
    control->setControlState(UIBaseControl::kStateSelected);
    // Drag hover is a separate bit, added to the selected state and later removed without
    // disturbing it.
    control->dragBegan(control.get(), CGPointMake(1, 1));
    EXPECT_EQ(control->getControlState(), UIBaseControl::kStateSelected | UIBaseControl::kStateDragHover);
    control->dragEnded(nullptr);
    EXPECT_EQ(control->getControlState(), UIBaseControl::kStateSelected);
    // One redraw for each real change since the count was taken: the value, the selected state,
    // the drag arriving and the drag leaving. Setting the equal value added none.
    EXPECT_EQ(control->redrawCount(), redraws + 4);
}

TEST_F(BaseControlTest, SeveralTagsKeepOneValueEachAndResetAsOneEdit) {
    CChunkInstance* o1 = preset->GetChunkInstance(nullptr)->GetSubChunk("o1");
    const char* tags[] = {"vl", "a1"};
    auto control = UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, o1, tags, 2, editor.get());
    ASSERT_EQ(control->getNumberOfTags(), 2);
    const int a = control->getControlTags()[0];
    const int b = control->getControlTags()[1];
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(control->getControlTag(), a);
    const float valueA = preset->GetParameterFloatValue(a);
    // The steps below tell the two slots apart by their values, which works only if the first is
    // not already 0.3.
    ASSERT_NE(valueA, 0.3f);

    // The current tag selects the slot that a value is written to and read from, so 0.3 goes to
    // the second slot and switching back shows the first one unchanged.
    control->setControlTag(b);
    control->setControlValue(0.3f);
    control->setControlTag(a);
    EXPECT_FLOAT_EQ(control->getControlValue(), valueA);
    EXPECT_FLOAT_EQ(control->getControlValues()[1], 0.3f);
    // An index that is not among the tags moves the tag only.
    control->setControlTag(5);
    EXPECT_EQ(control->getControlTag(), 5);
    EXPECT_FLOAT_EQ(control->getControlValue(), valueA);

    // Puts the current tag and value into each log line, which shows the tag the control had
    // selected at the moment it reported.
    editor->setDescriber([](UIView* v) {
        auto* c = static_cast<UIBaseControl*>(v);
        char text[48];
        std::snprintf(text, sizeof text, "%d=%.3f", c->getControlTag(), c->getControlValue());
        return std::string(text);
    });
    const size_t before = editor->log().size();
    control->resetToDefaultValue();
    const std::vector<std::string> edits(editor->log().begin() + static_cast<long>(before), editor->log().end());
    // Fatal, because the four lines are indexed next: one begin, one change per tag in tag order,
    // one end.
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0].rfind("beginEdit: ", 0), 0u);
    // Searching backwards from position 0 is a starts-with test; the value after the equals sign
    // is left open here and compared with the defaults below.
    EXPECT_EQ(edits[1].rfind("onControlValueChanged: " + std::to_string(a) + "=", 0), 0u);
    EXPECT_EQ(edits[2].rfind("onControlValueChanged: " + std::to_string(b) + "=", 0), 0u);
    EXPECT_EQ(edits[3].rfind("endEdit: ", 0), 0u);
    EXPECT_FLOAT_EQ(control->getControlValues()[0], preset->GetParameterDefaultFloatValue(a));
    EXPECT_FLOAT_EQ(control->getControlValues()[1], preset->GetParameterDefaultFloatValue(b));

    // Destroyed, the control leaves the editor list of every index it joined.
    control.reset();
    // Destruction logs one removal per tag, in tag order, so the last two lines belong to it. The
    // index ends the line, hence the comparison of suffixes.
    const std::vector<std::string> tail(editor->log().end() - 2, editor->log().end());
    EXPECT_EQ(tail[0].rfind("removeEditor:forParameter: ", 0), 0u);
    EXPECT_EQ(tail[0].substr(tail[0].size() - std::to_string(a).size()), std::to_string(a));
    EXPECT_EQ(tail[1].substr(tail[1].size() - std::to_string(b).size()), std::to_string(b));
}

TEST_F(BaseControlTest, AnimationJoinsTheTickOnce) {
    auto view = UIBaseView::Create<UIBaseView>(CGRectMake(0, 0, 20, 20), nullptr, editor.get());
    view->stopAnimation();
    view->startAnimation();
    Tick(0.5);
    view->startAnimation();
    EXPECT_TRUE(view->getAnimating());
    view->stopAnimation();
    view->stopAnimation();
    // The whole log is compared, so creating the view, stopping it before it started, starting it
    // twice and stopping it twice may leave no line beyond this one pair.
    EXPECT_EQ(editor->log(),
              (std::vector<std::string>{"addAnimatedControl: UIBaseView", "removeAnimatedControl: UIBaseView"}));
}

TEST_F(BaseControlTest, AnyValuePicksAFrameOfTheStrip) {
    struct Case {
        float value;
        int frames;
        int frame;
    } cases[] = {
        {0.0f, 128, 0}, {1.0f, 128, 127}, {0.5f, 3, 1}, {1.7f, 3, 2},
        {-0.2f, 3, 0},  {NAN, 3, 0},      {0.7f, 1, 0}, {0.7f, 0, 0},
    };
    // Values outside 0 to 1 land on the nearest end: 1.7 of 3 frames gives frame 2 and -0.2 gives
    // 0. Not-a-number gives 0, and so does a strip of one or no frames, so the result does not go
    // negative.
    for (const Case& c : cases) {
        EXPECT_EQ(UIBaseControl::FrameForValue(c.value, c.frames), c.frame) << c.value << " of " << c.frames;
    }

    testsupport::TempFolder folder;
    UIImageListPtr strip = ThreeFrameStrip(folder);
    ASSERT_TRUE(strip);
    // A frame of no size takes the strip frame's size.
    auto control = UIBaseView::Create<UIBaseControl>(CGRectMake(5, 5, 0, 0), strip, nullptr, "o1a1", editor.get());
    EXPECT_EQ(control->frame().size.width, 10);
    EXPECT_EQ(control->frame().size.height, 10);
    // The limit applies to the frame and not to the value: the last, blue frame is drawn while the
    // control still returns 1.7 afterwards.
    control->setControlValue(1.7f);
    CGImageRef picture = uitest::Render(*control, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(5, 5), 0, 0, 255));
    EXPECT_EQ(control->inspectedImageFrame(), 2);
    EXPECT_FLOAT_EQ(control->getControlValue(), 1.7f);
}

}  // namespace
