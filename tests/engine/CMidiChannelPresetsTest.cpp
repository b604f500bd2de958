// The channel's presets: memory chunks with their header checks, files, saves, program changes with bank select through the worker and offline, the effects' delay memory a sound selects, and the events a live change holds back (and those beyond a block's list) served whole and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dsp/filters_effects/CEffect.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/voice/SVoiceContext.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CRenderHandOver.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/CWorkerJobHandlers.h"
#include "foundation/FourCC.h"
#include "foundation/PresetContainerFixtures.h"
#include "foundation/generated/ParameterNames.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "support/LibraryServicesFixture.h"
#include "support/RealTimeRenders.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/PresetChannelFixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using testpackets::Packet;

constexpr const char* kInvalidMessage = "Error occurred while loading preset: \nPreset data is invalid";

// The clock a channel reads its blocks' starts and a load's wait for the next block on: it stands
// where the test puts it.
struct STestClock {
    static int64_t Read(void* handle) { return static_cast<STestClock*>(handle)->now.load(); }
    std::atomic<int64_t> now{int64_t{1000} * 1000 * 1000};
};

// Yields until ready() holds (a minute at the most, as a bound on a hang, not a measure).
void WaitUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(ready());
}

class ChannelPresetsTest : public presetchannel::PresetChannelTest {
protected:
    void SetUp() override {
        PresetChannelTest::SetUp();
        LoadWith("Engine Buffer Size=2\r\n");
        MakeChannel(44100);
        ASSERT_TRUE(Channel().SetEngineBufferSize(64, 64));
        m_nVolume = Index("mvlm");
        CUIHelpers::ClearMessages();
    }

    void TearDown() override {
        CWorkerJobHandlers::SetEngineHandlers(nullptr);
        testsupport::LibraryServicesOf(&Engine()).presets = nullptr;
        m_pLibrary.reset();
        PresetChannelTest::TearDown();
    }

    CComplexMidiSynthPreset& Preset() { return *Channel().GetPreset(); }
    int32_t Volume() { return *Preset().GetParameterAddress(m_nVolume); }
    void SetVolume(int32_t cell) { *Preset().GetParameterAddress(m_nVolume) = cell; }

    // The current preset as the host would store it, with the master volume at cell.
    Bytes SavedWithVolume(int32_t cell, const char* name = "Saved") {
        SetVolume(cell);
        Preset().SetName(name);
        Bytes chunk;
        EXPECT_TRUE(Channel().SavePreset(chunk));
        return chunk;
    }

    static void PutWord(Bytes& chunk, int offset, int32_t word) { std::memcpy(chunk.data() + offset, &word, 4); }

    bool Render(std::vector<MidiPacket> packets) {
        std::vector<float> left(64), right(64);
        return Channel().ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()), nullptr,
                                                           nullptr, left.data(), right.data(), 64);
    }

    // A preset library whose MIDI bank 3 holds `programs` programs; program n (for each n in
    // filled) plays the file "P<n>" whose master volume is 1000 + n. With bank4, bank 4 holds as
    // many, program n playing "Q<n>" at 2000 + n.
    void MakeLibrary(int programs, const std::vector<int>& filled, bool bank4 = false) {
        std::string xml = "<TarvexMidiBanks>";
        for (int bank = 3; bank <= (bank4 ? 4 : 3); ++bank) {
            xml +=
                "<MidiBank bankName=\"Big" + std::to_string(bank) + "\" bankNumber=\"" + std::to_string(bank) + "\">";
            for (int n = 0; n < programs; ++n) {
                std::string path;
                for (int f : filled) {
                    if (f != n) continue;
                    SetVolume((bank - 2) * 1000 + n);
                    path = m_root.File(std::string("Presets/") + (bank == 3 ? "P" : "Q") + std::to_string(n) + ".tvpr");
                    CFileHelpers::CreateFolder(m_root.File("Presets").c_str());
                    EXPECT_TRUE(Channel().SavePreset(path.c_str()));
                }
                xml += "<MidiProgram index=\"" + std::to_string(n) + "\" filePath=\"" + path + "\"/>";
            }
            xml += "</MidiBank>";
        }
        xml += "</TarvexMidiBanks>";
        testsupport::WriteTextFile(CPresetManager::GetMidiBanksPath(), xml);
        m_pLibrary = std::make_unique<CPresetManager>(&Engine());
        m_pLibrary->AddPresetSearchPath(m_root.File("Presets").c_str(), true);
        m_pLibrary->LoadPresets();
        ASSERT_EQ(m_pLibrary->LoadMidiBanks(), 1);
        ASSERT_EQ(m_pLibrary->GetNumberOfProgramsInMidiBank(3), programs);
        if (bank4) {
            ASSERT_EQ(m_pLibrary->GetNumberOfProgramsInMidiBank(4), programs);
        }
        testsupport::LibraryServicesOf(&Engine()).presets = m_pLibrary.get();
        SetVolume(7);
    }

    // Runs the jobs posted to the worker queue so far.
    void RunWorker(CTarvexWorkerThread& worker) {
        CMidiSynthEngine::RegisterJobHandlers();
        worker.SetSleepFunction([](void*, const timespec&) {}, nullptr);
        worker.GetMessageQueue()->WriteMessage(eUIMessageQuitWorker);
        worker.Run();
    }

    int m_nVolume = -1;
    std::unique_ptr<CPresetManager> m_pLibrary;
};

TEST_F(ChannelPresetsTest, MemoryChunksAreCheckedBeforeUseAndAFailureKeepsTheCurrentPreset) {
    const Bytes good = SavedWithVolume(4321);
    struct Case {
        const char* name;
        int offset;  // header word to replace (-1 none)
        int32_t word;
        int length;  // bytes handed in (-1 all)
        int expected;
    } cases[] = {
        {"maker", 8, MakeFourCC("drvx"), -1, -1},
        {"product", 12, MakeFourCC("tv2p"), -1, -2},
        {"chunk type", 16, MakeFourCC("tvpp"), -1, -3},
        {"chunk id", 20, MakeFourCC("elcx"), -1, -4},
        {"fewer bytes than a header", -1, 0, 40, -5},
        {"nothing at all", -1, 0, 0, -5},
        {"stated size beyond the bytes given", 0, 1 << 20, -1, -2},
        {"stated size below a header", 0, 12, -1, -2},
        {"cut inside the entries", -1, 0, static_cast<int>(good.size()) - 9, -2},
        {"entry marker damaged", 56, 0x7F7F7F7F, -1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chunk = good;
        if (c.offset >= 0) PutWord(chunk, c.offset, c.word);
        const int length = c.length >= 0 ? c.length : static_cast<int>(chunk.size());
        if (c.length >= 0 && c.offset < 0) PutWord(chunk, 0, length);  // a consistent stated size
        SetVolume(77);
        CUIHelpers::ClearMessages();
        EXPECT_EQ(Channel().LoadPreset(chunk.data(), length), c.expected);
        EXPECT_EQ(Volume(), 77);
        EXPECT_EQ(CUIHelpers::GetLastMessageText(), kInvalidMessage);
    }
    EXPECT_EQ(Channel().LoadPreset(static_cast<const unsigned char*>(nullptr), 100), -5);

    // The older product and type codes load; so does a chunk longer than the codec's buffer.
    Bytes older = good;
    PutWord(older, 12, MakeFourCC("t1pr"));
    PutWord(older, 16, MakeFourCC("t1pl"));
    SetVolume(77);
    EXPECT_EQ(Channel().LoadPreset(older.data(), static_cast<int>(older.size())), 0);
    EXPECT_EQ(Volume(), 4321);
    Bytes padded = good;
    padded.resize(200000, 0xEE);
    SetVolume(77);
    EXPECT_EQ(Channel().LoadPreset(padded.data(), static_cast<int>(padded.size())), 0);
    EXPECT_EQ(Volume(), 4321);
}

TEST_F(ChannelPresetsTest, SaveToMemoryWritesTheHeaderAndTheNameCutTo31Characters) {
    const std::string name(40, 'n');
    const Bytes chunk = SavedWithVolume(100, (std::string("Long ") + name).c_str());
    ASSERT_GE(chunk.size(), 72u);
    int32_t words[6];
    std::memcpy(words, chunk.data(), sizeof(words));
    EXPECT_EQ(words[0], static_cast<int32_t>(chunk.size()));
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[2], MakeFourCC("drvo"));
    EXPECT_EQ(words[3], MakeFourCC("tv1p"));
    EXPECT_EQ(words[4], MakeFourCC("tv1t"));
    EXPECT_EQ(words[5], MakeFourCC("elck"));
    EXPECT_EQ(chunk[24], 31);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()) + 25, 31), ("Long " + name).substr(0, 31));
}

