// The WAV writer (formats, the temporary name, clipping) and the effect input's reader, checked against each other and against damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "foundation/CUserFile.h"
#include "support/TestSupport.h"
#include "tools/render/CWaveFileInput.h"
#include "tools/render/CWaveFileWriter.h"

namespace {

// Round-trips float samples through the WAV writer and the effect input's reader, then feeds the
// reader headers built byte by byte, so it is also judged without the writer's help. Writer tests
// call Open with the final frame count, Write in one or more blocks and Finish, and look at a
// temporary folder to see which names exist along the way. Reader tests pass bytes to Parse or a
// path to LoadFile, and look for a key phrase in the error when a file is refused. ReadBytes links
// the two halves: it takes up to 16 MiB and, when reading fails, records a failure but still
// returns.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CUserFile::Read(path.c_str(), 1u << 24, bytes, error)) << error;
    return bytes;
}

// Opening for reading follows links, so a link whose target is missing counts as absent here. A
// check for the link itself has to use symlink_status.
bool Exists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

}  // namespace

// The reader gets back what the writer stored, so header, sample packing and scaling are checked
// together for the two integer formats and for 32-bit float.
TEST(CWaveFileWriter, WritesEachFormatSoThatItReadsBack) {
    testsupport::TempFolder folder;
    // 1.5 and -2.0 lie beyond full scale: the integer formats must clip them, float must keep
    // them. 1.0 on the right is the edge case, since the positive side ends one code below it.
    const float left[] = {0.0f, 0.5f, -0.5f, 1.5f, -2.0f, 0.25f};
    const float right[] = {1.0f, -1.0f, 0.125f, 0.0f, 0.75f, -0.25f};
    struct SCase {
        int bits;
        // The float header is 14 bytes longer than the integer one. With 6 stereo frames the whole
        // files come to 44 + 24 = 68, 44 + 36 = 80 and 58 + 48 = 106 bytes.
        size_t headerBytes;
        // One integer code of the format, 1/2^15 or 1/2^23, so rounding either way passes. Zero
        // for float demands the exact value back.
        double tolerance;
    };
    for (const SCase c : {SCase{16, 44, 1.0 / 32768}, SCase{24, 44, 1.0 / 8388608}, SCase{32, 58, 0.0}}) {
        const std::string path = folder.File("out" + std::to_string(c.bits) + ".wav");
        CWaveFileWriter writer;
        std::string error;
        // The 6 is the total frame count, given before any sample is written; the two Write calls
        // below add up to it as 4 + 2.
        ASSERT_TRUE(writer.Open(path, 48000, c.bits, 6, error)) << error;
        ASSERT_TRUE(writer.Write(left, right, 4, error));
        // A second block must continue where the first one stopped. A writer that started over or
        // lost its place would show up in frames 4 and 5 or in the file size.
        ASSERT_TRUE(writer.Write(left + 4, right + 4, 2, error));
        EXPECT_FALSE(Exists(path)) << "only the temporary file exists until the end";
        ASSERT_TRUE(writer.Finish(error)) << error;
        // The folder is shared by the three rounds, so finished files pile up: 16 / 8 - 1 = 1
        // entry after the first, then 2, then 3. A leftover temporary file would make the count
        // one too high.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), c.bits / 8 - 1)
            << "no temporary file is left";
        const std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_EQ(bytes.size(), c.headerBytes + 6 * 2 * (c.bits / 8)) << c.bits;

        CWaveFileInput input;
        ASSERT_TRUE(input.Parse(bytes.data(), bytes.size(), path, error)) << error;
        EXPECT_EQ(input.GetSampleRate(), 48000);
        EXPECT_EQ(input.GetChannels(), 2);
        ASSERT_EQ(input.GetFrames(), 6u);
        for (int i = 0; i < 6; ++i) {
            // Integer formats clip at full scale (the largest positive code is one step short).
            const double clipL =
                c.bits == 32 ? left[i] : std::max(-1.0, std::min(1.0 - 1.0 / (1 << (c.bits - 1)), double(left[i])));
            // For 16 bits the ceiling is 1 - 1/32768, so right[0] = 1.0 is expected as 0.99997
            // while right[1] = -1.0 stays -1.0. The test for 32 comes first, so float values skip
            // the clamp and the shift by 31 is not evaluated.
            const double clipR =
                c.bits == 32 ? right[i] : std::max(-1.0, std::min(1.0 - 1.0 / (1 << (c.bits - 1)), double(right[i])));
            EXPECT_NEAR(input.GetLeft()[i], clipL, c.tolerance) << c.bits << " frame " << i;
            EXPECT_NEAR(input.GetRight()[i], clipR, c.tolerance) << c.bits << " frame " << i;
        }
    }
}

