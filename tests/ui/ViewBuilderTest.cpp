// The view builder: rows become nested views with their frames, names, tags and looks; blocks
// repeat with frames moved and tags renamed; every malformed row is refused with its line and
// reason, and a refused file builds nothing.
#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIImageStripView.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMidiSlider.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UITempoTextboxControl.h"
#include "ui/framework/UITextboxControl.h"
#include "ui/framework/UIViewBuilder.h"
#include "ui/framework/UIVolumeMeter.h"

namespace {

// Each test feeds a text of rows through Build to one builder and then looks at the results from
// three sides: the views hung in the base fixture's window, what the builder's info keeps about
// each view, and what the recording editor logged and registered. The builder and editor live for
// the whole test, so looks registered by one Build are there for the next, and a leftover of a
// refused text would show up in a later check.
class ViewBuilderTest : public uitest::UiTest {
protected:
    // The controls leave before the controller they tell.
    void TearDown() override {
        // The window is a member of the base class, and C++ destroys base members after those of
        // the derived class. Without this reset the views in it would outlive editor and builder.
        window.reset();
        UiTest::TearDown();
    }
    // Loads the text under the file name skin.rows, which is why the expected messages below begin
    // with that name. The error is cleared first, so what it holds afterwards comes from this call
    // and not from an earlier refusal in the same test.
    bool Build(const std::string& text) {
        error.clear();
        return builder.buildText(text, "skin.rows", *window, error);
    }
    // Gives what the builder noted about a view: its name, tags and row line. A view the builder
    // does not know fails the test but still yields an empty record, so the caller's comparison
    // goes on instead of following a null pointer. An ASSERT could not stand here, because it
    // returns from the function without a value.
    const SBuiltView& Info(const UIViewPtr& view) {
        const SBuiltView* info = builder.info(view.get());
        EXPECT_NE(info, nullptr);
        static const SBuiltView none;
        return info != nullptr ? *info : none;
    }
    // The editor is declared before the builder because the builder is given its address: members
    // are built in this order and destroyed in reverse, so the builder never holds the address of
    // a destroyed editor.
    CRecordingEditor editor;
    UIViewBuilder builder{&editor};
    std::string error;
};

// Two blanks of indentation put a row inside the row above it, so the window gets two views, the
// section and the last strip, and the section holds the two between them.
TEST_F(ViewBuilderTest, RowsBecomeNestedViewsWithTheirFramesNamesTagsAndLooks) {
    ASSERT_TRUE(
        Build("color Back 255 0 0 255\n"
              "image knob 2_knob_big.png 128\n"
              "# a section with a knob\n"
              "UIView 10,20,200,100 color=Back name=_section\n"
              "  UIImageView 5,5,42,42 image=knob index=64 tag=o1a1\n"
              "  UIView 60,5,20,20 alpha=0.5 hidden=YES\n"
              "UIImageView 0,0,0,0 image=knob\n"))
        << error;
    ASSERT_EQ(window->subviews().size(), 2u);
    const UIViewPtr& section = window->subviews()[0];
    EXPECT_TRUE(CGRectEqualToRect(section->frame(), CGRectMake(10, 20, 200, 100)));
    EXPECT_EQ(Info(section).viewName, "_section");
    EXPECT_EQ(editor.getViewWithName("_section"), section);
    // The log holds the named section alone: the knob, which has a tag but no name, leaves no
    // entry of this kind.
    EXPECT_EQ(editor.log(), (std::vector<std::string>{"addView:withName: _section"}));
    double r = 0;
    // Channels that are not wanted are passed as null. The row's 255 becomes exactly 1.0, so a
    // plain comparison is enough.
    section->backgroundColor()->getRed(&r, nullptr, nullptr, nullptr);
    EXPECT_EQ(r, 1.0);

    ASSERT_EQ(section->subviews().size(), 2u);
    // A UIImageView row with an image makes a UIImageStripView, so the cast checks the class
    // behind the row's name as well as reaching the frame index.
    auto knob = std::dynamic_pointer_cast<UIImageStripView>(section->subviews()[0]);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->frameIndex(), 64);
    EXPECT_EQ(Info(knob).tags, (std::vector<std::string>{"o1a1"}));
    // Comment rows count as lines: color is 1, image 2, the # row 3, the section 4 and the knob 5.
    // Error messages number their lines in the same way.
    EXPECT_EQ(Info(knob).line, 5);
    EXPECT_TRUE(section->subviews()[1]->isHidden());
    EXPECT_EQ(section->subviews()[1]->alpha(), 0.5);
    // A strip view of no size takes the strip frame's size.
    EXPECT_TRUE(CGSizeEqualToSize(window->subviews()[1]->frame().size, CGSizeMake(42, 42)));
    // The looks went to the controller's registries.
    EXPECT_TRUE(editor.getLook("color", "Back").has_value());
    EXPECT_TRUE(editor.getLook("image", "knob").has_value());
    // A later file uses what an earlier one registered.
    EXPECT_TRUE(Build("UIImageView 0,0,10,10 image=knob\n")) << error;
}