TEST_F(ChannelPresetsTest, FileLoadsReportWhatTheyDidNotLoad) {
    SetVolume(2500);
    const std::string path = m_root.File("Stored Sound.tvpr");
    ASSERT_TRUE(Channel().SavePreset(path.c_str()));
    const std::string bytes = testsupport::ReadTextFile(path);
    auto variant = [&](const std::string& file, int offset, const char(&code)[5]) {
        std::string copy = bytes;
        const int32_t word = MakeFourCC(code);
        std::memcpy(&copy[static_cast<size_t>(offset)], &word, 4);
        testsupport::WriteTextFile(m_root.File(file), copy);
        return m_root.File(file);
    };
    const struct {
        const char* name;
        std::string path;
        int expected;
    } cases[] = {
        {"missing file", m_root.File("Nowhere.tvpr"), -1},
        {"partial preset", variant("Partial.tvpr", 16, "tvpp"), -2},
        {"another maker", variant("Foreign.tvpr", 8, "abcd"), -2},
        {"wrong chunk id", variant("WrongId.tvpr", 20, "elcx"), -2},
    };
    Preset().SetName("Current");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVolume(33);
        EXPECT_EQ(Channel().LoadPreset(c.path.c_str(), 0), c.expected);
        EXPECT_EQ(Volume(), 33);
        EXPECT_STREQ(Preset().GetName(), "Current");
    }
    EXPECT_EQ(Channel().LoadPreset(path.c_str(), 0), 0);
    EXPECT_EQ(Volume(), 2500);
    EXPECT_STREQ(Preset().GetName(), "Stored Sound");

    // A save that cannot be written says so and leaves nothing behind.
    EXPECT_FALSE(Channel().SavePreset(m_root.File("No Folder/x.tvpr").c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists(m_root.File("No Folder/x.tvpr").c_str()));
}

TEST_F(ChannelPresetsTest, ProgramChangeWithBankSelectLoadsThroughTheWorker) {
    const struct {
        const char* name;
        int programs;
        int expectedVolume;
    } cases[] = {
        // 200 programs: program 5 with bank-select LSB 1 is program 133.
        {"a bank of more than 128 programs", 200, 1133},
        // Up to 128 programs the LSB does not count.
        {"a bank of 128 programs", 128, 1005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLibrary(c.programs, {5, 133});
        CTarvexWorkerThread worker;
        Channel().SetWorkerQueue(worker.GetMessageQueue());
        ASSERT_TRUE(Render({Packet(0xB0, 0, 3), Packet(0xB0, 32, 1), Packet(0xC0, 5, 0)}));
        // The render thread only posts the job.
        EXPECT_EQ(Volume(), 7);
        EXPECT_EQ(Channel().GetMidiProgram(), 133);
        RunWorker(worker);
        EXPECT_EQ(Volume(), c.expectedVolume);
        Channel().SetWorkerQueue(nullptr);
    }
    // A program with no preset, and a bank that does not exist, change nothing.
    SetVolume(7);
    EXPECT_EQ(Channel().LoadPreset(static_cast<short>(3), static_cast<short>(6)), 0);
    EXPECT_EQ(Channel().LoadPreset(static_cast<short>(9), static_cast<short>(5)), 0);
    EXPECT_EQ(Volume(), 7);
    testsupport::LibraryServicesOf(&Engine()).presets = nullptr;
    EXPECT_EQ(Channel().LoadPreset(static_cast<short>(3), static_cast<short>(5)), 0);
    EXPECT_EQ(Volume(), 7);
}

TEST_F(ChannelPresetsTest, OfflineProgramChangeLoadsWithinTheRenderCall) {
    MakeLibrary(200, {133});
    CMessageQueue unused;
    Channel().SetWorkerQueue(&unused);
    Channel().SetRenderingOffline(true);
    ASSERT_TRUE(Render({Packet(0xB0, 0, 3), Packet(0xB0, 32, 1), Packet(0xC0, 5, 0)}));
    EXPECT_EQ(Volume(), 1133);
    EXPECT_EQ(unused.ReadNextMessage(), nullptr);
    ASSERT_TRUE(Render({}));
}

TEST_F(ChannelPresetsTest, ACorruptPresetLoadsClampedAndPlays) {
    // The channel's own save, with values no editor can set written over it.
    const Bytes saved = SavedWithVolume(12000);
    KWChunkDataParser codec;
    ASSERT_TRUE(codec.ReserveChunkBuffer(static_cast<int32_t>(saved.size())));
    std::memcpy(codec.GetChunkBuffer(), saved.data(), saved.size());
    ASSERT_EQ(codec.LoadChunk(codec.GetChunkBuffer(), false, static_cast<int32_t>(saved.size())), 0);
    const struct {
        const char* key;
        int16_t value;
    } corrupt[] = {
        {"i1", 30000},   {"i2", -5},     {"i6", 999},  // effect numbers
        {"o1nv", 32767}, {"o2nv", -300},               // unison counts
        {"vsmd", 30000}, {"vcpl", -1},                 // voice stealing and polyphony
        {"o1vl", 30000}, {"f1cf", -200},               // continuous values
        {"NMod", 32767},
    };
    for (const auto& c : corrupt) codec.AddInt16(c.key, c.value);
    // A matrix row with every field out of range.
    codec.AddInt64("MO00", static_cast<long long>(0xFFFFFFFFFFFFFFFFull));
    ASSERT_EQ(codec.GetChunkData(codec.GetChunkBuffer(), codec.GetChunkBufferCapacity()), 0);
    const unsigned char* start = reinterpret_cast<const unsigned char*>(codec.GetChunkBuffer());
    const Bytes chunk(start, start + codec.GetChunkSize());

    ASSERT_EQ(Channel().LoadPreset(chunk.data(), static_cast<int>(chunk.size())), 0);
    int checked = 0;
    for (const auto& c : corrupt) {
        const int index = Preset().GetParameterIndex(c.key);
        if (index < 0) continue;
        ++checked;
        SCOPED_TRACE(c.key);
        const int32_t cell = *Preset().GetParameterAddress(index);
        EXPECT_GE(cell, 0);
        if (const CParameterValueList* list =
                Preset().IsParameterDiscrete(index) ? Preset().GetParameterValueList(index) : nullptr)
            EXPECT_LE(cell, (list->GetNumberOfElements() - 1) * 128);
        else
            EXPECT_LE(cell, 16384);
    }
    EXPECT_EQ(checked, 9);  // every parameter key above ("NMod" is not one)
    EXPECT_LE(Preset().GetNumberOfUsedModulations(), CComplexMidiSynthPreset::kMatrixRows);

    // It plays: notes in, finite sound out.
    std::vector<float> left(64), right(64);
    std::vector<MidiPacket> notes = {Packet(0x90, 60, 100), Packet(0x90, 64, 90), Packet(0x90, 67, 80)};
    for (int block = 0; block < 40; ++block) {
        std::vector<MidiPacket> packets = block == 0 ? notes : std::vector<MidiPacket>{};
        if (block == 30) packets = {Packet(0x80, 60, 0), Packet(0x80, 64, 0), Packet(0x80, 67, 0)};
        ASSERT_TRUE(Channel().ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()),
                                                                nullptr, nullptr, left.data(), right.data(), 64));
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(std::isfinite(left[static_cast<size_t>(i)]));
            ASSERT_TRUE(std::isfinite(right[static_cast<size_t>(i)]));
        }
    }
}

TEST_F(ChannelPresetsTest, AProgramInABankLoadsThroughThePresetLibrary) {
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    codec.AddInt16("mvlm", 1234);
    fixtures::BankImage image;
    image.bankName = "Sounds";
    image.presets.push_back({"Warm Pad", "", fixtures::SerializeChunk(codec, "Warm Pad"), "Pad%", 0});
    CFileHelpers::CreateFolder(m_root.File("Presets").c_str());
    ASSERT_TRUE(fixtures::WriteBytes(m_root.File("Presets/Sounds.tvpb"), image.Build()));
    m_pLibrary = std::make_unique<CPresetManager>(&Engine());
    m_pLibrary->AddPresetSearchPath(m_root.File("Presets").c_str(), true);
    m_pLibrary->LoadPresets();
    SPresetMetadata* record = m_pLibrary->FindPresetByName("Warm Pad", true);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->m_szBankFile[0], '\0');
    m_pLibrary->SetProgramInMidiBank(0, 2, record);
    testsupport::LibraryServicesOf(&Engine()).presets = m_pLibrary.get();

    SetVolume(7);
    EXPECT_EQ(Channel().LoadPreset(static_cast<short>(0), static_cast<short>(2)), 0);
    EXPECT_EQ(Volume(), 1234);
    EXPECT_STREQ(Preset().GetBankPresetName(), "Warm Pad");
    // A name the bank does not hold fails and keeps the sound.
    SetVolume(7);
    EXPECT_EQ(Channel().LoadPreset("Cold Pad", record->m_szBankFile, 0), -2);
    EXPECT_EQ(Volume(), 7);
}

