// Parameter group definitions: included parameters with composed ids, default overrides, tags with or without prefix.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ParameterMetadataFixtures.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "support/TestSupport.h"

namespace {

// Oscillator (7 parameters, one own group-less list), Voice = gl + o1 + o2 + pa (16), Master =
// mv + v (17). The Voice is bypassed by its glide parameter.
std::string Document() {
    // The bypass and amount tags are given as the Oscillator and Voice themselves spell them (by,
    // vo, gl), so the tests can check which prefixes are added when a definition is included.
    return fixtures::MetadataDocument(
        "version=\"61\"",
        "<ParameterDisplayTypes><T id=\"Cents\" index=\"13\"/></ParameterDisplayTypes>"
        "<ParameterValueLists><L id=\"Modes\" index=\"3\"><E index=\"0\" text=\"Poly\"/><E index=\"1\" text=\"Mono\"/>"
        "</L></ParameterValueLists>" +
            fixtures::ParameterChunks(" bypass=\"by\" amountParameter=\"vo\"", " bypass=\"gl\"") +
            fixtures::kMasterParameters);
}

class ParameterChunkTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        const std::string path = m_root.File("ParameterMetadata.xml");
        testsupport::WriteTextFile(path, Document());
        // A return of 1 means the file was accepted. The two pointers fetched next are borrowed
        // from the singleton, so they are only good for the document loaded here.
        ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(path.c_str(), nullptr), 1);
        m_pVoice = CParameterMetadata::GetInstance()->GetChunkDefinition("Voice");
        m_pMaster = CParameterMetadata::GetInstance()->GetMasterChunk();
    }
    void TearDown() override {
        // The singleton outlives the fixture, so its definitions are dropped here to keep them out
        // of the next test.
        CParameterMetadata::GetInstance()->Clear();
        PlatformTest::TearDown();
    }
    CParameterChunk* m_pVoice = nullptr;
    CMasterChunk* m_pMaster = nullptr;
};

