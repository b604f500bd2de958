// The parameter definitions file: refused files and their messages, display types, lists, dynamic lists, host ids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ParameterMetadataFixtures.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CPresetEngineServices.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

namespace {

// The entries carry the edge cases that the tests below rely on: a repeated "Cents", an index that
// is not a number, a text with a "\%" split, a text over 31 characters, and a dynamic list with a
// child element that must be ignored.
const char kSections[] =
    "<ParameterDisplayTypes><T id=\"Cents\" index=\"13\"/><T id=\"Cents\" index=\"99\"/><T id=\"Bad\" index=\"x\"/>"
    "</ParameterDisplayTypes>"
    "<ParameterValueLists>"
    "<L id=\"Modes\" index=\"3\"><E index=\"0\" text=\"Poly\"/><E index=\"1\" text=\"Mono\\%M\" separator=\"true\""
    " menu=\"Play\"/><E index=\"2\" text=\"A very long element text that runs past 31\"/></L>"
    "<L id=\"SynthNumberOfVoices\" index=\"4\"><E index=\"0\" text=\"4\"/><E index=\"1\" text=\"8\"/>"
    "<E index=\"2\" text=\"12\"/><E index=\"3\" text=\"16\"/><E index=\"4\" text=\"24\"/><E index=\"5\" "
    "text=\"32\"/></L>"
    "<L id=\"GlobalScale\" index=\"5\" dynamic=\"true\"><E index=\"0\" text=\"ignored\"/></L>"
    "<L id=\"ProductTag\" index=\"6\" dynamic=\"true\"/>"
    "</ParameterValueLists>";

using fixtures::kMasterParameters;
using fixtures::MetadataDocument;

// The Oscillator carries a category and a path; the Voice has no bypass.
const std::string kChunks =
    fixtures::ParameterChunks(" category=\"Osc\" path=\"Oscillators\" bypass=\"by\" amountParameter=\"vo\"", "");

std::string FullDocument(const std::string& version = "version=\"61\"") {
    // The version text goes straight into the root tag, so passing "" produces a document without
    // a version attribute.
    return MetadataDocument(version, std::string(kSections) + kChunks + kMasterParameters);
}

// The singleton is process-wide; each test loads its own fixture into it.
class ParameterMetadataTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Messages and the registered services are reached through static calls and so survive
        // from one test to the next. Clearing them gives message counts that start at zero and
        // dynamic lists that start without services.
        CUIHelpers::ClearMessages();
        CPresetEngineServices::Register(nullptr);
    }
    void TearDown() override {
        CParameterMetadata::GetInstance()->Clear();
        // FakeServices lives on the stack of the test that registers it, so the registration must
        // not carry over into a later test. The device model is reset for the same reason: it
        // changes how the voice count list is read.
        CPresetEngineServices::Register(nullptr);
        platform::SetDeviceModel("");
        PlatformTest::TearDown();
    }

    // Writes to the same path on every call, so a second load in one test replaces the file as
    // well as the definitions. Returns 1 when the file is accepted and 0 when it is refused.
    int Load(const std::string& xml) {
        const std::string path = m_root.File("ParameterMetadata.xml");
        testsupport::WriteTextFile(path, xml);
        return Metadata()->LoadParametersFromXmlFile(path.c_str(), nullptr);
    }
    // Needs an earlier successful Load, because the identifiers are looked up in the master chunk.
    // Returns 1 or 0 like Load.
    int LoadHostIds(const std::string& text) {
        const std::string path = m_root.File("HostParameterIds.txt");
        testsupport::WriteTextFile(path, text);
        return Metadata()->LoadHostParameterIds(path.c_str());
    }
    static CParameterMetadata* Metadata() { return CParameterMetadata::GetInstance(); }
};