// A program of a MIDI bank reads its preset through the one check of a bank: a bank damaged
// before the next start (its second entry pointing at the first's data) lists nothing, and the
// program change keeps the sound rather than playing another preset's.
TEST_F(ChannelPresetsTest, AProgramOfABankDamagedSinceKeepsTheSound) {
    fixtures::BankImage image;
    image.bankName = "Sounds";
    for (const auto& [name, volume] : {std::pair("Warm Pad", 1234), std::pair("Cold Pad", 2345)}) {
        KWChunkDataParser codec;
        codec.AddInt16("VERS", 61);
        codec.AddInt16("mvlm", static_cast<int16_t>(volume));
        image.presets.push_back({name, "", fixtures::SerializeChunk(codec, name), "Pad%", 0});
    }
    const std::string path = m_root.File("Presets/Sounds.tvpb");
    CFileHelpers::CreateFolder(m_root.File("Presets").c_str());
    Bytes bytes = image.Build();
    ASSERT_TRUE(fixtures::WriteBytes(path, bytes));
    const auto start = [&] {
        m_pLibrary = std::make_unique<CPresetManager>(&Engine());
        m_pLibrary->AddPresetSearchPath(m_root.File("Presets").c_str(), true);
        m_pLibrary->LoadPresets();
        m_pLibrary->LoadMidiBanks();
        testsupport::LibraryServicesOf(&Engine()).presets = m_pLibrary.get();
    };
    start();
    SPresetMetadata* record = m_pLibrary->FindPresetByName("Cold Pad", true);
    ASSERT_NE(record, nullptr);
    m_pLibrary->SetProgramInMidiBank(0, 2, record);
    m_pLibrary->SaveMidiBanks();
    SetVolume(7);
    EXPECT_EQ(Channel().LoadPreset(static_cast<short>(0), static_cast<short>(2)), 0);
    EXPECT_EQ(Volume(), 2345);

    // The second entry's offset and length made the first's.
    std::memcpy(bytes.data() + 412 + 3264 + 160, bytes.data() + 412 + 160, 8);
    ASSERT_TRUE(fixtures::WriteBytes(path, bytes));
    start();
    EXPECT_EQ(m_pLibrary->FindPresetByName("Warm Pad", true), nullptr);
    EXPECT_EQ(m_pLibrary->GetBank(path.c_str()), nullptr);
    SetVolume(7);
    Channel().LoadPreset(static_cast<short>(0), static_cast<short>(2));
    EXPECT_EQ(Volume(), 7);
    EXPECT_EQ(Channel().LoadPreset("Cold Pad", path.c_str(), 0), -1) << "the bank is not installed";
    EXPECT_EQ(Volume(), 7);
    testsupport::LibraryServicesOf(&Engine()).presets = nullptr;
}

TEST_F(ChannelPresetsTest, TheEnginesGlobalMappingsRebuildAndFilterThePresetsMappings) {
    const int transpose = Index("mtun");
    Engine().AddGlobalMidiMapping(m_nVolume, 74, 0);
    Preset().ResetControllers();
    int16_t controller = 0, channel = 0, position = 0;
    ASSERT_EQ(Preset().GetControllerMappingForParameter(m_nVolume, controller, channel, position), 1);
    EXPECT_EQ(controller, 74);
    // A saved preset mapping on a globally mapped parameter is not taken back; others are.
    Preset().AddControllerParameterMapping(20, static_cast<int16_t>(m_nVolume), 1);
    Preset().AddControllerParameterMapping(21, static_cast<int16_t>(transpose), 1);
    const Bytes saved = SavedWithVolume(100);
    Preset().DeleteControllers();
    ASSERT_EQ(Channel().LoadPreset(saved.data(), static_cast<int>(saved.size())), 0);
    EXPECT_EQ(Preset().GetControllerMapping(1, 20), nullptr);
    ASSERT_NE(Preset().GetControllerMapping(1, 21), nullptr);
    ASSERT_NE(Preset().GetControllerMapping(0, 74), nullptr);
}

TEST_F(ChannelPresetsTest, WaveformsTravelByNameAndKeepTheirReferencesBalanced) {
    m_pManager->NewWaveform("Soft Saw", 3, "Basic", 44100, 2048, 1, true);
    m_pManager->NewWaveform("Hard Square", 2, "Basic", 44100, 2048, 1, true);
    const int count = m_pManager->GetNumberOfWavetables();
    ASSERT_GE(count, 2);
    const int saw = count - 2, square = count - 1;
    const int type = Index("o1t1"), wave = Index("o1w1");
    long long checksum = 0;
    char name[128];
    ASSERT_TRUE(m_Services.GetWaveResourceInfo(MidiChannel(), 6, square, &checksum, name, sizeof name));
    EXPECT_EQ(std::string(name), std::string(m_pManager->GetWavetable(square)->m_szCategory) + "\\Hard Square");
    EXPECT_EQ(checksum, m_pManager->GetWavetable(square)->m_nChecksumA);
    EXPECT_EQ(m_Services.GetWaveResourceIndexByName(MidiChannel(), 6, name), square);
    // The same drawing as a built-in waveform: the checksum finds the first table of that content.
    const int byChecksum = m_Services.GetWaveResourceIndexByChecksum(MidiChannel(), 6, checksum, 61);
    ASSERT_GE(byChecksum, 0);
    EXPECT_EQ(m_pManager->GetWavetable(byChecksum)->m_nChecksumA, checksum);
    EXPECT_EQ(m_Services.GetWaveResourceIndexByName(MidiChannel(), 6, "Basic\\Nothing"), -1);
    EXPECT_FALSE(m_Services.GetWaveResourceInfo(MidiChannel(), 6, count + 5, &checksum, name, sizeof name));

    // Oscillator 1 plays the square; the saved preset brings it back by name.
    Preset().SetParameterFloatValue(type, 6.0f, false);
    Preset().SetParameterFloatValue(wave, static_cast<float>(square), false);
    const Bytes saved = SavedWithVolume(100);
    const int squareHeld = m_pManager->GetWavetable(square)->GetReferenceCount();
    // Playing the saw, the choice holds it in the square's place.
    Preset().SetParameterFloatValue(wave, static_cast<float>(saw), false);
    EXPECT_EQ(m_pManager->GetWavetable(square)->GetReferenceCount(), squareHeld - 1);
    const int sawHeld = m_pManager->GetWavetable(saw)->GetReferenceCount();
    ASSERT_EQ(Channel().LoadPreset(saved.data(), static_cast<int>(saved.size())), 0);
    EXPECT_EQ(*Preset().GetParameterAddress(wave), square);
    EXPECT_EQ(m_pManager->GetWavetable(square)->GetReferenceCount(), squareHeld);
    EXPECT_EQ(m_pManager->GetWavetable(saw)->GetReferenceCount(), sawHeld - 1);
}

// A live channel in blocks of 256 frames whose program changes go to a queue the test serves in
// the worker's place (each load run on the test's thread, in order), so that what the loads let
// the channel do depends on the test alone. Program 5 of bank 3 is a sine with a short release at
// volume 1005; the sound before it is silent.
class HeldBackTest : public ChannelPresetsTest {
protected:
    static constexpr int kBlock = 256;
    static constexpr uint8_t kC4 = 60, kE4 = 64;

    void SetUp() override {
        ChannelPresetsTest::SetUp();
        Preset().SetParameterNormalizedFloatValue(ParameterIndex::kOscillator1First + 7, 0.0f, false);
        Preset().SetParameterNormalizedFloatValue(ParameterIndex::kEnvelope1First + 7, 0.3f, false);
        MakeLibrary(8, {5});
        m_Loads.SetServed(true);
    }

    // A fresh channel playing the silent sound.
    void Fresh() {
        MakeChannel(44100);
        ASSERT_TRUE(Channel().SetEngineBufferSize(kBlock, 32));
        Channel().SetWorkerQueue(&m_Loads);
        SetVolume(0);
        m_Heard.clear();
        Play({});
    }

    CMidiChannel& Live() { return *MidiChannel(); }

    void Play(std::vector<MidiPacket> packets) {
        float left[kBlock], right[kBlock];
        ASSERT_TRUE(Channel().ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()),
                                                                nullptr, nullptr, left, right, kBlock));
        m_Heard.insert(m_Heard.end(), left, left + kBlock);
    }

    void PlayFor(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 44100.0) / kBlock + 1; ++i) Play({});
    }

    // The loads written so far, done.
    void ServeLoads() {
        while (SMessageQueueSlot* slot = m_Loads.ReadNextMessage()) {
            if (slot->type == eUIMessageProgramChange)
                Channel().LoadPostedProgramChange(slot->payload.programChange.bank, slot->payload.programChange.program,
                                                  slot->payload.programChange.change);
            m_Loads.FinishMessage();
        }
    }

    // Until done() holds with no job left: the loads posted are served one at a time on a thread of
    // their own, as the worker serves them, and with blocks a block is played whenever a load has
    // handed its apply over (else the loads apply themselves).
    void ServeLoadsAndBlocksUntil(const std::function<bool()>& done, bool blocks) {
        std::atomic<bool> finished{true};
        std::thread job;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (job.joinable() && finished.load()) job.join();
            if (!job.joinable()) {
                if (SMessageQueueSlot* slot = m_Loads.ReadNextMessage()) {
                    finished = false;
                    job = std::thread([this, slot, &finished] {
                        if (slot->type == eUIMessageProgramChange)
                            Channel().LoadPostedProgramChange(slot->payload.programChange.bank,
                                                              slot->payload.programChange.program,
                                                              slot->payload.programChange.change);
                        m_Loads.FinishMessage();
                        finished = true;
                    });
                    continue;
                }
                if (done()) return;
            }
            if (blocks && Preset().HandOver().IsHandedOver())
                Play({});
            else
                std::this_thread::yield();
        }
        if (job.joinable()) job.join();
        FAIL() << "the loads did not end";
    }

    // The block, whose start does the worker's job of a program change read from the queue: the
    // job runs on a thread of its own and hands its apply to the block.
    void PlayApplying(const SMessageQueueSlot& job, std::vector<MidiPacket> events) {
        std::thread worker([&] {
            Channel().LoadPostedProgramChange(job.payload.programChange.bank, job.payload.programChange.program,
                                              job.payload.programChange.change);
        });
        WaitUntil([&] { return Preset().HandOver().IsHandedOver(); });
        Play(std::move(events));
        worker.join();
        m_Loads.FinishMessage();
    }

    // Frames heard so far.
    int64_t Now() const { return static_cast<int64_t>(m_Heard.size()); }

    // dBFS of the left side over 0.1 s from the frame (-999 for silence).
    double LevelAt(int64_t from) const {
        const size_t a = static_cast<size_t>(from), n = 4410;
        double sum = 0.0;
        for (size_t i = a; i < a + n && i < m_Heard.size(); ++i) sum += static_cast<double>(m_Heard[i]) * m_Heard[i];
        const double rms = std::sqrt(sum / static_cast<double>(n));
        return rms > 0.0 ? 20.0 * std::log10(rms) : -999.0;
    }

    // What the change to program 5 of bank 3 starts with in its block.
    static std::vector<MidiPacket> Change() { return {Packet(0xB0, 0, 3), Packet(0xC0, 5, 0)}; }

    static float ControllerValue(int value) {
        return static_cast<float>(value * 128) / static_cast<float>(CModulateableParameter::kFullScale);
    }

    CMessageQueue m_Loads;
    std::vector<float> m_Heard;
};

