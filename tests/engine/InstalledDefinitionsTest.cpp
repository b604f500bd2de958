// The installed parameter definitions: the index layout, the tags the skins use, value lists, cell kinds, id rules and the init patch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/EngineStructures.h"
#include "foundation/SParameterGroup.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"
#include "platform/foundation/CUIHelpers.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

namespace {

// Checks the installed parameter definitions against numbers that other code relies on. The suite
// loads the definition XML and the host id list from the resource folder once into the
// CParameterMetadata singleton, and each test then gets its own root chunk instance to resolve
// tags through. A layout table of groups, first indexes and modulatable cells serves as the
// expected side for both the loaded definitions and a live CComplexMidiSynthPreset. The last two
// tests leave the loaded definitions alone: they run the Python generator to compare the committed
// files with its output and to see an unknown option refused.
std::string ResourceFolder() {
    char root[512];
    return CUIHelpers::GetDllPath(root, sizeof root) ? std::string(root) + "/OtherResources" : std::string();
}

// The tag list is test data from the tests' source tree, not an installed resource, so it is found
// through the test paths and not through ResourceFolder.
std::string TagsFile() { return testpaths::TestsSourceDir() + "/data/skin_tags.txt"; }

// A file that can't be opened yields an empty vector and no error, so callers must check how much
// they got. Blank lines are kept as empty strings, which makes the returned size the true line
// count.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // getline strips only the newline. With CRLF line ends, a leftover carriage return would
        // stay on each tag or id and make every comparison fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The position of a character is its value, so row 10 is written 'A' and row 35 'Z'.
const char* const kDigits36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The groups in index order with their first index, size and the record's modulatable cells
// (the k positions that the parameter record holds as modulatable values).
struct SGroupLayout {
    const char* id;
    int first;
    int count;
    // Offsets from first, not absolute indexes: 2 in "o1" means parameter 326, and the same 2 in
    // "o2" means 366.
    std::vector<int> mods;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Each group starts where the one before it ends: "ar" covers 26 + 298 = 324, which is
// the first index of "o1", and "cm" ends at 692 + 7 = 699, where the matrix begins. Changing one
// count therefore moves each later first index.
const std::vector<SGroupLayout>& Layout() {
    // The offset lists named here are shared by groups of the same kind, so an edit to one changes
    // the expectation for each oscillator, filter, envelope or LFO at once.
    static const std::vector<int> osc = {2, 3, 4, 5, 6, 8, 9, 10, 11, 14, 15, 16, 18, 19, 20, 21, 22, 23, 27, 28, 29};
    static const std::vector<int> filter = {1, 2, 5, 6, 7, 8};
    static const std::vector<int> env = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    static const std::vector<int> lfo = {1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14};
    static const std::vector<SGroupLayout> layout = {
        {"ar", 26, 298, {7, 8, 9}},
        {"o1", 324, 30, osc},
        {"f1", 354, 10, filter},
        {"o2", 364, 30, osc},
        {"f2", 394, 10, filter},
        {"e1", 404, 15, env},
        {"e2", 419, 15, env},
        {"e3", 434, 15, env},
        {"e4", 449, 15, env},
        {"v1", 464, 17, lfo},
        {"v2", 481, 17, lfo},
        {"v3", 498, 17, lfo},
        {"lf", 515, 7, {1, 2, 3, 5, 6}},
        {"dt", 522, 28, {1, 2, 4, 5, 7, 8, 10, 11, 13, 14}},
        {"en", 550, 17, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"ph", 567, 15, {2, 3, 6, 7, 12, 13, 14}},
        {"eq", 582, 19, {3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 18}},
        {"vo", 601, 25, {3, 4, 5, 6, 7, 24}},
        {"tr", 626, 9, {1, 2, 7, 8}},
        {"ch", 635, 15, {1, 2, 3, 4, 5, 10, 11, 12, 13, 14}},
        {"rv", 650, 25, {5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24}},
        {"ec", 675, 17, {2, 3, 5, 6, 8, 9, 10, 11, 13, 14}},
        {"cm", 692, 7, {1, 2, 3, 4, 5, 6}},
    };
    return layout;
}

// Turns the per-group offsets into absolute indexes. For "f1", offset 5 gives 354 + 5 = 359, the
// filter volume that the default routing targets.
std::set<int> ModulatableIndexes() {
    // These three lie below index 26, in the globals and the layer, which have no entry in the
    // layout table and so must be named by hand.
    std::set<int> mods = {0, 10, 18};  // master volume; the layer's output level and glide time
    for (const SGroupLayout& group : Layout()) {
        for (int k : group.mods) {
            mods.insert(group.first + k);
        }
    }
    return mods;
}

class InstalledDefinitionsTest : public ::testing::Test {
protected:
    // Loading happens once for the whole suite because the definitions sit in a singleton. Results
    // are only stored here and are asserted in SetUp, so a failed load fails each test with its
    // message instead of letting the bodies run on missing definitions.
    static void SetUpTestSuite() {
        CParameterMetadata* metadata = CParameterMetadata::GetInstance();
        const std::string folder = ResourceFolder();
        // Messages left by earlier suites in the same process must go first, since the count taken
        // after both loads is expected to be exactly 0.
        CUIHelpers::ClearMessages();
        s_nLoaded = metadata->LoadParametersFromXmlFile((folder + "/ParameterMetadata.xml").c_str(), nullptr);
        s_nHostLoaded = metadata->LoadHostParameterIds((folder + "/HostParameterIds.txt").c_str());
        s_nMessages = CUIHelpers::GetMessageCount();
    }
    // Empties the singleton so that later suites don't inherit these definitions. By then each
    // test's fixture, and with it its root instance, has been destroyed.
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }

    // A fatal assertion here keeps the test body from running, so the tests can use m_pMaster and
    // m_pRoot without checking the load again.
    void SetUp() override {
        ASSERT_EQ(s_nLoaded, 1) << CUIHelpers::GetLastMessageText();
        ASSERT_EQ(s_nHostLoaded, 1);
        ASSERT_EQ(s_nMessages, 0) << CUIHelpers::GetLastMessageText();
        m_pMaster = CParameterMetadata::GetInstance()->GetMasterChunk();
        m_pRoot.reset(m_pMaster->CreateChunkInstance());
    }

    // Looks a full tag up from the root and gives the absolute parameter index, or -1 for a tag
    // that no definition has.
    int Resolve(const std::string& tag) const { return m_pRoot->GetParameterIndex(tag.c_str(), nullptr); }
    // Tests dereference the result directly, so the index has to lie between 0 and 1014.
    const SParameterDefinition* At(int index) const { return m_pMaster->GetParameter(index); }

    static int s_nLoaded;
    static int s_nHostLoaded;
    static int s_nMessages;
    // Borrowed from the metadata singleton; the fixture must not delete it.
    CMasterChunk* m_pMaster = nullptr;
    // Owned by the fixture and created afresh for each test, so nothing a test does to the
    // instance tree reaches the next one.
    std::unique_ptr<CChunkInstance> m_pRoot;
};

// Zero counts as not loaded, so SetUp fails if the suite's loading step never ran.
int InstalledDefinitionsTest::s_nLoaded = 0;
int InstalledDefinitionsTest::s_nHostLoaded = 0;
int InstalledDefinitionsTest::s_nMessages = 0;

TEST_F(InstalledDefinitionsTest, LoadsWithTheCountsOfThePresetAndTheHost) {
    // The 1015 definitions are 879 preset parameters (0 to 878) followed by 136 commands and
    // global settings (879 to 1014).
    EXPECT_EQ(m_pMaster->GetNumberOfParameters(), 1015);
    // The preset looks its parameters up by index in these definitions, so there must be at least
    // one definition for each of its own.
    EXPECT_GE(m_pMaster->GetNumberOfParameters(), CComplexMidiSynthPreset::m_cstNumberOfParameters);
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    ASSERT_EQ(metadata->GetNumberOfHostParameters(), 699);
    // The host numbers are the first 699 indexes in order, so stored automation keeps its meaning.
    const std::vector<std::string> lines = ReadLines(ResourceFolder() + "/HostParameterIds.txt");
    // Fatal, because the loop below indexes lines up to 698. It also rules out blank or extra
    // lines in the list.
    ASSERT_EQ(lines.size(), 699u);
    for (int n = 0; n < 699; ++n) {
        // Both directions are checked, since a one-way table could still map two numbers onto the
        // same parameter.
        EXPECT_EQ(metadata->GetInternalParameterIndex(n), n);
        EXPECT_EQ(metadata->GetHostParameterIndex(n), n);
        EXPECT_EQ(lines[static_cast<size_t>(n)], At(n)->id) << n;
    }
    // 699 is the first matrix cell and 1014 the last command. Neither is offered to the host, so
    // the reverse lookup answers -1.
    EXPECT_EQ(metadata->GetHostParameterIndex(699), -1);
    EXPECT_EQ(metadata->GetHostParameterIndex(1014), -1);
}

TEST_F(InstalledDefinitionsTest, GroupsStartWhereThePresetRecordExpectsThem) {
    for (const SGroupLayout& group : Layout()) {
        CChunkInstance* instance = m_pRoot->GetSubChunk(group.id);
        // Fatal, because the instance is dereferenced on the next lines.
        ASSERT_NE(instance, nullptr) << group.id;
        EXPECT_EQ(instance->GetFirstParameterIndex(nullptr), group.first) << group.id;
        EXPECT_EQ(instance->GetChunkDefinition()->GetNumberOfParameters(), group.count) << group.id;
        // Every parameter of the group comes through it and carries its prefix.
        for (int k = 0; k < group.count; ++k) {
            const SParameterDefinition* p = At(group.first + k);
            ASSERT_NE(p->pGroup, nullptr) << group.first + k;
            EXPECT_STREQ(p->pGroup->id, group.id) << group.first + k;
            // Group ids are two characters long, so comparing two characters covers the whole
            // prefix.
            EXPECT_EQ(std::strncmp(p->id, group.id, 2), 0) << p->id;
        }
    }
    // Globals, layer, matrix and commands stand at the top level.
    for (int i : {0, 9, 10, 25, 699, 878, 879, 1014}) {
        // The indexes are the two ends of each ungrouped range: 0 to 9, 10 to 25, 699 to 878 and
        // 879 to 1014. A group that grew past its neighbour would show up at one of these edges.
        EXPECT_EQ(At(i)->pGroup, nullptr) << i;
    }
}

TEST_F(InstalledDefinitionsTest, EveryCollectedSkinTagResolves) {
    const std::vector<std::string> lines = ReadLines(TagsFile());
    int tags = 0;
    for (const std::string& tag : lines) {
        // Blank lines and lines starting with '#' are notes in the data file and must not count as
        // tags.
        if (tag.empty() || tag[0] == '#') {
            continue;
        }
        ++tags;
        const int index = Resolve(tag);
        EXPECT_GE(index, 0) << tag;
        EXPECT_LT(index, 1015) << tag;
    }
    // Guards against an empty pass: if the file were missing or nearly empty, the loop above would
    // check next to nothing and still succeed.
    EXPECT_GT(tags, 500) << TagsFile();
}

// Pins tags to literal numbers on purpose. Taking them from the generated names would let a shift
// in the definitions pass unnoticed, as both sides would move together.
TEST_F(InstalledDefinitionsTest, FixedTagsResolveToTheirNumbers) {
    const struct {
        const char* tag;
        int index;
    } cases[] = {
        // Insert slots, preset parameters named by number elsewhere, representative controls.
        {"i1", 20},
        {"i2", 21},
        {"i3", 22},
        {"i4", 23},
        {"i5", 24},
        {"i6", 25},
        {"mvlm", 0},
        {"vcpl", 4},
        {"vtmd", 6},
        {"plmd", 12},
        {"pmtm", 18},
        {"arbp", 26},
        {"arns", 30},
        {"o1t1", 331},
        {"o1w1", 337},
        {"o1ft", 340},
        {"o1a1", 332},
        {"f1re", 355},
        {"f1cf", 356},
        {"f1gn", 359},
        {"o2ft", 380},
        {"f2cf", 396},
        {"f2gn", 399},
        {"e1ea", 414},
        {"e2ea", 429},
        {"e3ea", 444},
        {"e4ea", 459},
        {"v3md", 498},
        {"ar0v", 36},
        {"ar0l", 68},
        {"ar0d", 100},
        {"ar0n", 132},
        {"ar0s", 164},
        {"ar0h", 196},
        {"ar0m", 228},
        {"ar0p", 260},
        {"ar0q", 292},
        {"arVv", 67},
        {"vo0v", 609},
        {"voFv", 624},
        {"lfbp", 515},
        {"dtbp", 522},
        {"enbp", 550},
        {"phbp", 567},
        {"eqbp", 582},
        {"vobp", 601},
        {"trbp", 626},
        {"chbp", 635},
        {"rvbp", 650},
        {"ecbp", 675},
        {"cmbp", 692},
        {"cmkn", 698},
        // Command and global-setting tags.
        {"PLST", 879},
        {"PDRO", 881},
        {"PSAV", 884},
        {"PPRE", 886},
        {"PNEX", 887},
        {"UNDO", 889},
        {"REDO", 890},
        {"PBCF", 898},
        {"PBSF", 899},
        {"PBTF", 900},
        {"PBAF", 901},
        {"PBBF", 902},
        {"PSCL", 903},
        {"GNVC", 907},
        {"GEQL", 908},
        {"GEBS", 909},
        {"GSCL", 912},
        {"GA4F", 913},
        {"GSRN", 914},
        {"GSKM", 915},
        {"GPBU", 916},
        {"GPBD", 917},
        {"GSKN", 918},
        {"GCCT", 919},
        {"CC74", 922},
        {"MIDO", 923},
        {"MISL", 924},
        {"MICN", 925},
        {"MPEM", 926},
        {"BLUT", 927},
        {"PANI", 928},
        {"LINK", 929},
        {"BKGA", 930},
        {"RCEB", 931},
        {"HWBS", 932},
        {"HWSR", 933},
        {"NEWL", 940},
        {"SERT", 941},
        {"SERB", 942},
        {"CLEB", 943},
        {"ATRB", 945},
        {"STYB", 947},
        {"KYBO", 949},
        {"KYBH", 951},
        {"KYBX", 952},
        {"KYBY", 953},
        {"KYVS", 954},
        {"PFLT", 962},
        {"PRLS", 964},
        {"PRSC", 969},
        {"PRIM", 971},
        {"PTAF", 973},
        {"PPLT", 975},
        {"PTYP", 976},
        {"CTUW", 977},
        {"CTUF", 978},
        {"CTUT", 979},
        {"CTUY", 980},
        {"CTUS", 981},
        {"IAHS", 982},
        {"IARW", 983},
        {"IAPL", 984},
        {"IARC", 985},
        {"TEMP", 986},
        {"FDNB", 987},
        {"FDAB", 988},
        {"FDCB", 989},
        {"FDFD", 990},
        {"FDFL", 991},
        {"MBBL", 993},
        {"MBPL", 994},
        {"MBPU", 995},
        {"MBPD", 996},
        {"MBDP", 997},
        {"MBBU", 999},
        {"MBBD", 1000},
        {"MBDB", 1001},
        // Unknown tags resolve to nothing.
        {"zzzz", -1},
        {"o1w1name", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Resolve(c.tag), c.index) << c.tag;
    }
    // The matrix: "MM", the field letter and the row as one base-36 digit.
    const struct {
        // Each field fills a block of 36 consecutive indexes, one per row, so the same row of two
        // fields lies a multiple of 36 apart. The five blocks run from 699 to 878 without a gap.
        char field;
        int first;
    } fields[] = {{'P', 699}, {'S', 735}, {'T', 771}, {'A', 807}, {'X', 843}};
    for (const auto& f : fields) {
        for (int row = 0; row < 36; ++row) {
            // For field 'A' and row 10 this gives "MMAA", which must resolve to 807 + 10 = 817.
            const std::string tag = std::string("MM") + f.field + kDigits36[row];
            EXPECT_EQ(Resolve(tag), f.first + row) << tag;
        }
    }
    // The drive curve's thirteen tags are consecutive, in the order the drive view passes them.
    const char* curve[] = {"dtcvil", "dtcv0l", "dtcv0f", "dtcv0s", "dtcv1l", "dtcv1f", "dtcv1s",
                           "dtcv2l", "dtcv2f", "dtcv2s", "dtcv3l", "dtcv3f", "dtcv3s"};
    for (int i = 0; i < 13; ++i) {
        // The curve takes the last thirteen places of the "dt" group: "dtcvil" is 537 and "dtcv3s"
        // is 549, just before "en" starts at 550.
        EXPECT_EQ(Resolve(curve[i]), 537 + i) << curve[i];
    }
    // Inside a group a tag resolves with or without the prefix.
    CChunkInstance* arp = m_pRoot->GetSubChunk("ar");
    ASSERT_NE(arp, nullptr);
    // Equality alone would also hold if both lookups failed with -1, so the next check pins the
    // number. The group's lookup returns an absolute index: offset 9 in a group that starts at 26
    // gives 35.
    EXPECT_EQ(arp->GetParameterIndex("arsw", nullptr), arp->GetParameterIndex("sw", nullptr));
    EXPECT_EQ(arp->GetParameterIndex("sw", nullptr), 35);
}

// The code reaches parameters and text types through the generated names; each must land on the
// installed definition it stands for.
TEST_F(InstalledDefinitionsTest, GeneratedNamesPointAtTheirDefinitions) {
    namespace P = ParameterIndex;
    // Sums in this table also test the size constants. Three envelopes past the first is 404 + 3 *
    // 15 = 449, the start of "e4", and two LFOs past the first is 464 + 2 * 17 = 498, the start of
    // "v3". A wrong group size would land on another tag.
    const struct {
        int index;
        const char* tag;
    } indexes[] = {
        {P::kMasterVolume, "mvlm"},
        {P::kVelocityCurve, "vcrv"},
        {P::kPolyphony, "vcpl"},
        {P::kOversampling, "ovrs"},
        {P::kBufferSize, "ebsz"},
        {P::kFineTune, "mfin"},
        {P::kHeadroom, "amhd"},
        {P::kVoiceMode, "plmd"},
        {P::kInsert1, "i1"},
        {P::kInsert6, "i6"},
        {P::kArpeggiatorFirst, "arbp"},
        {P::kOscillator2First, "o2bp"},
        {P::kFilter2First, "f2bp"},
        {P::kEnvelope1First + 3 * P::kEnvelopeParameters, "e4il"},
        {P::kLFO1First + 2 * P::kLFOParameters, "v3md"},
        {P::kLoFiFirst, "lfbp"},
        {P::kEchoFirst, "ecbp"},
        {P::kCompressorFirst + P::kCompressorParameters - 1, "cmkn"},
        {P::kMatrixTargets, "MMP0"},
        {P::kMatrixVias + 35, "MMXZ"},
        {P::kNumberOfVisible, "MMP0"},
        {P::kNumberOfPresetParameters, "PLST"},
        {CommandTag::kGlobalOversampling, "GEQL"},
        {CommandTag::kOfflineBufferSize, "GOBS"},
    };
    for (const auto& c : indexes) {
        // The count constants name the first index after their range: the visible parameters end
        // at 698, so their count resolves to "MMP0" at 699, and the preset's count of 879 resolves
        // to "PLST".
        EXPECT_EQ(Resolve(c.tag), c.index) << c.tag;
    }
    const struct {
        const char* name;
        int type;
    } textTypes[] = {
        {"Pitch", eTextTypePitch},       {"EnvelopeTime3", eTextTypeEnvelopeTime3}, {"Cents", eTextTypeCents},
        {"LFORate2", eTextTypeLFORate2}, {"Decibels", eTextTypeDecibels},           {"NoSuchType", eTextTypeNone},
    };
    // The name that matches no type must come back as eTextTypeNone, so a misspelt type in the
    // definitions shows as none and not as some other type.
    for (const auto& c : textTypes) {
        EXPECT_EQ(CParameterMetadata::GetInstance()->GetParameterTextType(c.name), c.type) << c.name;
    }
    EXPECT_EQ(At(P::kMasterVolume)->textType, eTextTypeDecibels);
}

TEST_F(InstalledDefinitionsTest, DefinitionsMeanWhatTheirRecordFieldsHold) {
    // A few k positions per module whose meaning other parts of the system rely on by number.
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "Master Volume"},
        {4, "Polyphony"},
        {6, "Voice Trigger Mode"},
        {12, "Voice Mode"},
        {18, "Glide Time"},
        {19, "Effects Off"},
        {26, "Arpeggiator:State"},
        {30, "Arpeggiator:Steps"},
        {331, "Oscillator 1:Wave Type"},
        {337, "Oscillator 1:Waveform"},
        {340, "Oscillator 1:Fine Tune"},
        {355, "Filter 1:Resonance"},
        {356, "Filter 1:Cutoff"},
        {357, "Filter 1:Type"},
        {359, "Filter 1:Volume"},
        {414, "Amp Envelope 1:Amount"},
        {498, "Vibrato LFO:Bipolar"},
        {536, "Distortion:Drive"},
        {807, "Slot 1 Amount"},
        {878, "Slot 36 Via"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(At(c.index)->name, c.name) << c.index;
    }
    // Waveform parameters and the wave types they follow.
    for (int osc : {324, 364}) {
        // Each oscillator has two waveform parameters, and each follows its own wave type: offset
        // 13 follows offset 7, and offset 26 follows offset 25. For oscillator 1 that is 337 after
        // 331, and 350 after 349.
        const SParameterDefinition* wave = At(osc + 13);
        EXPECT_TRUE(wave->isWaveform);
        EXPECT_EQ(wave->waveTypeParameterIndex, osc + 7);
        EXPECT_TRUE(At(osc + 26)->isWaveform);
        EXPECT_EQ(At(osc + 26)->waveTypeParameterIndex, osc + 25);
    }
    // The arpeggiator lanes are saved only up to the pattern length.
    for (int step = 0; step < 32; ++step) {
        const SParameterDefinition* p = At(36 + step);
        // Index 30 is the arpeggiator's step count. Each lane cell refers to it and carries its
        // own step number, so with a count of 8 the cells with arrayIndex 0 to 7 lie inside the
        // pattern.
        EXPECT_EQ(p->arrayParameterIndex, 30);
        EXPECT_EQ(p->arrayIndex, step);
    }
    // Envelopes and LFOs stand for their modulation sources.
    const struct {
        const char* group;
        int source;
    } sources[] = {{"e1", 14}, {"e2", 15}, {"e3", 16}, {"e4", 17}, {"v1", 12}, {"v2", 13}, {"v3", 23}};
    for (const auto& s : sources) {
        // These numbers count from 0 without the "None" entry of the ModulationSources list.
        // Source 14 for "e1" is therefore stored in a matrix row as 15, as the init patch test
        // expects.
        EXPECT_EQ(m_pRoot->GetSubChunk(s.group)->GetModulationSourceIndex(), s.source) << s.group;
    }
}

