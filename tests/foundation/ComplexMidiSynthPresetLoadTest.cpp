// The live preset's persistence over the installed definitions: round trips, upgrades, corrupt chunks, bank redirection, staged loads, parameter groups and controller mappings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "PresetContainerFixtures.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetBank.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/SParameterDefinition.h"
#include "platform/foundation/CUIHelpers.h"
#include "support/GroupCopies.h"
#include "support/TestSupport.h"

namespace {

constexpr int kCount = CComplexMidiSynthPreset::m_cstNumberOfParameters;
// Installed layout used here.
constexpr int kVoiceMode = 5;   // discrete, 5 values
constexpr int kOsc1Type = 331;  // wave type of kOsc1Wave
constexpr int kOsc1Wave = 337;
constexpr int kOsc1Level = 329;   // continuous, modulatable
constexpr int kOsc1Voices = 325;  // discrete unison count, 16 values
constexpr int kCutoff = 356;

using Bytes = std::vector<uint8_t>;

// Wave resources, banks and global mappings the tests control; references are counted per
// (kind, index).
class FakeServices : public CPresetEngineServices {
public:
    int GetWaveResourceIndexByName(CMidiChannel*, int kind, const char* name) override {
        auto it = names.find({kind, name});
        return it != names.end() ? it->second : -1;
    }
    int GetWaveResourceIndexByChecksum(CMidiChannel*, int kind, long long checksum, int) override {
        auto it = checksums.find({kind, checksum});
        return it != checksums.end() ? it->second : -1;
    }
    bool GetWaveResourceInfo(CMidiChannel*, int kind, int index, long long* checksum, char* name, int size) override {
        *checksum = 1000 * kind + index;
        std::snprintf(name, static_cast<size_t>(size), "Cat\\Wave%d", index);
        return true;
    }
    void LoadWaveResource(CMidiChannel*, int kind, int index) override { ++references[{kind, index}]; }
    void ReleaseWaveResource(CMidiChannel*, int kind, int index) override {
        --references[{kind, index}];
        ++releases;
    }
    CPresetBank* GetPresetBank(const char* path) override { return bank && bankPath == path ? bank : nullptr; }
    int GetNumberOfGlobalMidiMappings() override { return static_cast<int>(globals.size()); }
    bool GetGlobalMidiMapping(int i, int16_t* controller, int16_t* parameter, int16_t* channel) override {
        *controller = globals[static_cast<size_t>(i)][0];
        *parameter = globals[static_cast<size_t>(i)][1];
        *channel = globals[static_cast<size_t>(i)][2];
        return true;
    }
    const char* GetUserEmailAddress() override { return "User@Example.com"; }

    std::map<std::pair<int, std::string>, int> names;
    std::map<std::pair<int, long long>, int> checksums;
    std::map<std::pair<int, int>, int> references;
    int releases = 0;
    CPresetBank* bank = nullptr;
    std::string bankPath;
    std::vector<std::vector<int16_t>> globals;
};

std::string ResourceFolder() {
    char root[512];
    return CUIHelpers::GetDllPath(root, sizeof root) ? std::string(root) + "/OtherResources" : std::string();
}

// The codec's table as a chunk of the given type.
Bytes ChunkOf(KWChunkDataParser& codec, int32_t type = MakeFourCC("tv1t")) {
    const int32_t size = codec.GetChunkSize();
    Bytes bytes(static_cast<size_t>(size), 0);
    auto* chunk = reinterpret_cast<SPlugInChunk*>(bytes.data());
    chunk->m_nVersion = 1;
    chunk->m_nMakerCode = MakeFourCC("drvo");
    chunk->m_nProductCode = MakeFourCC("tv1p");
    chunk->m_nChunkType = type;
    chunk->m_nChunkId = MakeFourCC("elck");
    EXPECT_EQ(codec.GetChunkData(chunk, size), 0);
    return bytes;
}

bool Decode(KWChunkDataParser* codec, const Bytes& bytes) {
    codec->Clear();
    if (!codec->ReserveChunkBuffer(static_cast<int32_t>(bytes.size()))) return false;
    std::memcpy(codec->GetChunkBuffer(), bytes.data(), bytes.size());
    return codec->LoadChunk(codec->GetChunkBuffer(), false, static_cast<int32_t>(bytes.size())) == 0;
}

class PresetLoadTest : public testsupport::PlatformTest {
protected:
    static void SetUpTestSuite() {
        s_nLoaded = CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
            (ResourceFolder() + "/ParameterMetadata.xml").c_str(), nullptr);
    }
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }

    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_EQ(s_nLoaded, 1);
        CPresetEngineServices::Register(&m_Services);
        CComplexMidiSynthPreset::InitializeParameterMetadata();
        m_pPreset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
        m_pOther = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
        // The suite shares the definitions and the group copies with them.
        testsupport::ForgetGroupCopies(m_pPreset->GetChunkInstance(nullptr));
    }
    void TearDown() override {
        m_pPreset.reset();
        m_pOther.reset();
        CPresetEngineServices::Register(nullptr);
        PlatformTest::TearDown();
    }
    int32_t Cell(CComplexMidiSynthPreset& p, int i) { return *p.GetParameterAddress(i); }
    // A minimal version-61 chunk with extra entries added by the caller.
    KWChunkDataParser& Fresh() {
        m_Codec.Clear();
        m_Codec.AddInt16("VERS", 61);
        return m_Codec;
    }
    // Decodes into the preset's codec, loads and applies; the LoadPreset result.
    int LoadAndApply(CComplexMidiSynthPreset& p, const Bytes& bytes) {
        EXPECT_TRUE(Decode(p.GetPresetCodec(), bytes));
        const int result = p.LoadPreset(false, ePresetLoadSourceFile, 0);
        if (result == 0) {
            p.Lock();
            EXPECT_EQ(p.CopyTemporaryParameters(false), 1);
            p.Unlock();
        }
        return result;
    }

    static int s_nLoaded;
    FakeServices m_Services;
    KWChunkDataParser m_Codec;
    std::unique_ptr<CComplexMidiSynthPreset> m_pPreset;
    std::unique_ptr<CComplexMidiSynthPreset> m_pOther;
};

