// The installed factory library: its files are what their sources give, the library and the unit list every sound with its texts, the unit starts with "ARP Multisaw", the sounds together use what the engine offers, and each sound plays a held chord and a phrase within level, DC and tail limits.
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMyStringList.h"
#include "gen/FactoryRender.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tools/MidiFileFixtures.h"
#include "tools/gen/presetgen/CFactoryLibraryBuild.h"
#include "tools/gen/presetgen/CFactoryPresetGenerator.h"
#include "tools/render/CWaveFileInput.h"

namespace {

const std::string kSources = testpaths::TestsSourceDir() + "/../tools/gen/presets";
const std::string kInstalled = testpaths::TestsSourceDir() + "/../resources/Presets";

// Holds the one temporary folder for the whole run. googletest calls SetUp once before the first
// test and TearDown once after the last, so the platform folders the tests work with stay below
// m_pRoot throughout.
class FactoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_pRoot = std::make_unique<testsupport::TempFolder>();
        testsupport::UsePlatformFoldersBelow(*m_pRoot);
    }
    void TearDown() override { m_pRoot.reset(); }

private:
    std::unique_ptr<testsupport::TempFolder> m_pRoot;
};

// Registered while the globals are initialised, so it is in place before the tests run. googletest
// takes ownership of the environment and deletes it itself; the variable exists to make the call
// happen and must not be used to delete it.
const ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

using factoryrender::FactorySounds;
using factoryrender::LoadSound;
using factoryrender::MakeUnit;
using factoryrender::SFactorySound;

// The control's text in its full form (the last argument false; EveryValueShowsWhatItsSourceWrites
// asks for the compact one with true). The result becomes a std::string before the local buffer
// goes out of scope.
std::string Text(CComplexMidiSynthPreset& preset, const char* tag) {
    char text[128];
    return preset.GetParameterText(preset.GetParameterIndex(tag), text, static_cast<int>(sizeof text), false);
}

TEST(FactorySources, InstalledFilesAreWhatTheirSourcesGive) {
    std::string report, error;
    EXPECT_TRUE(CFactoryLibraryBuild::Check(kSources, kInstalled, report, error)) << error << report;
}