// The change, C4 and controllers in one block, the load done before the next block, whose events
// end with C4's note-off at its frame 128 (and, struck, E4 after it): what waited is served whole
// at the next block's start, the block's own behind it, across the blocks after where the internal
// list is full, in order. C4 ends; E4 sounds in the new sound and ends; the controller reaches its
// last value.
TEST_F(HeldBackTest, AHoldServedAfterItsLoadIsServedWholeInOrderAcrossBlocks) {
    const struct {
        int held;   // C4 and the controllers after the change
        int after;  // the next block's events, the note-off (and E4) among them
        bool strike;
    } cases[] = {{1948, 100, false}, {1949, 100, false},  {2040, 10, false},   {2047, 10, false}, {2048, 10, false},
                 {2047, 100, false}, {2040, 2048, false}, {2047, 2048, false}, {2040, 10, true},  {2047, 2048, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " held, then " + std::to_string(c.after) +
                     (c.strike ? " with E4 struck last" : ""));
        Fresh();
        std::vector<MidiPacket> flood = Change();
        flood.push_back(Packet(0x90, kC4, 100));
        for (int i = 0; i < c.held - 1; ++i) flood.push_back(Packet(0xB0, 16, static_cast<uint8_t>(i % 128)));
        Play(flood);
        ASSERT_TRUE(Live().HoldsBackEvents());
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), c.held);
        ServeLoads();
        EXPECT_EQ(Volume(), 1005);
        std::vector<MidiPacket> next;
        const int controllers = c.after - 1 - (c.strike ? 1 : 0);
        for (int i = 0; i < controllers; ++i) next.push_back(Packet(0xB0, 16, static_cast<uint8_t>((i + 7) % 128)));
        next.push_back(Packet(0x80, kC4, 0, 128));
        if (c.strike) next.push_back(Packet(0x90, kE4, 100, 128));
        const int64_t off = Now() + 128;
        Play(next);
        EXPECT_FALSE(Live().HoldsBackEvents());
        const int waiting = std::max(0, c.held + c.after - CMidiChannel::kPacketListCapacity);
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), waiting);
        Play({});
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
        if (waiting > 0) {
            const MidiPacket& last = Channel().GetInternalPacketList()[waiting - 1];
            EXPECT_EQ(last.status, c.strike ? 0x90 : 0x80) << "the next block's last event, at its start";
            EXPECT_EQ(static_cast<uint32_t>(last.sampleOffset), 0u);
        }
        if (c.strike) {
            PlayFor(0.5);
            EXPECT_GT(LevelAt(off + 4410), -40.0) << "E4 sounds";
            Play({Packet(0x80, kE4, 0)});
        }
        const int64_t released = c.strike ? Now() - kBlock : off;
        PlayFor(1.2);
        EXPECT_LT(LevelAt(released + 44100), -60.0);
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
        EXPECT_NEAR(Live().GetMidiModulationSource(16, 0), ControllerValue((controllers - 1 + 7) % 128), 1e-5);
    }
}

// The change and C4 in one block, the worker's job of the change on a thread of its own: the block
// that applies the change at its start serves C4 at its first frame, in the new sound, rather than
// the block after the job's end.
TEST_F(HeldBackTest, TheBlockThatAppliesAChangeServesTheEventsHeldBackBehindIt) {
    Fresh();
    STestClock clock;
    Channel().SetClock(&clock, STestClock::Read);
    std::vector<MidiPacket> block = Change();
    block.push_back(Packet(0x90, kC4, 100, 64));
    Play(block);
    ASSERT_TRUE(Live().HoldsBackEvents());
    ASSERT_EQ(Live().GetNumberOfHeldBackEvents(), 1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ServeLoads();
        done = true;
    });
    WaitUntil([&] { return Preset().HandOver().IsHandedOver(); });
    EXPECT_NE(Volume(), 1005);
    const int64_t start = Now();
    Play({});
    WaitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(Volume(), 1005);
    EXPECT_FALSE(Live().HoldsBackEvents());
    EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
    ASSERT_GE(Channel().GetNumberOfInternalPackets(), 1);
    const MidiPacket& served = Channel().GetInternalPacketList()[0];
    EXPECT_EQ(served.status, 0x90);
    EXPECT_EQ(served.data1, kC4);
    EXPECT_EQ(static_cast<uint32_t>(served.sampleOffset), 0u);
    EXPECT_GT(*std::max_element(m_Heard.begin() + start, m_Heard.end()), 1e-3f) << "C4 sounds in that block";
    Play({Packet(0x80, kC4, 0)});
    PlayFor(1.2);
    EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
}