int PresetLoadTest::s_nLoaded = 0;

TEST_F(PresetLoadTest, SaveThenLoadReproducesCellsMatrixMappingsAndTexts) {
    CComplexMidiSynthPreset& a = *m_pPreset;
    // Every visible non-waveform cell gets a value inside its range that differs from its default.
    for (int i = 0; i < 699; ++i) {
        const SParameterDefinition* p = CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(i);
        if (p == nullptr || p->isWaveform || i == 4 || i == 498) continue;
        int32_t value = 0;
        if (p->isShort) {
            value = (i * 7) % 300;
        } else if (p->isDiscrete) {
            const int n = p->numberOfValues > 1 ? p->numberOfValues : 2;
            value = ((i % (n - 1)) + 1) * 128;
        } else {
            value = (i * 37) % 16257;
        }
        *a.GetParameterAddress(i) = value;
    }
    *a.GetParameterAddress(498) = 128;
    a.AddModulation(kCutoff, 5 * 128, 128, 9000, 3 * 128, 2 * 1024);
    a.AddModulation(kOsc1Level, 7 * 128, 0, 4000, 0, 8192);
    SParameterTransformation t;
    t.m_fScale = 123.0f;
    t.m_Reserved[0] = 9;
    a.AddControllerParameterMapping(1, kCutoff, 0, false, t);
    a.AddControllerParameterMapping(120, kOsc1Level, 3);
    a.AddControllerParameterMapping(7, 0, 15);  // master volume
    std::strcpy(const_cast<char*>(a.GetPresetAuthor()), "Author");
    a.SetName("Round");
    a.NewPresetId(const_cast<char*>(a.GetPresetId()));
    a.UpdateModulationSources();  // derived cells (the drive curve) in their normal form
    ASSERT_EQ(a.SavePreset(true, ePresetSaveDestinationFile), 0);
    long long hash = 0;
    ASSERT_TRUE(a.GetPresetCodec()->FindInt64("HASH", &hash));
    EXPECT_EQ(hash, a.GetHashCode());

    CComplexMidiSynthPreset& b = *m_pOther;
    ASSERT_EQ(LoadAndApply(b, ChunkOf(*a.GetPresetCodec())), 0);
    for (int i = 0; i < 699; ++i) {
        if (a.IsParameterPersistable(i)) {
            EXPECT_EQ(Cell(b, i), Cell(a, i)) << i;
        }
    }
    ASSERT_EQ(b.GetNumberOfUsedModulations(), a.GetNumberOfUsedModulations());
    for (int r = 0; r < a.GetNumberOfUsedModulations(); ++r) {
        const SModulationMatrixRow& x = a.GetChunk()->m_ModulationMatrix[r];
        const SModulationMatrixRow& y = b.GetChunk()->m_ModulationMatrix[r];
        EXPECT_EQ(y.m_nTarget, x.m_nTarget) << r;
        EXPECT_EQ(y.m_nSource, x.m_nSource) << r;
        EXPECT_EQ(y.m_nType, x.m_nType) << r;
        EXPECT_EQ(y.m_nAmount, x.m_nAmount) << r;
        EXPECT_EQ(y.m_nVia, x.m_nVia) << r;
        EXPECT_EQ(y.m_nCurve, x.m_nCurve) << r;
    }
    EXPECT_EQ(b.GetNumberOfControllerMappings(), 3);
    const SControllerMapping* m = b.GetControllerMapping(0, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nParameters[0], kCutoff);
    EXPECT_EQ(m->m_Transformations[0].m_fScale, 123.0f);
    EXPECT_EQ(m->m_Transformations[0].m_Reserved[0], 9);
    ASSERT_NE(b.GetControllerMapping(3, 120), nullptr);
    ASSERT_NE(b.GetControllerMapping(15, 7), nullptr);
    EXPECT_EQ(b.GetControllerMapping(15, 7)->m_nParameters[0], 0);
    EXPECT_STREQ(b.GetName(), "Round");
    EXPECT_STREQ(b.GetPresetAuthor(), "Author");
    EXPECT_STREQ(b.GetPresetId(), a.GetPresetId());
    EXPECT_EQ(b.GetCurrentPresetVersion(), 61);
}

// A save beside the render copies the values under the preset lock and builds the chunk after
// it: the chunk built from the copy, in a codec of the caller's, is the one of the copy's
// instant, whatever the preset changes meanwhile (its cells, a wave type that says how its
// waves are saved, its matrix, mappings and texts).
TEST_F(PresetLoadTest, ValuesCopiedAtOneInstantBuildThatInstantsChunkInACodecOfTheirOwn) {
    CComplexMidiSynthPreset& a = *m_pPreset;
    *a.GetParameterAddress(kCutoff) = 9000;
    *a.GetParameterAddress(kOsc1Wave) = 4;
    a.AddModulation(kCutoff, 5 * 128, 128, 9000, 3 * 128, 2 * 1024);
    a.AddControllerParameterMapping(1, kCutoff, 0);
    a.SetName("Copied");
    SPlugInChunk* chunk = nullptr;
    int32_t size = 0;
    ASSERT_EQ(a.BuildPresetChunk(true, ePresetSaveDestinationHost, &chunk, &size), 0);
    const Bytes atTheCopy(reinterpret_cast<const uint8_t*>(chunk), reinterpret_cast<const uint8_t*>(chunk) + size);
    const auto values = std::make_unique<CComplexMidiSynthPreset::SSavedValues>();
    a.CopySavedValues(*values);

    *a.GetParameterAddress(kCutoff) = 100;
    *a.GetParameterAddress(kOsc1Type) = 6 * 128;
    a.AddModulation(kOsc1Level, 7 * 128, 0, 4000, 0, 8192);
    a.AddControllerParameterMapping(120, kOsc1Level, 3);
    a.SetName("Changed since");
    KWChunkDataParser codec;
    ASSERT_EQ(a.BuildPresetChunk(*values, true, codec, &chunk, &size), 0);
    EXPECT_TRUE(Bytes(reinterpret_cast<const uint8_t*>(chunk), reinterpret_cast<const uint8_t*>(chunk) + size) ==
                atTheCopy);
    // The preset's own save has the values of now.
    ASSERT_EQ(a.BuildPresetChunk(true, ePresetSaveDestinationHost, &chunk, &size), 0);
    EXPECT_FALSE(Bytes(reinterpret_cast<const uint8_t*>(chunk), reinterpret_cast<const uint8_t*>(chunk) + size) ==
                 atTheCopy);
}