// A file already at the target keeps its content until Finish, because the samples go to a
// temporary file beside it, which the destructor removes if Finish was not called.
TEST(CWaveFileWriter, AnAbortedOrFailedWriteLeavesNoFileAndKeepsAnOlderOne) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("keep.wav");
    ASSERT_TRUE(testsupport::WriteTextFile(path, "older"));
    const float silence[4] = {};
    {
        // The inner block ends the writer's life before the folder is examined. All announced
        // frames are written, so the missing Finish alone decides that nothing is kept.
        CWaveFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(path, 44100, 16, 4, error));
        ASSERT_TRUE(writer.Write(silence, silence, 4, error));
        // Destroyed without Finish.
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file is left";
    EXPECT_EQ(testsupport::ReadTextFile(path), "older");

    CWaveFileWriter writer;
    std::string error;
    // The parent folder does not exist, so creating the temporary file fails inside Open, before
    // any sample is accepted.
    EXPECT_FALSE(writer.Open(folder.File("no/such/folder/out.wav"), 44100, 32, 4, error));
    // The message names the temporary path, which is the target's name followed by ".tmp-" and a
    // further part.
    EXPECT_NE(error.find("no/such/folder/out.wav.tmp-"), std::string::npos) << error;
    // 20 bits is not one of the formats the writer offers; Open refuses it although the path
    // itself could be written.
    EXPECT_FALSE(writer.Open(path, 44100, 20, 4, error));
    // Here the target is the folder itself. Open has to notice that at the start, as a finished
    // file could not take a folder's place.
    EXPECT_FALSE(writer.Open(folder.Path(), 44100, 16, 4, error));
    EXPECT_NE(error.find("a folder is there"), std::string::npos) << error;
}

// Something already lies at the target's name plus ".tmp" in each round. The writer must neither
// follow it, overwrite it nor delete it, and must still deliver its own file.
TEST(CWaveFileWriter, WritesUnderANameOfItsOwnAndNeverThroughOnePlantedBeside) {
    testsupport::TempFolder folder;
    const std::string victim = folder.File("victim.txt");
    ASSERT_TRUE(testsupport::WriteTextFile(victim, "keep me"));
    struct SCase {
        const char* what;
        // Creates the obstacle at the given path. It returns void because ASSERT_TRUE, used in the
        // last case, needs a function without a result.
        std::function<void(const std::string& planted)> make;
    };
    // The order counts: the index goes into the file name, so the plain file is case 2 and is
    // looked up as out2.wav.tmp at the end.
    const SCase cases[] = {
        {"a link", [&](const std::string& planted) { std::filesystem::create_symlink(victim, planted); }},
        {"a dangling link",
         [&](const std::string& planted) { std::filesystem::create_symlink(folder.File("nothing"), planted); }},
        {"a file", [&](const std::string& planted) { ASSERT_TRUE(testsupport::WriteTextFile(planted, "other")); }},
    };
    const float silence[4] = {};
    int n = 0;
    for (const SCase& c : cases) {
        const std::string path = folder.File("out" + std::to_string(n++) + ".wav");
        // The name a render wrote first before it took names of its own.
        const std::string planted = path + ".tmp";
        c.make(planted);
        CWaveFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(path, 44100, 16, 4, error)) << c.what << ": " << error;
        ASSERT_TRUE(writer.Write(silence, silence, 4, error)) << error;
        ASSERT_TRUE(writer.Finish(error)) << c.what << ": " << error;
        // 44 header bytes plus 4 frames of 2 channels at 2 bytes, 16 in all.
        EXPECT_EQ(ReadBytes(path).size(), 44u + 16u) << c.what;
        // symlink_status looks at the link and not at its target, so the dangling link counts as
        // present. Exists would report it missing even when untouched.
        EXPECT_TRUE(std::filesystem::symlink_status(planted).type() != std::filesystem::file_type::not_found)
            << c.what << " is not ours to remove";
    }
    // Writing through the link of case 0 would have replaced this text with WAV data.
    EXPECT_EQ(testsupport::ReadTextFile(victim), "keep me");
    // Opening the dangling link of case 1 for writing would have created its target.
    EXPECT_FALSE(Exists(folder.File("nothing")));
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("out2.wav.tmp")), "other");
}