TEST_F(ParameterMetadataTest, RejectsUnreadableWrongVersionAndIncompleteFilesWithTheirMessages) {
    struct Case {
        const char* what;
        std::string xml;
        const char* messageStart;
    };
    // A missing section is reported with the same text as a wrong version. Only a file that has
    // its sections but names an unknown value list gets the third message, so the order of the
    // loader's checks is visible here.
    const Case cases[] = {
        {"malformed", "<Metadata version=\"61\"><Parameters>", "Could not read parameter metadata file: \n"},
        {"no version", FullDocument(""), "Incorrect parameter metadata file version: \n"},
        {"version 60", FullDocument("version=\"60\""), "Incorrect parameter metadata file version: \n"},
        {"no Parameters", MetadataDocument("version=\"61\"", std::string(kSections) + kChunks),
         "Incorrect parameter metadata file version: \n"},
        {"no value lists",
         MetadataDocument("version=\"61\"", std::string("<ParameterDisplayTypes/>") + kChunks + kMasterParameters),
         "Incorrect parameter metadata file version: \n"},
        {"unknown list",
         MetadataDocument("version=\"61\"",
                          std::string(kSections) +
                              "<ParameterChunks/><Parameters><Parameter id=\"a\" name=\"A\" "
                              "isDiscrete=\"true\" defaultValue=\"0\" valuesList=\"Missing\"/></Parameters>"),
         "Incorrect parameter metadata file: \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing inside the loop makes the count of 1 below belong to this case alone.
        CUIHelpers::ClearMessages();
        EXPECT_EQ(Load(c.xml), 0);
        EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
        EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
        const std::string text = CUIHelpers::GetLastMessageText();
        // rfind with position 0 can only match at the start of the text, so this is a prefix test;
        // the path that follows differs from run to run.
        EXPECT_EQ(text.rfind(c.messageStart, 0), 0u) << text;
        EXPECT_NE(text.find(m_root.File("ParameterMetadata.xml")), std::string::npos);
        // A refused file leaves nothing half loaded. This matters most for the unknown list, which
        // is found only after other sections have been accepted.
        EXPECT_EQ(Metadata()->GetMasterChunk(), nullptr);
        EXPECT_EQ(Metadata()->GetNumberOfChunkDefinitions(), 0);
    }
    Load(FullDocument("version=\"60\""));
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), "Incorrect parameter metadata file version: \n" +
                                                    m_root.File("ParameterMetadata.xml") +
                                                    "\nPlease reinstall Mirovel iOS");
}

TEST_F(ParameterMetadataTest, AcceptsVersionSixtyOneInTheLowSixteenBits) {
    // 61 + 3 * 65536 is 196669, which has 61 in its low 16 bits and 3 above them. The file is
    // accepted, and GetVersion returns the masked 61 instead of the full number.
    EXPECT_EQ(Load(FullDocument("version=\"" + std::to_string(61 + 3 * 65536) + "\"")), 1);
    EXPECT_EQ(Metadata()->GetVersion(), 61);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0);
}

