// The WAV sink streams a take to its file: the given calls or a device's pace, a header that keeps up with the frames written, the file growing while the take plays, RF64 past 4 GB, a take killed at any moment or cut short by a full disk still readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/avfoundation/AudioOutputWavSink.h"
#include "support/TestSupport.h"

namespace {

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

uint64_t LE(const unsigned char* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

std::string Tag(const unsigned char* at) { return std::string(reinterpret_cast<const char*>(at), 4); }

// Checks a plain RIFF float stereo header of frames at rate, as a reader walks it.
void ExpectRiffHeader(const unsigned char* h, uint64_t frames, uint32_t rate) {
    EXPECT_EQ(Tag(h), "RIFF");
    EXPECT_EQ(LE(h + 4, 4), 72 + frames * 8);
    EXPECT_EQ(Tag(h + 8), "WAVE");
    EXPECT_EQ(Tag(h + 12), "JUNK");
    EXPECT_EQ(LE(h + 16, 4), 28u);
    EXPECT_EQ(Tag(h + 48), "fmt ");
    EXPECT_EQ(LE(h + 52, 4), 16u);
    EXPECT_EQ(LE(h + 56, 2), 3u);  // float
    EXPECT_EQ(LE(h + 58, 2), 2u);
    EXPECT_EQ(LE(h + 60, 4), rate);
    EXPECT_EQ(LE(h + 64, 4), rate * 8u);
    EXPECT_EQ(LE(h + 68, 2), 8u);
    EXPECT_EQ(LE(h + 70, 2), 32u);
    EXPECT_EQ(Tag(h + 72), "data");
    EXPECT_EQ(LE(h + 76, 4), frames * 8);
}

// The frames a plain RIFF header or an RF64 one says the file holds.
uint64_t HeaderFrames(const std::string& path) {
    std::vector<unsigned char> h(AudioOutputWavFile::kHeaderBytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    const size_t got = std::fread(h.data(), 1, h.size(), file);
    std::fclose(file);
    if (got != h.size()) return 0;
    return Tag(h.data()) == "RF64" ? LE(h.data() + 36, 8) : LE(h.data() + 76, 4) / 8;
}

// What an ordinary tool reads of the file: its frames by sox's own reader ("soxi -s"), -1 when it
// cannot read it.
long long SoxFrames(const std::string& path) {
    std::FILE* pipe = ::popen(("soxi -s '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return -1;
    long long frames = -1;
    if (std::fscanf(pipe, "%lld", &frames) != 1) frames = -1;
    return ::pclose(pipe) == 0 ? frames : -1;
}

// Checks that frame i of the file holds i on the left and -i on the right.
void ExpectCountingFrames(const std::vector<unsigned char>& bytes, uint64_t from, uint64_t frames) {
    for (uint64_t frame = 0; frame < frames; ++frame) {
        float left, right;
        std::memcpy(&left, bytes.data() + AudioOutputWavFile::kHeaderBytes + frame * 8, 4);
        std::memcpy(&right, bytes.data() + AudioOutputWavFile::kHeaderBytes + frame * 8 + 4, 4);
        if (left != static_cast<float>(from + frame) || right != -static_cast<float>(from + frame)) {
            ADD_FAILURE() << "frame " << frame << " holds " << left << ", " << right;
            return;
        }
    }
}

float Sample(const std::vector<unsigned char>& bytes, uint64_t frame, int channel) {
    float value;
    std::memcpy(&value, bytes.data() + AudioOutputWavFile::kHeaderBytes + frame * 8 + channel * 4, 4);
    return value;
}

TEST(AudioOutputWavSinkTest, RendersTheGivenCallSizesInOrderAndStreamsThemToAFloatWavFile) {
    testsupport::TempFolder dir;
    const std::string path = dir.File("out.wav");
    AudioOutputWavSink sink(path, {500, 16, 512, 3});
    ASSERT_TRUE(sink.open(48000, 512, false, nullptr));
    std::vector<uint32_t> calls;
    float next = 0.0f;
    ASSERT_TRUE(sink.start(
        [&](const float* input, float* left, float* right, uint32_t frames) {
            EXPECT_EQ(input, nullptr);
            calls.push_back(frames);
            for (uint32_t i = 0; i < frames; ++i) {
                left[i] = next;
                right[i] = -next;
                next += 1.0f;
            }
        },
        nullptr));
    ASSERT_TRUE(sink.waitUntilDone()) << sink.error();
    EXPECT_EQ(calls, (std::vector<uint32_t>{500, 16, 512, 3}));
    const std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), AudioOutputWavFile::kHeaderBytes + 1031u * 8u);
    ExpectRiffHeader(bytes.data(), 1031, 48000);
    for (uint64_t frame : {0u, 499u, 500u, 1030u}) {
        EXPECT_EQ(Sample(bytes, frame, 0), static_cast<float>(frame));
        EXPECT_EQ(Sample(bytes, frame, 1), -static_cast<float>(frame));
    }
    EXPECT_EQ(SoxFrames(path), 1031);
}

// Four minutes of a paced take at 8 kHz, a quarter of a second of it before keeping: the file
// grows on disk while the take plays and ends with the header of exactly what was kept.
TEST(AudioOutputWavSinkTest, APacedTakeOfMinutesStreamsToDiskAndItsHeaderCountsTheFramesKept) {
    testsupport::TempFolder dir;
    const std::string path = dir.File("take.wav");
    auto clock = std::make_shared<AudioSinkManualClock>();
    AudioOutputWavSink sink(path, clock);
    constexpr uint32_t kRate = 8000, kBuffer = 500;
    ASSERT_TRUE(sink.open(kRate, kBuffer, false, nullptr));
    sink.setKeeping(false);
    uint64_t rendered = 0;
    ASSERT_TRUE(sink.start(
        [&](const float*, float* left, float* right, uint32_t frames) {
            for (uint32_t i = 0; i < frames; ++i, ++rendered) {
                left[i] = static_cast<float>(rendered);
                right[i] = -static_cast<float>(rendered);
            }
        },
        nullptr));
    constexpr uint64_t kSkipped = kRate / 4;
    clock->advance(kSkipped);
    EXPECT_EQ(rendered, kSkipped);
    sink.setKeeping(true);

    constexpr uint64_t kHalf = 2 * 60 * kRate;
    clock->advance(kHalf);
    EXPECT_EQ(rendered, kSkipped + kHalf);
    // The writer catches up on its own thread; what it counts is in the file already, and the
    // header lags it by at most its refresh: the take reads as it stands.
    while (sink.framesWritten() < kHalf) std::this_thread::yield();
    EXPECT_EQ(sink.framesWritten(), kHalf);
    EXPECT_EQ(ReadBytes(path).size(), AudioOutputWavFile::kHeaderBytes + kHalf * 8);
    const uint64_t header = HeaderFrames(path);
    EXPECT_LE(header, kHalf);
    EXPECT_GE(header + static_cast<uint64_t>(AudioOutputWavFile::kHeaderRefreshSeconds * kRate), kHalf);
    EXPECT_EQ(SoxFrames(path), static_cast<long long>(header));

    clock->advance(kHalf);
    sink.stop();
    ASSERT_TRUE(sink.waitUntilDone()) << sink.error();
    EXPECT_EQ(rendered, kSkipped + 2 * kHalf);
    const std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), AudioOutputWavFile::kHeaderBytes + 2 * kHalf * 8);
    ExpectRiffHeader(bytes.data(), 2 * kHalf, kRate);
    for (uint64_t frame = 0; frame < 2 * kHalf; ++frame) {
        if (Sample(bytes, frame, 0) != static_cast<float>(kSkipped + frame) ||
            Sample(bytes, frame, 1) != -static_cast<float>(kSkipped + frame)) {
            ADD_FAILURE() << "frame " << frame << " holds " << Sample(bytes, frame, 0);
            break;
        }
    }
}

// The sizes of takes around 4 GB of samples, as the writer finishes them: a plain RIFF header
// up to the last frame its 32-bit sizes hold, RF64 with the 64-bit sizes from the next frame on.
TEST(AudioOutputWavSinkTest, TheHeaderTurnsToRF64WithItsSixtyFourBitSizesPastWhatThirtyTwoBitsHold) {
    constexpr uint64_t kLastRiffFrames = AudioOutputWavFile::kMaxRiffDataBytes / 8;
    const auto last = AudioOutputWavFile::Header(kLastRiffFrames, 44100);
    ExpectRiffHeader(last.data(), kLastRiffFrames, 44100);
    EXPECT_LE(LE(last.data() + 4, 4), 0xFFFFFFFFu);

    // Six hours at 44.1 kHz: the old 32-bit sizes would have wrapped after about 3.4 hours.
    for (uint64_t frames : {kLastRiffFrames + 1, uint64_t{6} * 3600 * 44100}) {
        SCOPED_TRACE(frames);
        const auto h = AudioOutputWavFile::Header(frames, 44100);
        EXPECT_EQ(Tag(h.data()), "RF64");
        EXPECT_EQ(LE(h.data() + 4, 4), 0xFFFFFFFFu);
        EXPECT_EQ(Tag(h.data() + 8), "WAVE");
        EXPECT_EQ(Tag(h.data() + 12), "ds64");
        EXPECT_EQ(LE(h.data() + 16, 4), 28u);
        EXPECT_EQ(LE(h.data() + 20, 8), 72 + frames * 8);
        EXPECT_EQ(LE(h.data() + 28, 8), frames * 8);
        EXPECT_EQ(LE(h.data() + 36, 8), frames);
        EXPECT_EQ(LE(h.data() + 44, 4), 0u);
        EXPECT_EQ(Tag(h.data() + 48), "fmt ");
        EXPECT_EQ(LE(h.data() + 60, 4), 44100u);
        EXPECT_EQ(Tag(h.data() + 72), "data");
        EXPECT_EQ(LE(h.data() + 76, 4), 0xFFFFFFFFu);
    }
}

TEST(AudioOutputWavSinkTest, AFileThatCannotBeCreatedFailsTheStartWithItsReason) {
    testsupport::TempFolder dir;
    AudioOutputWavSink sink(dir.File("missing/take.wav"));
    ASSERT_TRUE(sink.open(44100, 512, false, nullptr));
    std::string error;
    EXPECT_FALSE(sink.start([](const float*, float*, float*, uint32_t) {}, &error));
    EXPECT_NE(error.find("missing/take.wav"), std::string::npos) << error;
    EXPECT_FALSE(sink.isRunning());
}

// A take whose process is killed outright (no handler runs, nothing is finished) after some
// seconds of a device's pace (its clock moved as fast as the sink renders): the file at its own
// name opens in sox with every frame but those of the last moments, and they are the frames
// rendered, in order.
TEST(AudioOutputWavSinkTest, ATakeKilledBySigkillOpensInSoxWithAllButItsLastMoments) {
    testsupport::TempFolder dir;
    const std::string path = dir.File("take.wav");
    constexpr uint32_t kRate = 48000, kBuffer = 256;
    constexpr uint64_t kBefore = 3 * kRate;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto clock = std::make_shared<AudioSinkManualClock>();
        AudioOutputWavSink sink(path, clock);
        uint64_t rendered = 0;
        if (!sink.open(kRate, kBuffer, false, nullptr) ||
            !sink.start(
                [&](const float*, float* left, float* right, uint32_t frames) {
                    for (uint32_t i = 0; i < frames; ++i, ++rendered) {
                        left[i] = static_cast<float>(rendered);
                        right[i] = -static_cast<float>(rendered);
                    }
                },
                nullptr))
            ::_exit(1);
        for (;;) clock->advance(kBuffer);
    }
    // Killed once the file's own header says three seconds, whenever that is on this machine.
    for (int polls = 0; HeaderFrames(path) < kBefore && polls < 600000; ++polls) ::usleep(1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), AudioOutputWavFile::kHeaderBytes);
    const uint64_t inFile = (bytes.size() - AudioOutputWavFile::kHeaderBytes) / 8;
    const uint64_t header = HeaderFrames(path);
    EXPECT_GE(header, kBefore);
    EXPECT_LE(header, inFile) << "the header never counts frames the file does not hold";
    EXPECT_LE(inFile - header, kRate) << "at most the last second is not counted";
    ExpectRiffHeader(bytes.data(), header, kRate);
    EXPECT_EQ(SoxFrames(path), static_cast<long long>(header));
    ExpectCountingFrames(bytes, 0, header);
}

