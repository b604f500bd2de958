// The live preset: defaults and record, value forms, refused indexes, persistence, texts, the modulation matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"
#include "support/TestSupport.h"

namespace {

// The generated metadata and the address loop both run to this count, so the XML describes exactly
// the parameters the preset has.
constexpr int kCount = CComplexMidiSynthPreset::m_cstNumberOfParameters;
// Parameters 100 + t carry display type t (1..41); 200 is discrete with type 13 and no list.
constexpr int kTextTypeBase = 100;
constexpr int kDiscreteCents = 200;
// Discrete, with the five-entry list and default 3; its cell holds the choice times 128, so 3 is
// stored as 384.
constexpr int kFiveValues = 11;
// Of type short: the cell holds the number itself, without the factor 128.
constexpr int kShort = 12;
constexpr int kWaveform = 13;
// Gives the number of array entries in use; the parameter after it is bound to entry 2 through its
// arrayIndex.
constexpr int kArrayLength = 39;
constexpr int kArrayElement = 40;

// A master chunk of 879 parameters "p0".."p878": continuous and modulatable below 699 unless a
// test fixture line says otherwise; the matrix parameters are plain integers.
std::string PresetMetadataXml() {
    std::string xml = "<?xml version=\"1.0\"?>\n<Metadata version=\"61\"><ParameterDisplayTypes>";
    // The index equals the number in the id, so type t here is the same t that ExpectedText
    // switches on.
    for (int t = 1; t <= 41; ++t) {
        xml += "<T id=\"T" + std::to_string(t) + "\" index=\"" + std::to_string(t) + "\"/>";
    }
    xml += "</ParameterDisplayTypes><ParameterValueLists><L id=\"Five\" index=\"0\">";
    for (int e = 0; e < 5; ++e) {
        // The literal puts a backslash and %c behind each word. The text tests expect "Choice2"
        // alone, so the suffix has to be cut off when the text is read.
        xml += "<E index=\"" + std::to_string(e) + "\" text=\"Choice" + std::to_string(e) + "\\%c\"/>";
    }
    xml += "</L></ParameterValueLists><ParameterChunks/><Parameters>";
    // The first matching branch wins, so the matrix range from 699 up is taken out before the
    // single indexes. What matches no branch, such as 356, keeps the continuous form with one
    // modulator.
    for (int i = 0; i < kCount; ++i) {
        std::string attributes = "isDiscrete=\"false\" defaultValue=\"0\" numberOfModulators=\"1\"";
        if (i >= 699) {
            attributes = "isDiscrete=\"true\" type=\"short\" defaultValue=\"0\"";
        } else if (i == 4) {
            // The 99 must not show up later: the defaults test expects a quarter of the engine's
            // maximum polyphony for parameter 4.
            attributes = "isDiscrete=\"true\" defaultValue=\"99\"";
        } else if (i == kFiveValues) {
            attributes = "isDiscrete=\"true\" defaultValue=\"3\" valuesList=\"Five\"";
        } else if (i == kShort) {
            attributes = "isDiscrete=\"true\" type=\"short\" defaultValue=\"300\"";
        } else if (i == kWaveform) {
            // Default 5 with no waves installed: the tests expect it to come out as 0.
            attributes = "isDiscrete=\"true\" type=\"waveform\" defaultValue=\"5\"";
        } else if (i == kArrayElement) {
            attributes = "isDiscrete=\"false\" defaultValue=\"0\" arrayParameterId=\"p39\" arrayIndex=\"2\"";
        } else if (i == kDiscreteCents) {
            attributes = "isDiscrete=\"true\" defaultValue=\"0\" textType=\"T13\"";
        } else if (i == 340) {
            // Defaults of continuous parameters count in steps of 128 cells: 64 becomes cell 8192,
            // which is 8192 / 16256 = 0.504 as a float.
            attributes = "isDiscrete=\"false\" defaultValue=\"64\" numberOfModulators=\"1\"";
        } else if (i > kTextTypeBase && i <= kTextTypeBase + 41) {
            attributes =
                "isDiscrete=\"false\" defaultValue=\"0\" textType=\"T" + std::to_string(i - kTextTypeBase) + "\"";
        }
        xml += "<Parameter id=\"p" + std::to_string(i) + "\" name=\"Param " + std::to_string(i) + "\" " + attributes +
               "/>";
    }
    xml += "</Parameters></Metadata>";
    return xml;
}

// Counts change notifications and keeps the last index; -1 means none has arrived yet.
struct Recorder {
    int calls = 0;
    int lastIndex = -1;
    // Static because the preset takes a plain function pointer; the object comes back through the
    // context argument.
    static void Changed(void* context, int index) {
        auto* self = static_cast<Recorder*>(context);
        ++self->calls;
        self->lastIndex = index;
    }
};

class ComplexMidiSynthPresetTest : public testsupport::PlatformTest {
protected:
    // The engine tables are static, so one calculation serves the whole suite. The local engine is
    // needed just for its limits. The rate of 44100 must match the one in ExpectedText, which
    // divides table values by it.
    static void SetUpTestSuite() {
        CMidiSynthEngine::InitializeStaticTables();
        CMidiSynthEngine engine;
        CMidiSynthEngine::CalculateEnvelopeDurations(44100, engine.GetMinEnvelopeDuration(),
                                                     engine.GetMaxEnvelopeDuration());
        CMidiSynthEngine::CalculateFilterTables(44100, engine.GetMaxFilterFrequency(), 0.5f, 200.0f, 0);
    }
    // The order matters: the base class goes first, then the metadata is loaded, and the preset is
    // built last because it takes its master chunk from the metadata singleton. If loading fails,
    // the ASSERT ends the setup and the test body is skipped, so no test runs on a null preset.
    void SetUp() override {
        PlatformTest::SetUp();
        const std::string path = m_root.File("ParameterMetadata.xml");
        testsupport::WriteTextFile(path, PresetMetadataXml());
        ASSERT_EQ(CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(path.c_str(), nullptr), 1);
        CComplexMidiSynthPreset::InitializeParameterMetadata();
        m_pPreset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    }
    // The preset goes before the metadata is cleared, because it holds a pointer to the master
    // chunk in there. Clearing also drops changes a test made to the definitions.
    void TearDown() override {
        m_pPreset.reset();
        CParameterMetadata::GetInstance()->Clear();
        PlatformTest::TearDown();
    }
    // Reads the raw matrix row in the record, so a test can compare it with the modulation lists
    // kept at the target parameters.
    const SModulationMatrixRow& Row(int r) const { return m_pPreset->GetChunk()->m_ModulationMatrix[r]; }
    // The result is copied into a std::string before the local buffer goes out of scope.
    std::string Text(int16_t value, int index, bool compact) const {
        char text[128];
        return m_pPreset->GetParameterText(value, index, text, sizeof(text), compact);
    }