// Values travel through two levels here: use hands fade to the page, the page's repeat hands a tag
// from its list to each copy of the knob block, and the second use renames the tags after that.
// The knob block writes $tag and $fade without knowing which level supplies them.
TEST_F(ViewBuilderTest, RepeatedRowOfKnobsWithShadowsAndAPageCopiedWithTagsRenamed) {
    ASSERT_TRUE(
        Build("image knob white303_32.png 127\n"
              "image shadow knob_shadow.png 1\n"
              "define knob\n"
              "  UIImageView -2,1,36,36 image=shadow\n"
              "  UIImageView 0,0,32,32 image=knob tag=$tag alpha=$fade\n"
              "define page\n"
              "  UIView 0,0,300,60 name=_page$index\n"
              "    repeat knob at=9,10 step=60,0 tag=o1a1,o1a2,o1a3\n"
              "use page at=0,0 fade=1\n"
              "use page at=0,70 rename=o1:o2 fade=0.5\n"))
        << error;
    ASSERT_EQ(window->subviews().size(), 2u);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const UIViewPtr& p = window->subviews()[static_cast<size_t>(page)];
        // The at= of a use moves the block's outer row, so the second page lies 70 lower while the
        // frames inside it, which are relative to the page, stay the same.
        EXPECT_EQ(p->frame().origin.y, 70.0 * page);
        // Three copies of a block with two rows make six children directly in the page: a block
        // adds no view of its own around its rows.
        ASSERT_EQ(p->subviews().size(), 6u);
        for (int k = 0; k < 3; ++k) {
            // Each copy puts its rows in the order of the block, so the shadow has the even place
            // and lies under the knob that follows it.
            const UIViewPtr& shadow = p->subviews()[static_cast<size_t>(2 * k)];
            const UIViewPtr& knob = p->subviews()[static_cast<size_t>(2 * k + 1)];
            // Copy k is moved by at plus k times step. For k = 2 that is 9 + 2 * 60 = 129, so the
            // knob stands at 129,10 and its shadow, whose row begins at -2,1, at 127,11.
            EXPECT_TRUE(CGRectEqualToRect(knob->frame(), CGRectMake(9 + 60 * k, 10, 32, 32)));
            EXPECT_TRUE(CGRectEqualToRect(shadow->frame(), CGRectMake(7 + 60 * k, 11, 36, 36)));
            const std::string expected = std::string(page == 0 ? "o1" : "o2") + "a" + std::to_string(k + 1);
            EXPECT_EQ(Info(knob).tags, (std::vector<std::string>{expected}));
            // A value given to the page reaches the block the page repeats.
            EXPECT_EQ(knob->alpha(), page == 0 ? 1.0 : 0.5);
        }
    }
    // No row gives an index, so the 0 in this name is the value $index has without one.
    EXPECT_NE(editor.getViewWithName("_page0"), nullptr);
}

