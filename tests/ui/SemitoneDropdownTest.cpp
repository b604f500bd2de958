// The semitone dropdown: the 14-bit transpose split into octave and semitone, the menu that
// keeps the octave, and the direct drag.
#include <algorithm>
#include <memory>

#include "tests/ui/DropdownTestSupport.h"
#include "ui/framework/UISemitoneDropdown.h"

namespace {

using Semitones = uitest::WithList<UISemitoneDropdown>;

class UISemitoneDropdownTest : public uitest::DropdownTest {
protected:
    // The fixture owns the list since useList takes a bare pointer. Each call replaces it, so a
    // test builds one dropdown with it.
    std::shared_ptr<Semitones> make() {
        list = uitest::NumberedList(12, "s");
        auto d = UIBaseView::Create<Semitones>(CGRectMake(100, 100, 60, 20), nullptr, nullptr, "mtun", editor.get(), "",
                                               uitest::PlainStyle(UIColor::blackColor()));
        d->useList(list.get());
        root->addSubview(d);
        return d;
    }
    std::unique_ptr<CParameterValueList> list;
};

// 8192 stands for no transpose and a semitone is 128 wide. An offset halfway between two semitones
// goes to the lower one: +64 stays at 0 and +65 gives 1, while -63 stays at 0 and -64 gives -1.
// The octave is rounded down so the semitone stays within 0 to 11: -1 reads as octave -1, semitone
// 11, and 0 lies 64 semitones down, octave -6, semitone 8.
TEST_F(UISemitoneDropdownTest, ValueSplitsIntoOctaveAndSemitone) {
    auto d = make();
    struct Case {
        int q;
        int octave, semitone;
    } cases[] = {{8192, 0, 0},      {8064, -1, 11},      {8192 + 64, 0, 0}, {8192 + 65, 0, 1},
                 {8192 - 63, 0, 0}, {8192 - 64, -1, 11}, {16256, 5, 3},     {0, -6, 8}};
    for (const Case& c : cases) {
        d->setControlValue(static_cast<float>(c.q) / 16256.0f);
        EXPECT_EQ(d->getOctave(), c.octave) << c.q;
        EXPECT_EQ(d->getSemitones(), c.semitone) << c.q;
    }
    // The preset's own transpose of 64 is no transpose.
    auto fresh = UIBaseView::Create<UISemitoneDropdown>(CGRectMake(0, 0, 60, 20), nullptr, nullptr, "mtun",
                                                        editor.get(), "", nullptr);
    // 64 of 127 is the same fraction as 8192 of 16256, the middle used above.
    EXPECT_EQ(fresh->getOctave(), 0);
    EXPECT_EQ(fresh->getSemitones(), 0);
}

TEST_F(UISemitoneDropdownTest, MenuChoiceKeepsTheOctaveAsOneEdit) {
    auto d = make();
    d->setControlValue(8064.0f / 16256.0f);
    Tap(*d);
    ASSERT_NE(d->getMenu(), nullptr);
    EXPECT_EQ(d->getMenu()->selectedItem()->id, 11);
    const size_t start = editor->log().size();
    TapRow(*d->getMenu(), "s0");
    // Octave -1 with semitone 0 is 12 semitones down: 8192 - 12 * 128 = 6656.
    EXPECT_FLOAT_EQ(d->getControlValue(), 6656.0f / 16256.0f);
    EXPECT_EQ(d->getOctave(), -1);
    EXPECT_EQ(d->getSemitones(), 0);
    const auto log = LogFrom(start);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "beginEdit: UISemitoneDropdown");
    // The line goes on after the class name, so just its start is compared.
    EXPECT_EQ(log[1].rfind("onControlValueChanged: UISemitoneDropdown", 0), 0u);
    EXPECT_EQ(log[2], "endEdit: UISemitoneDropdown");
    // The learn rows are the dropdown's, not semitones.
    TapRow(*d->getMenu(), "MIDI Learn (Preset)");
    EXPECT_EQ(d->getSemitones(), 0);
    EXPECT_EQ(editor->log().back(), "hideMenu: UIKWMenu");
}

TEST_F(UISemitoneDropdownTest, DirectDragWrapsWithinTheOctaveAsOneEdit) {
    auto d = make();
    d->setControlValue(UISemitoneDropdown::ValueOfSemitones(11));
    const size_t start = editor->log().size();
    Drag(*d, {-5, -20, -40});
    // The furthest point is 40 up, two control heights of 20: 11 + 2 = 13, which wraps to 1. A
    // carry would have moved the octave to 1.
    EXPECT_EQ(d->getSemitones(), 1);
    EXPECT_EQ(d->getOctave(), 0);
    const auto log = LogFrom(start);
    EXPECT_EQ(std::count(log.begin(), log.end(), "beginEdit: UISemitoneDropdown"), 1);
    EXPECT_EQ(log.back(), "endEdit: UISemitoneDropdown");
    // Every move reports, the first one too although it stayed on 11.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("onControlValueChanged:", 0) == 0; }),
              3);
}

}  // namespace