TEST_F(PresetLoadTest, WaveformParametersSaveChecksumAndNameAndResolveOnLoad) {
    CComplexMidiSynthPreset& a = *m_pPreset;
    *a.GetParameterAddress(kOsc1Type) = 6 * 128;
    *a.GetParameterAddress(kOsc1Wave) = 4;
    a.SavePreset(true, ePresetSaveDestinationFile);
    long long checksum = 0;
    char name[64];
    ASSERT_TRUE(a.GetPresetCodec()->FindInt64("o1w1", &checksum));
    ASSERT_TRUE(a.GetPresetCodec()->FindChar("o1w1name", name, sizeof name));
    EXPECT_EQ(checksum, 6004);
    EXPECT_STREQ(name, "Cat\\Wave4");
    const Bytes bytes = ChunkOf(*a.GetPresetCodec());

    // Found by name.
    m_Services.names[{6, "Cat\\Wave4"}] = 9;
    m_Services.references.clear();
    CComplexMidiSynthPreset& b = *m_pOther;
    ASSERT_EQ(LoadAndApply(b, bytes), 0);
    EXPECT_EQ(Cell(b, kOsc1Wave), 9);
    EXPECT_EQ((m_Services.references[{6, 9}]), 1);
    for (int i = 0; i < b.GetNumberOfLoadMessages(); ++i) {
        EXPECT_EQ(std::string(b.GetLoadMessage(i)).find("Cat\\Wave4"), std::string::npos);
    }

    // Found nowhere: resource 0 and a message naming the parameter and the stored name.
    m_Services.names.clear();
    ASSERT_EQ(LoadAndApply(b, bytes), 0);
    EXPECT_EQ(Cell(b, kOsc1Wave), 0);
    const std::string expected = std::string("Missing waveform for ") +
                                 CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(kOsc1Wave)->name +
                                 " : Cat\\Wave4";
    bool found = false;
    for (int i = 0; i < b.GetNumberOfLoadMessages(); ++i) found = found || expected == b.GetLoadMessage(i);
    EXPECT_TRUE(found);
    // The resource the parameter played before (9) was given back after the apply.
    EXPECT_EQ((m_Services.references[{6, 9}]), 0);
}

TEST_F(PresetLoadTest, UpgradesAndVersionLimits) {
    struct Case {
        const char* name;
        bool writeVersion;
        int16_t version;
        int16_t p30, p12;
        const char* scale;
        int32_t want30, want12, want6;
        const char* wantScale;
    };
    const Case cases[] = {
        {"absent version is 58", false, 0, 2048 + 5, 256, "EqualTempered", 1920, 128, 256, "Chromatic"},
        {"60 drops low bits", true, 60, 1000, 0, "EqualTempered", 896, 0, 0, "Chromatic"},
        {"61 untouched", true, 61, 1000, 128, "EqualTempered", 1000, 128, -1, "EqualTempered"},
    };
    for (const Case& c : cases) {
        KWChunkDataParser& codec = m_Codec;
        codec.Clear();
        if (c.writeVersion) codec.AddInt16("VERS", c.version);
        codec.AddInt16("arns", c.p30);
        codec.AddInt16("plmd", c.p12);
        codec.AddInt16("vtmd", 128);
        codec.AddChar("PSCL", c.scale);
        CComplexMidiSynthPreset& p = *m_pPreset;
        ASSERT_EQ(LoadAndApply(p, ChunkOf(codec)), 0) << c.name;
        EXPECT_EQ(Cell(p, 30), c.want30 > 32 * 128 ? 32 * 128 : c.want30) << c.name;
        EXPECT_EQ(Cell(p, 12), c.want12) << c.name;
        EXPECT_EQ(Cell(p, 6), c.want6 < 0 ? 128 : c.want6) << c.name;
        EXPECT_STREQ(p.GetScaleName(), c.wantScale) << c.name;
        EXPECT_EQ(Cell(p, 498), 128) << c.name;
    }

    // A newer preset is refused and leaves the live preset and its staging alone.
    *m_pPreset->GetParameterAddress(kOsc1Level) = 777;
    Fresh().AddInt16("VERS", 62);
    m_Codec.AddInt16("o1vl", 5);
    EXPECT_TRUE(Decode(m_pPreset->GetPresetCodec(), ChunkOf(m_Codec)));
    EXPECT_EQ(m_pPreset->LoadPreset(false, ePresetLoadSourceFile, 0), 1);
    EXPECT_FALSE(m_pPreset->IsLoadPending());
    m_pPreset->SetRendering(true);
    EXPECT_EQ(m_pPreset->CopyTemporaryParameters(false), 0);
    EXPECT_EQ(Cell(*m_pPreset, kOsc1Level), 777);
}