// A taller layout spreads a block's rows by their place: each row moves by at, and further by
// the last shift whose y it has reached; a nested block's rows count where they stand.
TEST_F(ViewBuilderTest, AShiftSpreadsABlocksRowsApartByTheirPlace) {
    // The rows of the block and of its two nested knobs all land directly in the window, in the
    // order they are written, so the origins can be compared as one list.
    ASSERT_TRUE(
        Build("define knob\n"
              "  UIView -10,-7,50,58\n"
              "  UIView 0,0,35,35\n"
              "define rows\n"
              "  UIView 5,2,20,20\n"
              "  use knob at=9,26\n"
              "  UIView 10,60,32,17\n"
              "  use knob at=9,78\n"
              "  UIView 0,112,52,17\n"
              "use rows at=1,0 shift=10:10,65:20\n"))
        << error;
    std::vector<CGPoint> origins;
    for (const UIViewPtr& view : window->subviews()) origins.push_back(view->frame().origin);
    // The y that picks the shift is the row's place in the block, nested offsets included. The
    // first knob's outer row stands at 26 - 7 = 19, has reached 10 and moves by 10 to 29. The
    // second's stands at 78 - 7 = 71, has reached 65 and moves by 20 to 91: the later shift
    // replaces the earlier one and is not added to it. The row at y 2 has reached neither and
    // stays. The x of each row moves by the 1 of at=.
    const std::vector<CGPoint> expected = {CGPointMake(6, 2),   CGPointMake(0, 29), CGPointMake(10, 36),
                                           CGPointMake(11, 70), CGPointMake(0, 91), CGPointMake(10, 98),
                                           CGPointMake(1, 132)};
    // The loop below indexes origins by the length of expected, so a wrong count has to end the
    // test here.
    ASSERT_EQ(origins.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(CGPointEqualToPoint(origins[i], expected[i])) << i << ": " << origins[i].x << "," << origins[i].y;
    }
}

// A skin that is another "except" a few controls says so below the use: the one row of the copy
// with that view name or tag, at any depth and after the copy is moved and renamed, takes a
// frame, strip, style, text or hidden flag of its own, or is left out; the rest is the block's.
TEST_F(ViewBuilderTest, AnOverrideChangesOrRemovesOneRowOfACopyByNameOrTag) {
    // The overrides name the tags as they are after the rename, o2a1 and o2a3, although the block
    // itself writes o1a1 and o1a3.
    ASSERT_TRUE(
        Build("image knob white303_32.png 127\n"
              "image small white303_32.png 64\n"
              "style Box Arial 12 0 1 1 2 #102030 #ffffff #ffffff\n"
              "define page\n"
              "  UIView 0,0,300,60 name=_page\n"
              "    UIKnobControl 10,10,32,32 image=knob tag=o1a1\n"
              "    UIKnobControl 50,10,32,32 image=knob tag=o1a2\n"
              "    UILabelControl 90,10,60,20 text=\"Cut off\" name=_label\n"
              "    UIView 160,10,20,20 tag=o1a3\n"
              "    UIView 190,10,20,20 name=_led\n"
              "use page at=0,100 rename=o1:o2\n"
              "  override tag=o2a1 frame=12,14,40,40 image=small\n"
              "  override _label text=\"Low cut\" style=Box\n"
              "  override _led hidden=YES\n"
              "  override _page frame=5,100,310,70\n"
              "  remove tag=o2a3\n"))
        << error;
    ASSERT_EQ(window->subviews().size(), 1u);
    const UIViewPtr page = window->subviews()[0];
    // The override's frame is the final one: at=0,100 is not added to it again, or the page would
    // stand at y 200.
    EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(5, 100, 310, 70)));
    // The page has five rows below it and one is removed. The others keep their order, so the
    // label is child 2 and the led child 3.
    ASSERT_EQ(page->subviews().size(), 4u);
    EXPECT_EQ(Info(page->subviews()[0]).tags, (std::vector<std::string>{"o2a1"}));
    EXPECT_EQ(Info(page->subviews()[1]).tags, (std::vector<std::string>{"o2a2"}));
    auto label = std::dynamic_pointer_cast<UILabelControl>(page->subviews()[2]);
    ASSERT_NE(label, nullptr);
    // The label's row as the copy holds it: its text and style replaced, the rest its own.
    CViewRows parsed;
    // Parse works on the rows alone and looks up no style: Box is not defined in this text and the
    // text is still accepted. That lets the overridden arguments be read before a view is made of
    // them.
    ASSERT_TRUE(
        parsed.Parse("define b\n  UILabelControl 90,10,60,20 text=\"Cut off\" name=_label\nuse b\n"
                     "  override _label text=\"Low cut\" style=Box\n",
                     error))
        << error;
    ASSERT_EQ(parsed.Rows().size(), 1u);
    // An argument the row already had is replaced in its place, as text is here; one it did not
    // have, style, is added at the end.
    EXPECT_EQ(parsed.Rows()[0].args, (std::vector<std::pair<std::string, std::string>>{
                                         {"text", "Low cut"}, {"name", "_label"}, {"style", "Box"}}));
    EXPECT_TRUE(CGRectEqualToRect(label->frame(), CGRectMake(90, 10, 60, 20)));
    EXPECT_TRUE(page->subviews()[3]->isHidden());
    EXPECT_EQ(editor.getViewWithName("_led"), page->subviews()[3]);

    // The changed knob is the one its own row makes: the override's strip and rectangle.
    UIView alone(CGRectMake(0, 0, 400, 300));
    // The same builder is used, so the strip named small is still registered. Building the row on
    // its own gives a frame to compare with that has gone through the same control class, whatever
    // that class does with its rectangle.
    ASSERT_TRUE(builder.buildText("UIKnobControl 12,14,40,40 image=small tag=o2a1\n", "alone.rows", alone, error))
        << error;
    EXPECT_TRUE(CGRectEqualToRect(page->subviews()[0]->frame(), alone.subviews()[0]->frame()));
    // The knob without an override must differ, which shows that the override reached one row and
    // not both.
    EXPECT_FALSE(CGRectEqualToRect(page->subviews()[1]->frame(), alone.subviews()[0]->frame()));
}

