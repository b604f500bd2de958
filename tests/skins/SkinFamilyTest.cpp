// What each skin registers otherwise than its art family's palette, from the registries it
// builds: every palette entry is registered by every skin of the family, and a skin's own
// registrations are the ones its table gives (added names, and palette names it gives another
// value); and where one skin is another's except for a few rows, its tree is that skin's tree
// with those rows changed.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIPushButton.h"
#include "ui/framework/UIViewBuilder.h"

namespace skinfamilytest {

using skintest::SkinController;
using Looks = std::map<std::pair<std::string, std::string>, std::string>;

// One registered look flattened to text, so that looks of different types compare as strings. The
// kind and name together form the key that Looks is searched by.
struct SLook {
    const char* kind;
    const char* name;
    // The whole text the builder keeps for the look, compared character for character. An image
    // gives its file and frame count, as "arrowdown.png 1" under the name ArrowDown; a colour
    // gives its components as 8-bit numbers, as "45 50 55 255".
    const char* values;
};

// One row for each skin. The numbers depend on one another: entries is the family's palette size
// plus added, so MrvIPadBlueAU has 97 + 74 = 171. Changed names are already within the palette's
// share and do not add to entries. A new palette row therefore moves the entries of every skin in
// the family.
struct SFamilyDifference {
    const char* skin;
    const char* family;
    size_t entries;                         // all the skin registers
    size_t added;                           // names the palette does not have
    size_t changed;                         // palette names the skin registers with other values
    // When filled, it must follow the order of the Looks map, by kind and then by name, since it
    // is compared as a sequence: "color PianoKeyKeyColor" comes before "image btndrag", and that
    // before "style ButtonOff2". Left empty, only the count in changed is checked.
    std::vector<std::string> changedNames;  // all of them, where they are few: "KIND NAME"
    std::vector<SLook> samples;             // own entries with their values
};

// clang-format off
const std::vector<SFamilyDifference> kDifferences = {
         {"MrvIPadBlueAU", "Blue", 171, 74, 54, {}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "ArrowFillColor", "45 50 55 255"}}},
         {"MrvIPadBlueAU2", "Blue", 182, 85, 8, {}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "PianoKeyBlackColor", "169 169 169 255"}}},
         {"MrvIPadBlueProAU3", "Blue", 162, 65, 1, {"style DialogButtonOff"}, {{"image", "2_bg_au_pro3", "2_bg_au_pro3.png 1"}, {"style", "DialogButtonOff", "\"SF UI Display Med\" 12 0 1 2 4 #7B6C3F80 #40404080 #808080FF 0 1 0 1 #40404080 #808080FF #40404080"}}},
         {"MrvIPadBlueProAU4", "Blue", 155, 58, 12, {}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "SpectrumFrameColor", "220 220 220 255"}}},
         {"MrvIPadBlueProAU5", "Blue", 153, 56, 4, {"color PianoKeyBlackColor", "color PianoKeyKeyColor", "image btndrag", "style ButtonOff2"}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "PianoKeyBlackColor", "169 169 169 255"}}},
         {"MrvIPadBlueProAU6", "Blue", 157, 60, 3, {"color PianoKeyBlackColor", "color PianoKeyKeyColor", "style ButtonOff2"}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "PianoKeyBlackColor", "169 169 169 255"}}},
         {"MrvIPadBlueProAU7", "Blue", 176, 79, 3, {"color PianoKeyBlackColor", "color PianoKeyKeyColor", "style ButtonOff2"}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "PianoKeyBlackColor", "169 169 169 255"}}},
         {"MrvIPadBlue", "Blue", 214, 117, 42, {}, {{"image", "2_arrowdown", "2_arrowdown.png 2"}, {"color", "ArrowFillColor", "45 50 55 255"}}},
         {"MrvIPadAU", "Metallic", 160, 42, 6, {"style BrowserLabel", "style Dialog", "style GroupButtonOff", "style GroupButtonOn", "style ListboxItem", "style ListboxSelectedItem"}, {{"image", "ArrowDown", "arrowdown.png 1"}, {"style", "BrowserLabel", "\"SF UI Display Med\" 14 0 0 1 0 #FFFFFF00 #00000000 #393B38FF 1 0 0 1 #00000000 #393B38FF #00000000"}}},
         {"MrvIPadAU2", "Metallic", 169, 51, 6, {"style BrowserLabel", "style Dialog", "style GroupButtonOff", "style GroupButtonOn", "style ListboxItem", "style ListboxSelectedItem"}, {{"image", "ArrowDown", "arrowdown.png 1"}, {"style", "BrowserLabel", "\"SF UI Display Med\" 14 0 0 1 0 #FFFFFF00 #00000000 #393B38FF 1 0 0 1 #00000000 #393B38FF #00000000"}}},
         {"MrvIPadProAU3", "Metallic", 167, 49, 8, {}, {{"image", "browse", "browse.png 2"}, {"color", "WaveformLineColor", "220 165 77 255"}}},
         {"MrvIPadProAU4", "Metallic", 147, 29, 1, {"color DialogBackColor"}, {{"image", "browse", "browse.png 2"}, {"color", "DialogBackColor", "207 204 197 255"}}},
         {"MrvIPadProAU5", "Metallic", 150, 32, 1, {"color DialogBackColor"}, {{"image", "browse", "browse.png 2"}, {"color", "DialogBackColor", "207 204 197 255"}}},
         {"MrvIPadProAU6", "Metallic", 159, 41, 1, {"color DialogBackColor"}, {{"image", "browse", "browse.png 2"}, {"color", "DialogBackColor", "207 204 197 255"}}},
         {"MrvIPadProAU7", "Metallic", 176, 58, 0, {}, {{"image", "browse", "browse.png 2"}}},
         {"MrvIPadApp", "Metallic", 216, 98, 34, {}, {{"image", "ArrowDown", "arrowdown.png 1"}, {"color", "ArrowFillColor", "105 105 105 255"}}},
         {"MrvIPhone678AU", "IPhone", 143, 6, 2, {"style DialogTextbox", "style ListboxSelectedItem"}, {{"image", "mrv_iphone8au_background", "mrv_iphone8au_background.png 1"}, {"style", "DialogTextbox", "\"SF UI Display Med\" 11 0 0 2 4 #E7E8E9E6 #A0A0A0E0 #000000FF 0 1 0 1 #00000000 #000000FF #00000000"}}},
         {"MrvIPhone678AU2", "IPhone", 147, 10, 2, {"style DialogTextbox", "style ListboxSelectedItem"}, {{"image", "btndrag2", "btndrag2.png 2"}, {"style", "DialogTextbox", "\"SF UI Display Med\" 11 0 0 2 4 #E7E8E9E6 #A0A0A0E0 #000000FF 0 1 0 1 #00000000 #000000FF #00000000"}}},
         {"MrvIPhone678PlusAU", "IPhone", 156, 19, 0, {}, {{"image", "browse", "browse.png 2"}}},
         {"MrvIPhone678PlusAU2", "IPhone", 156, 19, 0, {}, {{"image", "browse", "browse.png 2"}}},
         {"MrvIPhone11XRAU", "IPhone", 156, 19, 0, {}, {{"image", "browse", "browse.png 2"}}},
         {"MrvIPhone11XRAU2", "IPhone", 156, 19, 0, {}, {{"image", "browse", "browse.png 2"}}},
         {"MrvIPhone678", "IPhone", 178, 41, 3, {"color PianoKeyPressed", "style DialogTextbox", "style ListboxSelectedItem"}, {{"image", "browse", "browse.png 2"}, {"color", "PianoKeyPressed", "128 128 128 128"}}},
         {"MrvIPhone678Plus", "IPhone", 178, 41, 1, {"color PianoKeyPressed"}, {{"image", "browse", "browse.png 2"}, {"color", "PianoKeyPressed", "128 128 128 128"}}},
         {"MrvIPhone11XR", "IPhone", 179, 42, 1, {"color PianoKeyPressed"}, {{"image", "browse", "browse.png 2"}, {"color", "PianoKeyPressed", "128 128 128 128"}}},
         {"MrvIPhoneX", "IPhone", 178, 41, 3, {"style BypassOff", "style DialogTextbox", "style ListboxSelectedItem"}, {{"image", "browse", "browse.png 2"}, {"style", "BypassOff", "\"Open Sans Semibold\" 11 0 1 2 3 #675835FF #2E2E2DC8 #000000FF 0 1 0 1 #00000000 #000000FF #00000000"}}},
};
// clang-format on