TEST_F(PresetLoadTest, TextsSkinFactoryBankAndPresetId) {
    Fresh().AddChar("SKIN", "Old Quorvaline Skin Dark");
    m_Codec.AddChar("PATT", "Factory Warm");
    m_Codec.AddChar("PNAM", "Pad");
    CComplexMidiSynthPreset& p = *m_pPreset;
    ASSERT_EQ(LoadAndApply(p, ChunkOf(m_Codec)), 0);
    EXPECT_STREQ(p.GetSkinName(), "Old Quorvaline Blue Dark");
    EXPECT_STREQ(p.GetPresetBank(), "Factory Presets");
    EXPECT_STREQ(p.GetName(), "Pad");
    const std::string id = p.GetPresetId();
    ASSERT_EQ(id.size(), 16u);
    const uint32_t hash = CStringHelpers::GetHashCodeLowercase("user@example.com");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(id[static_cast<size_t>(i)], 'A' + ((hash >> (28 - 4 * i)) & 15)) << i;
    for (int i = 8; i < 16; ++i) EXPECT_TRUE(id[static_cast<size_t>(i)] >= 'a' && id[static_cast<size_t>(i)] <= 'p');
}

// Out-of-range values load clamped; entries that cannot be used are dropped.
TEST_F(PresetLoadTest, CorruptValuesLoadClamped) {
    auto packed = [](uint64_t via, uint64_t source, uint64_t type, uint64_t amount, uint64_t curve) {
        return static_cast<long long>((via & 0x7F) | (source & 0xFF80) | ((type & 0xFFFF) << 16) |
                                      ((amount & 0xFFFF) << 32) | ((curve & 0xFFFF) << 48));
    };
    KWChunkDataParser& c = Fresh();
    c.AddInt16("vsmd", 30000);  // discrete, 5 values
    c.AddInt16("o1nv", -300);   // unison count below its list
    c.AddInt16("o1vl", 20000);  // continuous above 16384
    c.AddInt16("f1cf", -5);     // continuous below 0
    c.AddInt16("NMod", 1000);   // more rows than the matrix holds
    for (int r = 0; r < 12; ++r) {
        char key[8];
        std::snprintf(key, sizeof key, "MO%02X", r);
        c.AddInt64(key, packed(0, 128, 0, 0, 8192));
        std::snprintf(key, sizeof key, "MP%02X", r);
        c.AddChar(key, "f1cf");
    }
    c.AddInt64("MO0C", packed(127, 0xFF80, 0x7FFF, 0xFFFF, 0xFFFF));  // bad via, source, curve, amount
    c.AddChar("MP0C", "o1vl");
    c.AddInt64("MO0D", packed(0, 256, 128, 9000, 8192));
    c.AddChar("MP0D", "zzzz");  // unknown target: dropped
    c.AddInt16("Mnum", 30000);
    uint8_t good[28] = {5, 0, 2, 0};
    std::memcpy(good + 12, "f1cf", 4);
    c.AddBinary("M001", good, 28);
    uint8_t badController[28] = {0, 1, 0, 0};
    std::memcpy(badController + 12, "f1cf", 4);
    c.AddBinary("M002", badController, 28);
    uint8_t badChannel[28] = {6, 0, 40, 0};
    std::memcpy(badChannel + 12, "f1cf", 4);
    c.AddBinary("M003", badChannel, 28);
    uint8_t tooLong[40] = {8, 0, 0, 0};
    c.AddBinary("M004", tooLong, 40);
    c.AddBinary("M005", good, 6);  // cut short: no id, dropped

    CComplexMidiSynthPreset& p = *m_pPreset;
    ASSERT_EQ(LoadAndApply(p, ChunkOf(c)), 0);
    EXPECT_EQ(Cell(p, kVoiceMode), 4 * 128);
    EXPECT_EQ(Cell(p, kOsc1Voices), 0);
    EXPECT_EQ(Cell(p, kOsc1Level), 16384);
    EXPECT_EQ(Cell(p, kCutoff), 0);
    ASSERT_EQ(p.GetNumberOfUsedModulations(), 13);
    const SModulationMatrixRow& row = p.GetChunk()->m_ModulationMatrix[12];
    EXPECT_EQ(row.m_nTarget, kOsc1Level);
    EXPECT_EQ(row.m_nSource, 0);
    EXPECT_EQ(row.m_nVia, 0);
    EXPECT_EQ(row.m_nCurve, 8192);
    EXPECT_EQ(row.m_nAmount, 0);
    EXPECT_EQ(p.GetChunk()->m_ModulationMatrix[0].m_nTarget, 414);
    EXPECT_EQ(p.GetNumberOfControllerMappings(), 1);
    ASSERT_NE(p.GetControllerMapping(2, 5), nullptr);
}