    std::unique_ptr<CComplexMidiSynthPreset> m_pPreset;
};

TEST_F(ComplexMidiSynthPresetTest, ConstructorLeavesANamedDefaultPresetWithItsRecordHeader) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    EXPECT_STREQ(p.GetName(), "<empty preset>");
    EXPECT_STREQ(p.GetSkinName(), "Quorvaline Blue");
    EXPECT_STREQ(p.GetScaleName(), "Chromatic");
    EXPECT_EQ(p.GetCurrentPresetVersion(), 61);
    EXPECT_EQ(p.GetLoadedPresetVersion(), 61);
    EXPECT_EQ(p.GetNumberOfParameters(), 879);
    EXPECT_EQ(p.GetNumberOfVisibleParameters(), 699);
    EXPECT_EQ(p.m_pMasterChunk, CParameterMetadata::GetInstance()->GetMasterChunk());

    const SComplexMidiSynthChunk* record = p.GetChunk();
    // Compares four bytes and does not rely on a terminator behind the tag.
    EXPECT_EQ(std::memcmp(record->m_Header.m_Tag, "TVPF", 4), 0);
    EXPECT_EQ(record->m_Header.m_nNumber1, 1);
    EXPECT_EQ(record->m_Header.m_nNumber2, 1);
    // The size covers the whole record, header included.
    EXPECT_EQ(record->m_Header.m_nSize, static_cast<int64_t>(sizeof(SComplexMidiSynthChunk)));
    EXPECT_EQ(static_cast<const void*>(p.GetChunkHeader()), static_cast<const void*>(&record->m_Header));