// A burst of program changes faster than some or all of their loads, with chords between them,
// on the blocks' own clock: each load is the worker's job on a thread of its own, done by the
// block that its time comes at (so many blocks after it was posted, by program) through the
// hand-over. Every chord sounds while the player holds it, for at least the blocks it came before
// the next change, in the sound of its change or a later one; the last change's sound is in place
// at the end, and every note ends.
TEST_F(HeldBackTest, EveryChordOfABurstOfChangesSoundsInItsChangesSoundOrALaterOne) {
    constexpr int kChanges = 24, kChangeEvery = 8, kChordEvery = 40, kChordAfter = 3, kChordHeld = 30;
    std::vector<int> programs;
    for (int n = 0; n < kChanges; ++n) programs.push_back(n);
    MakeLibrary(kChanges, programs);
    const struct {
        const char* name;
        int evenLoad, oddLoad;  // blocks from a load's post to the block that applies it
    } cases[] = {{"every load slower than the changes", 12, 12},
                 {"a slow load, then a quick one", 12, 1},
                 {"every load quicker than the changes", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        STestClock clock;
        Channel().SetClock(&clock, STestClock::Read);
        // The job in hand: read when posted, done at its block.
        SMessageQueueSlot* job = nullptr;
        int due = 0;
        std::vector<float> peaks;
        std::vector<int32_t> volumes;
        // The burst and its chords, then blocks until the last load is done (at most as many as
        // every load one after another would take).
        const int blocks = kChanges * kChangeEvery + 80;
        for (int b = 0; b < blocks || (job != nullptr && b < blocks + kChanges * 12); ++b) {
            std::vector<MidiPacket> events;
            if (b % kChangeEvery == 0 && b / kChangeEvery < kChanges) {
                events.push_back(Packet(0xB0, 0, 3));
                events.push_back(Packet(0xC0, static_cast<uint8_t>(b / kChangeEvery), 0, 1));
            }
            const int chord = (b - kChordAfter) / kChordEvery;
            const bool struck = b >= kChordAfter && (b - kChordAfter) % kChordEvery == 0 && chord * 5 < kChanges;
            const bool released = b >= kChordAfter + kChordHeld && (b - kChordAfter - kChordHeld) % kChordEvery == 0;
            for (uint8_t key : {kC4, kE4, uint8_t{67}}) {
                if (released) events.push_back(Packet(0x80, key, 0, 2));
                if (struck) events.push_back(Packet(0x90, key, 100, 2));
            }
            const size_t from = m_Heard.size();
            if (job != nullptr && b >= due) {
                PlayApplying(*job, events);
                job = nullptr;
            } else {
                Play(events);
            }
            if (job == nullptr && (job = m_Loads.ReadNextMessage()) != nullptr) {
                ASSERT_EQ(job->type, eUIMessageProgramChange);
                due = b + (job->payload.programChange.program % 2 == 0 ? c.evenLoad : c.oddLoad);
            }
            peaks.push_back(*std::max_element(m_Heard.begin() + static_cast<std::ptrdiff_t>(from), m_Heard.end()));
            volumes.push_back(Volume());
        }
        EXPECT_EQ(job, nullptr) << "every load done";
        for (int chord = 0; chord * 5 < kChanges; ++chord) {
            SCOPED_TRACE("chord " + std::to_string(chord));
            const int on = chord * kChordEvery + kChordAfter, off = on + kChordHeld;
            const int32_t sound = 1000 + chord * kChordEvery / kChangeEvery;
            int sounding = 0;
            for (int b = on; b < off; ++b)
                if (peaks[static_cast<size_t>(b)] > 1e-3f && volumes[static_cast<size_t>(b)] >= sound) ++sounding;
            EXPECT_GE(sounding, kChangeEvery - kChordAfter) << "blocks it sounds in its change's sound or a later one";
        }
        EXPECT_EQ(Volume(), 1000 + kChanges - 1);
        EXPECT_FALSE(Live().HoldsBackEvents());
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
    }
}

// Changes in two banks wait behind a load: the last of them loads in its own bank, once, and
// the key struck after them plays its sound; the bank stands where the last bank select left it.
TEST_F(HeldBackTest, ChangesThatWaitBehindALoadLoadTheLastOfThemInItsOwnBank) {
    MakeLibrary(4, {0, 1, 2, 3}, true);
    const struct {
        const char* name;
        std::vector<MidiPacket> waiting;
        int bank, program;
        int32_t sound;
    } cases[] = {
        {"the last in the bank before the first",
         {Packet(0xB0, 0, 4), Packet(0xC0, 1, 0), Packet(0xB0, 0, 3), Packet(0xC0, 2, 0)},
         3,
         2,
         1002},
        {"the last in another bank than the first",
         {Packet(0xC0, 1, 0), Packet(0xB0, 0, 4), Packet(0xC0, 3, 0)},
         4,
         3,
         2003},
        {"the last in the same bank", {Packet(0xB0, 0, 4), Packet(0xC0, 1, 0), Packet(0xC0, 2, 0)}, 4, 2, 2002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        STestClock clock;
        Channel().SetClock(&clock, STestClock::Read);
        Play({Packet(0xB0, 0, 3), Packet(0xC0, 0, 0)});
        SMessageQueueSlot* first = m_Loads.ReadNextMessage();
        ASSERT_NE(first, nullptr);
        std::vector<MidiPacket> waiting = c.waiting;
        waiting.push_back(Packet(0x90, kC4, 100));
        Play(waiting);
        ASSERT_EQ(m_Loads.ReadNextMessage(), nullptr) << "nothing else posted while the first loads";
        PlayApplying(*first, {});
        EXPECT_EQ(Volume(), 1000);
        SMessageQueueSlot* last = m_Loads.ReadNextMessage();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->payload.programChange.bank, c.bank);
        EXPECT_EQ(last->payload.programChange.program, c.program);
        const int64_t applied = Now();
        PlayApplying(*last, {});
        EXPECT_EQ(Volume(), c.sound);
        EXPECT_EQ(m_Loads.ReadNextMessage(), nullptr) << "the changes between them load nothing";
        EXPECT_FALSE(Live().HoldsBackEvents());
        EXPECT_EQ(Live().GetBankSelectMSB(), c.bank);
        EXPECT_GT(*std::max_element(m_Heard.begin() + applied, m_Heard.end()), 1e-3f) << "C4 sounds";
        Play({Packet(0x80, kC4, 0)});
        PlayFor(1.2);
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
    }
}

// The load still to come: a hold that fills its list plays on in the sound before the change, in
// order (where it fills, or at the next block's start when that block's events would not fit
// behind it), and the load ends what sounds; a hold that fills with a controller's values keeps
// the last of them and goes on. C4's note-off, at the flood's end or in the next block, ends it.
TEST_F(HeldBackTest, AHoldThatOutlastsItsListPlaysOnInOrderAndEveryNoteEnds) {
    // n note-offs of keys no one holds, on MIDI channel 2.
    const auto unheld = [](int n) {
        std::vector<MidiPacket> offs;
        for (int i = 0; i < n; ++i) offs.push_back(Packet(0x81, static_cast<uint8_t>(i % 128), 0));
        return offs;
    };
    const auto values = [](int n) {
        std::vector<MidiPacket> controllers;
        for (int i = 0; i < n; ++i) controllers.push_back(Packet(0xB0, 16, static_cast<uint8_t>(i % 100)));
        return controllers;
    };
    const std::vector<MidiPacket> off = {Packet(0x80, kC4, 0)};
    const struct {
        const char* name;
        std::vector<std::vector<MidiPacket>> flood, next;  // parts of the change's block and of the next
        bool holds;                                        // still held back after the next block
        int waiting;                                       // then
    } cases[] = {
        {"filled within its block", {unheld(2100), off}, {}, false, 0},
        {"full, the next block's events behind it", {unheld(2047)}, {unheld(9), off}, false, 10},
        // Each time the list fills, the values the next one overrides go: C4, 953 values, its
        // note-off and the next block's ten wait.
        {"a controller's values", {values(3000), off}, {values(10)}, true, 965},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        std::vector<MidiPacket> flood = Change();
        flood.push_back(Packet(0x90, kC4, 100));
        for (const auto& part : c.flood) flood.insert(flood.end(), part.begin(), part.end());
        Play(flood);
        std::vector<MidiPacket> next;
        for (const auto& part : c.next) next.insert(next.end(), part.begin(), part.end());
        Play(next);
        EXPECT_EQ(Live().HoldsBackEvents(), c.holds);
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), c.waiting);
        ServeLoads();
        EXPECT_EQ(Volume(), 1005);
        const int64_t released = Now();
        PlayFor(1.2);
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
        EXPECT_LT(LevelAt(released + 44100), -60.0);
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
    }
    // The controller's last value is the one it stands at.
    EXPECT_NEAR(Live().GetMidiModulationSource(16, 0), ControllerValue(9), 1e-5);
}

// No change: a block of more events than the internal list and the held-back list take lets go of
// what only shapes the sound (the overridden values first) or would start a note, never of a
// note's end; with only note-offs to let go of, a turn-off at the next block's start ends every
// sound instead. The keys struck before it end at their note-offs behind it.
TEST_F(HeldBackTest, AFloodBeyondWhatTheBlocksServeLetsGoOfNoNotesEnd) {
    const auto flood = [](int kind) {
        std::vector<MidiPacket> events;
        for (int i = 0; i < 4200; ++i) {
            switch (kind) {
                case 0: events.push_back(Packet(0xE0, 0, static_cast<uint8_t>(i % 128))); break;
                case 1:
                    events.push_back(Packet(static_cast<uint8_t>(0xB0 | (i % 16)),
                                            static_cast<uint8_t>(1 + (i / 16) % 5), static_cast<uint8_t>(i % 128)));
                    break;
                case 2:
                    events.push_back(
                        Packet(static_cast<uint8_t>(0xA0 | (i % 16)), static_cast<uint8_t>((i / 16) % 128), 1));
                    break;
                case 3: events.push_back(Packet(0x81, static_cast<uint8_t>(i % 128), 0)); break;
                default:
                    events.push_back(Packet(i % 2 == 0 ? 0x91 : 0x81, static_cast<uint8_t>((i / 2) % 128), 100));
                    break;
            }
        }
        return events;
    };
    const char* names[] = {"a bend's values", "controllers of five numbers on every channel",
                           "every key's pressure on every channel", "note-offs of keys not held",
                           "keys struck and released on another channel"};
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(names[kind]);
        Fresh();
        ASSERT_EQ(Channel().LoadProgramChange(3, 5), 0);
        std::vector<MidiPacket> keys;
        for (uint8_t k = 48; k < 52; ++k) keys.push_back(Packet(0x90, k, 100));
        Play(keys);
        ASSERT_EQ(Channel().GetNumberOfVoices(), 4);
        std::vector<MidiPacket> events = flood(kind);
        for (uint8_t k = 48; k < 52; ++k) events.push_back(Packet(0x80, k, 0));
        Play(events);
        EXPECT_GT(Live().GetNumberOfHeldBackEvents(), 0);
        const int64_t released = Now();
        PlayFor(1.2);
        EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
        EXPECT_LT(LevelAt(released + 44100), -60.0);
        EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
    }
}

// No change: a block of notes struck and released on another channel, past what the internal and
// the held-back lists take, then C4: the held-back list lets the notes go whole, note-on and
// note-off together, so that C4, the newest note-on, is held after the flood (no turn-off stands
// for lost ends) and its note-off in the next block ends it.
TEST_F(HeldBackTest, AFloodOfNotesBeyondWhatTheBlocksServeKeepsTheLastNoteOn) {
    Fresh();
    ASSERT_EQ(Channel().LoadProgramChange(3, 5), 0);
    std::vector<MidiPacket> events;
    for (int i = 0; i < 8000; ++i)
        events.push_back(Packet(i % 2 == 0 ? 0x91 : 0x81, static_cast<uint8_t>((i / 2) % 128), 100));
    events.push_back(Packet(0x90, kC4, 100));
    Play(events);
    PlayFor(0.1);
    EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
    EXPECT_EQ(Live().GetNumberOfHeldKeys(), 1) << "C4 held";
    Play({Packet(0x80, kC4, 0)});
    const int64_t released = Now();
    PlayFor(1.2);
    EXPECT_LT(LevelAt(released + 44100), -60.0);
    EXPECT_EQ(Channel().GetNumberOfVoices(), 0);
}