// The first part pins the named lists, the second walks all definitions and checks that each
// default fits its kind of parameter.
TEST_F(InstalledDefinitionsTest, ValueListsHaveTheirLengthsAndDefaultsLieInside) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    const struct {
        const char* name;
        int length;
        const char* first;
        const char* last;
    } lists[] = {
        {"EffectTypes", 12, "None", "Compressor"},
        {"FilterTypes", 13, "Ladder LP 12", "Twin Pole HP"},
        {"OscWaveTypes", 11, "Sine", "Audio In Right"},
        {"OscAlgorithms", 17, "Standard", "Bit Depth"},
        {"SubModes", 7, "Sine", "Waveform"},
        {"EnvelopeModels", 4, "Digital", "Oobee"},
        {"LFOMultipliers", 12, "x1/16", "x128"},
        {"LFOTriplets", 3, "Straight", "Triplet"},
        {"LFOTriggerTypes", 4, "Global", "Voice Random"},
        {"ArpModes", 10, "Sequence", "As Played"},
        {"ArpRates", 21, "2/1", "1/32 T"},
        {"ArpVelocityModes", 4, "Step", "Product"},
        {"ArpOrderCommands", 10, "1st", "+2"},
        {"VoiceStealingModes", 5, "Oldest", "Released"},
        {"VoiceTriggerModes", 3, "Retrigger", "Legato Hold"},
        {"RoutingModes", 3, "Split", "Serial"},
        {"ModulationSources", 26, "None", "MIDI Channel"},
        {"ModulationTypes", 2, "Scale", "Add"},
        {"GlobalEngineQuality", 5, "1x", "Preset"},
        {"GlobalEngineBufferSize", 5, "16", "Preset"},
    };
    for (const auto& l : lists) {
        const CParameterValueList* list = metadata->GetValueList(l.name);
        ASSERT_NE(list, nullptr) << l.name;
        // Fatal, because the last element is fetched by this length just below.
        ASSERT_EQ(list->GetNumberOfElements(), l.length) << l.name;
        EXPECT_STREQ(list->GetElement(0)->displayText, l.first) << l.name;
        EXPECT_STREQ(list->GetElement(l.length - 1)->displayText, l.last) << l.name;
        for (int i = 0; i < l.length; ++i) {
            // Values must equal positions, since a stored choice is its position: inserting an
            // entry in the middle would change what saved presets mean.
            EXPECT_EQ(list->GetElement(i)->value, i) << l.name;
        }
    }
    // The filter menu shows a short suffix after the marker.
    EXPECT_STREQ(metadata->GetValueList("FilterTypes")->GetElement(1)->suffix, "LP24");

    for (int i = 0; i < m_pMaster->GetNumberOfParameters(); ++i) {
        const SParameterDefinition* p = At(i);
        // The waveform test comes first so that such a parameter is held to default 0 whether or
        // not it also has a value list.
        if (p->isWaveform) {
            EXPECT_EQ(p->defaultValue, 0) << p->id;
        } else if (p->pValueList != nullptr && !p->pValueList->IsDynamic()) {
            // For a fixed list the default is a position in it, not a scaled cell value: a list of
            // 12 entries allows 0 to 11.
            EXPECT_GE(p->defaultValue, 0) << p->id;
            EXPECT_LT(p->defaultValue, p->pValueList->GetNumberOfElements()) << p->id;
        } else if (p->pValueList != nullptr) {
            // A dynamic list has no fixed length to test against, so only the first position is
            // accepted as a default.
            EXPECT_EQ(p->defaultValue, 0) << p->id;
        } else if (!p->isDiscrete) {
            // Continuous parameters have defaults on a scale of 0 to 127. A discrete parameter
            // without a list falls through all branches and isn't checked here.
            EXPECT_GE(p->defaultValue, 0) << p->id;
            EXPECT_LE(p->defaultValue, 127) << p->id;
        }
    }
}