// Overrides come before the shadows: a row removed gets none, a row given a shadowed strip gets one.
TEST_F(ViewBuilderTest, AnOverriddenRowTakesTheShadowOfTheStripItIsGiven) {
    // The third row starts out with a strip that has no shadow rule and gets the knob strip by its
    // override. The first row would have had a shadow but is removed, and no shadow without a
    // control may be left behind.
    ASSERT_TRUE(
        Build("image knob white303_32.png 127\n"
              "image key keyc.png 4\n"
              "image shadow knob_shadow.png 1\n"
              "define row\n"
              "  UIImageView 5,6,32,32 image=knob name=_first\n"
              "  UIImageView 50,6,32,32 image=knob name=_second\n"
              "  UIImageView 90,6,20,20 image=key name=_third\n"
              "use row shadows=knob/shadow/66/-10/-7/50/58\n"
              "  remove _first\n"
              "  override _third image=knob\n"))
        << error;
    std::vector<std::string> classes;
    for (const UIViewPtr& view : window->subviews()) classes.push_back(view->className());
    EXPECT_EQ(classes, (std::vector<std::string>{"UILabelControl", "UIImageView", "UILabelControl", "UIImageView"}));
    // The comparison above lets the test go on after a failure; this one stops it before child 2
    // is read from a shorter list.
    ASSERT_EQ(classes.size(), 4u);
    // The rule moves the third row's origin 90,6 by -10,-7 and sets its own size, which gives
    // 80,-1,50,58.
    EXPECT_TRUE(CGRectEqualToRect(window->subviews()[2]->frame(), CGRectMake(80, -1, 50, 58)));
}