// A load asked of the channel on another thread (a host's restore, the defaults, an oscillator's
// partial preset) while a live change to program 5 loads and one or two later changes wait behind
// it in the held-back list, asked at once or some blocks later: the worker held until the loader
// has asked, then its jobs served one at a time, the blocks played whenever a load waits for one,
// or paused so that the loads apply themselves and the next block comes only after them. What
// the loader asked is the sound at the end and stays there, over the blocks and jobs that follow:
// the restore's or the defaults' whole, the partial preset's level on the sound of the last change
// before it; and it says it applied.
TEST_F(HeldBackTest, ALoadAskedBehindAHeldBackChangeLandsAfterItAndStays) {
    MakeLibrary(8, {5, 6, 7});
    const std::string partialPath = m_root.File("Level.tvpp");
    ASSERT_TRUE(fixtures::WriteBytes(partialPath, fixtures::OscillatorLevelPartial(3333)));
    const int level = Index("o1vl");
    Fresh();
    const Bytes restored = SavedWithVolume(2000, "Restored");
    Channel().ResetPresetToParameterDefaults();
    const int32_t defaults = Volume();
    ASSERT_TRUE(defaults != 1006 && defaults != 1007 && defaults != 2000);
    const struct {
        const char* name;
        std::function<int()> load;
        int result;
        // The sound once it landed, with the last change held back before it at volume.
        std::function<bool(int32_t volume)> landed;
    } loaders[] = {
        {"a host's restore", [&] { return Channel().LoadPreset(restored.data(), static_cast<int>(restored.size())); },
         0, [&](int32_t) { return Volume() == 2000 && std::string(Preset().GetName()) == "Restored"; }},
        {"the defaults",
         [&] {
             Channel().ResetPresetToParameterDefaults();
             return 0;
         },
         0, [&](int32_t) { return Volume() == defaults; }},
        {"a partial preset",
         [&] { return Preset().LoadParameterGroupFile(partialPath.c_str(), Preset().GetChunkInstance("o1")); }, 1,
         [&](int32_t volume) { return Volume() == volume && *Preset().GetParameterAddress(level) == 3333; }},
    };
    const struct {
        const char* name;
        std::vector<uint8_t> programs;
    } held[] = {{"one change", {6}}, {"two changes, merged", {6, 7}}};
    for (const auto& loader : loaders) {
        for (const auto& waiting : held) {
            for (const int gap : {0, 5, 10}) {
                for (const bool paused : {false, true}) {
                    SCOPED_TRACE(std::string(loader.name) + " behind " + waiting.name + ", " + std::to_string(gap) +
                                 " blocks after" + (paused ? ", the next block after it" : ", the blocks going on"));
                    Fresh();
                    STestClock clock;
                    Channel().SetClock(&clock, STestClock::Read);
                    Play(Change());
                    for (const uint8_t program : waiting.programs)
                        Play({Packet(0xB0, 0, 3), Packet(0xC0, program, 0), Packet(0x90, kC4, 100)});
                    ASSERT_TRUE(Live().HoldsBackEvents());
                    for (int block = 0; block < gap; ++block) Play({});
                    ASSERT_TRUE(Live().HoldsBackEvents()) << "the change before them still loads";
                    if (paused) Channel().PauseBlocks();
                    std::atomic<int> result{-100};
                    std::atomic<bool> done{false};
                    std::thread loading([&] {
                        result = loader.load();
                        done = true;
                    });
                    // The change before them lands: its job, on the blocks' thread, applies itself
                    // at once. Only a block serves what waits, and none comes before the loader
                    // has handed its apply over, so that it asked while they waited.
                    ServeLoads();
                    ServeLoadsAndBlocksUntil([&] { return done.load(); }, !paused);
                    loading.join();
                    // The blocks and any job after the load.
                    for (int block = 0; block < 8; ++block) {
                        Play(block == 4 ? std::vector<MidiPacket>{Packet(0x80, kC4, 0)} : std::vector<MidiPacket>{});
                        ServeLoadsAndBlocksUntil([] { return true; }, true);
                    }
                    EXPECT_EQ(result.load(), loader.result);
                    EXPECT_TRUE(loader.landed(1000 + waiting.programs.back())) << "volume " << Volume();
                    EXPECT_FALSE(Live().HoldsBackEvents());
                    EXPECT_EQ(Live().GetNumberOfHeldBackEvents(), 0);
                    EXPECT_EQ(m_Loads.ReadNextMessage(), nullptr);
                }
            }
        }
    }
}

// A channel holds the delay memory of the effects its sound selects, laid out for the rate it
// runs at, and no other: a load of a sound that selects the reverb, the echo, the ensemble and the
// chorus makes theirs and a load of one without them gives it all back, the loader freeing what
// the apply let go. A slot changed where the render takes it (a host's value, a controller) is
// heard from the next block, its memory made by the worker: live from the block after the
// worker's job, offline from that block itself; taken out, it keeps its memory a second.
TEST_F(ChannelPresetsTest, AChannelHoldsTheDelayMemoryItsSoundSelectsAndGivesItBackAfterAChange) {
    CLayerEffectChain& chain = *MidiChannel()->GetLayer()->GetEffectChain();
    int32_t* slots = MidiChannel()->GetChunk()->m_Layer.m_nEffectSlots;
    const int32_t heavy[] = {CLayerEffectChain::eReverb * 128, CLayerEffectChain::eEcho * 128,
                             CLayerEffectChain::eEnsemble * 128, CLayerEffectChain::eChorus * 128};
    std::copy(std::begin(heavy), std::end(heavy), slots);
    const Bytes withThem = SavedWithVolume(3000, "With them");
    std::fill(slots, slots + 6, 0);
    slots[0] = CLayerEffectChain::eDistortion * 128;
    const Bytes without = SavedWithVolume(3000, "Without them");
    const auto holdsOnly = [&](std::initializer_list<int> numbers) {
        for (int number = 1; number < CLayerEffectChain::kEffectNumbers; ++number) {
            const bool selected = std::find(numbers.begin(), numbers.end(), number) != numbers.end();
            const CEffect* effect = chain.GetEffect(number);
            EXPECT_EQ(effect->GetMemoryFloats() > 0, selected && effect->MemoryFloatsAt(44100, 1) > 0) << number;
            if (selected) {
                EXPECT_TRUE(effect->HasMemory()) << number;
            }
        }
        EXPECT_FALSE(chain.HoldsMemoryToHandOver()) << "a block the loader left to be freed or taken";
    };
    ASSERT_EQ(Channel().LoadPreset(without.data(), static_cast<int>(without.size())), 0);
    ASSERT_TRUE(Render({}));
    holdsOnly({});
    EXPECT_EQ(chain.GetDelayMemoryFloats(), 0u);
    size_t held = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Channel().LoadPreset(withThem.data(), static_cast<int>(withThem.size())), 0);
        holdsOnly({CLayerEffectChain::eReverb, CLayerEffectChain::eEcho, CLayerEffectChain::eEnsemble,
                   CLayerEffectChain::eChorus});
        ASSERT_TRUE(Render({}));
        EXPECT_EQ(chain.GetChainLength(), 4);
        // Four seconds of the echo's two lines at 44.1 kHz, and the others.
        EXPECT_GT(chain.GetDelayMemoryFloats(), size_t{2} * 4 * 44100);
        if (round > 0) {
            EXPECT_EQ(chain.GetDelayMemoryFloats(), held);
        }
        held = chain.GetDelayMemoryFloats();
        ASSERT_EQ(Channel().LoadPreset(without.data(), static_cast<int>(without.size())), 0);
        holdsOnly({});
        EXPECT_EQ(chain.GetDelayMemoryFloats(), 0u);
    }

    // The host's value of a slot, written into the cell by the render as it takes the host's
    // port: the chain takes the effect in. A render thread the system schedules in real time asks
    // the worker for its memory and plays it from the block after the worker's job; one with no
    // deadline to keep (an offline render, a host's that renders as fast as it can) makes it
    // itself and plays it from that block, asking the worker nothing.
    CMidiSynthEngine::RegisterJobHandlers();
    enum eRender { kRealTime, kAsFastAsItCan, kOffline };
    for (const eRender render : {kRealTime, kAsFastAsItCan, kOffline}) {
        SCOPED_TRACE(render == kRealTime  ? "live, real time"
                     : render == kOffline ? "offline"
                                          : "live, as fast as it can");
        CTarvexWorkerThread jobs;
        Channel().SetWorkerQueue(jobs.GetMessageQueue());
        Channel().SetRenderingOffline(render == kOffline);
        std::optional<testsupport::RealTimeRenders> realTime;
        if (render == kRealTime) realTime.emplace();
        ASSERT_EQ(Channel().LoadPreset(without.data(), static_cast<int>(without.size())), 0);
        ASSERT_TRUE(Render({}));
        slots[1] = CLayerEffectChain::eEcho * 128;
        ASSERT_TRUE(Render({}));
        if (render == kRealTime) {
            holdsOnly({});
            RunWorker(jobs);
            ASSERT_TRUE(Render({}));
        }
        EXPECT_TRUE(chain.GetEffect(CLayerEffectChain::eEcho)->HasMemory());
        EXPECT_EQ(chain.GetChainLength(), 2);
        // Taken out again, it keeps its lines a second of the host's frames (put back meanwhile, it
        // plays on), then lets them go.
        slots[1] = 0;
        ASSERT_TRUE(Render({}));
        EXPECT_EQ(chain.GetChainLength(), 1);
        EXPECT_GT(chain.GetEffect(CLayerEffectChain::eEcho)->GetMemoryFloats(), 0);
        for (int frames = 64; frames <= 44100; frames += 64) ASSERT_TRUE(Render({}));
        EXPECT_EQ(chain.GetEffect(CLayerEffectChain::eEcho)->GetMemoryFloats(), 0);
        // Let go by the render, freed by the worker, or by the render's own thread.
        if (render == kRealTime) {
            EXPECT_TRUE(chain.HoldsMemoryToHandOver());
            RunWorker(jobs);
        } else {
            EXPECT_EQ(jobs.GetMessageQueue()->ReadNextMessage(), nullptr) << "the worker was asked";
        }
        EXPECT_FALSE(chain.HoldsMemoryToHandOver());
        Channel().SetRenderingOffline(false);
        Channel().SetWorkerQueue(nullptr);
    }
}