TEST_F(PresetLoadTest, BankRedirectionAndBankFailures) {
    // A bank of two good presets, the second damaged in the file after the bank was read (a
    // bank is refused whole when an entry does not read as it loads).
    Fresh().AddInt16("o1vl", 1234);
    m_Codec.AddChar("PNAM", "InBank");
    fixtures::BankImage image;
    image.presets.push_back({"Good", "A", ChunkOf(m_Codec)});
    image.presets.push_back({"Broken", "A", ChunkOf(m_Codec)});
    const std::string bankPath = m_root.File("Factory.tvpb");
    Bytes file = image.Build();
    ASSERT_TRUE(fixtures::WriteBytes(bankPath, file));
    CPresetBank bank;
    ASSERT_TRUE(bank.Load(bankPath.c_str()));
    // The second chunk's entry marker, the first byte after its header.
    file[412 + 2 * 3264 + image.presets[0].chunk.size() + 56] ^= 0xFF;
    ASSERT_TRUE(fixtures::WriteBytes(bankPath, file));
    // A preset names its bank as the library knows it, in a field of 63 characters: the name,
    // not where the bank lies (a long temporary folder would not fit).
    const std::string bankName = "Factory.tvpb";
    m_Services.bank = &bank;
    m_Services.bankPath = bankName;

    Fresh().AddChar("PLBF", bankName.c_str());
    m_Codec.AddChar("PLBP", "Good");
    m_Codec.AddInt16("o1vl", 99);
    CComplexMidiSynthPreset& p = *m_pPreset;
    ASSERT_EQ(LoadAndApply(p, ChunkOf(m_Codec)), 0);
    EXPECT_EQ(Cell(p, kOsc1Level), 1234);
    EXPECT_STREQ(p.GetName(), "InBank");
    EXPECT_STREQ(p.GetBankFileName(), "Factory.tvpb");
    EXPECT_STREQ(p.GetBankPresetName(), "Good");

    struct Case {
        const char* preset;
        const char* path;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"Good", "/nowhere/x.tvpb", -1, "Preset bank is not installed: /nowhere/x.tvpb"},
        {"Missing", bankName.c_str(), -2, "Preset Missing is not found in bank: " + bankName},
        {"Broken", bankName.c_str(), -3, "Preset Broken could not be loaded"},
    };
    for (const Case& c : cases) {
        *p.GetParameterAddress(kOsc1Level) = 555;
        EXPECT_EQ(p.LoadPresetFromBankFile(c.preset, c.path, ePresetLoadSourceBank, 3), c.result) << c.preset;
        ASSERT_EQ(p.GetNumberOfLoadMessages(), 1) << c.preset;
        EXPECT_EQ(p.GetLoadMessage(0), c.message);
        EXPECT_FALSE(p.IsLoadPending());
        EXPECT_EQ(Cell(p, kOsc1Level), 555);
    }
    m_Services.bank = nullptr;
}

TEST_F(PresetLoadTest, ANewLoadDropsAPendingOneAndItsReferences) {
    m_Services.checksums[{6, 77}] = 3;
    Fresh().AddInt16("o1t1", 6 * 128);
    m_Codec.AddInt64("o1w1", 77);
    m_Codec.AddInt16("o1vl", 100);
    const Bytes first = ChunkOf(m_Codec);
    CComplexMidiSynthPreset& p = *m_pPreset;
    ASSERT_TRUE(Decode(p.GetPresetCodec(), first));
    ASSERT_EQ(p.LoadPreset(false, ePresetLoadSourceFile, 0), 0);
    EXPECT_EQ((m_Services.references[{6, 3}]), 1);
    EXPECT_NE(Cell(p, kOsc1Level), 100);  // the sound still plays the live cells

    Fresh().AddInt16("o1vl", 200);
    ASSERT_EQ(LoadAndApply(p, ChunkOf(m_Codec)), 0);
    EXPECT_EQ(Cell(p, kOsc1Level), 200);
    EXPECT_EQ((m_Services.references[{6, 3}]), 0);

    // An apply with nothing pending never brings spent staged values back over a newer edit.
    *p.GetParameterAddress(kOsc1Level) = 300;
    p.SetRendering(false);
    EXPECT_EQ(p.CopyTemporaryParameters(false), 1);
    EXPECT_EQ(Cell(p, kOsc1Level), 300);
    p.SetRendering(true);
    EXPECT_EQ(p.CopyTemporaryParameters(false), 0);
}

TEST_F(PresetLoadTest, SaveToFileReplacesOnlyOnACompleteWrite) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    *p.GetParameterAddress(kOsc1Level) = 4321;
    const std::string path = m_root.File("saved.tvpr");
    ASSERT_EQ(p.SavePresetToFile(path.c_str(), true), 0);
    KWChunkDataParser reader;
    ASSERT_EQ(reader.LoadChunkFromFile(path.c_str(), true, false), 0);
    short value = 0;
    ASSERT_TRUE(reader.FindInt16("o1vl", &value));
    EXPECT_EQ(value, 4321);
    EXPECT_EQ(std::fopen((path + ".tmp").c_str(), "rb"), nullptr);
    EXPECT_EQ(p.SavePresetToFile(m_root.File("no/such/folder/x.tvpr").c_str(), true), -5);
}

// ---- Groups ----

TEST_F(PresetLoadTest, GroupCopyPasteCompareAndAssign) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    CChunkInstance* o1 = p.GetChunkInstance("o1");
    CChunkInstance* o2 = p.GetChunkInstance("o2");
    ASSERT_NE(o1, nullptr);
    ASSERT_NE(o2, nullptr);
    const int first1 = o1->GetFirstParameterIndex(nullptr);
    const int first2 = o2->GetFirstParameterIndex(nullptr);
    EXPECT_EQ(p.PasteParameterGroup(o2), 0);  // nothing copied yet

    p.SetParameterFloatValue(kOsc1Level, 0.25f, false);
    p.SetParameterFloatValue(kOsc1Voices, 5.0f, false);  // discrete
    const int n = p.CopyParameterGroup(o1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(p.PasteParameterGroup(o2), 1);
    EXPECT_EQ(Cell(p, first2 + (kOsc1Level - first1)), Cell(p, kOsc1Level));
    EXPECT_EQ(Cell(p, first2 + (kOsc1Voices - first1)), 5 * 128);
    EXPECT_EQ(p.IsParameterGroupParametersChanged(o2), 0);

    p.SetParameterFloatValue(kOsc1Level, 0.5f, false);
    EXPECT_EQ(p.IsParameterGroupParametersChanged(o1), 1);
    const int before = p.GetNumberOfUsedModulations();
    ASSERT_EQ(p.AssignChangedParameterGroupParametersToModulationSource(o1, 3), 1);
    EXPECT_NEAR(p.GetParameterFloatValue(kOsc1Level), 0.25f, 1e-4);
    ASSERT_GT(p.GetNumberOfUsedModulations(), before);
    const SModulationMatrixRow& row = p.GetChunk()->m_ModulationMatrix[before];
    EXPECT_EQ(row.m_nTarget, kOsc1Level);
    EXPECT_EQ(row.m_nSource, 4 * 128);
    EXPECT_EQ(row.m_nType, 128);
    EXPECT_EQ(row.m_nAmount, 10208);

    p.ResetParameterGroup(o2);
    EXPECT_EQ(Cell(p, first2 + (kOsc1Level - first1)), p.GetParameterDefaultValue(kOsc1Level) * 128);
}