// Every value a source writes is what the installed sound shows: a value-list entry by its
// text, a number (pitch, cutoff, time, level) within 1 % of what the source asks.
TEST(FactorySources, EveryValueShowsWhatItsSourceWrites) {
    auto unit = MakeUnit();
    // Built on the preset of the unit's synth, so the unit is declared first and is destroyed
    // after the generator.
    CFactoryPresetGenerator generator(*unit->getSynth()->GetPreset());
    std::string error;
    ASSERT_TRUE(generator.ReadSources(kSources, error)) << error;
    std::map<std::string, SFactorySound> installed;
    for (const SFactorySound& s : FactorySounds()) installed[s.name] = s;
    int checked = 0;
    for (const SFactoryPresetSource& source : generator.GetPresets()) {
        // Skipped before the lookup below, so a template needs no installed sound of its name.
        if (source.isTemplate) continue;
        // Must stop the test here: operator[] further down would add an empty sound for a name
        // that is not in the map, and that would be loaded.
        ASSERT_EQ(installed.count(source.name), 1u) << source.name;
        // A source may set a tag more than once, and the later line wins. Comparing each line by
        // itself would fail on values that were overwritten on purpose.
        std::map<std::string, std::string> values;  // the last value of each tag
        for (const SFactoryPresetSource::SLine& line : source.settings) {
            // True for lines that begin with "mod ". They have the form "mod LFO 1 > f1cf 0.5"
            // without an equals sign, so the split below would take the whole line as both tag and
            // value.
            if (line.text.rfind("mod ", 0) == 0) continue;
            const size_t equals = line.text.find('=');
            std::string tag = line.text.substr(0, equals), value = line.text.substr(equals + 1);
            // Trims the blanks around the equals sign: "f1cf = 900 Hz" splits into "f1cf " and "
            // 900 Hz", which become "f1cf" and "900 Hz". Blanks inside the value stay.
            tag.erase(tag.find_last_not_of(' ') + 1);
            value.erase(0, value.find_first_not_of(' '));
            values[tag] = value;
        }
        CComplexMidiSynthPreset& preset = *LoadSound(*unit, installed[source.name]);
        for (const auto& [tag, value] : values) {
            const int index = preset.GetParameterIndex(tag.c_str());
            char compact[128];
            preset.GetParameterText(index, compact, static_cast<int>(sizeof compact), true);
            double wanted = 0.0, shown = 0.0;
            if (preset.IsParameterDiscrete(index)) {
                // A wave is written as "Category\Name" and shows its name.
                const size_t category = value.find('\\');
                // "Category\Name" gives "Name"; a value without a backslash is taken whole. Either
                // the compact or the full text may match, and case does not count.
                const std::string name = category == std::string::npos ? value : value.substr(category + 1);
                EXPECT_TRUE(strcasecmp(compact, name.c_str()) == 0 ||
                            strcasecmp(Text(preset, tag.c_str()).c_str(), name.c_str()) == 0)
                    << source.name << ": " << tag << " = " << value << " shows " << compact;
            } else if (CFactoryPresetGenerator::ShownNumber(value, wanted) &&
                       CFactoryPresetGenerator::ShownNumber(compact, shown)) {
                // The allowance is 1 % but at least 0.011: 900 may be off by 9, while 0.5 may be
                // off by 0.011 and not 0.005. Without the floor a wanted 0 would allow no rounding
                // at all. The two meet at 1.1.
                EXPECT_LE(std::fabs(shown - wanted), std::max(0.011, 0.01 * std::fabs(wanted)))
                    << source.name << ": " << tag << " = " << value << " shows " << compact;
            } else {
                // A value that is neither from a list nor readable as a number on both sides
                // fails, so that nothing goes by uncompared.
                ADD_FAILURE() << source.name << ": " << tag << " = " << value << " shows " << compact;
            }
            ++checked;
        }
    }
    // Guards against a pass with little compared, as when the sources give hardly any sounds or
    // settings.
    EXPECT_GT(checked, 1000);
}

// Each fault in a source is refused with its file and line, and nothing is written.
TEST(FactorySources, RefuseFaultsWithTheirLine) {
    auto unit = MakeUnit();
    const std::string head = "folder Test\nauthor A\npreset One\ncategory Bass\ndescription d\n";
    // Each message is a part of the error text, found anywhere in it. "preset one" after "preset
    // One" shows that names differing only in case count as the same.
    const struct {
        std::string text, message;
    } cases[] = {
        {head + "zzzz = 1\n", "t.txt:6: \"zzzz\" is no control tag"},
        {head + "f1cf = 900 kHz\n", "t.txt:6: \"900 kHz\" is outside what"},
        {head + "o1t1 = Banjo\n", "t.txt:6: \"Banjo\" is not a value of"},
        {head + "mod Moon > f1cf 0.5\n", "t.txt:6: \"Moon\" is no modulation source"},
        {head + "mod LFO 1 > f1cf 1.5\n", "t.txt:6: a modulation amount is -1 to +1"},
        {head + "mod Velocity > e1ea -0.5 scale\n", "t.txt:6: a scaling modulation's amount is 0 to 1"},
        {head + "from Nobody\n", "t.txt:6: \"from Nobody\": no earlier sound"},
        {"folder Test\nauthor A\npreset One\ncategory Bass\n", "\"One\" needs a category, a description"},
        {head + "preset one\n", "t.txt:6: \"one\" is named twice"},
        {"preset One\n", "t.txt:1: a sound before the file's"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no source or output of an earlier one can decide the
        // result.
        testsupport::TempFolder folder;
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("src/t.txt"), c.text));
        CFactoryPresetGenerator generator(*unit->getSynth()->GetPreset());
        std::string error;
        // WriteAll runs only when ReadSources succeeds, so a fault may be refused by either step;
        // the error text is the one of the step that failed.
        const bool ok =
            generator.ReadSources(folder.File("src"), error) && generator.WriteAll(folder.File("out"), error);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(folder.File("out/Test/One.tvpr"))) << c.text;
    }
}