    // Every cell is bound, to the record's fields as laid out.
    for (int i = 0; i < kCount; ++i) {
        EXPECT_NE(p.GetParameterAddress(i), nullptr) << i;
    }
    // 879 is the first index past the end; the last valid one is 878.
    EXPECT_EQ(p.GetParameterAddress(879), nullptr);
    EXPECT_EQ(p.GetModulateableParameter(356), &record->m_Layer.m_Filters[0].m_Cutoff);
    EXPECT_EQ(p.GetModulateableParameter(414), &record->m_Layer.m_Envelopes[0].m_Amount);
    // Matrix cells are grouped by field, 36 rows each: 699 + row is the target, 735 + row the
    // source, 807 + row the amount and 843 + row the via. The via of row 35 is therefore 843 + 35
    // = 878, the last parameter.
    EXPECT_EQ(p.GetParameterAddress(699), &record->m_ModulationMatrix[0].m_nTarget);
    EXPECT_EQ(p.GetParameterAddress(878), &record->m_ModulationMatrix[35].m_nVia);
    EXPECT_EQ(p.GetParameterAddress(549), &record->m_Layer.m_Distortion.m_DriveCurve.segments[3].slope);
    EXPECT_EQ(p.GetModulateableParameter(26), nullptr);  // an int cell is never handed out as modulatable
    EXPECT_EQ(p.GetModulateableParameter(-1), nullptr);
    EXPECT_EQ(p.GetModulateableParameter(900), nullptr);

    EXPECT_EQ(p.GetParameterIndex("p356"), 356);
    EXPECT_STREQ(p.GetParameterName(356), "Param 356");
    EXPECT_EQ(p.GetParameterName(900), nullptr);
    EXPECT_NE(p.GetParameterValueList(kFiveValues), nullptr);
    EXPECT_EQ(p.GetChunkInstance(""), p.GetChunkInstance(nullptr));
}

TEST_F(ComplexMidiSynthPresetTest, ValueFormsConvertBetweenFloatsAndCells) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    // One write and its two results: the integer stored in the cell and the float read back, which
    // can differ from the value written.
    struct Case {
        const char* what;
        int index;
        bool normalised;
        float value;
        int32_t cell;
        float cached;
    };
    // Continuous values scale by 16256 = 127 * 128, so 0.5 gives 8128. A discrete value is
    // multiplied by 128. Normalised, it is first spread over the steps between the choices: 0.6 *
    // 4 = 2.4 becomes choice 2, cell 256. Shorts and matrix targets are stored as they are.
    const Case cases[] = {
        {"continuous", 356, false, 0.5f, 8128, 0.5f},
        {"continuous rounding", 356, false, 1.0f, 16256, 1.0f},
        {"continuous normalised", 356, true, 0.25f, 4064, 0.25f},
        {"discrete", kFiveValues, false, 3.0f, 384, 3.0f},
        {"discrete normalised", kFiveValues, true, 0.6f, 256, 2.0f},
        {"short", kShort, false, 77.0f, 77, 77.0f},
        {"short normalised", kShort, true, 0.5f, 16384, 16384.0f},
        // A wave number spread over the waves installed: none here.
        {"waveform normalised", kWaveform, true, 0.25f, 0, 0.0f},
        {"matrix target", 700, false, 356.0f, 356, 356.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.normalised) {
            // The last argument asks for a notification; these cases have no client to notify.
            p.SetParameterNormalizedFloatValue(c.index, c.value, false);
        } else {
            p.SetParameterFloatValue(c.index, c.value, false);
        }
        EXPECT_EQ(*p.GetParameterAddress(c.index), c.cell);
        EXPECT_FLOAT_EQ(p.GetParameterFloatValue(c.index), c.cached);
    }
}

TEST_F(ComplexMidiSynthPresetTest, OutOfRangeIndexesAreRejectedAndNotifyNobody) {
    Recorder recorder;
    m_pPreset->SetClient(&recorder, &Recorder::Changed, nullptr, nullptr, nullptr);
    // One index above the range and one below it, through both setters, each asking for a
    // notification.
    m_pPreset->SetParameterFloatValue(900, 1.0f, true);
    m_pPreset->SetParameterNormalizedFloatValue(-3, 1.0f, true);
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(m_pPreset->GetParameterFloatValue(900), 0.0f);
    EXPECT_EQ(m_pPreset->GetParameterDefaultFloatValue(900), 0.0f);
    EXPECT_FALSE(m_pPreset->IsParameterPersistable(900));
    // A valid write does reach the recorder, so the zero count above comes from the refusal and
    // not from a client that was never connected.
    m_pPreset->SetParameterFloatValue(356, 0.5f, true);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.lastIndex, 356);
    // Without the notify flag the count stays at 1.
    m_pPreset->SetParameterFloatValue(356, 0.75f, false);
    EXPECT_EQ(recorder.calls, 1);
}

