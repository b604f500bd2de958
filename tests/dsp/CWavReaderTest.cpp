// The sound file reader: every sample width, checksums, frames, root notes, loops and cues, AIFF, broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoundFileFixtures.h"
#include "dsp/oscillators/CWavReader.h"
#include "support/TestSupport.h"

using namespace soundfiles;

namespace {

// Each test builds the bytes of a sound file in memory, writes them to a temporary folder and
// reads them back through the fixture's single CWavReader, then checks the getters against numbers
// known from the input. Reading fills the reader's state and the next read replaces it, so a test
// that compares two files copies the first file's results before it reads the second. Because
// tests reuse the reader for several files in a row, a value left over from an earlier file would
// show as a wrong expectation. The root note test is the exception: it needs only a name and no
// file.
class WavReaderTest : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT works only in functions that return void, so a path comes back
    // even when writing fails. The returned string is a temporary in calls such as
    // Write(...).c_str(); it lives until the end of the full expression, which is long enough for
    // the Read around it.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(testsupport::WriteTextFile(path, bytes));
        return path;
    }
    // Declared before the reader, so it is destroyed after it.
    testsupport::TempFolder m_folder;
    CWavReader m_reader;
};

struct DepthCase {
    int bits;
    bool isFloat;
    int channels;
    // Largest allowed difference per value. An 8-bit step is 1/128, so 1/64 allows two steps; a
    // 16-bit step is about 3.1e-5, so 1e-4 allows about three.
    double tolerance;
};

TEST_F(WavReaderTest, ConvertsEveryWidthMonoAndStereo) {
    const DepthCase cases[] = {
        {8, false, 1, 1.0 / 64}, {16, false, 1, 1e-4}, {24, false, 1, 2e-5}, {32, false, 1, 1e-6},
        {32, true, 1, 1e-7},     {64, true, 1, 1e-7},  {16, false, 2, 1e-4}, {24, false, 2, 2e-5},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.isFloat ? " float" : " int") << " x" << c.channels);
        const std::vector<double> sine = Sine(600, 100);
        std::vector<double> interleaved;
        // The second channel is the first one negated, so swapped, dropped or averaged channels
        // would fail the value check.
        for (double v : sine)
            for (int ch = 0; ch < c.channels; ++ch) interleaved.push_back(ch == 0 ? v : -v);
        WavLayout layout;
        layout.bits = c.bits;
        layout.isFloat = c.isFloat;
        layout.channels = c.channels;
        const std::string path = Write("tone.wav", WavBytes(interleaved, layout));
        ASSERT_TRUE(m_reader.Read(path.c_str(), true));
        // Values count every channel and sample frames do not: the stereo cases hold 1200 values
        // in 600 sample frames.
        ASSERT_EQ(m_reader.GetNumberOfValues(), static_cast<int64_t>(interleaved.size()));
        EXPECT_EQ(m_reader.GetNumberOfSampleFrames(), 600);
        // The odd step makes stereo checks alternate between the channels: 0 is the first channel,
        // 37 the second, 74 the first again.
        for (size_t i = 0; i < interleaved.size(); i += 37)
            EXPECT_NEAR(m_reader.GetSamples()[i], interleaved[i], c.tolerance) << "value " << i;
        // The first 16 values repeat after the last.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(m_reader.GetSamples()[interleaved.size() + static_cast<size_t>(k)], m_reader.GetSamples()[k]);
        // 600 samples without a loop form one frame of the whole length. The size counts sample
        // frames, so stereo gives 600 too and not 1200.
        EXPECT_EQ(m_reader.GetNumberOfFrames(), 1);
        EXPECT_EQ(m_reader.GetFrameSize(), 600);
        EXPECT_EQ(m_reader.GetFormat().m_nSamplesPerSec, 48000u);
    }
}