// A file that cannot grow past a limit (a full disk, here the process's file-size limit): the take
// stops with the frames that fitted, the frame written in part cut off, its header counting them,
// and the sink tells why while it still runs; the device thread never waits on the failed writer.
TEST(AudioOutputWavSinkTest, AFullDiskKeepsTheFramesThatFittedWithAHeaderThatCountsThem) {
    testsupport::TempFolder dir;
    const std::string path = dir.File("take.wav");
    constexpr uint64_t kFitting = 10000;
    // Room for the header, the frames that fit and half a frame more.
    const rlim_t limit = AudioOutputWavFile::kHeaderBytes + kFitting * 8 + 4;
    std::vector<uint32_t> calls(200, 512);
    AudioOutputWavSink sink(path, calls);
    ASSERT_TRUE(sink.open(44100, 512, false, nullptr));
    uint64_t rendered = 0;
    // Past the limit a write fails (rather than the signal ending the process) until it is put back.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = before;
    lowered.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const bool started = sink.start(
        [&](const float*, float* left, float* right, uint32_t frames) {
            for (uint32_t i = 0; i < frames; ++i, ++rendered) {
                left[i] = static_cast<float>(rendered);
                right[i] = -static_cast<float>(rendered);
            }
        },
        nullptr);
    const bool written = started && sink.waitUntilDone();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(started);
    EXPECT_FALSE(written);
    EXPECT_EQ(rendered, 200u * 512u) << "every call ran";
    EXPECT_NE(sink.writeFailure().find("File too large"), std::string::npos) << sink.writeFailure();
    EXPECT_NE(sink.writeFailure().find(path), std::string::npos) << sink.writeFailure();
    EXPECT_EQ(sink.framesWritten(), kFitting);

    const std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), AudioOutputWavFile::kHeaderBytes + kFitting * 8);
    ExpectRiffHeader(bytes.data(), kFitting, 44100);
    EXPECT_EQ(SoxFrames(path), static_cast<long long>(kFitting));
    ExpectCountingFrames(bytes, 0, kFitting);
}

}  // namespace