TEST_F(InstalledDefinitionsTest, OnlyModulatableCellsCarryModulators) {
    const std::set<int> mods = ModulatableIndexes();
    for (int i = 0; i < m_pMaster->GetNumberOfParameters(); ++i) {
        const bool expected = mods.count(i) != 0;
        // Checks both directions: a listed cell without modulators fails, and so does an unlisted
        // one that has them. The loop runs over all 1015 definitions, so commands must have none.
        EXPECT_EQ(At(i)->numberOfModulators != 0, expected) << i << " " << At(i)->id;
    }
    // The live preset hands out exactly those cells, the default routing targets among them.
    auto preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    for (int i = 0; i < CComplexMidiSynthPreset::m_cstNumberOfParameters; ++i) {
        // The preset must agree with the definitions cell by cell. If it returned null for a cell
        // marked modulatable, a matrix row aimed at it would have no value to act on.
        EXPECT_EQ(preset->GetModulateableParameter(i) != nullptr, mods.count(i) != 0) << i;
    }
    for (int target : {414, 429, 444, 459, 356, 396, 359, 399, 340, 380}) {
        // These are named apart from the set so that dropping one from the layout table and the
        // definitions together still fails. For example, 340 is offset 16 of "o1" and 380 the same
        // offset of "o2".
        EXPECT_NE(preset->GetModulateableParameter(target), nullptr) << target;
    }
}