TEST_F(WavReaderTest, ChecksumCodesFollowTheByteRules) {
    // 16-bit values 1, -1 and 256: codes s(b0) + 256 s(b1) = 1, -257, 256.
    std::string data;
    Put16(data, 1);
    Put16(data, 0xFFFF);
    Put16(data, 256);
    // The last argument is the WAVE format tag: 1 for integer PCM, 3 for float.
    std::string body = "WAVE" + FormatChunk(1, 16, 44100, 1) + Chunk("data", data);
    ASSERT_TRUE(m_reader.Read(Write("codes.wav", Chunk("RIFF", body)).c_str(), true));
    EXPECT_EQ(m_reader.GetChecksumTotal(), 0);
    // The total adds the codes as they are, 1 - 257 + 256 = 0. The sum shifts each code left by
    // its position first, 1 - 514 + 1024 = 511, so it also depends on the order of the samples.
    EXPECT_EQ(m_reader.GetChecksumSum(), 1 - (257 << 1) + (256 << 2));

    // 8-bit data: the unsigned byte is the code.
    body = "WAVE" + FormatChunk(1, 8, 44100, 1) + Chunk("data", std::string("\x00\xFF", 2));
    ASSERT_TRUE(m_reader.Read(Write("codes8.wav", Chunk("RIFF", body)).c_str(), true));
    // The bytes 0 and 255 total 255, and the shifted sum is 0 + (255 << 1) = 510. The string above
    // gives its length because its first byte is zero.
    EXPECT_EQ(m_reader.GetChecksumTotal(), 255);
    EXPECT_EQ(m_reader.GetChecksumSum(), 510);
    // 8-bit WAV data is unsigned around 128, so byte 0 is the lowest value.
    EXPECT_FLOAT_EQ(m_reader.GetSamples()[0], -1.0f);

    // Four-byte integer PCM reads as integers; its codes are those of the same bytes as floats.
    std::string four;
    // As a signed integer this is 2^30, and divided by 2^31 it gives 0.5. The next value is -2^30,
    // giving -0.5.
    Put32(four, 0x40000000u);
    Put32(four, 0xC0000000u);
    body = "WAVE" + FormatChunk(1, 32, 44100, 1) + Chunk("data", four);
    ASSERT_TRUE(m_reader.Read(Write("int32.wav", Chunk("RIFF", body)).c_str(), true));
    EXPECT_FLOAT_EQ(m_reader.GetSamples()[0], 0.5f);
    EXPECT_FLOAT_EQ(m_reader.GetSamples()[1], -0.5f);
    const int32_t total = m_reader.GetChecksumTotal();
    const int64_t sum = m_reader.GetChecksumSum();
    body = "WAVE" + FormatChunk(1, 32, 44100, 3) + Chunk("data", four);
    ASSERT_TRUE(m_reader.Read(Write("float32.wav", Chunk("RIFF", body)).c_str(), true));
    // The same four bytes are 2.0 as a float, which shows that the format tag picks the conversion
    // while the checksums below stay equal.
    EXPECT_FLOAT_EQ(m_reader.GetSamples()[0], 2.0f);
    EXPECT_EQ(m_reader.GetChecksumTotal(), total);
    EXPECT_EQ(m_reader.GetChecksumSum(), sum);
}

TEST_F(WavReaderTest, SameSamplesGiveSameChecksumsWhateverNameRateOrChunks) {
    const std::vector<double> saw = Saw(2048, 2048);
    WavLayout a;
    WavLayout b;
    b.rate = 22050;
    b.extraChunks = Chunk("LIST", std::string("INFO") + Chunk("INAM", std::string("Name\0", 5)));
    ASSERT_TRUE(m_reader.Read(Write("a.wav", WavBytes(saw, a)).c_str(), true));
    const int32_t total = m_reader.GetChecksumTotal();
    const int64_t sum = m_reader.GetChecksumSum();
    ASSERT_TRUE(m_reader.Read(Write("Other Name.wav", WavBytes(saw, b)).c_str(), true));
    EXPECT_EQ(m_reader.GetChecksumTotal(), total);
    EXPECT_EQ(m_reader.GetChecksumSum(), sum);
    std::vector<double> changed = saw;
    // One changed sample out of 2048 must alter both checksums.
    changed[1000] += 0.01;
    ASSERT_TRUE(m_reader.Read(Write("c.wav", WavBytes(changed, a)).c_str(), true));
    EXPECT_NE(m_reader.GetChecksumTotal(), total);
    EXPECT_NE(m_reader.GetChecksumSum(), sum);
}