TEST_F(ComplexMidiSynthPresetTest, DefaultsFollowTheMetadataAndTheVoiceLimit) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    EXPECT_FLOAT_EQ(p.GetParameterDefaultFloatValue(kFiveValues), 3.0f);
    EXPECT_EQ(*p.GetParameterAddress(kFiveValues), 384);
    EXPECT_FLOAT_EQ(p.GetParameterDefaultFloatValue(kShort), 300.0f);
    EXPECT_EQ(*p.GetParameterAddress(kShort), 300);
    EXPECT_EQ(p.GetParameterDefaultFloatValue(kWaveform), 0.0f);
    EXPECT_FLOAT_EQ(p.GetParameterDefaultFloatValue(340), 64.0f * 128.0f / 16256.0f);
    EXPECT_EQ(p.GetParameterDefaultValue(kShort), 300);
    // Integer division: a remainder of the polyphony is dropped before the conversion to float.
    EXPECT_FLOAT_EQ(p.GetParameterDefaultFloatValue(4), static_cast<float>(CMidiSynthEngine::GetMaxPolyphony() / 4));

    // Moves the cell to 128 first, so the 384 after the reset must have been written by the reset.
    p.SetParameterFloatValue(kFiveValues, 1.0f, false);
    p.ResetParameters();
    EXPECT_EQ(*p.GetParameterAddress(kFiveValues), 384);
}

TEST_F(ComplexMidiSynthPresetTest, PersistabilityFollowsArrayLengthsAndConditions) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    SParameterDefinition* element = CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(kArrayElement);
    // The metadata names the array by id, "p39"; loading must have turned that into index 39, or
    // the length checks below would test nothing.
    ASSERT_EQ(element->arrayParameterIndex, kArrayLength);
    p.SetParameterFloatValue(kArrayLength, 1.0f / 127.0f, false);  // cell 128: one entry in use
    EXPECT_FALSE(p.IsParameterPersistable(kArrayElement));
    // 2 / 127 * 16256 is cell 256, two entries in use, which is enough for the element with
    // arrayIndex 2.
    p.SetParameterFloatValue(kArrayLength, 2.0f / 127.0f, false);
    EXPECT_TRUE(p.IsParameterPersistable(kArrayElement));

    // Conditions stay unresolved in the metadata; resolved here by hand.
    SParameterDefinition* conditional = CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(50);
    EXPECT_TRUE(p.IsParameterPersistable(50));
    // The definition belongs to the shared master chunk, so the preset sees the change at once.
    // Cell 256 is 2 * 128 and meets the 2 in the condition; cell 384 is 3 * 128 and does not.
    conditional->persistIf = SPersistCondition{"p12", kShort, 1, 2};
    p.SetParameterFloatValue(kShort, 256.0f, false);
    EXPECT_TRUE(p.IsParameterPersistable(50));
    p.SetParameterFloatValue(kShort, 384.0f, false);
    EXPECT_FALSE(p.IsParameterPersistable(50));
    conditional->persistIf.operation = 9;  // no such operator: persisted
    EXPECT_TRUE(p.IsParameterPersistable(50));
}