// A block used with shadow rules lays a shadow under every control of a named strip, however
// deep, just before it in the same parent, at the control's origin moved by the rule (after the
// block itself is moved); controls of other strips get none.
TEST_F(ViewBuilderTest, AShadowRuleLaysAShadowUnderEveryControlOfItsStrip) {
    // A rule reads IMAGE/SHADOW/OPACITY/DX/DY/WIDTH/HEIGHT. It is chosen by the strip's name, so
    // the order of the two rules does not have to follow the order of the controls.
    ASSERT_TRUE(
        Build("image knob white303_32.png 127\n"
              "image key keyc.png 4\n"
              "image shadow knob_shadow.png 1\n"
              "define page\n"
              "  UIView 0,0,300,60\n"
              "    UIImageView 5,6,32,32 image=knob\n"
              "    UIImageView 50,6,20,20 image=key\n"
              "    UIView 100,0,100,60\n"
              "      UIImageView 10,20,32,32 image=knob\n"
              "use page at=0,70 shadows=key/shadow/25/-1/-1/22/22,knob/shadow/66/-10/-7/50/58\n"))
        << error;
    ASSERT_EQ(window->subviews().size(), 1u);
    const UIViewPtr& page = window->subviews()[0];
    EXPECT_EQ(page->frame().origin.y, 70.0);
    ASSERT_EQ(page->subviews().size(), 5u);
    // Each shadow is placed in its control's parent: the knob at 5,6 gives -5,-1 and the key at
    // 50,6 gives 49,5. The plain view at the end uses no strip and has nothing laid under it.
    const std::vector<CGRect> frames = {CGRectMake(-5, -1, 50, 58), CGRectMake(5, 6, 32, 32), CGRectMake(49, 5, 22, 22),
                                        CGRectMake(50, 6, 20, 20), CGRectMake(100, 0, 100, 60)};
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(CGRectEqualToRect(page->subviews()[i]->frame(), frames[i])) << i;
    auto shadow = std::dynamic_pointer_cast<UILabelControl>(page->subviews()[0]);
    ASSERT_TRUE(shadow);
    // The rule's opacity is a percentage: 66 becomes an alpha of 0.66.
    EXPECT_DOUBLE_EQ(shadow->alpha(), 0.66);
    // The shadow is larger than its knob, 50 by 58 against 32 by 32, and must not take touches
    // meant for what lies around it.
    EXPECT_FALSE(shadow->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(page->subviews()[2]->alpha(), 0.25);
    // The nested knob's shadow is counted from the nested view and not from the page: 10 - 10 and
    // 20 - 7 give 0,13.
    const auto& inner = page->subviews()[4]->subviews();
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(inner[0]->frame(), CGRectMake(0, 13, 50, 58)));
    EXPECT_TRUE(std::dynamic_pointer_cast<UILabelControl>(inner[0]));
}