TEST(FactoryLibrary, ListsEverySoundWithItsTextsAndCoversEveryMainCategory) {
    auto unit = MakeUnit();
    const std::vector<SFactorySound> sounds = FactorySounds();
    ASSERT_GE(sounds.size(), 96u);
    bool bank = false;
    for (const SFactorySound& s : sounds) {
        EXPECT_FALSE(s.author.empty()) << s.name;
        EXPECT_FALSE(s.categories.empty()) << s.name;
        EXPECT_FALSE(s.styles.empty()) << s.name;
        EXPECT_NE(s.attributes.find("Factory%"), std::string::npos) << s.name;
        bank = bank || !s.bankFile.empty();
    }
    EXPECT_TRUE(bank) << "no factory sound comes from a bank file";
    const CMyStringList* tree = CEngineInterface::Instance()->GetPresetCategories();
    int mains = 0;
    for (int i = 0; i < tree->Count(); ++i) {
        const std::string top = tree->GetString(i);
        // Entries with a backslash are subcategories; the main categories are those without one.
        if (top.empty() || top.find('\\') != std::string::npos) continue;
        ++mains;
        int count = 0;
        // Names in the list are separated by "%", so one is put in front to give the first name a
        // separator too. "Bass" then matches "%Bass\" and "%Bass%" but not "Synth Bass%" or
        // "Bassoon%". A sound counts once for a main category, however many of its subcategories
        // it is in.
        for (const SFactorySound& s : sounds)
            if (("%" + s.categories).find("%" + top + "\\") != std::string::npos ||
                ("%" + s.categories).find("%" + top + "%") != std::string::npos)
                ++count;
        EXPECT_GE(count, 6) << top;
    }
    // Without this an empty category tree would pass, as the loop would check nothing.
    EXPECT_GE(mains, 18);
}

TEST(FactoryLibrary, TheUnitListsThemInLibraryOrderAndStartsWithArpMultisaw) {
    auto unit = MakeUnit();
    const std::vector<SFactorySound> sounds = FactorySounds();
    // The position in FactorySounds() is also the preset's number, so a sound added in the middle
    // of the library renumbers those after it.
    const std::vector<AUAudioUnitPreset> presets = unit->factoryPresets();
    ASSERT_EQ(presets.size(), sounds.size());
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].name, sounds[i].name);
        EXPECT_EQ(presets[i].number, static_cast<int64_t>(i));
    }
    // Nothing has been loaded into this unit, so this is the state it starts in. The checks that
    // follow look at the listed preset and then at the loaded sound itself, by its name and its
    // arpeggiator.
    ASSERT_TRUE(unit->currentPreset());
    EXPECT_EQ(unit->currentPreset()->name, "ARP Multisaw");
    EXPECT_STREQ(unit->getPreset()->GetName(), "ARP Multisaw");
    EXPECT_EQ(Text(*unit->getPreset(), "arbp"), "On");
}