// The display of a continuous value as the text-type table gives it.
std::string ExpectedText(int type, int v, bool compact) {
    // Both buffers start zeroed, so in compact form the prefix is an empty string and the result
    // is the bare value.
    char out[128] = {};
    char prefix[64] = {};
    if (!compact) {
        // The long form leads with the value in steps of 128 cells: 8192 is shown as 64.
        CStringHelpers::ConvertFloatToString(v / 128.0f, prefix, nullptr, 1, 3, 60, false, true);
        std::strcat(prefix, ", ");
    }
    // Splits the value into a table point and a remainder: 12345 is point 96 with remainder 57,
    // and 16256 is point 127 with remainder 0.
    const int i = v >> 7;
    const int f = v & 127;
    // These tables hold 128 values followed by 128 slopes per cell, so the remainder times the
    // slope interpolates towards the next point.
    auto T = [&](const float* table) { return table[i] + f * table[128 + i]; };
    // The long form drops trailing zeros: a centred type 13 reads "0 cent" there and "0.0 cent" in
    // compact form.
    const bool trim = !compact;
    const int decimals = compact ? 2 : 3;
    auto number = [&](float x, int d, bool sign, const char* unit) {
        CStringHelpers::ConvertFloatToString(x, out, unit, d, 0, 100, sign, trim);
    };
    const float rate = 44100.0f;
    using E = CMidiSynthEngine;
    switch (type) {
        // Uses the table point alone; the remainder has no effect on this text.
        case 1: CStringHelpers::ConvertFrequencyToString(E::fineTunes[i + 64] * 440.0f, out, 100, trim); break;
        case 2:
        case 4:
        case 17:
            // The table counts samples, so dividing by the rate gives seconds.
            CStringHelpers::ConvertDurationToString(T(E::EnvelopeDurationTable.Get()) / rate, out, 100, trim);
            break;
        case 5:
        case 22: CStringHelpers::ConvertFrequencyToString(T(E::FrequencyTable.Get()), out, 100, trim); break;
        case 6: CStringHelpers::ConvertFrequencyToString(T(E::LFOFrequencyTable), out, 100, trim); break;
        case 8:
            CStringHelpers::ConvertDurationToString(static_cast<float>(E::DelayTable.Get()[i]) / rate, out, 100, trim);
            break;
        case 9:
        case 18: number(T(E::VolumeTableDoubleSided), decimals, true, nullptr); break;
        case 10: CStringHelpers::ConvertDurationToString(T(E::LFOFrequencyTable), out, 100, trim); break;
        case 11: number(T(E::FilterQTable.Get()), 1, false, nullptr); break;
        case 12:
        case 19: CStringHelpers::ConvertValueToDbString(T(E::SaturationGainTable), out, 100, trim); break;
        // 8192 is the centre, so full travel runs from -64 to 63.
        case 13: number((v - 8192) / 128.0f, 1, false, "cent"); break;
        case 14:
        // Truncates to a whole step. The 0.01 lifts a value one cell short of a step, such as 127
        // / 128 = 0.992, up to that step; 5000 / 128 = 39.06 stays 39.
        case 15: CStringHelpers::ConvertValueToOctavesSemitones(static_cast<int>(v / 128.0f + 0.01f), out, 100); break;
        case 23: number(T(E::VolumeTable), decimals, false, nullptr); break;
        case 24: number(T(E::LFODetuneTable), 2, false, nullptr); break;
        case 27: number(std::log2(T(E::BitDepthTable)), 1, false, compact ? nullptr : "bits"); break;
        case 28: {
            // No slopes are read here, so the interpolation goes to the neighbouring point. At
            // point 127 the neighbour is the point itself, which keeps the read within the 128
            // points.
            const float* t = E::SampleAndHoldTable;
            number(t[i] + f / 128.0f * (t[i < 127 ? i + 1 : 127] - t[i]), 1, false, compact ? nullptr : "samples");
            break;
        }
        case 29: CStringHelpers::ConvertValueToDbString(T(E::DriveTable), out, 100, trim); break;
        case 30: {
            const float* t = E::FilterQ2Table.Get();
            number(t[i] + f / 128.0f * (t[i < 127 ? i + 1 : 127] - t[i]), 1, false, nullptr);
            break;
        }
        case 36: {
            // Squaring the gain doubles its decibel value.
            const float g = T(E::SaturationGainTable);
            CStringHelpers::ConvertValueToDbString(g * g, out, 100, trim);
            break;
        }
        case 37: {
            // A finer table: 256 values followed by 256 slopes, with 64 cells per point. 12345 is
            // point 192 with remainder 57, and 16256 is point 254.
            const int j = v >> 6;
            CStringHelpers::ConvertFrequencyToString(
                E::LFOFrequencyTable2[j] + (v & 63) * E::LFOFrequencyTable2[256 + j], out, 100, trim);
            break;
        }
        // Linear without a table: 0 gives -20 and 16256 gives 0. The next two types run from 1 to
        // 20 and from 0 to 20 in the same way.
        case 38: number(v * 20.0f / 16256.0f - 20.0f, 1, false, "dB"); break;
        case 39: number(v * 19.0f / 16256.0f + 1.0f, 1, false, nullptr); break;
        case 40: number(v * 20.0f / 16256.0f, 1, false, "dB"); break;
        case 41: CStringHelpers::ConvertValueToDbString(T(E::VolumeTableLinear), out, 100, trim); break;
        // Types without a case of their own, such as 3 and 7, share the linear volume table.
        default: number(T(E::VolumeTableLinear), decimals, false, nullptr); break;
    }
    return std::string(prefix) + out;
}

TEST_F(ComplexMidiSynthPresetTest, EveryTextTypeFormatsThroughItsTableAndConversion) {
    for (int type = 1; type <= 41; ++type) {
        // Both ends, the centre, and two values between table points, so that interpolation is
        // tested too: 5000 is 39 * 128 + 8.
        for (int v : {0, 5000, 8192, 12345, 16256}) {
            for (bool compact : {true, false}) {
                SCOPED_TRACE("type " + std::to_string(type) + " value " + std::to_string(v) +
                             (compact ? " compact" : " long"));
                EXPECT_EQ(Text(static_cast<int16_t>(v), kTextTypeBase + type, compact), ExpectedText(type, v, compact));
            }
        }
    }
    // Fixed anchors that need no table.
    EXPECT_EQ(Text(8192, kTextTypeBase + 13, true), "0.0 cent");
    std::string longForm = Text(8192, kTextTypeBase + 13, false);
    // The number may be padded, so leading spaces are skipped first; rfind with position 0 then
    // tests for a match at the very start.
    EXPECT_EQ(longForm.substr(longForm.find_first_not_of(' ')).rfind("64, ", 0), 0u) << longForm;
    EXPECT_EQ(longForm.substr(longForm.size() - 6), "0 cent");
    EXPECT_EQ(Text(16256, kTextTypeBase + 40, true), "20.0 dB");
    EXPECT_EQ(Text(0, kTextTypeBase + 38, true), "-20.0 dB");
    // Values beyond full scale read the last table point, never past the table.
    EXPECT_EQ(Text(20000, kTextTypeBase + 3, true), ExpectedText(3, 16256, true));
    // A negative value is held at 0 and shows the first table point.
    EXPECT_EQ(Text(-5, kTextTypeBase + 3, true), ExpectedText(3, 0, true));
}