// A host that toggles a slot every block on a real-time render: the block that first names the
// echo asks the worker, the block after it, which names none, still takes what the worker made
// for it, and from the echo's next block on it plays with its lines, asking nothing more, until a
// second passes in which no block names it.
TEST_F(ChannelPresetsTest, AnEffectAHostTogglesEveryBlockKeepsWhatTheWorkerMadeForIt) {
    const testsupport::RealTimeRenders realTime;
    CMidiSynthEngine::RegisterJobHandlers();
    CTarvexWorkerThread jobs;
    Channel().SetWorkerQueue(jobs.GetMessageQueue());
    CLayerEffectChain& chain = *MidiChannel()->GetLayer()->GetEffectChain();
    int32_t* slots = MidiChannel()->GetChunk()->m_Layer.m_nEffectSlots;
    std::fill(slots, slots + 6, 0);
    const Bytes without = SavedWithVolume(3000, "Without");
    ASSERT_EQ(Channel().LoadPreset(without.data(), static_cast<int>(without.size())), 0);
    ASSERT_TRUE(Render({}));
    const CEffect& echo = *chain.GetEffect(CLayerEffectChain::eEcho);
    slots[0] = CLayerEffectChain::eEcho * 128;
    ASSERT_TRUE(Render({}));
    EXPECT_FALSE(echo.HasMemory());
    RunWorker(jobs);
    slots[0] = 0;
    ASSERT_TRUE(Render({}));
    EXPECT_TRUE(echo.HasMemory()) << "taken while no slot names it";
    for (int block = 0; block < 40; ++block) {
        slots[0] = block % 2 == 0 ? CLayerEffectChain::eEcho * 128 : 0;
        ASSERT_TRUE(Render({}));
        EXPECT_TRUE(echo.HasMemory()) << block;
    }
    EXPECT_EQ(jobs.GetMessageQueue()->ReadNextMessage(), nullptr) << "the worker was asked again";
    slots[0] = 0;
    for (int frames = 0; frames <= 44100; frames += 64) ASSERT_TRUE(Render({}));
    EXPECT_FALSE(echo.HasMemory());
    RunWorker(jobs);
    EXPECT_FALSE(chain.HoldsMemoryToHandOver());
    Channel().SetWorkerQueue(nullptr);
}

// The first block of an offline render that lacks an effect's delay memory (the render tool's:
// the offline quality runs the chain at another rate than the sound was loaded for) makes it on
// its own thread and plays the effect from its first frame, however long the worker idles: the
// worker, started, waits in an idle pass whose clock moves only when the test moves it, and the
// block neither waits for it nor asks it anything.
TEST_F(ChannelPresetsTest, AnOfflineBlockMakesTheDelayMemoryItLacksAndWaitsForNoIdleWorker) {
    struct SHeldClock {
        std::mutex lock;
        std::condition_variable moved;
        int passes = 0;
        bool released = false;
    } clock;
    CTarvexWorkerThread jobs;
    jobs.SetSleepFunction(
        [](void* context, const timespec&) {
            SHeldClock& c = *static_cast<SHeldClock*>(context);
            std::unique_lock<std::mutex> hold(c.lock);
            ++c.passes;
            c.moved.wait(hold, [&] { return c.released; });
        },
        &clock);
    const auto passes = [&] {
        const std::lock_guard<std::mutex> hold(clock.lock);
        return clock.passes;
    };
    CMidiSynthEngine::RegisterJobHandlers();
    Channel().SetWorkerQueue(jobs.GetMessageQueue());
    ASSERT_EQ(jobs.Start(), 0);
    WaitUntil([&] { return passes() == 1; });

    const int liveQuality = Interface()->GetEngineQuality(), offlineQuality = Interface()->GetOfflineEngineQuality();
    Interface()->SetEngineQuality(0);
    Interface()->SetOfflineEngineQuality(1);
    CLayerEffectChain& chain = *MidiChannel()->GetLayer()->GetEffectChain();
    int32_t* slots = MidiChannel()->GetChunk()->m_Layer.m_nEffectSlots;
    std::fill(slots, slots + 6, 0);
    slots[0] = CLayerEffectChain::eEcho * 128;
    const Bytes echo = SavedWithVolume(3000, "Echo");
    ASSERT_EQ(Channel().LoadPreset(echo.data(), static_cast<int>(echo.size())), 0);
    const CEffect& line = *chain.GetEffect(CLayerEffectChain::eEcho);
    ASSERT_EQ(line.GetMemoryFloats(), line.MemoryFloatsAt(44100, 1));

    const auto release = [&] {
        {
            const std::lock_guard<std::mutex> hold(clock.lock);
            clock.released = true;
        }
        clock.moved.notify_all();
    };
    Channel().SetRenderingOffline(true);
    // On a thread of its own, so that a block that waited for the worker fails the test rather
    // than hold it: the worker is let go once the bound on a hang is past.
    std::atomic<bool> rendered{false};
    std::thread render([&] {
        EXPECT_TRUE(Render({Packet(0x90, 60, 100, 0)}));
        rendered.store(true);
    });
    WaitUntil([&] { return rendered.load(); });
    const bool waitedForNone = rendered.load();
    if (!waitedForNone) release();
    render.join();
    ASSERT_TRUE(waitedForNone) << "the offline block waited for the idle worker";
    EXPECT_EQ(MidiChannel()->GetOverSampleFactor(), 2);
    EXPECT_EQ(line.GetMemoryFloats(), line.MemoryFloatsAt(88200, 2));
    EXPECT_TRUE(line.HasMemory());
    EXPECT_FALSE(chain.HoldsMemoryToHandOver()) << "the block freed what it let go";
    // The worker, parked in its first idle pass, reads nothing meanwhile.
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(jobs.GetMessageQueue()->ReadNextMessage(), nullptr) << "the worker was asked";

    jobs.RequestStop();
    release();
    jobs.Join();
    Channel().SetRenderingOffline(false);
    Channel().SetWorkerQueue(nullptr);
    Interface()->SetEngineQuality(liveQuality);
    Interface()->SetOfflineEngineQuality(offlineQuality);
}