TEST_F(ParameterMetadataTest, ReadsDisplayTypesValueListsAndChunksInFileOrder) {
    ASSERT_EQ(Load(FullDocument()), 1);
    CParameterMetadata* m = Metadata();
    EXPECT_EQ(m->GetParameterTextType("Cents"), 13);  // the first entry of a name is kept
    // An index that is not a number gives 0, the same answer as a name that was never defined.
    EXPECT_EQ(m->GetParameterTextType("Bad"), 0);
    EXPECT_EQ(m->GetParameterTextType("Unknown"), 0);

    // Two definitions come from the chunk section; the third is the master, added last under the
    // name "Master" and reachable by that name as the same object.
    ASSERT_EQ(m->GetNumberOfChunkDefinitions(), 3);
    EXPECT_STREQ(m->GetChunkDefinition(0)->GetName(), "Oscillator");
    EXPECT_STREQ(m->GetChunkDefinition(2)->GetName(), "Master");
    EXPECT_EQ(m->GetChunkDefinition("Master"), m->GetMasterChunk());
    EXPECT_EQ(m->GetChunkDefinition("Nothing"), nullptr);
    EXPECT_STREQ(m->GetChunkDefinition("Oscillator")->GetCategory(), "Osc");
    EXPECT_STREQ(m->GetChunkDefinition("Oscillator")->GetPath(), "Oscillators");

    const CParameterValueList* modes = m->GetValueList("Modes");
    ASSERT_NE(modes, nullptr);
    // GetNumber returns the list's index attribute, which only happens to equal the element count
    // here.
    EXPECT_EQ(modes->GetNumber(), 3);
    ASSERT_EQ(modes->GetNumberOfElements(), 3);
    const SParameterValueListElement* mono = modes->GetElement(1);
    EXPECT_EQ(mono->value, 1);
    // The raw text is kept whole, and the "\%" mark splits it into the display text before it and
    // the suffix after it. A text without the mark gets an empty suffix.
    EXPECT_STREQ(mono->text, "Mono\\%M");
    EXPECT_STREQ(mono->displayText, "Mono");
    EXPECT_STREQ(mono->suffix, "M");
    EXPECT_STREQ(mono->menu, "Play");
    EXPECT_TRUE(mono->separatorAfter);
    EXPECT_STREQ(modes->GetElement(0)->suffix, "");
    EXPECT_FALSE(modes->GetElement(0)->separatorAfter);
    // The source text has 42 characters; 31 are kept.
    EXPECT_EQ(std::strlen(modes->GetElement(2)->text), 31u);
    EXPECT_EQ(m->GetValueList("Missing"), nullptr);
}

TEST_F(ParameterMetadataTest, VoiceCountListsDependOnTheDevice) {
    // The model has to be set before the load, since the list is trimmed while it is read. The
    // file offers six entries, of which the iPad model keeps 4 and the iPhone model 2.
    platform::SetDeviceModel("iPad8,1");
    ASSERT_EQ(Load(FullDocument()), 1);
    EXPECT_EQ(Metadata()->GetValueList("SynthNumberOfVoices")->GetNumberOfElements(), 4);
    platform::SetDeviceModel("iPhone12,1");
    ASSERT_EQ(Load(FullDocument()), 1);
    EXPECT_EQ(Metadata()->GetValueList("SynthNumberOfVoices")->GetNumberOfElements(), 2);
}

// Stands in for the engine with two scales and two skins. The engine pointer is ignored
// throughout, so the tests need no real engine.
class FakeServices : public CPresetEngineServices {
public:
    int GetNumberOfScalaScales(CMidiSynthEngine*) override { return 2; }
    // Sets one bit per scale, so loading indices 0 and 1 gives 1 | 2 = 3 and a skipped scale would
    // show up as a missing bit.
    void LoadScalaScale(CMidiSynthEngine*, int index) override { loaded |= 1 << index; }
    const char* GetScalaScaleName(CMidiSynthEngine*, int index) override { return index == 0 ? "Just" : "Pythagorean"; }
    const char* GetScalaScaleGroup(CMidiSynthEngine*, int) override { return "Historic"; }
    int GetNumberOfSkins(CMidiSynthEngine*) override { return 2; }
    const char* GetSkinFullName(CMidiSynthEngine*, int index) override {
        return index == 0 ? "Blue Skin Large" : "Plain";
    }
    const char* GetSkinName(CMidiSynthEngine*, int index) override { return index == 0 ? "Blue Skin" : "Metal"; }
    int GetSkinScale(CMidiSynthEngine*, int) override { return 150; }
    int loaded = 0;
};