// A pipe cannot be rewound to correct the header, so the sizes sent first must already be final.
// Hence Write refuses frames beyond the announced count and Finish refuses a shortfall.
TEST(CWaveFileWriter, AStreamCarriesTheFinalSizesFromItsHeaderOnAndTakesNoOtherLength) {
    testsupport::TempFolder folder;
    const float left[] = {0.5f, -0.5f, 0.25f}, right[] = {-1.0f, 1.0f, 0.0f};
    std::string error;
    {
        // A regular 24-bit file with the same three frames, kept as the reference for the pipe's
        // bytes.
        CWaveFileWriter file;
        ASSERT_TRUE(file.Open(folder.File("file.wav"), 48000, 24, 3, error)) << error;
        ASSERT_TRUE(file.Write(left, right, 3, error));
        ASSERT_TRUE(file.Finish(error)) << error;
    }
    for (int bits : {24, 32}) {
        testsupport::SpecialFile pipe(folder.File("pipe" + std::to_string(bits)), testsupport::eSpecialFile::NamedPipe);
        ASSERT_TRUE(pipe.Made()) << pipe.Reason();
        CWaveFileWriter stream;
        ASSERT_TRUE(stream.Open(pipe.Path(), 48000, bits, 3, error)) << error;
        EXPECT_TRUE(stream.IsStream());
        ASSERT_TRUE(stream.Write(left, right, 2, error));
        // Two of three frames are out, so two more would make four. The block is refused whole:
        // the next call still has room for one frame, and the stream ends up equal to the
        // reference file.
        EXPECT_FALSE(stream.Write(left, right, 2, error)) << "past the announced length";
        EXPECT_NE(error.find("more frames than the stream's header announced"), std::string::npos) << error;
        ASSERT_TRUE(stream.Write(left + 2, right + 2, 1, error));
        ASSERT_TRUE(stream.Finish(error)) << error;
        const std::string streamed = pipe.Written();
        // The reference file is 24-bit, so the byte comparison applies to this width; the 32-bit
        // stream is checked through the reader alone.
        if (bits == 24) {
            const std::vector<uint8_t> file = ReadBytes(folder.File("file.wav"));
            EXPECT_EQ(streamed, std::string(file.begin(), file.end())) << "the stream is the file's bytes";
        }
        CWaveFileInput input;
        ASSERT_TRUE(input.Parse(reinterpret_cast<const uint8_t*>(streamed.data()), streamed.size(), "pipe", error))
            << error;
        EXPECT_EQ(input.GetFrames(), 3u);
        EXPECT_NEAR(input.GetLeft()[2], 0.25f, 1e-6);
        // Finish must leave the pipe in place. Renaming a temporary file over it, as for a regular
        // target, would replace it with an ordinary file.
        EXPECT_TRUE(pipe.StillThere());
    }
    // A stream cut short says so.
    testsupport::SpecialFile pipe(folder.File("short"), testsupport::eSpecialFile::NamedPipe);
    ASSERT_TRUE(pipe.Made()) << pipe.Reason();
    CWaveFileWriter stream;
    ASSERT_TRUE(stream.Open(pipe.Path(), 48000, 16, 3, error)) << error;
    ASSERT_TRUE(stream.Write(left, right, 1, error));
    // The header has promised 3 frames and cannot be taken back, so the shortfall is reported as
    // an error.
    EXPECT_FALSE(stream.Finish(error));
    EXPECT_NE(error.find("the stream ended after 1 of the 3 frames its header announced"), std::string::npos) << error;
}