// Together the sounds use the drawn wave types, the tone algorithms' blend, every filter type,
// each of the eleven effects, the sub-oscillator's modulations, noise, unison, the arpeggiator
// and its step sequence, the matrix beyond its default rows, and other scales than Chromatic.
// The wave types that play installed wave resources are left out: none ship yet.
TEST(FactoryLibrary, TogetherTheSoundsUseWhatTheEngineOffers) {
    auto unit = MakeUnit();
    // Holds "kind value" entries such as "filter Diode LP". The kind keeps equal texts of
    // different controls apart, and the wanted list below must spell both exactly as they are put
    // in here.
    std::set<std::string> used;
    int matrix = 0, tuned = 0;
    for (const SFactorySound& s : FactorySounds()) {
        CComplexMidiSynthPreset& p = *LoadSound(*unit, s);
        for (const char* o : {"o1", "o2"}) {
            const std::string t = o;
            // An inactive oscillator adds nothing, so a wave that is set but never heard does not
            // count as used.
            if (Text(p, (t + "bp").c_str()) != "Active") continue;
            used.insert("wave " + Text(p, (t + "t1").c_str()));
            used.insert("algorithm " + Text(p, (t + "g1").c_str()));
            // The sub-oscillator's texts count only when its level is above silence.
            if (Text(p, (t + "sv").c_str()) != "-inf dB") {
                used.insert("sub " + Text(p, (t + "sm").c_str()));
                used.insert("sub " + Text(p, (t + "st").c_str()));
            }
            if (Text(p, (t + "nv").c_str()) != "1") used.insert("unison");
        }
        for (const char* f : {"f1", "f2"})
            if (Text(p, (std::string(f) + "bp").c_str()) == "Active")
                used.insert("filter " + Text(p, (std::string(f) + "ft").c_str()));
        for (const char* slot : {"i1", "i2", "i3", "i4", "i5", "i6"}) used.insert("effect " + Text(p, slot));
        if (Text(p, "arbp") == "On") used.insert("arp " + Text(p, "armd"));
        // A sound with four modulations or fewer does not count.
        if (p.GetNumberOfUsedModulations() > 4) ++matrix;
        if (std::strcmp(p.GetScaleName(), "Chromatic") != 0) ++tuned;
    }
    std::vector<std::string> wanted = {"sub Phase", "sub Frequency", "sub Ring", "sub Amplitude",       "sub Noise",
                                       "unison",    "arp Sequence",  "arp Up",   "algorithm Tone Blend"};
    for (const char* w : {"Sine", "Triangle", "Square", "Sawtooth"}) wanted.push_back(std::string("wave ") + w);
    for (const char* f : {"Ladder LP 12", "Ladder LP 24", "Ladder HP 12", "Ladder HP 24", "Ladder Blend A",
                          "Ladder Blend B", "Diode LP", "State Var LP", "State Var HP", "State Var BP",
                          "State Var Notch", "Twin Pole LP", "Twin Pole HP"})
        wanted.push_back(std::string("filter ") + f);
    for (const char* e : {"Distortion", "Lo-Fi", "Ensemble", "Phaser", "EQ", "Vocoder", "Echo", "Chorus", "Tremolo",
                          "Reverb", "Compressor"})
        wanted.push_back(std::string("effect ") + e);
    for (const std::string& w : wanted) EXPECT_EQ(used.count(w), 1u) << w << " is in no factory sound";
    EXPECT_GE(matrix, 20);
    EXPECT_GE(tuned, 2);
}

// ---- Every sound plays ----

// Sixteen shards keep each one short; the sanitizer passes play the first.
constexpr int kShards = 16;
// The chord ends at 2 s and the phrase starts at 2.5 s; its eighth note starts 7 x 0.25 s later,
// at 4.25 s, and is held 0.2 s. Change this together with the events in WriteChordAndPhrase.
constexpr double kLastRelease = 4.45;  // seconds: the phrase's last note-off
// Seconds rendered after the end of the MIDI file. It must exceed the 10 s after which the tail is
// measured; this leaves half a second to measure.
constexpr double kTail = 10.5;

// An eight-note chord at velocity 100 held for two seconds, then a phrase of eighths at 120 BPM.
std::string WriteChordAndPhrase(testsupport::TempFolder& folder) {
    using namespace midifixtures;
    Bytes events;
    // 500000 microseconds a quarter at 480 ticks a quarter makes 960 ticks a second, on which the
    // tick counts below rest.
    Tempo(events, 0, 500000);
    const int chord[] = {48, 52, 55, 59, 62, 64, 67, 71};
    for (int key : chord) Event(events, 0, {0x90, key, 100});
    // Times are counted from the event before, so the first note-off carries the whole two seconds
    // and the others follow at 0.
    Event(events, 1920, {0x80, chord[0], 0});  // 2 s
    for (int i = 1; i < 8; ++i) Event(events, 0, {0x80, chord[i], 0});
    const int phrase[] = {60, 62, 64, 67, 69, 67, 64, 62};
    uint32_t gap = 480;  // to 2.5 s
    for (int key : phrase) {
        Event(events, gap, {0x90, key, 100});
        Event(events, 192, {0x80, key, 0});  // 0.2 s
        // 192 ticks held and 48 of rest make the 240 ticks of an eighth; only the first note has
        // the longer wait.
        gap = 48;
    }
    const Bytes file = File(Header(0, 1, 480), {Track(events)});
    const std::string path = folder.File("play.mid");
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return "";
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
}

