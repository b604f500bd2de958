// The save button's menu for the kinds of current preset and the commands it reports, and the
// parameter group's edit menu: lock, changes since the copy, partial presets in their
// sub-folders, and the lock strip beside or below the background strip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterChunk.h"
#include "tests/ui/PresetBrowserTestSupport.h"
#include "ui/views/UIPresetEditButton.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

// The texts not set here keep the defaults of SPresetTexts. The author is the one the save menu
// depends on: an empty one takes away the upload and export rows.
presetlibrary::SPresetTexts Described(const std::string& categories, const std::string& author) {
    presetlibrary::SPresetTexts texts;
    texts.categories = categories;
    texts.author = author;
    return texts;
}

using Rows = std::vector<std::string>;

class PresetSaveDropdownTest : public uitest::PresetBrowserTest {
protected:
    void SetUp() override {
        PresetBrowserTest::SetUp();
        button =
            UIBaseView::Create<UIPresetSaveDropdown>(CGRectMake(10, 10, 80, 24), nullptr, nullptr, "PRSV", editor.get(),
                                                     "", uitest::GreyStyle(0.2), uitest::GreyStyle(0.8), "Save");
        root->addSubview(button);
    }
    // The button goes before the library, because its current preset can be a record the library
    // owns.
    void TearDown() override {
        button.reset();
        PresetBrowserTest::TearDown();
    }
    // Returns with the menu closed again, so that calls can follow one another. Each opening has
    // to show rows for the preset current at that moment, without a refresh mark. A missing menu
    // gives no rows instead of a crash, since EXPECT does not stop the test.
    Rows Open() {
        Tap(*button);
        EXPECT_TRUE(button->getMenu() != nullptr && button->getMenu()->isVisible());
        Rows rows = button->getMenu() ? Texts(*button->getMenu()) : Rows();
        Tap(*button);
        return rows;
    }
    std::shared_ptr<UIPresetSaveDropdown> button;
};

TEST_F(PresetSaveDropdownTest, TheRowsFollowTheKindOfTheCurrentPreset) {
    const Rows fileless = {"Save Preset As", "Set as Default Preset"};
    EXPECT_EQ(Open(), fileless) << "no current preset";

    WritePreset("Mine.tvpr", Described("Lead%", "Ann"));
    WritePreset("Anonymous.tvpr", Described("Lead%", ""));
    library->LoadPresets();
    ASSERT_NE(Find("Mine"), nullptr);
    button->setCurrentPreset(Find("Mine"));
    EXPECT_EQ(Open(), (Rows{"Save Preset", "Save Preset As", "-", "Rename Mine", "Delete Mine", "-",
                            "Set as Default Preset", "-", "Upload to Public Library", "Export Preset"}));
    // This preset differs from Mine in its name and its missing author, which cuts the ten rows to
    // seven: the last separator, the upload and the export go.
    button->setCurrentPreset(Find("Anonymous"));
    EXPECT_EQ(Open(), (Rows{"Save Preset", "Save Preset As", "-", "Rename Anonymous", "Delete Anonymous", "-",
                            "Set as Default Preset"}))
        << "without an author nothing goes to the public library";

    // A copy of Mine with only the bank file filled in, so this field alone must account for the
    // shorter menu, and the library's own record stays as it was.
    SPresetMetadata bankPreset = *Find("Mine");
    std::snprintf(bankPreset.m_szBankFile, sizeof bankPreset.m_szBankFile, "%s", "/banks/Factory.tvbk");
    button->setCurrentPreset(&bankPreset);
    EXPECT_EQ(Open(), fileless) << "a bank preset";
}