// A group's paste, reset or assignment, which the editor makes under the preset lock, between a
// whole preset's staging outside the lock and its apply: the group's change is made at once, and
// the whole preset then applies whole, its texts with its values (none of them shown before).
TEST_F(PresetLoadTest, AGroupsEditBesideAStagedWholeLoadLeavesTheLoadToApplyWhole) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    CChunkInstance* o1 = p.GetChunkInstance("o1");
    ASSERT_NE(o1, nullptr);
    const int cutoff = Cell(p, kCutoff) == 5000 ? 6000 : 5000;
    const SParameterDefinition* definition = CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(kCutoff);
    ASSERT_NE(definition, nullptr);
    Fresh().AddInt16(definition->id, static_cast<int16_t>(cutoff));
    m_Codec.AddChar("PNAM", "Whole");
    m_Codec.AddChar("PAUT", "Someone");
    const Bytes whole = ChunkOf(m_Codec);
    const struct {
        const char* name;
        std::function<int()> edit;
    } edits[] = {
        {"paste", [&] { return p.PasteParameterGroup(o1); }},
        {"reset",
         [&] {
             p.ResetParameterGroup(o1);
             return 1;
         }},
        {"assign", [&] { return p.AssignChangedParameterGroupParametersToModulationSource(o1, 3); }},
    };
    for (const auto& each : edits) {
        SCOPED_TRACE(each.name);
        p.SetName("Before");
        p.SetParameterFloatValue(kOsc1Level, 0.25f, false);
        ASSERT_GT(p.CopyParameterGroup(o1), 0);
        p.SetParameterFloatValue(kOsc1Level, 0.5f, false);
        ASSERT_TRUE(Decode(p.GetPresetCodec(), whole));
        ASSERT_EQ(p.LoadPreset(false, ePresetLoadSourceFile, 0), 0);
        EXPECT_STREQ(p.GetName(), "Before") << "texts staged with the values";
        p.Lock();
        EXPECT_EQ(each.edit(), 1);
        EXPECT_TRUE(p.IsLoadPending());
        EXPECT_EQ(p.CopyTemporaryParameters(false), 1);
        p.Unlock();
        EXPECT_EQ(Cell(p, kCutoff), cutoff);
        EXPECT_STREQ(p.GetName(), "Whole");
        EXPECT_STREQ(p.GetPresetAuthor(), "Someone");
        *p.GetParameterAddress(kCutoff) = 0;
    }
}

// The copy stays with the definitions when the instance it came from goes: another preset still
// pastes it, but an instance made afterwards, even at the very address of the gone source, is not
// the source and shows no changes since the copy.
TEST_F(PresetLoadTest, ACopyOutlivesItsSourceAndNoLaterInstanceIsTheSource) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    CChunkInstance* o1 = p.GetChunkInstance("o1");
    ASSERT_NE(o1, nullptr);
    // An instance of the first oscillator's group over p's parameters, made in one place each time.
    alignas(CChunkInstance) unsigned char place[sizeof(CChunkInstance)];
    auto make = [&] {
        return new (place)
            CChunkInstance(o1->GetChunkDefinition(), nullptr, "o1", "Oscillator 1", o1->GetFirstParameterIndex(nullptr),
                           o1->GetModulationSourceIndex(), o1->GetBypassIndex());
    };
    p.SetParameterFloatValue(kOsc1Level, 0.25f, false);
    const int32_t copied = Cell(p, kOsc1Level);
    CChunkInstance* source = make();
    ASSERT_GT(p.CopyParameterGroup(source), 0);
    p.SetParameterFloatValue(kOsc1Level, 0.75f, false);
    EXPECT_EQ(p.IsParameterGroupParametersChanged(source), 1);
    source->~CChunkInstance();

    CChunkInstance* later = make();
    EXPECT_EQ(p.IsParameterGroupParametersChanged(later), 0);
    EXPECT_EQ(p.AssignChangedParameterGroupParametersToModulationSource(later, 3), 0);
    later->~CChunkInstance();
    EXPECT_EQ(m_pOther->PasteParameterGroup(m_pOther->GetChunkInstance("o1")), 1);
    EXPECT_EQ(Cell(*m_pOther, kOsc1Level), copied);
}

