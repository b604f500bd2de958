// The oscillator waveform menu: its sections follow the tags the oscillator has, the current
// source is marked, a choice writes the type before the waveform as one edit, and a
// wave not loaded yet is drawn again once it is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIDropSession.h"
#include "support/TestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIOscWaveformDropdown.h"

namespace {

class OscWaveformDropdownTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 400, 300));
        editor->setTopView(window.get());
        editor->setWaveformMenuEntries(5, {{"White", "", 0}, {"Pink", "", 1}});
        editor->setWaveformMenuEntries(6, {{"Saw Soft", "Analog", 3}, {"Organ", "Keys/Drawbar", 7}});
        editor->setWaveformMenuEntries(8, {{"Sweep", "", 2}});
        // The log names the parameter a control reported.
        editor->setDescriber([](UIView* v) {
            auto* c = dynamic_cast<UIBaseControl*>(v);
            return c != nullptr ? std::string(v->className()) + " " + std::to_string(c->getControlTag())
                                : std::string(v->className());
        });
    }
    // The folders a test pointed below its temporary folder, and the waves it handed the
    // display, go with it, however it ended.
    void TearDown() override {
        CDSPDisplayHelpers::SetTables(SDisplayTables());
        PresetUiTest::TearDown();
        platform::ResetEnvironmentOverrides();
    }
    std::shared_ptr<UIOscWaveformDropdown> Make(bool withPosition) {
        const char* tags[6] = {"o1w1", "o1t1", "o1n1", "o1p1", "o1g1", withPosition ? "o1id" : ""};
        auto d = UIBaseView::Create<UIOscWaveformDropdown>(CGRectMake(10, 10, 80, 40), nullptr, nullptr, tags, 6,
                                                           editor.get(), "", uitest::GreyStyle(0.2));
        window->addSubview(d);
        return d;
    }
    static std::vector<std::string> Rows(const UIKWMenu& menu) {
        std::vector<std::string> rows;
        for (const SMenuItem& item : menu.menuItems()) {
            if (item.type != SMenuItem::kSeparator) rows.push_back(item.text);
        }
        return rows;
    }
    int Index(const char* tag) const { return preset->GetChunkInstance(nullptr)->GetParameterIndex(tag, nullptr); }
    void Choose(UIOscWaveformDropdown& d, int id) {
        ASSERT_TRUE(d.getMenu()->findMenuItemWithId(id, true));
        UIKWMenu* holder = d.getMenu();
        // The item sits in the deepest sub-menu that selected it.
        for (UIKWMenu* m = holder; m != nullptr;) {
            const SMenuItem* s = m->selectedItem();
            if (s == nullptr || s->type != SMenuItem::kSubMenu) break;
            holder = m->findSubMenu(s->text);
            m = holder;
        }
        d.updateValueFromMenu(holder);
    }
    std::vector<std::string> Reported() const {
        std::vector<std::string> lines;
        for (const std::string& l : editor->log()) {
            if (l.rfind("onControlValueChanged:", 0) == 0 || l.rfind("loadWaveform:", 0) == 0) lines.push_back(l);
        }
        return lines;
    }
};

TEST_F(OscWaveformDropdownTest, WithoutAPositionTagTheMenuOffersNoiseInsteadOfPulseAndWavetables) {
    auto without = Make(false);
    without->populateMenuItems();
    EXPECT_EQ(Rows(*without->getMenu()),
              (std::vector<std::string>{"Sine", "Triangle", "Square", "Sawtooth", "Noise", "Waveforms", "Audio Input",
                                        "Import Waveforms", "Export Waveforms"}));
    EXPECT_EQ(Rows(*without->getMenu()->findSubMenu("Noise")), (std::vector<std::string>{"White", "Pink"}));
    UIKWMenu* waveforms = without->getMenu()->findSubMenu("Waveforms");
    ASSERT_NE(waveforms, nullptr);
    EXPECT_EQ(Rows(*waveforms), (std::vector<std::string>{"Analog", "Keys"}));
    ASSERT_NE(waveforms->findSubMenu("Keys"), nullptr);
    EXPECT_EQ(Rows(*waveforms->findSubMenu("Keys")->findSubMenu("Drawbar")), (std::vector<std::string>{"Organ"}));

    auto with = Make(true);
    with->populateMenuItems();
    EXPECT_EQ(Rows(*with->getMenu()),
              (std::vector<std::string>{"Sine", "Triangle", "Square", "Sawtooth", "Pulse", "Waveforms", "Wavetables",
                                        "Audio Input", "Import Waveforms", "Export Waveforms"}));
}