TEST_F(PresetSaveDropdownTest, TheChosenCommandIsReportedAndTheButtonLetGo) {
    WritePreset("Mine.tvpr", Described("Lead%", "Ann"));
    library->LoadPresets();
    button->setCurrentPreset(Find("Mine"));
    EXPECT_TRUE(button->isTypeOf("PresetSaveDropdown"));
    EXPECT_TRUE(button->isTypeOf("PopupButton"));
    // The numbers are ids and not row positions: Export Preset is row 9 counted from 0 but reports
    // 7. With Save Preset last, the control's value has to go from 8 to 0, so a value left from
    // the round before cannot pass.
    for (const auto& [text, id] : std::vector<std::pair<std::string, int>>{
             {"Delete Mine", 5}, {"Export Preset", 7}, {"Upload to Public Library", 8}, {"Save Preset", 0}}) {
        Tap(*button);
        ASSERT_TRUE(button->getMenu()->isVisible());
        EXPECT_TRUE(button->getPressed());
        // Taken after the opening tap, so that the first entry from here on is the reported choice
        // and nothing the opening logged.
        const size_t before = editor->log().size();
        TapRow(*button->getMenu(), text);
        EXPECT_EQ(button->getControlValue(), static_cast<float>(id)) << text;
        EXPECT_EQ(LogFrom(before).front(), "onControlValueChanged: UIPresetSaveDropdown " + std::to_string(id));
        EXPECT_FALSE(button->getMenu()->isVisible());
        EXPECT_FALSE(button->getPressed());
    }
    // A second tap closes the menu and lets the button go.
    Tap(*button);
    Tap(*button);
    EXPECT_FALSE(button->getMenu()->isVisible());
    EXPECT_FALSE(button->getPressed());
}

// There is no shared button: each test makes its own for the group tagged "o1", and two buttons
// made in one test act on the same group.
class PresetEditButtonTest : public uitest::PresetBrowserTest {
protected:
    // A lock strip selects the constructor that also takes a second style and a text; without one
    // the button has at most a background strip.
    std::shared_ptr<UIPresetEditButton> Button(CGRect frame, UIImageListPtr background = nullptr,
                                               UIImageListPtr lock = nullptr) {
        auto b = lock ? UIBaseView::Create<UIPresetEditButton>(frame, background, lock, "o1", editor.get(),
                                                               uitest::GreyStyle(0.2), uitest::GreyStyle(0.8), "Edit")
                      : UIBaseView::Create<UIPresetEditButton>(frame, background, "o1", editor.get(),
                                                               uitest::GreyStyle(0.2));
        root->addSubview(b);
        return b;
    }
    // Leaves the menu open for the row taps that follow, unlike the save button's helper. The next
    // call must find it closed, by a chosen row or another tap, or its own tap would close the
    // menu instead of opening it.
    Rows Open(UIPresetEditButton& b) {
        Tap(b);
        EXPECT_TRUE(b.getMenu() != nullptr && b.getMenu()->isVisible());
        return b.getMenu() ? Texts(*b.getMenu()) : Rows();
    }
    // A strip of frames of w by h, frame i filled with colour i of the list.
    UIImageListPtr Colours(const std::string& name, int w, int h, const std::vector<std::array<int, 3>>& colours) {
        // The frames are stacked downwards: two colours at 60 by 20 give an image of 60 by 40,
        // with frame 1 starting at y 20.
        const int n = static_cast<int>(colours.size());
        auto c = CGBitmapContextCreate(CGSizeMake(w, h * n), 1.0);
        for (int i = 0; i < n; ++i) {
            CGContextSetRGBFillColor(c.get(), colours[i][0] / 255.0, colours[i][1] / 255.0, colours[i][2] / 255.0, 1);
            CGContextFillRect(c.get(), CGRectMake(0, h * i, w, h));
        }
        EXPECT_TRUE(CGImageWritePNGFile(c->target(), folder.File(name)));
        // The folder is set and the cache cleared before the strip is loaded, so that the name
        // leads to the file just written and not to a picture cached under the same name.
        UIImage::setImageFolder(folder.Path());
        UIImage::clearCache();
        return UIImageList::initWithImageName(name, false, n);
    }
    int Index(const char* tag) const { return preset->GetParameterIndex(tag); }
};