// Silence gives -999 in place of minus infinity, below every limit here. NaN is not above 0 and
// gives -999 too, which is why the samples are tested for being finite on their own.
double Decibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -999.0; }

class FactorySoundTest : public ::testing::TestWithParam<int> {};

TEST_P(FactorySoundTest, PlaysAChordAndAPhraseWithinLevelDcAndTailLimits) {
    auto unit = MakeUnit();
    const std::vector<SFactorySound> sounds = FactorySounds();
    ASSERT_FALSE(sounds.empty());
    testsupport::TempFolder folder;
    const std::string midi = WriteChordAndPhrase(folder);
    // Shard 3 plays sounds 3, 19, 35 and so on, so the shards together play each sound once.
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kShards) {
        const SFactorySound& sound = sounds[i];
        // The unit is loaded only to read the description; Render is given the sound's name and
        // not this unit. A sound described as a "drone" may go on sounding, so its tail is not
        // held to the limit.
        const bool drone =
            std::string(LoadSound(*unit, sound)->GetPresetDescription()).find("drone") != std::string::npos;
        CWaveFileInput wave;
        ASSERT_TRUE(factoryrender::Render(sound.name, midi, kTail, 44100, folder, wave)) << sound.name;
        const int rate = wave.GetSampleRate();
        const size_t played = static_cast<size_t>(kLastRelease * rate);
        const size_t quietFrom = static_cast<size_t>((kLastRelease + 10.0) * rate);
        double playedSquares = 0.0, sum[2] = {0.0, 0.0}, peak = 0.0, late = 0.0;
        bool finite = true;
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& x = c == 0 ? wave.GetLeft() : wave.GetRight();
            for (size_t n = 0; n < x.size(); ++n) {
                const double v = x[n];
                // The maxima below pass over a NaN, because a comparison with it is false, so
                // without this flag one in the tail would go unnoticed.
                finite = finite && std::isfinite(v);
                sum[c] += v;
                peak = std::max(peak, std::fabs(v));
                if (n < played) playedSquares += v * v;
                if (n >= quietFrom) late = std::max(late, std::fabs(v));
            }
        }
        const size_t frames = wave.GetFrames();
        // A shorter render would leave late at 0 and pass the tail check unmeasured. It also
        // ensures that the played part is complete, as the RMS divides by its full length.
        ASSERT_GT(frames, quietFrom) << sound.name;
        const double rms = std::sqrt(playedSquares / (2.0 * static_cast<double>(played)));
        EXPECT_TRUE(finite) << sound.name;
        EXPECT_GT(Decibels(rms), -40.0) << sound.name;
        EXPECT_LT(Decibels(peak), 0.0) << sound.name;
        // The mean of each side over the whole render, taken separately so that opposite offsets
        // cannot cancel. -60 dB is a mean of 0.001.
        for (double s : sum) EXPECT_LT(Decibels(std::fabs(s) / static_cast<double>(frames)), -60.0) << sound.name;
        if (!drone) {
            EXPECT_LT(Decibels(late), -60.0) << sound.name << " still sounds 10 s after its last note";
        }
        std::printf("%-28s peak %6.1f dBFS  RMS %6.1f dBFS  late %6.1f dBFS\n", sound.name.c_str(), Decibels(peak),
                    Decibels(rms), Decibels(late));
    }
}

// Range leaves out its end, so the parameters are 0 to 15, one for each starting index of the
// stride in the test.
INSTANTIATE_TEST_SUITE_P(Shards, FactorySoundTest, ::testing::Range(0, kShards));

}  // namespace