TEST_F(ParameterChunkTest, IncludesCopyParametersWithComposedIdentifiersInOrder) {
    ASSERT_EQ(m_pVoice->GetNumberOfParameters(), 16);  // the unknown include contributes nothing
    // Positions follow file order: gl takes 0, o1 fills 1 to 7, o2 fills 8 to 14 and pa lands on
    // 15. A bare "vo" is not found, because the Voice knows the copies only as o1vo and o2vo.
    EXPECT_EQ(m_pVoice->GetParameterIndex("gl"), 0);
    EXPECT_EQ(m_pVoice->GetParameterIndex("o1by"), 1);
    EXPECT_EQ(m_pVoice->GetParameterIndex("o2by"), 8);
    EXPECT_EQ(m_pVoice->GetParameterIndex("pa"), 15);
    EXPECT_EQ(m_pVoice->GetParameterIndex("vo"), -1);
    EXPECT_EQ(m_pVoice->GetParameter(16), nullptr);
    EXPECT_EQ(m_pVoice->GetParameter(-1), nullptr);

    const SParameterDefinition* volume = m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o2vo"));
    EXPECT_STREQ(volume->name, "Osc 2:Volume");
    EXPECT_EQ(volume->textType, 13);
    EXPECT_EQ(volume->numberOfModulators, 1);
    // The index is the place in the Voice, 8 + 1, not the place 1 that vo has inside the
    // Oscillator.
    EXPECT_EQ(volume->index, 9);
    ASSERT_NE(volume->pGroup, nullptr);
    EXPECT_STREQ(volume->pGroup->id, "o2");

    // A list and modulators together: no modulators. The list gives the value count.
    const SParameterDefinition* mode = m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o1mo"));
    EXPECT_EQ(mode->numberOfModulators, 0);
    EXPECT_EQ(mode->numberOfValues, 2);
    EXPECT_STREQ(mode->persistIf.parameter, "o1by");
    // Operation 3 stands for ">=". The condition's tag "by" has gained the o1 prefix like the
    // parameter itself.
    EXPECT_EQ(mode->persistIf.operation, 3);
    EXPECT_EQ(mode->persistIf.parameterIndex, 0);  // kept unresolved
    // Without a value list the count is 128, as for gl here.
    EXPECT_EQ(m_pVoice->GetParameter(0)->numberOfValues, 128);

    const SParameterDefinition* wave = m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o2wv"));
    EXPECT_TRUE(wave->isWaveform);
    EXPECT_EQ(wave->pValueList, nullptr);
    // References between inner parameters are rewritten with the include's prefix too: "wt"
    // becomes o2wt at 8 + 3 = 11, and the array tag "n" becomes o2n at 13. Without that, o2 could
    // not find its own copies.
    EXPECT_EQ(wave->waveTypeParameterIndex, m_pVoice->GetParameterIndex("o2wt"));
    const SParameterDefinition* step = m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o2s1"));
    EXPECT_STREQ(step->arrayParameterId, "o2n");
    EXPECT_EQ(step->arrayIndex, 1);
    EXPECT_EQ(step->arrayParameterIndex, m_pVoice->GetParameterIndex("o2n"));
    // -1 marks a parameter that belongs to no array, since 0 could be a real array index.
    EXPECT_EQ(m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o2by"))->arrayIndex, -1);
}

TEST_F(ParameterChunkTest, DefaultValuesOverrideOnlyTheNamedInnerParameters) {
    // The include says "vo=50,o1vo=60,mo=2". Keys are matched against the inner identifiers, so vo
    // and mo take effect while the composed o1vo=60 matches nothing and the value stays 50.
    EXPECT_EQ(m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o1vo"))->defaultValue, 50);
    EXPECT_EQ(m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o1mo"))->defaultValue, 2);
    EXPECT_EQ(m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o1by"))->defaultValue, 0);
    // o2 is built from the same Oscillator but has no overrides, so 100 and 1 show that the values
    // given for o1 did not change the shared definition.
    EXPECT_EQ(m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o2vo"))->defaultValue, 100);
    EXPECT_EQ(m_pVoice->GetParameter(m_pVoice->GetParameterIndex("o2mo"))->defaultValue, 1);
}

TEST_F(ParameterChunkTest, GroupsResolveTheirTagsInTheOwningDefinition) {
    ASSERT_EQ(m_pVoice->GetNumberOfParameterGroups(), 2);
    const SParameterGroup* o2 = m_pVoice->GetParameterGroup(1);
    EXPECT_STREQ(o2->id, "o2");
    EXPECT_EQ(o2->firstParameter, 8);
    EXPECT_STREQ(o2->bypassTag, "o2by");
    // Indices count from the start of the definition that owns the group: o2 begins at 8 in the
    // Voice, which makes its bypass 8 and its amount parameter 9.
    EXPECT_EQ(o2->bypassIndex, 8);
    EXPECT_EQ(o2->amountIndex, 9);
    EXPECT_EQ(o2->bipolarIndex, 0);  // no bipolar attribute
    EXPECT_EQ(m_pVoice->GetParameterGroup(0)->modulationSourceIndex, 7);

    // The master holds v, then v's nested groups with composed identifiers.
    ASSERT_EQ(m_pMaster->GetNumberOfParameterGroups(), 3);
    const SParameterGroup* nested = m_pMaster->GetParameterGroup(2);
    EXPECT_STREQ(nested->id, "vo2");
    EXPECT_STREQ(nested->name, "Layer:Osc 2");
    // The same o2 seen from the master is one further on, because mv comes first: v starts at 1,
    // and 1 + 8 = 9. Group 0 is v itself, whose bypass is the Voice's gl under the name vgl.
    EXPECT_EQ(nested->firstParameter, 9);
    EXPECT_EQ(nested->bypassIndex, m_pMaster->GetParameterIndex("vo2by"));
    EXPECT_EQ(m_pMaster->GetParameterGroup(0)->bypassIndex, m_pMaster->GetParameterIndex("vgl"));
    EXPECT_EQ(m_pMaster->GetCopyBuffer(), nullptr);
    EXPECT_NE(m_pVoice->GetCopyBuffer(), nullptr);
}

TEST_F(ParameterChunkTest, InstanceTreeResolvesTagsWithAndWithoutTheGroupPrefix) {
    // Only the root is held by a smart pointer; layer and osc2 are plain pointers into its tree
    // and must not be used after it is gone.
    std::unique_ptr<CChunkInstance> root(m_pMaster->CreateChunkInstance());
    CChunkInstance* layer = root->GetSubChunk("v");
    ASSERT_NE(layer, nullptr);
    CChunkInstance* osc2 = layer->GetSubChunk("o2");
    ASSERT_NE(osc2, nullptr);
    const int expected = m_pMaster->GetParameterIndex("vo2vo");
    ASSERT_EQ(expected, 10);

    struct Case {
        CChunkInstance* instance;
        const char* tag;
        int index;
    };
    // A chunk accepts a tag with or without its own prefix, and the answer is the master's index
    // when the second argument is null. The prefix alone names no parameter, and the root does not
    // look through v for a tag that lacks the v.
    const Case cases[] = {
        {osc2, "o2vo", expected},
        {osc2, "vo", expected},
        {osc2, "o2", -1},
        {root.get(), "vo2vo", expected},
        {root->GetSubChunk("vo2"), "vo", expected},
        {layer, "vpa", 16},
        {layer, "o1by", 2},
        {root.get(), "o2vo", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_NE(c.instance, nullptr);
        EXPECT_EQ(c.instance->GetParameterIndex(c.tag, nullptr), c.index);
    }
    // Passing layer as the base counts from the Voice, so mv is left out and 10 becomes 9.
    // GetBypassIndex takes no base and gives the Voice's index 8, where the master's would be 9.
    EXPECT_EQ(osc2->GetParameterIndex("vo", layer), 9);
    EXPECT_EQ(osc2->GetFirstParameterIndex(nullptr), 9);
    EXPECT_EQ(osc2->GetBypassIndex(), 8);

    char name[64];
    // The return value is the length of the full name, 5 + 1 + 5 = 11, even when the limit cuts
    // the text. The limit leaves out the terminator, so 63 fits the 64-byte buffer and 7 yields
    // "Layer/O".
    EXPECT_EQ(osc2->GetName(name, nullptr, 63, '/'), 11);
    EXPECT_STREQ(name, "Layer/Osc 2");
    EXPECT_EQ(osc2->GetName(name, layer, 63, '/'), 5);
    EXPECT_STREQ(name, "Osc 2");
    EXPECT_EQ(osc2->GetName(name, nullptr, 7, '/'), 11);
    EXPECT_STREQ(name, "Layer/O");

    // Tags match regardless of case. A null or empty tag, or the chunk's own tag, returns the
    // chunk itself, while an unknown one returns null.
    EXPECT_EQ(root->GetSubChunk("V"), layer);
    EXPECT_EQ(layer->GetSubChunk("O2"), osc2);
    EXPECT_EQ(root->GetSubChunk(""), root.get());
    EXPECT_EQ(root->GetSubChunk(nullptr), root.get());
    EXPECT_EQ(layer->GetSubChunk("v"), layer);
    EXPECT_EQ(root->GetSubChunk("q9"), nullptr);
    // This position counts child chunks, not parameters: o1 is 0 and o2 is 1.
    EXPECT_EQ(layer->FindIndexOfSubChunk("o2"), 1);
    EXPECT_EQ(layer->FindIndexOfSubChunk("zz"), -1);
    osc2->SetLocked(true);
    EXPECT_TRUE(osc2->IsLocked());
}

}  // namespace