TEST_F(ComplexMidiSynthPresetTest, DiscreteTextsComeFromTheListOrTheValue) {
    EXPECT_EQ(Text(256, kFiveValues, true), "Choice2");  // cut at the suffix marker
    EXPECT_EQ(Text(5 * 128, kFiveValues, true), "");     // beyond the list
    EXPECT_EQ(Text(-128, kFiveValues, true), "");
    // Without a list the text is the cell divided by 128: 200 / 128 = 1.5625 is cut to two
    // decimals. The cent type has no effect on a discrete parameter.
    EXPECT_EQ(Text(200, kDiscreteCents, true), "1.56");
    EXPECT_EQ(Text(256, kDiscreteCents, true), "2.0");
    EXPECT_EQ(Text(300, kShort, true), "300");
    char text[8];
    // The long text has to fit an eight-byte buffer with its terminator, so at most seven
    // characters may remain.
    m_pPreset->GetParameterText(356, text, sizeof(text), false);
    EXPECT_LT(std::strlen(text), sizeof(text));
    m_pPreset->GetParameterText(900, text, sizeof(text), true);
    EXPECT_STREQ(text, "0");
}

TEST_F(ComplexMidiSynthPresetTest, ResetInstallsTheTwelveDefaultRoutingsMirroredInTheLists) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    const int targets[12] = {414, 429, 444, 459, 356, 396, 356, 396, 359, 399, 340, 380};
    // Sources are stored as their number times 128: 1408 is source 11, 2176 is 17 and 3072 is 24.
    const int sources[12] = {1408, 1408, 1408, 1408, 2176, 2304, 1664, 1792, 1920, 2048, 3072, 3072};
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 12);
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Row(r).m_nTarget, targets[r]);
        EXPECT_EQ(Row(r).m_nSource, sources[r]);
        EXPECT_EQ(Row(r).m_nCurve, 8192);
    }
    EXPECT_EQ(Row(8).m_nAmount, 16256);
    EXPECT_EQ(Row(8).m_nType, 0);
    // Row 12 is the first one without a default routing. An unused row has type 128 and target 0.
    EXPECT_EQ(Row(12).m_nType, 128);
    EXPECT_EQ(Row(12).m_nTarget, 0);

    CModulateableParameter* cutoff = p.GetModulateableParameter(356);
    // Cutoff is the target of rows 4 and 6, and its list keeps them in row order: 2176 first, then
    // 1664.
    ASSERT_EQ(cutoff->GetNumberOfModulations(), 2);
    EXPECT_EQ(cutoff->GetModulationSource(0), 2176);
    EXPECT_EQ(cutoff->GetModulationSource(1), 1664);
    EXPECT_EQ(p.GetModulateableParameter(414)->GetModulationType(0), 0);
    // Usage counters start at 0 for source 1, so source 11 is found in slot 10; rows 0 to 3 use
    // it.
    EXPECT_EQ(p.GetModulationSourceUsage(1408 / 128 - 1), 4);
    EXPECT_EQ(p.GetModulationSourceUsage(3072 / 128 - 1), 2);
    // Takes the source number, not the stored cell. Rows 5 and 7 both target 396, and the source
    // decides: 14 is in row 7.
    EXPECT_EQ(p.FindModMatrixIndex(396, 1792 / 128), 7);
    EXPECT_EQ(p.FindModMatrixIndex(396, 1), -1);
    // One slot for each matrix row, enough even if a single source fed them all.
    int16_t foundTargets[36];
    int16_t foundRows[36];
    int count = 0;
    p.GetModulationSourceTargets(1408 / 128, foundTargets, foundRows, count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(foundTargets[3], 459);
    EXPECT_EQ(foundRows[3], 3);

    EXPECT_EQ(p.RemoveModulation(356, 0), 0);  // default routings stay
    EXPECT_EQ(cutoff->GetNumberOfModulations(), 2);

    // With false the default routings are not put back, so the matrix and the lists end up empty.
    // The cleared amount is 8192, the centre, not 0.
    p.ResetModulations(false);
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 0);
    EXPECT_EQ(cutoff->GetNumberOfModulations(), 0);
    EXPECT_EQ(Row(0).m_nTarget, 0);
    EXPECT_EQ(Row(0).m_nAmount, 8192);
}