TEST(CWaveFileInput, ReadsAFileAndRefusesOneLongerThanAnHourFromItsHeaderAtOnce) {
    testsupport::TempFolder folder;
    // 16-bit stereo at 44.1 kHz: the header of a file of 1 GiB, whose samples (a sparse file)
    // would take minutes to convert.
    auto header = [](uint32_t dataBytes) {
        std::vector<uint8_t> f = {'R',  'I',  'F',  'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                                  't',  ' ',  16,   0,   0, 0, 1,  0, 2,   0,   0x44, 0xAC, 0,   0,
                                  0x10, 0xB1, 0x02, 0,   4, 0, 16, 0, 'd', 'a', 't',  'a'};
        // WAV stores lengths with the low byte first. Shifting makes the result independent of the
        // machine's byte order: 8 becomes 8, 0, 0, 0.
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(dataBytes >> (8 * i)));
        return f;
    };
    const std::string small = folder.File("small.wav");
    std::vector<uint8_t> bytes = header(8);
    // Two frames, left before right at two bytes a sample, which matches the 8 data bytes
    // announced above.
    for (uint8_t b : {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}) bytes.push_back(b);
    ASSERT_TRUE(testsupport::WriteTextFile(small, std::string(bytes.begin(), bytes.end())));
    CWaveFileInput input;
    std::string error;
    ASSERT_TRUE(input.LoadFile(small.c_str(), error)) << error;
    ASSERT_EQ(input.GetFrames(), 2u);
    EXPECT_FLOAT_EQ(input.GetLeft()[0], 0.5f);
    EXPECT_FLOAT_EQ(input.GetRight()[0], -0.5f);
    // The most negative 16-bit code, -32768 / 32768, reaches full scale exactly; the largest
    // positive one, 32767, stays just below 1.
    EXPECT_FLOAT_EQ(input.GetRight()[1], -1.0f);

    const std::string large = folder.File("large.wav");
    // 1073741760 bytes at 4 bytes a frame are 268435440 frames, or 6086.97 seconds at 44100 Hz.
    // The message drops the fraction and says 6086.
    const uint32_t dataBytes = (1u << 30) - 64;
    bytes = header(dataBytes);
    ASSERT_TRUE(testsupport::WriteTextFile(large, std::string(bytes.begin(), bytes.end())));
    // Extends the file to the length its header claims, so it is refused for its duration and not
    // for data that runs past the end.
    std::filesystem::resize_file(large, bytes.size() + dataBytes);
    EXPECT_FALSE(input.LoadFile(large.c_str(), error));
    EXPECT_NE(error.find("lasts 6086 seconds, more than the tool's limit of one hour"), std::string::npos) << error;
    // The same object held two frames from the small file; a refused load must not leave them
    // behind.
    EXPECT_EQ(input.GetFrames(), 0u);
}

TEST(CWaveFileInput, ReadsMonoIntegerAndFloatData) {
    // 8-bit unsigned mono and 64-bit float mono in the extensible format.
    std::vector<uint8_t> eight = {'R', 'I', 'F', 'F', 0,   0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
                                  16,  0,   0,   0,   1,   0,   1,   0,   0x44, 0xAC, 0,   0,   0x44, 0xAC, 0,   0,
                                  1,   0,   8,   0,   'd', 'a', 't', 'a', 3,    0,    0,   0,   0x80, 0xC0, 0x00};
    CWaveFileInput input;
    std::string error;
    ASSERT_TRUE(input.Parse(eight.data(), eight.size(), "eight.wav", error)) << error;
    ASSERT_EQ(input.GetFrames(), 3u);
    // Unsigned 8-bit samples are centred on 128: code 128 is silence, 192 gives (192 - 128) / 128
    // = 0.5 and 0 gives -1.
    EXPECT_FLOAT_EQ(input.GetLeft()[0], 0.0f);
    EXPECT_FLOAT_EQ(input.GetLeft()[1], 0.5f);
    // Mono data is available on the right side too, so callers can treat every input as stereo.
    EXPECT_FLOAT_EQ(input.GetRight()[2], -1.0f);

    std::vector<uint8_t> doubles = {'R', 'I',  'F',  'F',  0,   0,   0,    0,    'W',  'A', 'V',  'E',  'f', 'm',
                                    't', ' ',  40,   0,    0,   0,   0xFE, 0xFF, 1,    0,   0x80, 0xBB, 0,   0,
                                    0,   0,    0,    0,    8,   0,   64,   0,    22,   0,   64,   0,    4,   0,
                                    0,   0,    3,    0,    0,   0,   0,    0,    0x10, 0,   0x80, 0,    0,   0xAA,
                                    0,   0x38, 0x9B, 0x71, 'd', 'a', 't',  'a',  24,   0,   0,    0};
    // 1e-40 is an ordinary double but lies below the smallest normal float, about 1.2e-38, so it
    // turns denormal only when converted. Infinity stands for values that would spoil any later
    // sum.
    for (double v : {0.25, 1e-40, std::numeric_limits<double>::infinity()}) {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        doubles.insert(doubles.end(), b, b + 8);
    }
    ASSERT_TRUE(input.Parse(doubles.data(), doubles.size(), "doubles.wav", error)) << error;
    EXPECT_EQ(input.GetSampleRate(), 48000);
    ASSERT_EQ(input.GetFrames(), 3u);
    EXPECT_FLOAT_EQ(input.GetLeft()[0], 0.25f);
    EXPECT_EQ(input.GetLeft()[1], 0.0f) << "a denormal reads as 0";
    EXPECT_EQ(input.GetRight()[2], 0.0f) << "infinity reads as 0";
}