class SkinFamilyTest : public uitest::PresetUiTest {
protected:
    // The family's palette, as its rows register it.
    Looks Palette(const std::string& family) {
        (void)SkinClassNames();
        // A controller of its own keeps the palette's registrations apart from those of any skin
        // built in the same test.
        SkinController registries(preset.get());
        UIViewBuilder builder(&registries);
        // The builder needs a view to build into. Nothing is read back from it; the result is only
        // the looks the builder recorded.
        UIView holder(CGRectMake(0, 0, 1, 1));
        std::string block = family;
        // The palette's rows are included under the family's name as it stands, while the block
        // inside starts with a small letter: "Blue" gives BluePalette and bluePalette, "IPhone"
        // gives IPhonePalette and iPhonePalette. The cast to unsigned char is there because
        // tolower is undefined for negative values.
        block[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(block[0])));
        std::string error;
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. After a failure the looks recorded so far are still returned,
        // and the size checks of the caller fail as well.
        EXPECT_TRUE(builder.buildText("include " + family + "Palette\nuse " + block + "Palette\n", "palette.rows",
                                      holder, error))
            << error;
        // Returned by value, so the map outlives the builder, which ends with this call.
        return builder.registeredLooks();
    }
};

// Builds each palette by itself once, then each skin in full, and sorts the skin's looks against
// its palette into added, changed and equal ones. An ASSERT that fails inside the loop ends the
// whole test, so the skins further down the table are then not checked in that run.
TEST_F(SkinFamilyTest, EachSkinRegistersItsFamilysPaletteAndOnlyItsOwnDifferences) {
    // A skin added to the registry without a row in the table fails here, before anything is
    // built.
    ASSERT_EQ(kDifferences.size(), SkinClassNames().size());
    std::map<std::string, Looks> palettes;
    for (const char* family : {"Blue", "Metallic", "IPhone"}) palettes[family] = Palette(family);
    // The palette sizes are fixed here because the entries column rests on them; a change to a
    // palette must be carried into both.
    EXPECT_EQ(palettes["Blue"].size(), 97u);
    EXPECT_EQ(palettes["Metallic"].size(), 118u);
    EXPECT_EQ(palettes["IPhone"].size(), 137u);
    // The families' looks differ where their art does.
    EXPECT_EQ((palettes["Blue"][{"color", "ArpBackColor"}]), "12 16 27 128");
    // The inner parentheses are needed: the preprocessor does not group by braces, so the comma in
    // the key would otherwise split the macro's arguments.
    EXPECT_EQ((palettes["Metallic"][{"color", "ArpBackColor"}]), "61 62 63 255");
    EXPECT_EQ((palettes["IPhone"][{"color", "ArpBackColor"}]), "61 62 63 255");
    EXPECT_EQ((palettes["Metallic"][{"image", "knob_big"}]), "knob_big.png 128");
    // Asked with count, since operator[] would insert an empty knob_big into the Blue palette, and
    // the loop below would then demand it of every Blue skin.
    EXPECT_EQ(palettes["Blue"].count({"image", "knob_big"}), 0u);
    for (const SFamilyDifference& d : kDifferences) {
        SCOPED_TRACE(d.skin);
        // Fresh for each skin, so its registry holds this skin's names alone. It is declared
        // before the skin, which is given its address, and so is destroyed after it.
        SkinController controller(preset.get());
        std::unique_ptr<UISkin> skin = CreateSkin(d.skin, &controller);
        ASSERT_NE(skin, nullptr);
        std::string error;
        // The looks are read only after the view is built. The tree itself is not kept, as nothing
        // below looks at it.
        ASSERT_NE(skin->createView(error), nullptr) << error;
        const Looks& built = skin->registeredLooks();
        const Looks& palette = palettes[d.family];
        size_t added = 0;
        std::vector<std::string> changed;
        // A look equal to the palette's counts as neither added nor changed. For MrvIPadBlue, 117
        // of the 214 looks are missing from the palette, 42 have another value, and the remaining
        // 55 are the palette's own.
        for (const auto& [key, values] : built) {
            auto inPalette = palette.find(key);
            if (inPalette == palette.end())
                ++added;
            else if (inPalette->second != values)
                changed.push_back(key.first + " " + key.second);
        }
        // Every palette entry stands in the skin's registries: the palette holds what all share.
        for (const auto& entry : palette) EXPECT_EQ(built.count(entry.first), 1u) << entry.first.second;
        EXPECT_EQ(built.size(), d.entries);
        EXPECT_EQ(added, d.added);
        // Where the table of skins names its own entries, it agrees with this one.
        if (const skintest::SSkinNames* names = skintest::SkinNamed(d.skin)) {
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(names->family, d.family);
            size_t own = 0;
            // Only names the palette lacks are summed over the three kinds, so the total is held
            // against added, not added plus changed.
            for (const char* kind : {"color", "image", "style"}) own += skintest::OwnNames(d.skin, kind).size();
            EXPECT_EQ(own, d.added);
        }
        EXPECT_EQ(changed.size(), d.changed);
        // An empty list does not claim that nothing changed: MrvIPadBlueAU leaves it empty with 54
        // changed names, which the count above has checked.
        if (!d.changedNames.empty()) {
            EXPECT_EQ(changed, d.changedNames);
        }
        for (const SLook& look : d.samples) {
            auto it = built.find({look.kind, look.name});
            // Must be an ASSERT, as the next line dereferences the iterator.
            ASSERT_NE(it, built.end()) << look.name;
            EXPECT_EQ(it->second, look.values) << look.name;
        }
        // What the controller holds is the registries the rows built, name for name.
        for (const char* kind : {"color", "image", "style"}) {
            std::vector<std::string> names;
            for (const auto& entry : built) {
                // The map yields the names of one kind in ascending byte order, once each, which
                // is also how SkinController::addLook keeps them. The two vectors can therefore be
                // compared without sorting.
                if (entry.first.first == kind) names.push_back(entry.first.second);
            }
            EXPECT_EQ(controller.registry[kind], names) << kind;
        }
    }
}