// The messages are compared whole, so a change of wording in the builder or the row parser has to
// be made in this table too.
TEST_F(ViewBuilderTest, EveryMalformedRowIsRefusedWithItsLineAndReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"UIView 0,0,1,1\nUIKnobby 0,0,10,10\n", "skin.rows: line 2: unknown class \"UIKnobby\""},
        {"UIView 0,0,10\n", "skin.rows: line 1: malformed frame \"0,0,10\": expected x,y,width,height"},
        {"UIView 0,0,-4,10\n", "skin.rows: line 1: malformed frame \"0,0,-4,10\": expected x,y,width,height"},
        {"UIView 0,0,a,10\n", "skin.rows: line 1: malformed frame \"0,0,a,10\": expected x,y,width,height"},
        {"UIView\n", "skin.rows: line 1: expected: UIView x,y,width,height key=value..."},
        {"UIView 0,0,1,1 color=Missing\n", "skin.rows: line 1: no color named \"Missing\" in the registry"},
        {"UIImageView 0,0,1,1 image=nothing\n", "skin.rows: line 1: no image named \"nothing\" in the registry"},
        {"UIImageView 0,0,1,1\n", "skin.rows: line 1: UIImageView needs image="},
        {"UIView 0,0,1,1 colour=x\n", "skin.rows: line 1: UIView takes no argument \"colour\""},
        {"UIView 0,0,1,1 alpha=half\n", "skin.rows: line 1: alpha=\"half\" is not a number"},
        {"UIView 0,0,1,1 hidden=maybe\n", "skin.rows: line 1: hidden=\"maybe\" is not YES or NO"},
        {"UIView 0,0,1,1 alpha=1 alpha=0\n", "skin.rows: line 1: alpha= is given twice"},
        {"UIView 0,0,1,1\n   UIView 0,0,1,1\n",
         "skin.rows: line 2: an indentation of 3 blanks does not follow the row above"},
        {"UIView 0,0,1,1\n    UIView 0,0,1,1\n",
         "skin.rows: line 2: an indentation of 4 blanks does not follow the row above"},
        {"\tUIView 0,0,1,1\n", "skin.rows: line 1: indent with blanks, not tabs"},
        {"UIView 0,0,1,1 name=\"_a\n", "skin.rows: line 1: a quote is not closed"},
        {"color A 1 2 3\n", "skin.rows: line 1: a colour is four numbers 0 to 255: R G B A"},
        {"color A 1 2 3 256\n", "skin.rows: line 1: a colour is four numbers 0 to 255: R G B A"},
        {"image A nothing.png 2\n", "skin.rows: line 1: no image file \"nothing.png\" in the installed images"},
        {"image A keyc.png 0\n", "skin.rows: line 1: an image is a file name and a frame count of at least 1"},
        {"UIView 0,0,1,1\n  color A 1 2 3 4\n",
         "skin.rows: line 2: a color entry belongs at the top, not inside a view"},
        {"use nowhere\n", "skin.rows: line 1: no block named \"nowhere\""},
        {"define b\n  UIView 0,0,1,1 tag=$tag\nuse b\n",
         "skin.rows: line 2 (block b used at line 3): no value for $tag"},
        {"define b\n  UIView 0,0,1,1 tag=$tag\nrepeat b step=1,0 tag=a,b other=1\n",
         "skin.rows: line 3: the lists of a repeat must be equally long"},
        {"define b\n  UIView 0,0,1,1\nrepeat b tag=a\n", "skin.rows: line 3: repeat needs step=dx,dy"},
        {"define b\n  UIView 0,0,1,1\nuse b at=5\n", "skin.rows: line 3: malformed at=\"5\": expected x,y"},
        {"define b\n  UIView 0,0,1,1\nuse b rename=o1\n",
         "skin.rows: line 3: malformed rename \"o1\": expected FROM:TO"},
        {"define b\n  UIView 0,0,1,1\nuse b shift=60\n", "skin.rows: line 3: malformed shift \"60\": expected Y:DY"},
        {"define b\n  UIView 0,0,1,1\nuse b shadows=knob/shadow/66\n",
         "skin.rows: line 3: malformed shadow \"knob/shadow/66\": expected IMAGE/SHADOW/OPACITY/DX/DY/WIDTH/HEIGHT"},
        {"define b\n  UIView 0,0,1,1\ndefine b\n  UIView 0,0,1,1\n",
         "skin.rows: line 3: the block \"b\" is defined twice"},
        {"define b\n  use b\nuse b\n", "skin.rows: line 2 (block b used at line 2): blocks are used more than 16 deep"},
        {"define b\n  UIView 0,0,1\nuse b at=1,1\n",
         "skin.rows: line 2 (block b used at line 3): malformed frame \"0,0,1\": expected x,y,width,height"},
        {"style A Arial 12 0 1 1 0 #ffffff #000000\n",
         "skin.rows: line 1: a style is FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT, colours as #RRGGBB[AA] "
         "or -"},
        {"style A Arial 12 0 1 1 0 #ffffff #00000 -\n",
         "skin.rows: line 1: a style is FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT, colours as #RRGGBB[AA] "
         "or -"},
        {"style A Arial 12 0 1 1 0 - - #000000 1 0 2 1 - - -\n",
         "skin.rows: line 1: a full style is FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT TRANSPARENT FRAME "
         "SHADOW SYMBOLWIDTH SHADOWTEXT GRAPHFILL GRAPHLINE, flags 0 or 1, colours as #RRGGBB[AA] or -"},
        {"style A Arial 12 0 1 1 0 - - #000000 1 0 1 1 - - #12\n",
         "skin.rows: line 1: a full style is FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT TRANSPARENT FRAME "
         "SHADOW SYMBOLWIDTH SHADOWTEXT GRAPHFILL GRAPHLINE, flags 0 or 1, colours as #RRGGBB[AA] or -"},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  override _b hidden=YES\n",
         "skin.rows: line 4: no row of the block has the view name _b"},
        {"define b\n  UIView 0,0,1,1 tag=t\n  UIView 0,0,1,1 tag=t\nuse b\n  remove tag=t\n",
         "skin.rows: line 5: 2 rows of the block have the tag t: name one"},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  override _a tag=x\n",
         "skin.rows: line 4: an override changes frame, image, style, text or hidden, not tag"},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  override _a frame=1,2\n",
         "skin.rows: line 4: malformed frame \"1,2\": expected x,y,width,height"},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  override _a\n",
         "skin.rows: line 4: expected: override NAME or override tag=TAG, then frame=x,y,width,height, image=, "
         "style=, text= or hidden="},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  remove _a hidden=YES\n",
         "skin.rows: line 4: expected: remove NAME or remove tag=TAG"},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  UIView 0,0,1,1\n",
         "skin.rows: line 4: below a use stand only override and remove rows, with nothing below them"},
        {"define b\n  UIView 0,0,1,1 name=_a\nuse b\n  override _a hidden=maybe\n",
         "skin.rows: line 2 (block b used at line 3): hidden=\"maybe\" is not YES or NO"},
        {"dialog D\n", "skin.rows: line 1: expected: dialog NAME, with one UIDialogContainer row below it"},
        {"dialog D\n  UIView 0,0,1,1\n",
         "skin.rows: line 1: expected: dialog NAME, with one UIDialogContainer row below it"},
        {"dialog D\n  UIDialogContainer 0,0,1,1\n    UIView 0,0,1\n",
         "skin.rows: line 3: malformed frame \"0,0,1\": expected x,y,width,height"},
        {"dialog D\n  UIDialogContainer 0,0,1,1\ndialog D\n  UIDialogContainer 0,0,1,1\n",
         "skin.rows: line 3: the dialog \"D\" is given twice"},
    };
    // The cases share one window, editor and builder, so the checks for emptiness also cover what
    // earlier cases might have left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Build(c.text));
        EXPECT_EQ(error, c.error);
        // Nothing of a refused file is built or registered.
        EXPECT_TRUE(window->subviews().empty());
        EXPECT_TRUE(editor.log().empty());
        EXPECT_FALSE(editor.getLook("color", "A").has_value());
    }
    // A file that cannot be read has no line to blame, so its message gives the path and the
    // reason alone.
    EXPECT_FALSE(builder.buildFile("/nonexistent/skin.rows", *window, error));
    EXPECT_EQ(error, "/nonexistent/skin.rows: cannot be read");
}