TEST_F(PresetEditButtonTest, TheLockRowFollowsTheGroupAndTheChoiceActsOnIt) {
    auto b = Button(CGRectMake(10, 10, 60, 20));
    ASSERT_NE(b->getParameterGroup(), nullptr);
    EXPECT_TRUE(b->isTypeOf("PresetEditButton"));
    EXPECT_TRUE(b->isTypeOf("PopupButton"));
    const Rows unlocked = Open(*b);
    EXPECT_EQ(unlocked, (Rows{"Reset to default", "Copy settings", "Paste settings", "Lock settings"}));
    EXPECT_EQ(b->getMenu()->title(), "Edit " + b->groupFullName());
    EXPECT_EQ(RowId(*b->getMenu(), "Lock settings"), UIPresetEditButton::kLock);
    const size_t before = editor->log().size();
    TapRow(*b->getMenu(), "Lock settings");
    EXPECT_TRUE(b->getParameterGroup()->IsLocked());
    EXPECT_FALSE(b->getPressed());
    // Searching backwards from position 0 tests only the start of a line, so npos means that it
    // does not begin with that name. All entries since the tap are looked at, not just the last.
    for (const std::string& line : LogFrom(before)) {
        EXPECT_EQ(line.rfind("onControlValueChanged:", 0), std::string::npos) << "no value is reported";
        EXPECT_EQ(line.rfind("beginEdit:", 0), std::string::npos) << "no undo step";
    }
    EXPECT_EQ(Open(*b).back(), "Unlock settings");
    EXPECT_EQ(RowId(*b->getMenu(), "Unlock settings"), UIPresetEditButton::kUnlock);
    TapRow(*b->getMenu(), "Unlock settings");
    EXPECT_FALSE(b->getParameterGroup()->IsLocked());
}

TEST_F(PresetEditButtonTest, ChangesSinceTheCopyOfferTheModulationSources) {
    auto b = Button(CGRectMake(10, 10, 60, 20));
    const int level = Index("o1vl");
    ASSERT_GE(level, 0);
    preset->SetParameterFloatValue(level, 0.25f, false);
    // The copy fixes the values that later changes are measured against, so the level has to be
    // set before it.
    preset->CopyParameterGroup(b->getParameterGroup());
    // Less than 1/128 of the range is no change.
    preset->SetParameterFloatValue(level, 0.25f + 0.5f / 128, false);
    // The step is 0.5/128, about 0.004 and half of the limit, so the four plain rows stay.
    EXPECT_EQ(Open(*b).size(), 4u);
    Tap(*b);

    preset->SetParameterFloatValue(level, 0.5f, false);
    const Rows rows = Open(*b);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4], "-");
    EXPECT_EQ(rows[5], "Modulate changed parameters with");
    UIKWMenu* sources = b->getMenu()->findSubMenu("Modulate changed parameters with");
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->title(), std::optional<std::string>("Sources"));
    EXPECT_EQ(Texts(*sources), (Rows{"MIDI", "LFOs", "Envelopes"}));
    const std::vector<std::pair<std::string, Rows>> expected = {
        {"MIDI", {"Channel Aftertouch", "Pitch Wheel", "Modulation Wheel", "Velocity", "Poly Aftertouch"}},
        {"LFOs", {"LFO 1", "LFO 2", "Vibrato LFO"}},
        {"Envelopes", {"Amp Env1", "Amp Env2", "Mod Env1", "Mod Env2"}}};
    for (const auto& [menu, texts] : expected) EXPECT_EQ(Texts(*sources->findSubMenu(menu)), texts) << menu;
    // An id belongs to the source and not to its row: in the LFO menu the first row is 20012 but
    // the third is 20023.
    EXPECT_EQ(RowId(*sources->findSubMenu("LFOs"), "Vibrato LFO"), 20023);
    EXPECT_EQ(RowId(*sources->findSubMenu("MIDI"), "Poly Aftertouch"), 20011);
    EXPECT_EQ(RowId(*sources->findSubMenu("Envelopes"), "Mod Env2"), 20017);

    // LFO 1 takes the change over: the level is back where it was copied, moved by the source.
    const int used = preset->GetNumberOfUsedModulations();
    Choose(*b, *b->getMenu(), 20012);
    EXPECT_NEAR(preset->GetParameterFloatValue(level), 0.25f, 1e-4);
    ASSERT_GT(preset->GetNumberOfUsedModulations(), used);
    bool levelFromLfo1 = false;
    // Only slots from the old count up are searched, so a modulation the preset already had cannot
    // satisfy the test. Any of the new slots may be the one.
    for (int row = used; row < preset->GetNumberOfUsedModulations(); ++row) {
        const auto& slot = preset.get()->GetChunk()->m_ModulationMatrix[row];
        levelFromLfo1 = levelFromLfo1 || (slot.m_nTarget == level && slot.m_nSource == 13 * 128);
    }
    EXPECT_TRUE(levelFromLfo1);
}