TEST_F(ComplexMidiSynthPresetTest, AddingClaimsPairsRemovingClearsAndAmountsAreParameters) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    EXPECT_EQ(p.AddModulation(356, 2176, 128, 1000, 0, 8192), 4);  // existing pair: unchanged
    EXPECT_EQ(Row(4).m_nAmount, 8192);

    // A new source claims two rows: row 12 takes the routing, and row 13 gets the same source, via
    // and curve but keeps target 0 until a second target arrives. The used count therefore rises
    // by two.
    EXPECT_EQ(p.AddModulation(360, 640, 128, 9000, 256, 2048), 12);
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 14);
    EXPECT_EQ(Row(13).m_nSource, 640);
    EXPECT_EQ(Row(13).m_nVia, 256);
    EXPECT_EQ(Row(13).m_nCurve, 2048);
    EXPECT_EQ(Row(13).m_nTarget, 0);
    EXPECT_EQ(p.AddModulation(361, 640, 0, 4000, 256, 2048), 13);  // the partner row is taken
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 14);
    ASSERT_EQ(p.GetModulateableParameter(361)->GetNumberOfModulations(), 1);
    EXPECT_EQ(p.GetModulateableParameter(361)->GetModulationAmountShort(0), 4000);

    // A negative amount asks for the full travel from the target's current value.
    p.SetParameterFloatValue(362, 0.5f, false);
    const int row = p.AddModulation(362, 768, 128, -1, 0, 8192);
    // 0.5 puts the target at cell 8128, so half of the remaining 8128 is added to the centre 8192,
    // giving 12256.
    EXPECT_EQ(Row(row).m_nAmount, (16256 - 8128) / 2 + 8192);

    // Matrix amounts as parameters.
    p.SetParameterFloatValue(807 + 12, 0.5f, false);
    // For a matrix amount 0.5 lands on the centre 8192, not on 8128 as with an ordinary continuous
    // parameter. The entry in the target's list follows without a refresh.
    EXPECT_EQ(Row(12).m_nAmount, 8192);
    EXPECT_EQ(p.GetModulateableParameter(360)->GetModulationAmountShort(0), 8192);
    EXPECT_FLOAT_EQ(p.GetParameterFloatValue(807 + 12), 0.5f);
    EXPECT_FLOAT_EQ(p.GetParameterFloatValue(807), 0.0f);

    EXPECT_EQ(p.RemoveModulation(360, 0), 1);
    EXPECT_EQ(p.GetModulateableParameter(360)->GetNumberOfModulations(), 0);
    // Removing clears the target but leaves the source at 640, which the partner row 13 still
    // uses.
    EXPECT_EQ(Row(12).m_nTarget, 0);
    EXPECT_EQ(Row(12).m_nSource, 640);
    // Nothing there: refused, nothing written.
    const SModulationMatrixRow before = Row(13);
    // Three ways to have nothing to remove: an empty list, a position beyond the single entry, and
    // a parameter that cannot be modulated.
    EXPECT_EQ(p.RemoveModulation(360, 0), 0);
    EXPECT_EQ(p.RemoveModulation(361, 5), 0);
    EXPECT_EQ(p.RemoveModulation(26, 0), 0);
    EXPECT_EQ(Row(13).m_nTarget, before.m_nTarget);
    EXPECT_EQ(p.GetModulateableParameter(361)->GetNumberOfModulations(), 1);

    p.ClearModulations(356);  // only default routings: they stay
    EXPECT_EQ(p.GetModulateableParameter(356)->GetNumberOfModulations(), 2);
}