// A style row gives font, size, face, alignment, line width, radius and then the fill, line and
// text colours. Panel therefore has line width 2, radius 6 and the fill #102030, which the checks
// below look for.
TEST_F(ViewBuilderTest, RootViewsAndPanelsTakeStylesAndTheController) {
    ASSERT_TRUE(
        Build("style Panel Arial 12 0 1 2 6 #102030 #ffffff #ffffff\n"
              "UIFrame 0,0,300,200 style=Panel totalWidth=600\n"
              "  UIViewContainer 10,10,100,50 style=Panel\n"))
        << error;
    ASSERT_EQ(window->subviews().size(), 1u);
    auto* root = dynamic_cast<UIFrame*>(window->subviews()[0].get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getEditor(), &editor);
    // The row sets totalWidth=600 on a frame 300 wide.
    EXPECT_TRUE(root->getScrollable());
    // The registry keeps looks as std::any, and any_cast throws unless the stored type is exactly
    // UIStylePtr, so a style has to be registered as that shared pointer.
    auto style = std::any_cast<UIStylePtr>(editor.getLook("style", "Panel"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->getLineWidth(), 2);
    EXPECT_EQ(style->getRoundedRectRadius(), 6);
    // The pointers are compared, not the contents: the root and the panel below share the one
    // registered style.
    EXPECT_EQ(root->getBackgroundStyle(), style);
    auto* panel = dynamic_cast<UIViewContainer*>(root->subviews()[0].get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackgroundStyle(), style);
    // The style's fill shows in the panel's middle.
    CGImageRef picture = uitest::Render(*panel, 1.0);
    ASSERT_NE(picture, nullptr);
    // The point 50,25 is the middle of the 100 by 50 panel, well inside its 2-point line and its
    // rounded corners. IsColor also asks for full alpha, so the fill has to be opaque there.
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(50, 25), 0x10, 0x20, 0x30));
}