TEST_F(PresetEditButtonTest, PartialPresetsNestByTheirSubFolders) {
    CChunkInstance* group = preset->GetChunkInstance("o1");
    ASSERT_NE(group, nullptr);
    const std::string partials = platformRoot.File("Partial");
    // This local name hides the fixture's temporary folder of the same name. The path comes from
    // the group's definition, because that is what the library files partial presets under.
    const std::string folder = partials + "/" + group->GetChunkDefinition()->GetPath();
    testsupport::WriteTextFile(folder + "/Warm.tvpp", "x");
    testsupport::WriteTextFile(folder + "/Pads/Soft.tvpp", "x");
    library->AddPartialPresetsUnderDirectory(partials.c_str());

    auto b = Button(CGRectMake(10, 10, 60, 20));
    const Rows rows = Open(*b);
    // The library files them under the definition ("Oscillator"), the button is on "Oscillator 1".
    ASSERT_NE(b->groupFullName(), group->GetChunkDefinition()->GetName());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], "Load Preset");
    UIKWMenu* presets = b->getMenu()->findSubMenu("Load Preset");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->title(), std::optional<std::string>("Presets"));
    // The files of a folder come before its sub-folders, though Pads would sort ahead of Warm.
    EXPECT_EQ(Texts(*presets), (Rows{"Warm", "Pads"}));
    ASSERT_NE(presets->findSubMenu("Pads"), nullptr);
    EXPECT_EQ(Texts(*presets->findSubMenu("Pads")), Rows{"Soft"});
    EXPECT_EQ(RowId(*presets, "Warm"), 10000);
    // The numbering runs on from the menu into its sub-menu, Warm 10000 and Soft 10001, so an id
    // alone tells which file is meant at either depth.
    EXPECT_EQ(RowId(*presets->findSubMenu("Pads"), "Soft"), 10001);

    // A choice asks the controller for the file's own path (its sub-folder mark left off) onto
    // the button's group, by the group's shown name; the controller loads it and tells its outcome.
    const size_t before = editor->log().size();
    Choose(*b, *b->getMenu(), 10001);
    EXPECT_EQ(LogFrom(before), Rows{"loadPartialPreset:" + folder + "/Pads/Soft.tvpp:" + b->groupFullName()});
}

TEST_F(PresetEditButtonTest, TheLockStripSitsBesideTheBackgroundWhenTheyFillTheWidthElseBelow) {
    // Background frames: released blue, pressed cyan; lock frames: open red, locked green.
    auto background = [this] { return Colours("bg.png", 60, 20, {{{0, 0, 255}}, {{0, 255, 255}}}); };
    auto lock = [this] { return Colours("lock.png", 20, 20, {{{255, 0, 0}}, {{0, 255, 0}}}); };
    // The strips are 60 and 20 wide. A frame of 80 is just their sum, so they stand side by side;
    // a frame of 60 has no room for both, so the two 20-high strips are stacked in its height of
    // 40.
    auto wide = Button(CGRectMake(0, 100, 80, 40), background(), lock());
    auto narrow = Button(CGRectMake(100, 100, 60, 40), background(), lock());
    // Both buttons are on "o1", so a lock set through one shows in both.
    wide->getParameterGroup()->SetLocked(true);

    CGImageRef side = uitest::Render(*wide, 1.0);
    ASSERT_TRUE(side);
    EXPECT_TRUE(uitest::IsColor(side->pixelAt(10, 10), 0, 255, 0)) << "lock at the left";
    EXPECT_TRUE(uitest::IsColor(side->pixelAt(50, 10), 0, 0, 255)) << "background beside it";
    EXPECT_EQ(side->pixelAt(50, 30).a, 0) << "nothing below";

    CGImageRef stacked = uitest::Render(*narrow, 1.0);
    ASSERT_TRUE(stacked);
    EXPECT_TRUE(uitest::IsColor(stacked->pixelAt(10, 10), 0, 0, 255)) << "background on top";
    EXPECT_TRUE(uitest::IsColor(stacked->pixelAt(10, 30), 0, 255, 0)) << "lock below";
    EXPECT_EQ(stacked->pixelAt(40, 30).a, 0);

    // Unlocked, no lock frame is drawn.
    wide->getParameterGroup()->SetLocked(false);
    CGImageRef open = uitest::Render(*wide, 1.0);
    ASSERT_TRUE(open);
    // Alpha 0 means that the lock's place stays empty: neither the red frame 0 nor the background
    // is drawn there.
    EXPECT_EQ(open->pixelAt(10, 10).a, 0);
}

}  // namespace