TEST_F(PresetLoadTest, PartialPresetLoadsOneGroupAndReleasesWhatItPlayed) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    CChunkInstance* o1 = p.GetChunkInstance("o1");
    // The oscillator plays single-cycle waveform 5, which its choice holds.
    p.SetParameterFloatValue(kOsc1Type, 6.0f, false);
    p.SetParameterFloatValue(kOsc1Wave, 5.0f, false);
    ASSERT_EQ((m_Services.references[{6, 5}]), 1);
    m_Services.checksums[{6, 88}] = 2;

    // Oscillator 1 at a level, on the single cycle of a checksum.
    const std::string path = m_root.File("group.tvpp");
    const auto write = [&](int16_t level, long long checksum) {
        KWChunkDataParser partial;
        partial.AddInt16("VERS", 61);
        partial.AddInt16("GRPn", 1);
        partial.AddChar("GRP0", "x");
        partial.AddInt16("xo1vl", level);
        partial.AddInt16("xo1t1", 6 * 128);
        partial.AddInt64("xo1w1", checksum);
        partial.AddInt16("xvsmd", 256);  // not in the group: ignored
        return fixtures::WriteBytes(path, ChunkOf(partial, MakeFourCC("tvpp")));
    };
    ASSERT_TRUE(write(3000, 88));
    const int32_t voiceMode = Cell(p, kVoiceMode);
    ASSERT_EQ(p.ReadParameterGroupFile(path.c_str()), 1);
    // Staged, the wave is loaded under the load's own reference and nothing is applied yet.
    ASSERT_EQ(p.StageParameterGroup(o1), 1);
    EXPECT_NE(Cell(p, kOsc1Level), 3000);
    EXPECT_EQ((m_Services.references[{6, 2}]), 1);
    EXPECT_EQ((m_Services.references[{6, 5}]), 1);
    ASSERT_EQ(p.LoadParameterGroup(o1), 1);
    EXPECT_EQ(Cell(p, kOsc1Level), 3000);
    EXPECT_EQ(Cell(p, kOsc1Wave), 2);
    EXPECT_EQ(Cell(p, kVoiceMode), voiceMode);
    EXPECT_EQ((m_Services.references[{6, 5}]), 0);
    EXPECT_EQ((m_Services.references[{6, 2}]), 1) << "the choice's, the load's own gone";
    EXPECT_EQ(p.LoadParameterGroup(o1), 0) << "a staged group applies once";

    // A paste under the preset lock between the partial preset's staging and its apply stages in
    // an area of its own: the partial preset still applies after it, its wave's reference moved.
    m_Services.checksums[{6, 77}] = 3;
    ASSERT_TRUE(write(5000, 77));
    ASSERT_GT(p.CopyParameterGroup(o1), 0);
    ASSERT_EQ(p.ReadParameterGroupFile(path.c_str()), 1);
    ASSERT_EQ(p.StageParameterGroup(o1), 1);
    EXPECT_EQ((m_Services.references[{6, 3}]), 1);
    ASSERT_EQ(p.PasteParameterGroup(o1), 1);
    EXPECT_EQ((m_Services.references[{6, 3}]), 1) << "the staged load keeps its reference";
    EXPECT_EQ(p.LoadParameterGroup(o1), 1);
    EXPECT_EQ(Cell(p, kOsc1Level), 5000);
    EXPECT_EQ(Cell(p, kOsc1Wave), 3);
    EXPECT_EQ((m_Services.references[{6, 3}]), 1) << "the choice's, the load's own gone";
    EXPECT_EQ((m_Services.references[{6, 2}]), 0);
    // In one call, as the edit button loads it: read, staged and applied.
    ASSERT_TRUE(write(3000, 88));
    EXPECT_EQ(p.LoadParameterGroupFile(path.c_str(), o1), 1);
    EXPECT_EQ(Cell(p, kOsc1Level), 3000);
    EXPECT_EQ(Cell(p, kOsc1Wave), 2);
    EXPECT_EQ((m_Services.references[{6, 2}]), 1);
    EXPECT_EQ((m_Services.references[{6, 3}]), 0);

    // Without the prefix entry nothing loads.
    KWChunkDataParser noPrefix;
    noPrefix.AddInt16("GRPn", 1);
    noPrefix.AddInt16("xo1vl", 1);
    ASSERT_TRUE(fixtures::WriteBytes(path, ChunkOf(noPrefix, MakeFourCC("tvpp"))));
    ASSERT_EQ(p.ReadParameterGroupFile(path.c_str()), 1);
    EXPECT_EQ(p.StageParameterGroup(o1), 0);
    EXPECT_EQ(p.LoadParameterGroup(o1), 0);
    EXPECT_EQ(p.LoadParameterGroupFile(path.c_str(), o1), 0);
    EXPECT_EQ(Cell(p, kOsc1Level), 3000);
    EXPECT_EQ(p.ReadParameterGroupFile(m_root.File("absent.tvpp").c_str()), 0);
    EXPECT_EQ(p.LoadParameterGroupFile(m_root.File("absent.tvpp").c_str(), o1), 0);
}