// The keyboard dialog's dropdowns show settings the preset does not store.
TEST_F(InstalledDefinitionsTest, TheLivePresetListsTheChoicesOfSettingsItDoesNotStore) {
    auto preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    const struct {
        const char* tag;
        int count;
    } cases[] = {{"KYBX", 4}, {"KYBO", 8}};
    for (const auto& c : cases) {
        const int index = preset->GetParameterIndex(c.tag);
        // Both tags have indexes above 878 (952 and 949), so the preset has no cell for them, yet
        // it must still return their lists.
        const CParameterValueList* list = preset->GetParameterValueList(index);
        ASSERT_NE(list, nullptr) << c.tag;
        EXPECT_EQ(list->GetNumberOfElements(), c.count) << c.tag;
    }
    // One past the last definition and -1, the result of a failed tag lookup, must both give null,
    // so callers can pass an unresolved index straight in.
    EXPECT_EQ(preset->GetParameterValueList(m_pMaster->GetNumberOfParameters()), nullptr);
    EXPECT_EQ(preset->GetParameterValueList(-1), nullptr);
}

TEST_F(InstalledDefinitionsTest, IdsFitTheirRecordsAndNeverShadowPresetKeys) {
    // Ids and these keys are names in the same preset data, so a parameter id equal to one of them
    // would be ambiguous there.
    const std::set<std::string> keys = {"NMod", "Mnum", "PNAM", "PAUT", "PCOP", "PDES", "PCT1", "PCT2", "PATT",
                                        "PBNK", "SKIN", "VERS", "PRID", "PSCL", "HASH", "PLBF", "PLBP"};
    // Command tags that the skins pass and that happen to spell a preset key: they are never
    // saved or loaded (the preset stores indexes 0 to 878 only).
    const std::set<std::string> commandKeys = {"PAUT", "PBNK", "PDES", "PATT", "PSCL"};
    // Recognises four-character keys made of "MO", "MP" or "M0" and two upper-case hex digits.
    // "MP1F" is such a key; the command tag "MPEM" is not, because 'M' is no hex digit.
    auto isNumberedKey = [](const std::string& id) {
        if (id.size() != 4 ||
            (id.compare(0, 2, "MO") != 0 && id.compare(0, 2, "MP") != 0 && id.compare(0, 2, "M0") != 0)) {
            return false;
        }
        return std::strchr("0123456789ABCDEF", id[2]) != nullptr && std::strchr("0123456789ABCDEF", id[3]) != nullptr;
    };
    std::set<std::string> ids;
    std::set<std::string> waveNames;
    for (int i = 0; i < m_pMaster->GetNumberOfParameters(); ++i) {
        const SParameterDefinition* p = At(i);
        const std::string id = p->id;
        EXPECT_FALSE(id.empty()) << i;
        EXPECT_LE(id.size(), 8u) << id;  // a controller mapping record keeps 8 characters
        // insert reports false for an id already present, so the second of two equal ids is the
        // one named in the failure.
        EXPECT_TRUE(ids.insert(id).second) << "duplicate " << id;
        // The round trip catches ids that are unique as text but that the lookup resolves to
        // another parameter, for instance through a group prefix.
        EXPECT_EQ(Resolve(id), i) << id;
        EXPECT_FALSE(isNumberedKey(id)) << id;
        EXPECT_NE(id.compare(0, 4, "Easy"), 0) << id;
        // The rule is strict for stored parameters. From 879 on, a clash is accepted only for the
        // tags listed in commandKeys, so a new one has to be added there knowingly.
        if (i < CComplexMidiSynthPreset::m_cstNumberOfParameters) {
            EXPECT_EQ(keys.count(id), 0u) << id;
        } else if (keys.count(id) != 0) {
            EXPECT_EQ(commandKeys.count(id), 1u) << id;
        }
        if (p->isWaveform) {
            // The id with "name" appended is reserved for each waveform parameter. "o1w1name" has
            // exactly 8 characters, so it would pass the length check above if somebody used it as
            // an id.
            waveNames.insert(id + "name");
        }
    }
    EXPECT_EQ(waveNames.size(), 10u);  // two per oscillator, three LFOs and three effect LFOs
    for (const std::string& name : waveNames) {
        // Runs after the loop because a clash could come from a parameter defined later than the
        // waveform itself.
        EXPECT_EQ(ids.count(name), 0u) << name;
    }
}