TEST_F(ParameterMetadataTest, DynamicListsAnswerFromTheRegisteredEngineServices) {
    ASSERT_EQ(Load(FullDocument()), 1);
    CParameterValueList* scales = Metadata()->GetValueList("GlobalScale");
    ASSERT_EQ(scales->GetNumberOfElements(), 1);  // no scales: "Preset" alone, children ignored
    EXPECT_STREQ(scales->GetElement(0)->text, "Preset");
    EXPECT_TRUE(scales->GetElement(0)->separatorAfter);
    ASSERT_EQ(Metadata()->GetValueList("ProductTag")->GetNumberOfElements(), 1);
    EXPECT_STREQ(Metadata()->GetValueList("ProductTag")->GetElement(0)->text, "(Show all)");

    FakeServices services;
    CPresetEngineServices::Register(&services);
    // The list was filled during the load, when no services were registered, so it has to be
    // populated again to pick up the new ones.
    scales->PopulateList();
    ASSERT_EQ(scales->GetNumberOfElements(), 3);
    EXPECT_EQ(services.loaded, 3);
    // "Preset" holds place 0, so the scale with service index 1 becomes element 2 with value 2.
    EXPECT_EQ(scales->GetElement(2)->value, 2);
    EXPECT_STREQ(scales->GetElement(2)->displayText, "Pythagorean");
    EXPECT_STREQ(scales->GetElement(2)->menu, "Historic");

    // A skin list built from the same services: suffix "<name before ' Skin'>-<scale>%".
    const std::string xml = MetadataDocument("version=\"61\"",
                                             "<ParameterDisplayTypes/><ParameterValueLists>"
                                             "<L id=\"GlobalSkin\" index=\"0\" dynamic=\"true\"/>"
                                             "</ParameterValueLists><ParameterChunks/><Parameters/>");
    // The services are still registered, so this load fills the skin list without a PopulateList
    // call. It also shows that the chunk and parameter sections must be present but may be empty.
    ASSERT_EQ(Load(xml), 1);
    const CParameterValueList* skins = Metadata()->GetValueList("GlobalSkin");
    ASSERT_EQ(skins->GetNumberOfElements(), 3);
    EXPECT_STREQ(skins->GetElement(0)->text, "Preset");
    EXPECT_EQ(skins->GetElement(1)->value, 1);
    // The text comes from the full skin name and the menu from the short one.
    EXPECT_STREQ(skins->GetElement(1)->text, "Blue Skin Large");
    EXPECT_STREQ(skins->GetElement(1)->menu, "Blue Skin");
    // "Blue Skin" is cut before " Skin" to "Blue", then the scale 150 is added. "Metal" has no
    // such ending, so its suffix is the bare name without a scale, although the scale is 150 there
    // too.
    EXPECT_STREQ(skins->GetElement(1)->suffix, "Blue-150%");
    EXPECT_STREQ(skins->GetElement(2)->suffix, "Metal");
}