TEST_F(ViewBuilderTest, LabelsBoxesWheelsAndMetersFromRows) {
    ASSERT_TRUE(
        Build("image wheel wheel_vertical.png 128\n"
              "image meter 2_vumeter.png 13\n"
              "style Box Arial 14 0 0 1 4 #ffffff #808080 #000000\n"
              "UILabelControl 0,0,100,20 style=Box text=\"Filter cutoff\" name=_tooltipLabel\n"
              "UILabelControl 0,0,43,120 image=wheel opacity=35\n"
              "UIMultilineLabel 0,30,100,40 style=Box lineHeight=18 lines=\"One\",\"Two\",\"Three\"\n"
              "UITextboxControl 0,80,100,24 tag=SERT name=_presetSearchTextbox style=Box\n"
              "UITempoTextboxControl 0,110,80,24 tag=TEMP name=_tempoTextbox style=Box disabledStyle=Box\n"
              "UIMidiSlider 120,0,43,120 image=wheel tag=PBND type=1 name=_pitchWheel\n"
              "UIVolumeMeter 180,0,0,0 image=meter name=_meter\n"))
        << error;
    // Whatever the controls put on the main queue while they were built runs here, before their
    // state is read.
    DispatchQueue::main().drain();
    auto* tooltip = dynamic_cast<UILabelControl*>(editor.getViewWithName("_tooltipLabel").get());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->getText(), "Filter cutoff");
    ASSERT_EQ(window->subviews().size(), 7u);
    // The opacity argument of a label is a percentage, while the alpha argument of a view is a
    // fraction: 35 here means an alpha of 0.35.
    EXPECT_DOUBLE_EQ(window->subviews()[1]->alpha(), 0.35);
    auto* credits = dynamic_cast<UIMultilineLabel*>(window->subviews()[2].get());
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->lines(), (std::vector<std::string>{"One", "Two", "Three"}));
    // Three lines of height 18 need 54 points and the label is 40 high.
    EXPECT_TRUE(credits->getCanScroll());
    EXPECT_NE(dynamic_cast<UITextboxControl*>(editor.getViewWithName("_presetSearchTextbox").get()), nullptr);
    auto* tempo = dynamic_cast<UITempoTextboxControl*>(editor.getViewWithName("_tempoTextbox").get());
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->getTempoText(), "120.0");
    auto* wheel = dynamic_cast<UIMidiSlider*>(editor.getViewWithName("_pitchWheel").get());
    ASSERT_NE(wheel, nullptr);
    // The row's type=1 is not the message type itself: the slider reports 14 for it.
    EXPECT_EQ(wheel->getMessageType(), 14);
    auto* meter = dynamic_cast<UIVolumeMeter*>(editor.getViewWithName("_meter").get());
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->frame().size.height, 55) << "the strip frame's size";
    meter->setControlValue(1.0f);
    // The product is taken first, in whole numbers: 60 * 12 = 720, and 720 / 72 = 10. The strip
    // has 13 frames, 0 to 12, so a full value stops two frames short of the last.
    EXPECT_EQ(meter->getImageIndex(), 60 * 12 / 72);

    // Each of these rows leaves out something its class cannot do without. Only the word needs is
    // looked for, so the rest of the message is left open.
    for (const char* row : {"UITextboxControl 0,0,10,10 style=Box\n", "UIMultilineLabel 0,0,10,10\n"}) {
        EXPECT_FALSE(Build(row));
        EXPECT_NE(error.find("needs"), std::string::npos) << error;
    }
}

TEST_F(ViewBuilderTest, QuotedTextsKeepBlanksEqualsSignsAndEscapes) {
    // A class made for this test shows what the parser hands over: it declares one argument of
    // kind Text and one of kind Texts, and its maker turns both into a number the test can read
    // back from the view.
    SViewClass labelled{"UITestLabel",
                        {{"text", eViewArgKind::Text}, {"texts", eViewArgKind::Texts}},
                        [](const CViewArgs& a, std::string&) -> UIViewPtr {
                            auto v = std::make_shared<UIView>(a.frame);
                            // Packs both results into the tag, the length of the text times 100
                            // plus the count of the list, which can be told apart as long as the
                            // list has fewer than 100 entries.
                            v->setTag(static_cast<long>(a.text("text").size() * 100 + a.list("texts").size()));
                            return v;
                        },
                        nullptr};
    // The registry is shared and the fixture's teardown does not take the class out again, so its
    // name must not be that of a class other rows use.
    UIViewRegistry::shared().registerClass(labelled);
    // Quotes keep the blank and the equals sign inside one value, and a backslash keeps a quote.
    // In a list the comma still divides within quotes, so "x, y",z counts three entries and the
    // tag is 9 * 100 + 3.
    ASSERT_TRUE(Build("UITestLabel 0,0,1,1 text=\"a \\\"b\\\" = c\" texts=\"x, y\",z\n")) << error;
    // a "b" = c: 9 characters; the list holds x, y and z.
    EXPECT_EQ(window->subviews()[0]->tag(), 903);
    // A whole quoted word is no key=value.
    EXPECT_FALSE(Build("UITestLabel 0,0,1,1 \"text=a\"\n"));
    EXPECT_EQ(error, "skin.rows: line 1: expected: UITestLabel x,y,width,height key=value...");
}

}  // namespace