TEST_F(InstalledDefinitionsTest, DefaultsMakeAPlayableInitPatch) {
    auto preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    // Reads the stored value of a fresh preset without a null check, so only indexes from 0 to 878
    // make sense. Stored values have 128 steps per unit: a list position of 2 is 256, and 127 is
    // 16256.
    auto cell = [&](int index) { return *preset->GetParameterAddress(index); };
    // 384 is 3 * 128, position 3 in the wave type list.
    EXPECT_EQ(cell(331), 384);     // oscillator 1 plays the sawtooth wave type
    EXPECT_EQ(cell(337), 0);       // its waveform resource 0
    // For the oscillator and filter state cells 0 means on, so the parts left out of the init
    // patch are the ones with a non-zero value.
    EXPECT_EQ(cell(324), 0);       // oscillator 1 on
    EXPECT_NE(cell(364), 0);       // oscillator 2 off
    EXPECT_EQ(cell(354), 0);       // filter 1 in the path
    EXPECT_NE(cell(394), 0);       // filter 2 off
    EXPECT_EQ(cell(13), 2 * 128);  // serial routing: oscillators, filter 1, filter 2
    EXPECT_EQ(cell(327), 16256);   // full key tracking
    EXPECT_EQ(cell(330), 8192);    // oscillator coarse tune at its centre
    EXPECT_EQ(cell(340), 8192);    // fine tune at its centre
    EXPECT_EQ(cell(2), 64 * 128);  // channel transpose 0
    EXPECT_GE(cell(0), 64 * 128);  // audible master volume
    EXPECT_LT(cell(0), 16256);
    EXPECT_EQ(cell(10), 0);   // layer output level: gain 1, saturating at full scale
    EXPECT_GT(cell(329), 0);  // oscillator volume
    EXPECT_NE(cell(26), 0);   // arpeggiator off
    for (int slot = 20; slot <= 25; ++slot) {
        // Position 0 of EffectTypes is "None"; the six cells are the insert slots "i1" to "i6".
        EXPECT_EQ(cell(slot), 0) << slot;  // no effect in the chain
    }
    // Envelope 1 shapes the amplitude through filter 1's gain (default routing row 8).
    // The header is the record's first member.
    const auto* record = reinterpret_cast<const SComplexMidiSynthChunk*>(preset->GetChunkHeader());
    ASSERT_NE(record, nullptr);
    // Rows count from 0, so this is the ninth slot.
    const SModulationMatrixRow& row8 = record->m_ModulationMatrix[8];
    // The target is stored as a plain parameter index, while the source in the same row is scaled
    // by 128 like a list choice.
    EXPECT_EQ(row8.m_nTarget, 359);
    // Envelope 1 is source 14, and one is added because position 0 of the source list is "None":
    // 15 * 128 = 1920.
    EXPECT_EQ(row8.m_nSource, (14 + 1) * 128);
    EXPECT_GT(cell(414), 0);         // its amount
    EXPECT_GT(cell(409), 0);         // a sustain level that holds the note
    EXPECT_EQ(cell(359), 64 * 128);  // filter gain at unity
}