// Each family's palette registers the names the table of families gives it, kind by kind: the
// skins' tests expect those names of every skin of the family.
TEST_F(SkinFamilyTest, EachPaletteRegistersTheNamesOfTheTable) {
    for (const char* family : {"Blue", "Metallic", "IPhone"}) {
        SCOPED_TRACE(family);
        const Looks palette = Palette(family);
        for (const char* kind : {"color", "image", "style"}) {
            std::vector<std::string> names;
            for (const auto& entry : palette) {
                if (entry.first.first == kind) names.push_back(entry.first.second);
            }
            // The order counts too: the table's names must come in byte order, where digits
            // precede capitals and capitals precede small letters, so ArrowDown stands before
            // browse.
            EXPECT_EQ(names, skintest::PaletteNames(family, kind)) << kind;
        }
    }
}

// The metallic app editor's MIDI banks dialog is the blue app editor's with two rows of its own:
// the programs list a point to the left, the bank's down button without a text.
TEST_F(SkinFamilyTest, TheMetallicAppsMidiBanksDialogIsTheBlueOnesWithTwoRowsOverridden) {
    // Holds copies instead of pointers, because the dialog, skin and controller are gone when the
    // lambda returns.
    struct SView {
        std::string className;
        CGRect frame;
        std::string text;
    };
    auto views = [&](const char* skinName) {
        SkinController controller(preset.get());
        std::unique_ptr<UISkin> skin = CreateSkin(skinName, &controller);
        std::string error;
        EXPECT_NE(skin->createView(error), nullptr) << error;
        auto dialog = skin->createDialog("MIDIBanksDialog", nullptr, false, error);
        EXPECT_NE(dialog, nullptr) << error;
        std::vector<SView> found;
        // The lambda returns a value, so it cannot ASSERT. The empty list it gives instead is
        // caught by the size checks below.
        if (dialog == nullptr) return found;
        // Walk visits a view before its children, and pages of tab views that are not shown too,
        // so equal layouts give lists that match index by index.
        skintest::Walk(*dialog, [&](UIView& v) {
            // Views other than push buttons are recorded with an empty text, so the text
            // comparison concerns buttons only.
            auto* button = dynamic_cast<UIPushButton*>(&v);
            found.push_back({v.className(), v.frame(), button != nullptr ? button->getText() : ""});
        });
        return found;
    };
    const std::vector<SView> blue = views("MrvIPadBlue");
    const std::vector<SView> metallic = views("MrvIPadApp");
    ASSERT_EQ(blue.size(), metallic.size());
    // Two dialogs that both failed to build would have equal sizes of zero; this keeps them from
    // passing as alike.
    ASSERT_GT(blue.size(), 10u);
    std::vector<std::string> differences;
    for (size_t i = 0; i < blue.size(); ++i) {
        EXPECT_EQ(blue[i].className, metallic[i].className) << i;
        // The whole frame is compared, though the message shows only x. A view that differs in y
        // or size alone still adds an entry, with the same number on both sides of the arrow.
        if (!CGRectEqualToRect(blue[i].frame, metallic[i].frame)) {
            differences.push_back(metallic[i].className + " x " + std::to_string(blue[i].frame.origin.x) + " -> " +
                                  std::to_string(metallic[i].frame.origin.x));
        }
        // Not an else: a view that differs in both frame and text gives two entries, the frame
        // first.
        if (blue[i].text != metallic[i].text)
            differences.push_back(metallic[i].className + " \"" + blue[i].text + "\" -> \"" + metallic[i].text + "\"");
    }
    // The list is exact and in walk order, so any further difference fails the test. The six
    // decimals come from std::to_string, which writes 274 as 274.000000.
    EXPECT_EQ(differences,
              (std::vector<std::string>{"UIListbox x 274.000000 -> 273.000000", "UIPushButton \"Down\" -> \"\""}));
}

}  // namespace skinfamilytest