// A partial preset holds one instance's settings: its entries are the file's prefix and the
// instance's parameter ids ("xf1cf" for Filter 1's cutoff). A file saved from one group (every
// parameter of it, the values as a whole preset holds them) loads on that group; chosen for
// another instance of its kind (oscillator 2's for oscillator 1, Filter 2's for Filter 1) or for
// another kind of group (LFO 1's for Filter 1) it holds none of that group's settings, loads
// nothing and changes no value, where it set every parameter of the group to its default.
TEST_F(PresetLoadTest, APartialPresetLoadsOnlyOnTheGroupItHoldsSettingsOf) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    const CParameterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
    std::vector<CChunkInstance*> groups;
    const std::function<void(CChunkInstance*)> collect = [&](CChunkInstance* at) {
        for (int i = 0; i < at->GetNumberOfSubChunks(); ++i) {
            CChunkInstance* group = at->GetSubChunk(i);
            if (group->GetChunkDefinition() != nullptr && group->GetChunkDefinition()->GetCopyBuffer() != nullptr &&
                group->GetChunkDefinition()->GetNumberOfParameters() > 0)
                groups.push_back(group);
            collect(group);
        }
    };
    collect(p.GetChunkInstance(nullptr));
    std::vector<std::string> kinds;
    for (const CChunkInstance* group : groups) kinds.push_back(group->GetChunkDefinition()->GetPath());
    for (const char* kind : {"Oscillator", "Filter", "Envelope", "LFO"})
        EXPECT_GE(std::count(kinds.begin(), kinds.end(), kind), 2) << kind;

    // The file a save of the group writes, each value moved off the one the preset holds.
    const auto saved = [&](const CChunkInstance* group) {
        KWChunkDataParser file;
        file.AddInt16("VERS", 61);
        file.AddInt16("GRPn", 1);
        file.AddChar("GRP0", "x");
        const int first = group->GetFirstParameterIndex(nullptr);
        for (int i = 0; i < group->GetChunkDefinition()->GetNumberOfParameters(); ++i) {
            const SParameterDefinition* d = master->GetParameter(first + i);
            const std::string key = std::string("x") + d->id;
            if (d->isWaveform)
                file.AddInt64(key.c_str(), 88);
            else
                file.AddInt16(key.c_str(), static_cast<int16_t>(Cell(p, first + i) == 640 ? 512 : 640));
        }
        return ChunkOf(file, MakeFourCC("tvpp"));
    };
    const auto cells = [&] {
        std::vector<int32_t> all;
        for (int i = 0; i < kCount; ++i) all.push_back(p.GetParameterAddress(i) ? Cell(p, i) : 0);
        return all;
    };
    const std::string path = m_root.File("group.tvpp");
    for (CChunkInstance* from : groups) {
        ASSERT_TRUE(fixtures::WriteBytes(path, saved(from)));
        for (CChunkInstance* onto : groups) {
            if (onto == from) continue;
            SCOPED_TRACE(std::string(from->GetDisplayName()) + "'s partial preset on " + onto->GetDisplayName());
            const std::vector<int32_t> before = cells();
            ASSERT_EQ(p.ReadParameterGroupFile(path.c_str()), 1);
            const auto references = m_Services.references;
            EXPECT_EQ(p.StageParameterGroup(onto), 0);
            EXPECT_EQ(p.LoadParameterGroup(onto), 0);
            EXPECT_EQ(cells(), before);
            EXPECT_EQ(m_Services.references, references) << "no wave taken";
        }
        SCOPED_TRACE(std::string(from->GetDisplayName()) + "'s partial preset on itself");
        const std::vector<int32_t> before = cells();
        ASSERT_EQ(p.ReadParameterGroupFile(path.c_str()), 1);
        ASSERT_EQ(p.StageParameterGroup(from), 1);
        EXPECT_EQ(p.LoadParameterGroup(from), 1);
        const int first = from->GetFirstParameterIndex(nullptr);
        // The values of the oscillators, filters, envelopes and LFOs (a discrete value is held to
        // its range as it applies; the effects reshape some of theirs).
        const std::string kind = from->GetChunkDefinition()->GetPath();
        if (kind != "Oscillator" && kind != "Filter" && kind != "Envelope" && kind != "LFO") continue;
        for (int i = 0; i < from->GetChunkDefinition()->GetNumberOfParameters(); ++i) {
            const SParameterDefinition* d = master->GetParameter(first + i);
            if (!d->isWaveform && !d->isDiscrete && !d->isShort) {
                EXPECT_EQ(Cell(p, first + i), before[static_cast<size_t>(first + i)] == 640 ? 512 : 640) << d->id;
            }
        }
    }
}

// ---- Controller mappings ----

TEST_F(PresetLoadTest, MappingTableLimitsReplaceRemoveAndRetire) {
    CComplexMidiSynthPreset& p = *m_pPreset;
    for (int i = 0; i < 9; ++i) p.AddControllerParameterMapping(10, static_cast<int16_t>(100 + i), 2);
    const SControllerMapping* record = p.GetControllerMapping(2, 10);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_nCount, 8);
    EXPECT_EQ(p.GetNumberOfControllerMappings(), 8);
    SParameterTransformation t;
    t.m_fScale = 5.0f;
    p.AddControllerParameterMapping(10, 103, 2, true, t);
    const SControllerMapping* replaced = p.GetControllerMapping(2, 10);
    EXPECT_EQ(replaced->m_Transformations[3].m_fScale, 5.0f);
    EXPECT_EQ(replaced->m_nFlags[3], 1);
    EXPECT_EQ(p.GetNumberOfControllerMappings(), 8);
    // The record a reader held before stays readable.
    EXPECT_EQ(record->m_nCount, 8);

    p.RemoveControllerParameterMapping(10, 100, 2);
    EXPECT_EQ(p.GetControllerMapping(2, 10)->m_nParameters[0], 101);
    EXPECT_EQ(p.GetControllerMapping(2, 10)->m_nCount, 7);

    // Invalid numbers are ignored.
    p.AddControllerParameterMapping(0, 5, 0);
    p.AddControllerParameterMapping(132, 5, 0);
    p.AddControllerParameterMapping(5, 5, 16);
    EXPECT_EQ(p.GetNumberOfControllerMappings(), 7);

    p.AddControllerParameterMapping(64, 200, 1);
    int16_t controller = 0, channel = 0, position = 0;
    EXPECT_EQ(p.GetControllerMappingForParameter(200, controller, channel, position), 1);
    EXPECT_EQ(controller, 64);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(position, 0);
    const SControllerMapping* only = p.GetControllerMapping(1, 64);
    p.RemoveControllerParameterMapping(64, 200, 1);
    EXPECT_EQ(p.GetControllerMapping(1, 64), nullptr);
    EXPECT_EQ(only->m_nCount, 1);  // retired, not freed
    EXPECT_EQ(p.GetControllerMappingForParameter(200, controller, channel, position), 0);
    EXPECT_EQ(controller, -1);
    EXPECT_EQ(position, -1);

    // Reset rebuilds from the global table; loads skip parameters the global table maps.
    m_Services.globals = {{11, static_cast<int16_t>(kCutoff), 0}, {12, -1, 0}};
    p.ResetControllers();
    EXPECT_EQ(p.GetNumberOfControllerMappings(), 1);
    ASSERT_NE(p.GetControllerMapping(0, 11), nullptr);
    Fresh().AddInt16("Mnum", 1);
    uint8_t bytes[28] = {20, 0, 0, 0};
    std::memcpy(bytes + 12, "f1cf", 4);
    m_Codec.AddBinary("M001", bytes, 28);
    ASSERT_EQ(LoadAndApply(p, ChunkOf(m_Codec)), 0);
    EXPECT_EQ(p.GetControllerMapping(0, 20), nullptr);
    EXPECT_NE(p.GetControllerMapping(0, 11), nullptr);
}

}  // namespace