TEST_F(ComplexMidiSynthPresetTest, NoRoutingIsWrittenBeyondTheLastRow) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    // Twelve sources the default routings do not use: each add claims a pair of rows.
    const int16_t sources[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 18, 19, 20};
    // The pairs start at rows 12, 14 and so on up to 34, so twelve adds fill the 24 rows the
    // defaults leave free.
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(
            p.AddModulation(static_cast<int16_t>(360 + n), static_cast<int16_t>(128 * sources[n]), 128, 9000, 0, 8192),
            12 + 2 * n);
    }
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 36);
    EXPECT_EQ(p.AddModulation(500, static_cast<int16_t>(128 * sources[12]), 128, 9000, 0, 8192), -1);
    // This overload names the row itself; 36 is one past the last. The update refuses rows outside
    // 0 to 35 as well, but reports it with 0 instead of -1.
    EXPECT_EQ(p.AddModulation(36, 500, 512, 128, 9000, 0, 8192), -1);
    EXPECT_EQ(p.UpdateModulation(36, 500, 512, 128, 9000, 0, 8192), 0);
    EXPECT_EQ(p.UpdateModulation(-1, 500, 512, 128, 9000, 0, 8192), 0);

    // An odd used count left by a refresh: the next add takes row 35 and the count stops at 36.
    p.ResetModulations(true);
    // Writes the even rows 12 to 34 by number, without the search for a free pair.
    for (int n = 0; n < 12; ++n) {
        p.AddModulation(static_cast<int16_t>(12 + 2 * n), static_cast<int16_t>(361 + n), 256, 128, 9000, 0, 8192);
    }
    p.AddModulation(35, 0, 0, 128, 8192, 0, 8192);
    p.UpdateModulationSources();
    // Row 34 is the last one with a target, so the refresh counts 35 rows, and a single row is
    // left where a pair would normally go.
    ASSERT_EQ(p.GetNumberOfUsedModulations(), 35);
    EXPECT_EQ(p.AddModulation(400, 1024, 128, 9000, 0, 8192), 35);
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 36);
    EXPECT_EQ(Row(35).m_nTarget, 400);
    EXPECT_EQ(p.AddModulation(401, 1152, 128, 9000, 0, 8192), -1);
}

TEST_F(ComplexMidiSynthPresetTest, RefreshMirrorsRowsWrittenDirectlyAndDropsUnsafeSources) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    // The host writes row 12 through the matrix parameters, then the lists are brought in step.
    p.SetParameterFloatValue(699 + 12, 361.0f, false);
    // Fields of one row lie 36 indexes apart and are written one by one; the source 512 is number
    // 4.
    p.SetParameterFloatValue(735 + 12, 512.0f, false);
    p.SetParameterFloatValue(771 + 12, 128.0f, false);
    p.SetParameterFloatValue(807 + 12, 0.75f, false);
    // Direct writes to target and source change the record; this call rebuilds the lists and the
    // used count from it.
    p.UpdateModulationSources();
    ASSERT_EQ(p.GetModulateableParameter(361)->GetNumberOfModulations(), 1);
    EXPECT_EQ(p.GetModulateableParameter(361)->GetModulationSource(0), 512);
    // One more than the twelve defaults: a row written directly claims no partner, unlike one that
    // is added.
    EXPECT_EQ(p.GetNumberOfUsedModulations(), 13);
    // Retargeted directly: the old target loses its entry.
    p.SetParameterFloatValue(699 + 12, 362.0f, false);
    p.UpdateModulationSources();
    EXPECT_EQ(p.GetModulateableParameter(361)->GetNumberOfModulations(), 0);
    EXPECT_EQ(p.GetModulateableParameter(362)->GetNumberOfModulations(), 1);

    // Sources and vias outside 0..24 and curves outside 0..15 never reach the lists.
    const int row = p.AddModulation(355, 26 * 128, 128, 9000, 100 * 128, -4);
    // Must stop here on failure, since the row is used as an array index next.
    ASSERT_GE(row, 0);
    EXPECT_EQ(Row(row).m_nSource, 0);
    EXPECT_EQ(Row(row).m_nVia, 0);
    EXPECT_EQ(Row(row).m_nCurve, 8192);
    const CModulateableParameter* target = p.GetModulateableParameter(355);
    ASSERT_EQ(target->GetNumberOfModulations(), 1);
    EXPECT_EQ(target->GetModulationSource(0), 0);
    // 30000 / 128 is source 234, far above 24; after the refresh the list has to hold source 0
    // instead.
    p.SetParameterFloatValue(735 + 12, 30000.0f, false);
    p.UpdateModulationSources();
    EXPECT_EQ(p.GetModulateableParameter(362)->GetModulationSource(0), 0);
    // Valid source numbers end at 24, so a count in a slot from 25 up would mean a refused source
    // was tallied; source 26, for one, would land in slot 25.
    for (int s = 0; s < CComplexMidiSynthPreset::kNumberOfSourceCounters; ++s) {
        if (s >= 25) {
            EXPECT_EQ(p.GetModulationSourceUsage(s), 0);
        }
    }
}

}  // namespace