TEST(CWaveFileInput, RefusesFilesItCannotReadWithAMessage) {
    const std::vector<uint8_t> header = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The block size is a parameter of its own and not derived from channels and bits, so a case
    // can contradict them: 2 channels of 16 bits need 4, and the "block size" case passes 3.
    auto format = [&](int tag, int channels, int bits, int align) {
        std::vector<uint8_t> f = header;
        const uint8_t chunk[] = {
            'f',  'm',  't', ' ', 16, 0, 0, 0, static_cast<uint8_t>(tag),   0, static_cast<uint8_t>(channels), 0,
            0x44, 0xAC, 0,   0,   0,  0, 0, 0, static_cast<uint8_t>(align), 0, static_cast<uint8_t>(bits),     0};
        f.insert(f.end(), chunk, chunk + sizeof chunk);
        return f;
    };
    // The announced length and the number of zero bytes that follow are separate, so a chunk can
    // claim 400 bytes and hold 8. The format bytes come by value, which leaves the caller's copy
    // unchanged.
    auto withData = [](std::vector<uint8_t> f, uint32_t length, size_t bytes) {
        const uint8_t chunk[] = {'d',
                                 'a',
                                 't',
                                 'a',
                                 static_cast<uint8_t>(length),
                                 static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 24)};
        f.insert(f.end(), chunk, chunk + 8);
        f.insert(f.end(), bytes, 0);
        return f;
    };
    // 16-bit stereo, then a second format chunk saying 8-bit mono.
    std::vector<uint8_t> twoFormats = format(1, 2, 16, 4);
    const std::vector<uint8_t> mono8 = format(1, 1, 8, 1);
    // Skips the 12 bytes of the file header, so that just the second format chunk is appended.
    twoFormats.insert(twoFormats.end(), mono8.begin() + static_cast<long>(header.size()), mono8.end());
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The other fields of a case are kept consistent so that the intended check answers: six
    // channels of 16 bits do have a block size of 12, and the refusal is about the channel count.
    const SCase cases[] = {
        {"two formats", withData(twoFormats, 4, 4), "a second format chunk"},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WAV file"},
        {"no format", withData(header, 0, 0), "before the format chunk"},
        {"no data", format(1, 2, 16, 4), "no sample data"},
        {"data past the end", withData(format(1, 2, 16, 4), 400, 8), "runs past the end"},
        {"ADPCM", withData(format(2, 2, 4, 4), 4, 4), "unsupported sample format"},
        {"12-bit", withData(format(1, 1, 12, 2), 4, 4), "unsupported sample format"},
        {"six channels", withData(format(1, 6, 16, 12), 12, 12), "mono or stereo"},
        {"block size", withData(format(1, 2, 16, 3), 4, 4), "inconsistent"},
    };
    for (const SCase& c : cases) {
        // A new reader and an empty error text for each case, so a message left from the previous
        // one cannot satisfy the search.
        CWaveFileInput input;
        std::string error;
        EXPECT_FALSE(input.Parse(c.bytes.data(), c.bytes.size(), "in.wav", error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}
