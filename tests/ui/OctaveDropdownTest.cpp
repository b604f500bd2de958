// The octave dropdown: the octave of a transpose over seven names from -3 to +3, stepping and
// wrapping by drag, the semitone kept, and the strip frame clamped for octaves beyond the list.
#include <algorithm>
#include <memory>

#include "tests/ui/DropdownTestSupport.h"
#include "ui/views/UIOctaveDropdown.h"

namespace {

using Octaves = uitest::WithList<UIOctaveDropdown>;

class UIOctaveDropdownTest : public uitest::DropdownTest {
protected:
    std::shared_ptr<Octaves> make(UIImageListPtr strip = nullptr) {
        list = uitest::NumberedList(7, "o");
        auto d = UIBaseView::Create<Octaves>(CGRectMake(100, 100, 10, 20), strip, nullptr, "mtun", editor.get(), "",
                                             uitest::PlainStyle(UIColor::blackColor()));
        d->useList(list.get());
        root->addSubview(d);
        return d;
    }
    std::unique_ptr<CParameterValueList> list;
};

TEST_F(UIOctaveDropdownTest, DragStepsTheOctaveAndWrapsOverTheList) {
    auto d = make();
    d->setControlValue(8192.0f / 16256.0f);
    Tap(*d);
    ASSERT_NE(d->getMenu(), nullptr);
    EXPECT_EQ(d->getMenu()->selectedItem()->text, "o3");
    editor->hideMenu(d->getMenu());
    Drag(*d, {-25});
    EXPECT_EQ(d->getOctave(), 1);
    EXPECT_FLOAT_EQ(d->getControlValue(), (12 * 128 + 8192) / 16256.0f);
    d->setOctave(3);
    Drag(*d, {-25});
    EXPECT_EQ(d->getOctave(), -3);
}

TEST_F(UIOctaveDropdownTest, MenuChoiceKeepsTheSemitone) {
    auto d = make();
    d->setControlValue(8064.0f / 16256.0f);  // octave -1, semitone 11
    Tap(*d);
    TapRow(*d->getMenu(), "o3");
    EXPECT_FLOAT_EQ(d->getControlValue(), UISemitoneDropdown::ValueOfSemitones(11));
    TapRow(*d->getMenu(), "o0");
    EXPECT_EQ(d->getOctave(), -3);
    EXPECT_EQ(d->getSemitones(), 11);
}

TEST_F(UIOctaveDropdownTest, OctavesBeyondTheStripShowItsLastFrame) {
    auto d = make(Strip(7));
    ASSERT_TRUE(d->getNoText());
    for (const auto& [semitones, frame] : std::vector<std::pair<int, int>>{{0, 3}, {36, 6}, {60, 6}, {-36, 0}}) {
        d->setControlValue(UISemitoneDropdown::ValueOfSemitones(semitones));
        uitest::Render(*d, 1.0);
        EXPECT_EQ(d->inspectedImageFrame(), frame) << semitones;
    }
    d->setControlValue(1.0f);  // the top of the range: octave 5
    EXPECT_EQ(d->getOctave(), 5);
    uitest::Render(*d, 1.0);
    EXPECT_EQ(d->inspectedImageFrame(), 6);
}

}  // namespace

// Over the installed definitions a transpose's two dropdowns name what they split it into:
// fourteen semitones up are octave "+1" and semitone "D".
TEST_F(UIOctaveDropdownTest, TheInstalledListsNameTheOctaveAndTheSemitone) {
    const auto style = uitest::PlainStyle(UIColor::blackColor());
    auto octave = UIBaseView::Create<UIOctaveDropdown>(CGRectMake(100, 100, 10, 20), nullptr, nullptr, "o1ct",
                                                       editor.get(), "", style);
    auto semitone = UIBaseView::Create<UISemitoneDropdown>(CGRectMake(200, 100, 10, 20), nullptr, nullptr, "o1ct",
                                                           editor.get(), "", style);
    root->addSubview(octave);
    root->addSubview(semitone);
    const struct {
        UISemitoneDropdown* dropdown;
        long rows;
        const char* shown;
    } cases[] = {{octave.get(), 7, "+1"}, {semitone.get(), 12, "D"}};
    for (const auto& c : cases) {
        c.dropdown->setControlValue(UISemitoneDropdown::ValueOfSemitones(14));
        Tap(*c.dropdown);
        ASSERT_NE(c.dropdown->getMenu(), nullptr);
        const auto& items = c.dropdown->getMenu()->menuItems();
        // A separator and the MIDI-learn rows (ids from 3001) follow the list's.
        EXPECT_EQ(std::count_if(items.begin(), items.end(),
                                [](const SMenuItem& i) { return i.type == SMenuItem::kItem && i.id < 3001; }),
                  c.rows);
        ASSERT_NE(c.dropdown->getMenu()->selectedItem(), nullptr);
        EXPECT_EQ(c.dropdown->getMenu()->selectedItem()->text, c.shown);
        editor->hideMenu(c.dropdown->getMenu());
    }
}