// A load on another thread than the render's (a program change on the engine's worker, a host's
// restore) beside blocks that each take the host's transport and geometry first, as a host's
// render call hands them over before the block: applied at a block's start by the render, or by
// the load itself between two blocks where none comes in time, it reads none of it but through
// the preset lock, and the block after it plays the transport it was given. Every apply falls
// between two host calls' transport writes, so each one meets them in ThreadSanitizer's terms,
// whatever the two threads' pace.
TEST_F(ChannelPresetsTest, LoadsOnOtherThreadsReadNothingTheBlocksTransportWritesUnlocked) {
    MakeLibrary(2, {0, 1});
    const Bytes restored = SavedWithVolume(2000, "Restored");
    SetVolume(7);
    CMidiSynthEngine::RegisterJobHandlers();
    constexpr uint32_t kLoads = 6;
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "a program change on the worker" : "a host's restore on its own thread");
        CTarvexWorkerThread jobs;
        jobs.SetSleepFunction(
            [](void*, const timespec&) {
                const timespec brief = {0, 100000};
                nanosleep(&brief, nullptr);
            },
            nullptr);
        Channel().SetWorkerQueue(jobs.GetMessageQueue());
        if (worker) {
            ASSERT_EQ(jobs.Start(), 0);
        }
        const uint32_t before = Preset().GetSoundChangeCount();
        std::atomic<bool> loaded{false};
        std::atomic<int> blocks{0};
        std::atomic<int> failures{0};
        std::thread render([&] {
            std::vector<float> left(128), right(128);
            MidiPacket outputs[16];
            int count = 0;
            for (int n = 0; !loaded.load(std::memory_order_acquire) && n < 400000; ++n) {
                // The host's call: the transport, the block's geometry, a rewind now and then, the
                // block, its MIDI out.
                Channel().SetTempoBPMSongPositionTimeSignature(static_cast<float>(80 + n % 40), 0.25f * n, 3 + n % 2,
                                                               4);
                int block = 0, sub = 0;
                Channel().CalculateBufferSize(n % 3 == 0 ? 128 : 64, &block, &sub);
                Channel().SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub));
                if (n % 16 == 0) Channel().Rewind();
                std::vector<MidiPacket> packets;
                if (worker && n % 8 == 0)
                    packets = {Packet(0xB0, 0, 3), Packet(0xC0, static_cast<uint8_t>(n / 8 % 2), 0)};
                if (!Channel().ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()),
                                                                 nullptr, nullptr, left.data(), right.data(), block))
                    failures.fetch_add(1, std::memory_order_relaxed);
                Channel().SendMidiOutputEvents(&count, outputs, 16);
                blocks.store(n + 1, std::memory_order_release);
                if (worker && Preset().GetSoundChangeCount() - before >= kLoads)
                    loaded.store(true, std::memory_order_release);
            }
        });
        if (!worker) {
            while (blocks.load(std::memory_order_acquire) == 0) std::this_thread::yield();
            for (uint32_t i = 0; i < kLoads; ++i)
                EXPECT_EQ(Channel().LoadPreset(restored.data(), static_cast<int>(restored.size())), 0);
            loaded.store(true, std::memory_order_release);
        }
        render.join();
        jobs.Join();
        Channel().SetWorkerQueue(nullptr);
        EXPECT_EQ(failures.load(), 0);
        EXPECT_GE(Preset().GetSoundChangeCount() - before, kLoads);
        // The worker's last change of the two programs, or the restored sound.
        const int32_t volume = Volume();
        EXPECT_TRUE(worker ? volume == 1000 || volume == 1001 : volume == 2000) << volume;
        // The next block plays the transport it was handed, in the new sound.
        Channel().SetTempoBPMSongPositionTimeSignature(150.0f, 12.0f, 4, 4);
        ASSERT_TRUE(Channel().SetEngineBufferSize(64, 64));
        ASSERT_TRUE(Render({}));
        const SVoiceContext& heard = *MidiChannel()->GetLayer()->GetModuleContext();
        EXPECT_FLOAT_EQ(heard.m_fBeatsPerSecond, 2.5f);
        EXPECT_FLOAT_EQ(heard.m_fSongPosition, 12.0f);
        EXPECT_FLOAT_EQ(heard.m_fSamplesPerBeat, 44100.0f * MidiChannel()->GetOverSampleFactor() / 2.5f);
    }
}

// Each kind of load on another thread than the blocks' (a host's restore, a program change, the
// defaults, an oscillator's partial preset) beside a live channel, the blocks driven by the test on
// a clock of its own: the load hands its apply over and waits, the sound as it was; the next block
// applies it at its start, or the load takes it back and applies it itself where no block comes
// within the bound of the last one's start or the host pauses the blocks. Either way it lands once:
// the sound changes once, and the blocks after apply nothing more.
TEST_F(ChannelPresetsTest, ALoadBesideLiveBlocksIsAppliedOnceByTheNextBlockOrByItselfWhereNoneComes) {
    MakeLibrary(8, {5});
    const Bytes restored = SavedWithVolume(2000, "Restored");
    SetVolume(7);
    const int level = Index("o1vl");
    const std::string partialPath = m_root.File("Level.tvpp");
    ASSERT_TRUE(fixtures::WriteBytes(partialPath, fixtures::OscillatorLevelPartial(3333)));
    Channel().ResetPresetToParameterDefaults();
    const int32_t defaultVolume = Volume();
    ASSERT_NE(defaultVolume, 7);

    const struct {
        const char* name;
        std::function<int()> load;
        int expected;
        std::function<bool()> landed;
    } loaders[] = {
        {"a host's restore", [&] { return Channel().LoadPreset(restored.data(), static_cast<int>(restored.size())); },
         0, [&] { return Volume() == 2000; }},
        {"a program change", [&] { return Channel().LoadProgramChange(3, 5); }, 0, [&] { return Volume() == 1005; }},
        {"the defaults",
         [&] {
             Channel().ResetPresetToParameterDefaults();
             return 0;
         },
         0, [&] { return Volume() == defaultVolume; }},
        {"a partial preset",
         [&] { return Preset().LoadParameterGroupFile(partialPath.c_str(), Preset().GetChunkInstance("o1")); }, 1,
         [&] { return *Preset().GetParameterAddress(level) == 3333; }},
    };
    enum EOutcome { kNextBlock, kNoBlockWithinTheBound, kPaused };
    const int64_t period = int64_t{64} * 1000000000 / 44100;
    for (const auto& loader : loaders) {
        for (const EOutcome outcome : {kNextBlock, kNoBlockWithinTheBound, kPaused}) {
            SCOPED_TRACE(std::string(loader.name) + (outcome == kNextBlock ? ", the next block comes"
                                                     : outcome == kPaused  ? ", the host pauses the blocks"
                                                                           : ", no block within the bound"));
            MakeChannel(44100);
            ASSERT_TRUE(Channel().SetEngineBufferSize(64, 64));
            STestClock clock;
            Channel().SetClock(&clock, STestClock::Read);
            SetVolume(7);
            *Preset().GetParameterAddress(level) = 0;
            ASSERT_TRUE(Render({}));
            const uint32_t before = Preset().GetSoundChangeCount();
            std::atomic<int> result{-100};
            std::atomic<bool> done{false};
            std::thread loading([&] {
                result = loader.load();
                done = true;
            });
            WaitUntil([&] { return Preset().HandOver().IsHandedOver(); });
            EXPECT_FALSE(loader.landed());
            EXPECT_EQ(Preset().GetSoundChangeCount(), before);
            switch (outcome) {
                case kNextBlock: ASSERT_TRUE(Render({})); break;
                case kNoBlockWithinTheBound: clock.now += CRenderHandOver::Bound(period) + 1; break;
                case kPaused: Channel().PauseBlocks(); break;
            }
            // The clock stands and the blocks run: only the block, the clock's step or the pause
            // ends the load's wait.
            WaitUntil([&] { return done.load(); });
            Channel().PauseBlocks();
            loading.join();
            EXPECT_EQ(result.load(), loader.expected);
            EXPECT_TRUE(loader.landed());
            EXPECT_EQ(Preset().GetSoundChangeCount(), before + 1);
            EXPECT_FALSE(Preset().HandOver().IsHandedOver());
            ASSERT_TRUE(Render({}));
            ASSERT_TRUE(Render({}));
            EXPECT_EQ(Preset().GetSoundChangeCount(), before + 1);
            EXPECT_TRUE(loader.landed());
        }
    }
}

// A partial preset asked on another thread (the editor's loads run off its own) after a live
// program change was posted and before the worker took it: it waits for the change, and lands on
// the change's sound once the worker has loaded it. It says it applied, and the sound ends as the
// change's sound with the group's values, as when the two are asked one after the other.
TEST_F(ChannelPresetsTest, APartialPresetAskedBehindAPostedProgramChangeLandsOnTheChangesSound) {
    MakeLibrary(8, {5});
    const std::string partialPath = m_root.File("Level.tvpp");
    ASSERT_TRUE(fixtures::WriteBytes(partialPath, fixtures::OscillatorLevelPartial(3333)));
    CChunkInstance* group = Preset().GetChunkInstance("o1");
    ASSERT_NE(group, nullptr);
    const auto sound = [&] {
        std::vector<float> values;
        for (int i = 0; i < Preset().GetNumberOfParameters(); ++i) values.push_back(Preset().GetParameterFloatValue(i));
        return std::pair{values, std::string(Preset().GetName())};
    };
    ASSERT_EQ(Channel().LoadProgramChange(3, 5), 0);
    ASSERT_EQ(Preset().LoadParameterGroupFile(partialPath.c_str(), group), 1);
    const auto expected = sound();
    ASSERT_EQ(*Preset().GetParameterAddress(Index("o1vl")), 3333);

    // Another sound in place; the change goes to a worker the test serves.
    Channel().ResetPresetToParameterDefaults();
    SetVolume(7);
    ASSERT_NE(*Preset().GetParameterAddress(Index("o1vl")), 3333);
    CMessageQueue loads;
    loads.SetServed(true);
    Channel().SetWorkerQueue(&loads);
    ASSERT_TRUE(Render({Packet(0xB0, 0, 3), Packet(0xC0, 5, 0)}));
    // No block comes from here on: each load applies itself once its turn has come.
    Channel().PauseBlocks();
    std::atomic<int> result{-100};
    std::atomic<bool> done{false};
    std::thread editor([&] {
        result = Preset().LoadParameterGroupFile(partialPath.c_str(), group);
        done = true;
    });
    // A chance to cut in, not a measure: what the test holds does not depend on it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!done.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_FALSE(done.load()) << "the partial preset landed before the change posted ahead of it";
    EXPECT_EQ(Volume(), 7);
    // The worker's job.
    while (SMessageQueueSlot* slot = loads.ReadNextMessage()) {
        if (slot->type == eUIMessageProgramChange) {
            EXPECT_EQ(
                Channel().LoadPostedProgramChange(slot->payload.programChange.bank, slot->payload.programChange.program,
                                                  slot->payload.programChange.change),
                0);
        }
        loads.FinishMessage();
    }
    editor.join();
    Channel().SetWorkerQueue(nullptr);
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(Volume(), 1005);
    EXPECT_EQ(*Preset().GetParameterAddress(Index("o1vl")), 3333);
    EXPECT_EQ(sound(), expected);
}

}  // namespace