// The headroom's text shows the gain the layer applies before its saturation: 20 dB times the value.
TEST_F(InstalledDefinitionsTest, HeadroomTextShowsTheLayersGain) {
    auto preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    char text[64];
    // The text follows 20 * value / 16256: half of full scale, 8128, gives 10.0 dB, and full scale
    // gives 20.0 dB.
    const struct {
        int16_t value;
        const char* shown;
    } cases[] = {{0, "0.0 dB"}, {8128, "10.0 dB"}, {16256, "20.0 dB"}};
    for (const auto& c : cases) {
        preset->GetParameterText(c.value, ParameterIndex::kHeadroom, text, sizeof(text), true);
        EXPECT_STREQ(text, c.shown) << c.value;
    }
}

// The committed files are the generator's output, so a change goes through the generator's tables.
// The C++ names of the text types and indexes come from the same tables and are checked with them.
TEST(InstalledDefinitionFiles, MatchTheirGenerator) {
    const std::string root = testsupport::GeneratorRoot();
    // Without the interpreter or the sources there is nothing to compare, so the test is skipped
    // and not failed.
    if (root.empty()) GTEST_SKIP() << "needs python3 and the source tree";
    EXPECT_EQ(0, testsupport::CheckGeneratedFiles(root, "gen_parameter_metadata.py",
                                                  {"resources/OtherResources", "foundation/generated/ParameterNames.h",
                                                   "foundation/generated/CommandTags.h"}));
}

// An option the generator does not know is refused, not taken for the folder to write into.
TEST(InstalledDefinitionFiles, TheGeneratorRefusesAnOptionItDoesNotKnow) {
    const std::string root = testsupport::GeneratorRoot();
    if (root.empty()) GTEST_SKIP() << "needs python3 and the source tree";
    testsupport::TempFolder folder;
    // The command runs inside the temporary folder, so if the option were taken as a relative
    // output path, the folder would appear there and the last check would find it. Error output is
    // discarded because the refusal is expected.
    const std::string command = "cd \"" + folder.Path() + "\" && python3 \"" + root +
                                "/tools/gen/gen_parameter_metadata.py\" --bogus 2>/dev/null";
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code. WEXITSTATUS means something only after a
    // normal exit, so that has to be established first.
    ASSERT_TRUE(WIFEXITED(status));
    // The exact code matters: an uncaught Python exception ends with 1, so a crash isn't mistaken
    // for a refusal.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/--bogus"));
}

}  // namespace