TEST_F(ParameterMetadataTest, PersistConditionsParseAsIdentifierOperatorAndInteger) {
    struct Case {
        const char* text;
        const char* parameter;
        int operation;
        int value;
    };
    // The operator codes are 0 for !=, 1 for ==, 2 for >, 3 for >=, 4 for < and 5 for <=. Text
    // after the number leaves the value untouched, an unknown operator leaves only the operation
    // untouched, and an identifier is cut to 8 characters.
    const Case cases[] = {
        {"o1wt >= 3", "o1wt", 3, 3}, {"a == 2", "a", 1, 2}, {"a != 7", "a", 0, 7},
        {"a > 1", "a", 2, 1},        {"a < 4", "a", 4, 4},  {"a <= 5", "a", 5, 5},
        {"a >= 3 x", "a", 3, -9},    {"a ~ 3", "a", -5, 3}, {"longidentifier == 1", "longiden", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The starting values are ones that no case produces, so a field still holding -5 or -9
        // was not written by the parser.
        SPersistCondition condition{"old", 4, -5, -9};
        CParameterMetadata::ParsePersistCondition(c.text, &condition);
        EXPECT_STREQ(condition.parameter, c.parameter);
        EXPECT_EQ(condition.operation, c.operation);
        EXPECT_EQ(condition.value, c.value);
        EXPECT_EQ(condition.parameterIndex, 4);  // never resolved here
    }
    SPersistCondition condition{"old", 4, 1, 2};
    // Null text clears the parameter and sets its index to 0, unlike the cases above that leave
    // the index at 4. The operation keeps its old value.
    CParameterMetadata::ParsePersistCondition(nullptr, &condition);
    EXPECT_STREQ(condition.parameter, "");
    EXPECT_EQ(condition.parameterIndex, 0);
    EXPECT_EQ(condition.operation, 1);
}

TEST_F(ParameterMetadataTest, HostIdsSkipBlankLinesAndAcceptEveryLineEnd) {
    ASSERT_EQ(Load(FullDocument()), 1);
    const CMasterChunk* master = Metadata()->GetMasterChunk();
    const int volume = master->GetParameterIndex("vo1vo");
    ASSERT_GE(volume, 0);
    // The text mixes CRLF, LF and a lone CR, and the last line has no ending. Blank lines take no
    // host number, so vo1vo is host parameter 1 and vpa is 3.
    ASSERT_EQ(LoadHostIds("mv\r\n\r\nvo1vo\n\nvo2mo\rvpa"), 1);
    ASSERT_EQ(Metadata()->GetNumberOfHostParameters(), 4);
    EXPECT_EQ(Metadata()->GetInternalParameterIndex(0), 0);
    EXPECT_EQ(Metadata()->GetInternalParameterIndex(1), volume);
    EXPECT_EQ(Metadata()->GetInternalParameterIndex(3), master->GetParameterIndex("vpa"));
    // Out-of-range numbers give -1 in both directions, and so does a master parameter that the
    // file does not list, such as vgl.
    EXPECT_EQ(Metadata()->GetInternalParameterIndex(4), -1);
    EXPECT_EQ(Metadata()->GetInternalParameterIndex(-1), -1);
    EXPECT_EQ(Metadata()->GetHostParameterIndex(volume), 1);
    EXPECT_EQ(Metadata()->GetHostParameterIndex(master->GetParameterIndex("vgl")), -1);
    EXPECT_EQ(Metadata()->GetHostParameterIndex(master->GetNumberOfParameters()), -1);
    EXPECT_STREQ(Metadata()->GetHostParameterName(2), "vo2mo");

    // Listed twice: the internal-to-host table keeps the last number.
    ASSERT_EQ(LoadHostIds("mv\nvo1vo\nmv\n"), 1);
    EXPECT_EQ(Metadata()->GetHostParameterIndex(0), 2);
}

TEST_F(ParameterMetadataTest, HostIdsNamingUnknownOrTooManyParametersAreRefused) {
    ASSERT_EQ(Load(FullDocument()), 1);
    // A good list is loaded first so that the failures below can show that the old mapping is
    // dropped, not kept.
    ASSERT_EQ(LoadHostIds("mv\n"), 1);
    const int count = Metadata()->GetMasterChunk()->GetNumberOfParameters();

    EXPECT_EQ(LoadHostIds("mv\nnothing\n"), 0);
    EXPECT_NE(CUIHelpers::GetLastMessageText().find("nothing"), std::string::npos);
    EXPECT_EQ(Metadata()->GetNumberOfHostParameters(), 0);
    // mv is on the first line and was host parameter 0 a moment ago, yet it maps to nothing once a
    // later line is refused.
    EXPECT_EQ(Metadata()->GetHostParameterIndex(0), -1);

    std::string tooMany;
    // The loop runs to count inclusive, giving 18 lines for 17 parameters. The identifiers are all
    // known, which leaves the number of lines as the only reason to refuse the file.
    for (int i = 0; i <= count; ++i) {
        tooMany += "mv\n";
    }
    CUIHelpers::ClearMessages();
    EXPECT_EQ(LoadHostIds(tooMany), 0);
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
    EXPECT_EQ(Metadata()->GetNumberOfHostParameters(), 0);

    EXPECT_EQ(Metadata()->LoadHostParameterIds(m_root.File("missing.txt").c_str()), 0);
}

}  // namespace