TEST_F(WavReaderTest, FrameRules) {
    struct Case {
        const char* name;
        int frames;
        bool looped;
        uint32_t loopEnd;
        int expectedFrames;
        int expectedSize;
        // The layout's rate is never set here, so every file is written with the same one. The
        // reader is still expected to report 44100 where it splits a file into several frames or
        // the name asks for it, and 48000 elsewhere.
        uint32_t expectedRate;
    };
    // 4096 samples split into two cycles of 2048, and a loop of 1000 splits 3000 samples into
    // three. 3001 is no multiple of the loop, so the file stays one frame. 5000 samples without a
    // loop give no frame unless the name holds ".auto." after a first part; "auto.wav" alone does
    // not count. An empty file reads successfully with no frames.
    const Case cases[] = {
        {"cycles.wav", 4096, false, 0, 2, 2048, 44100},  {"single.wav", 600, false, 0, 1, 600, 48000},
        {"loop3.wav", 3000, true, 1000, 3, 1000, 44100}, {"loop3001.wav", 3001, true, 1000, 1, 3001, 48000},
        {"long.wav", 5000, false, 0, 0, 0, 48000},       {"Pad.auto.wav", 5000, false, 0, 1, 2048, 44100},
        {"auto.wav", 5000, false, 0, 0, 0, 48000},       {"empty.wav", 0, false, 0, 0, 0, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavLayout layout;
        layout.looped = c.looped;
        layout.loopEnd = c.loopEnd;
        ASSERT_TRUE(m_reader.Read(Write(c.name, WavBytes(Sine(c.frames, 100), layout)).c_str(), true));
        EXPECT_EQ(m_reader.GetNumberOfFrames(), c.expectedFrames);
        EXPECT_EQ(m_reader.GetFrameSize(), c.expectedSize);
        EXPECT_EQ(m_reader.GetFormat().m_nSamplesPerSec, c.expectedRate);
        EXPECT_EQ(m_reader.IsLooped(), c.looped);
    }
    // The mark in the name is found with the second argument false as well.
    ASSERT_TRUE(m_reader.Read(Write("x.auto.wav", WavBytes(Sine(10, 5), WavLayout())).c_str(), false));
    EXPECT_TRUE(m_reader.IsAuto());
}

TEST_F(WavReaderTest, RootNoteFromFileName) {
    const struct {
        const char* name;
        int note;
    } cases[] = {{"Piano.C3.wav", 48}, {"Piano.C4.wav", 60}, {"C#2.Lead.wav", 37}, {"Bass.wav", 0}};
    for (const auto& c : cases) {
        // Only the name is parsed; no such file exists. Octaves start at C, with C4 = 60, so C#2
        // is 12 * (2 + 1) + 1 = 37. The note may be the first part of the name or a later one, and
        // 0 means that none was found.
        m_reader.Initialize(c.name);
        EXPECT_EQ(m_reader.GetRootNoteFromFileName(), c.note) << c.name;
    }
}

TEST_F(WavReaderTest, ReadsTextsSamplerAndCuePoints) {
    std::string cue;
    Put32(cue, 1);
    // A cue point record has 24 bytes: these 20 zero bytes and then the sample offset.
    std::string point(20, '\0');
    Put32(point, 500);  // sample offset
    cue += point;
    // The explicit lengths keep the closing zero bytes inside the chunks.
    std::string info = "INFO" + Chunk("INAM", std::string("My Tone\0\0", 9)) + Chunk("IBPM", std::string("120\0", 4));
    WavLayout layout;
    layout.extraChunks = Chunk("LIST", info) + Chunk("cue ", cue) + SamplerChunk(64, 0, 0, false);
    ASSERT_TRUE(m_reader.Read(Write("tone.wav", WavBytes(Sine(600, 100), layout)).c_str(), true));
    EXPECT_STREQ(m_reader.GetText(CWavReader::eTextName), "My Tone");
    EXPECT_EQ(m_reader.GetTempo(), 120);
    // The sampler chunk carries a root note but no loop, so instrument data and looping are
    // separate answers.
    EXPECT_TRUE(m_reader.HasInstrumentData());
    EXPECT_FALSE(m_reader.IsLooped());
    EXPECT_EQ(m_reader.GetSamplerData().m_nMidiUnityNote, 64u);
    ASSERT_EQ(m_reader.GetCuePoints().size(), 2u);  // an all-zero cue point comes first
    EXPECT_EQ(m_reader.GetCuePoints()[0].m_nSampleOffset, 0u);
    EXPECT_EQ(m_reader.GetCuePoints()[1].m_nSampleOffset, 500u);
}

TEST_F(WavReaderTest, ReadsAiffBigEndianWithMarkerLoop) {
    const std::vector<double> square = Square(3000, 1000);
    ASSERT_TRUE(m_reader.Read(Write("square.aif", AiffBytes(square, 8, true, 0, 1000)).c_str(), true));
    EXPECT_TRUE(m_reader.IsBigEndian());
    EXPECT_EQ(m_reader.GetFormat().m_nSamplesPerSec, 44100u);
    EXPECT_NEAR(m_reader.GetSamples()[0], 64.0 / 128.0, 1e-6);  // signed 8-bit
    // Sample 600 lies in the second half of the 1000-sample cycle, where the square is negative.
    EXPECT_NEAR(m_reader.GetSamples()[600], -64.0 / 128.0, 1e-6);
    ASSERT_EQ(m_reader.GetMarkers().size(), 2u);
    EXPECT_STREQ(m_reader.GetMarkers()[1].m_szName, "end");
    // The loop runs between the markers at 0 and 1000, which splits the 3000 samples into three
    // frames.
    EXPECT_TRUE(m_reader.IsLooped());
    EXPECT_EQ(m_reader.GetNumberOfFrames(), 3);
    EXPECT_EQ(m_reader.GetFrameSize(), 1000);
    ASSERT_TRUE(m_reader.Read(Write("saw.aif", AiffBytes(Saw(600, 600), 16, false, 0, 0)).c_str(), true));
    EXPECT_NEAR(m_reader.GetSamples()[300], Saw(600, 600)[300], 1e-4);
    EXPECT_EQ(m_reader.GetFrameSize(), 600);
}

// A COMM chunk's channels times its sample size pass an int (65535 x 56326 bits): a frame that
// large fits no block size and reads no samples; an ordinary one gives its block size.
TEST_F(WavReaderTest, AnAiffFormatCountsItsBlockSizeWithinItsType) {
    const auto aiff = [](uint16_t channels, uint16_t bits) {
        std::string comm;
        Put16BE(comm, channels);
        Put32BE(comm, 4);
        Put16BE(comm, bits);
        // AIFF stores the rate as a ten-byte extended float. The length is given because the
        // literal contains zero bytes.
        comm += std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
        std::string body = "AIFF";
        body += "COMM";
        Put32BE(body, static_cast<uint32_t>(comm.size()));
        body += comm + "SSND";
        // SSND holds eight bytes ahead of the sound data. The chunk size includes them, but
        // GetDataBytes reports only the 64 behind them.
        Put32BE(body, 8 + 64);
        body += std::string(8 + 64, '\x11');
        std::string file = "FORM";
        Put32BE(file, static_cast<uint32_t>(body.size()));
        return file + body;
    };
    // 65535 x 16 bits would be 131070 bytes, more than a 16-bit block size holds, so it becomes 0
    // as well. Values are counted from the data and not from the 4 frames that COMM declares: 64
    // bytes at 4 a block are 16 sample frames, or 32 stereo values.
    const struct {
        uint16_t channels, bits, blockAlign;
        int64_t values;
    } cases[] = {{65535, 56326, 0, 0}, {65535, 16, 0, 0}, {2, 16, 4, 32}, {1, 8, 1, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " x " + std::to_string(c.bits));
        ASSERT_TRUE(m_reader.Read(Write("wide.aif", aiff(c.channels, c.bits)).c_str(), true));
        EXPECT_EQ(m_reader.GetFormat().m_nBlockAlign, c.blockAlign);
        EXPECT_EQ(m_reader.GetNumberOfValues(), c.values);
        EXPECT_EQ(m_reader.GetDataBytes(), 64);
    }
}

TEST_F(WavReaderTest, RefusesDataBeforeFormatAndKeepsResultsWhenUnopenable) {
    ASSERT_TRUE(m_reader.Read(Write("good.wav", WavBytes(Sine(600, 100), WavLayout())).c_str(), true));
    EXPECT_FALSE(m_reader.Read(m_folder.File("missing.wav").c_str(), true));
    EXPECT_EQ(m_reader.GetFrameSize(), 600);  // the previous file's results stay

    WavLayout bad;
    bad.dataBeforeFormat = true;
    EXPECT_FALSE(m_reader.Read(Write("bad.wav", WavBytes(Sine(600, 100), bad)).c_str(), true));
    // A file that opens but is refused clears the results, unlike one that cannot be opened.
    EXPECT_EQ(m_reader.GetNumberOfFrames(), 0);
    EXPECT_EQ(m_reader.GetDataBytes(), 0);
}

TEST_F(WavReaderTest, ASecondFormatChunkRefusesTheFile) {
    // 16-bit stereo data whose second format record says 8-bit mono: read by either it is noise.
    const std::string data = Encode(Sine(600, 100), 16, false);
    const std::string twoFormats =
        Chunk("RIFF", "WAVE" + FormatChunk(2, 16, 44100, 1) + FormatChunk(1, 8, 44100, 1) + Chunk("data", data));
    EXPECT_FALSE(m_reader.Read(Write("two.wav", twoFormats).c_str(), true));
    EXPECT_EQ(m_reader.GetNumberOfFrames(), 0);
    EXPECT_EQ(m_reader.GetDataBytes(), 0);
    // A wave format after an AIFF one counts as a second format too.
    std::string aiff = AiffBytes(Sine(600, 100), 16, false, 0, 0);
    // Appended after the FORM size was written, so the reader has to look past that size to find
    // the second format.
    aiff += FormatChunk(1, 8, 44100, 1);
    EXPECT_FALSE(m_reader.Read(Write("two.aif", aiff).c_str(), true));
}

TEST_F(WavReaderTest, TruncatedAndCorruptFilesCountWhatIsThere) {
    // A data chunk that declares 1 MB but holds 1000 bytes: 500 values, which stay.
    std::string data = Encode(Sine(500, 100), 16, false);
    std::string head = "data";
    Put32(head, 1 << 20);
    const std::string bytes = Chunk("RIFF", "WAVE" + FormatChunk(1, 16, 44100, 1) + head + data);
    ASSERT_TRUE(m_reader.Read(Write("truncated.wav", bytes).c_str(), true));
    EXPECT_EQ(m_reader.GetDataBytes(), 1000);
    EXPECT_EQ(m_reader.GetNumberOfValues(), 500);
    EXPECT_EQ(m_reader.GetFrameSize(), 500);
    // With the second argument false, the byte count is still limited to what the file holds.
    ASSERT_TRUE(m_reader.Read(Write("truncated.wav", bytes).c_str(), false));
    EXPECT_EQ(m_reader.GetDataBytes(), 1000);

    // A cut-off file ends the chunk loop; a "smpl" whose loop is missing is not looped.
    const std::string full = WavBytes(Sine(3000, 100), [] {
        WavLayout s;
        s.looped = true;
        s.loopEnd = 1000;
        return s;
    }());
    // The cut takes its ten bytes behind the sample data, so all 3000 samples remain.
    ASSERT_TRUE(m_reader.Read(Write("cut.wav", full.substr(0, full.size() - 10)).c_str(), true));
    EXPECT_FALSE(m_reader.IsLooped());
    EXPECT_EQ(m_reader.GetNumberOfSampleFrames(), 3000);

    // Zero channels or block align: nothing converted, no frames.
    std::string fmt;
    Put16(fmt, 1);
    // The channel count; the block align two fields further on is zero too. Reading must succeed
    // without dividing by either.
    Put16(fmt, 0);
    Put32(fmt, 44100);
    Put32(fmt, 0);
    Put16(fmt, 0);
    Put16(fmt, 16);
    ASSERT_TRUE(m_reader.Read(
        Write("zero.wav", Chunk("RIFF", "WAVE" + Chunk("fmt ", fmt) + Chunk("data", data))).c_str(), true));
    EXPECT_EQ(m_reader.GetNumberOfValues(), 0);
    EXPECT_EQ(m_reader.GetNumberOfFrames(), 0);

    // Garbage bytes are no sound file but are read safely.
    ASSERT_TRUE(m_reader.Read(Write("junk.wav", std::string(100, '\x7F')).c_str(), true));
    EXPECT_EQ(m_reader.GetNumberOfFrames(), 0);
}

}  // namespace