TEST_F(OscWaveformDropdownTest, AChoiceWritesTheTypeThenTheWaveformAsOneEdit) {
    auto d = Make(true);
    const std::string type = " " + std::to_string(Index("o1t1")), wave = " " + std::to_string(Index("o1w1"));
    Tap(CGPointMake(50, 30));
    Tick(0.5);
    ASSERT_NE(d->getMenu(), nullptr);
    ASSERT_TRUE(d->getMenu()->isVisible());
    Choose(*d, 2);  // Square
    // The opening reports the type being edited; the choice the type, then the waveform.
    const std::vector<std::string> reported = Reported();
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].rfind("onControlValueChanged: UIOscWaveformDropdown" + type + " ", 0), 0u);
    EXPECT_EQ(reported[1], "onControlValueChanged: UIOscWaveformDropdown" + type + " 2");
    EXPECT_EQ(reported[2], "onControlValueChanged: UIOscWaveformDropdown" + wave + " 2");
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kType], 2.0f);
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kWaveform], 2.0f);
    EXPECT_EQ(editor->log().back(), "endEdit: UIOscWaveformDropdown" + wave);

    // Pulse changes only the type; a waveform is loaded before it is chosen and then marked.
    Choose(*d, 4);
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kWaveform], 2.0f);
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kType], 4.0f);
    const int organ = 5 + 1;  // after the five shapes and the first waveform
    Choose(*d, organ);
    EXPECT_EQ(Reported()[Reported().size() - 3], "loadWaveform: 6 7");
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kWaveform], 7.0f);
    EXPECT_EQ(d->markedMenuId(), organ);
    Choose(*d, organ + 2);  // the left audio input, after the one wavetable
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kType], 9.0f);
    EXPECT_EQ(d->markedMenuId(), -1);
}

TEST_F(OscWaveformDropdownTest, ADroppedWaveIsSavedImportedAndSelectedAndTheMenuRebuilt) {
    testsupport::TempFolder root;
    testsupport::UsePlatformFoldersBelow(root);
    auto d = Make(true);
    d->populateMenuItems();
    auto drop = [&](const std::string& name) {
        auto item = std::make_shared<NSItemProvider>();
        item->registerData("com.microsoft.waveform-audio", NSItemProvider::Data(44, 1));
        item->setSuggestedName(name);
        auto session = std::make_shared<UIDropSession>();
        session->addItem(item);
        const bool taken = window->performDrop(session, CGPointMake(50, 30));
        DispatchQueue::main().drain();
        return taken;
    };
    const std::string folder = UIHelpers::getSharedDocumentsFolder() + "/Waveforms";
    ASSERT_TRUE(drop("Bell"));
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/Bell.wav").size(), 44u);
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kType], 6.0f);
    EXPECT_EQ(d->getControlValues()[UIOscWaveformDropdown::kWaveform], 12.0f);
    EXPECT_EQ(d->getMenu(), nullptr);
    const size_t lines = editor->log().size();
    ASSERT_TRUE(drop("../Bell"));
    EXPECT_EQ(editor->log().size(), lines);  // refused: nothing imported, no edit
}

// A waveform the engine has not loaded yet draws nothing and the dropdown looks again a tenth of a
// second later, until it is loaded; every hold a drawing takes is given back.
TEST_F(OscWaveformDropdownTest, AWaveNotLoadedYetIsDrawnAgainOnceItIs) {
    struct Waves : CDisplayWaveformSource {
        bool Hold(bool sequence, int index, SDisplayWave* wave) const override {
            asked.emplace_back(sequence, index);
            if (!loaded) return false;
            wave->index = index;
            ++held;
            return true;
        }
        void Release(const SDisplayWave&) const override { --held; }
        const float* GetLevel(const SDisplayWave&, int, int, int* length) const override {
            *length = 1;
            return level;
        }
        bool loaded = false;
        float level[2] = {0.5f, 0.0f};
        mutable int held = 0;
        mutable std::vector<std::pair<bool, int>> asked;
    } waves;
    SDisplayTables tables;
    tables.waveforms = &waves;
    CDSPDisplayHelpers::SetTables(tables);
    auto d = Make(true);
    d->populateMenuItems();
    Choose(*d, 5 + 1);  // the waveform Organ, number 7
    auto draw = [&] { uitest::DrawPicture(80, 40, [&] { d->renderInContext(UIGraphicsGetCurrentContext()); }); };

    draw();
    EXPECT_FALSE(d->needsDisplay());
    EXPECT_EQ(waves.asked.back(), std::make_pair(false, 7));
    Tick(0.1);
    EXPECT_TRUE(d->needsDisplay()) << "asked again while not loaded";
    draw();
    Tick(0.1);
    EXPECT_TRUE(d->needsDisplay());

    waves.loaded = true;
    draw();
    Tick(1.0);
    EXPECT_FALSE(d->needsDisplay()) << "loaded: not asked again";
    EXPECT_EQ(waves.held, 0);
}

}  // namespace
