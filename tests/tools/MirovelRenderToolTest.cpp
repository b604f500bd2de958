// The render tool end to end: a MIDI file written here renders to a WAV file of the right length that is silent before the first note; notes, pitch bend and program changes play at their times; seeds repeat renders; presets, states and the effect's input take effect; bad input is refused with nothing written; a named pipe, the tool's own output or a device is streamed into and left what it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "MidiFileFixtures.h"
#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CUserFile.h"
#include "foundation/KWChunkDataParser.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "support/LibraryServicesFixture.h"
#include "support/SpectrumMeasure.h"
#include "support/TestSupport.h"
#include "tools/render/CFactoryLibrary.h"
#include "tools/render/CWaveFileInput.h"
#include "tools/render/CWaveFileWriter.h"
#include "tools/render/MirovelRenderTool.h"

using namespace midifixtures;

namespace {

// One set of platform folders for the whole run: the engine starts once per process and keeps
// the folders it found.
class RenderToolEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_pRoot = std::make_unique<testsupport::TempFolder>();
        testsupport::UsePlatformFoldersBelow(*m_pRoot);
        // The tool's checks time and measure notes over the bare parameter defaults, not the
        // factory sound (an arpeggio) a new unit would otherwise load.
        testsupport::StartEngine(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
        CEngineGlobals::SetDefaultPreset("");
    }
    void TearDown() override { m_pRoot.reset(); }

private:
    std::unique_ptr<testsupport::TempFolder> m_pRoot;
};

const ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new RenderToolEnvironment);

struct SToolRun {
    int status = -1;
    std::string out;
    std::string err;

    // The last line printed.
    std::string LastLine() const {
        std::string text = out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t cut = text.rfind('\n');
        return cut == std::string::npos ? text : text.substr(cut + 1);
    }
};

std::string ReadAll(FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

SToolRun RunTool(std::initializer_list<std::string> args) {
    std::vector<const char*> argv = {"mirovel-render"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    SToolRun run;
    run.status = RunMirovelRender(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

CWaveFileInput ReadWave(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    CWaveFileInput wave;
    EXPECT_TRUE(CUserFile::Read(path.c_str(), 1u << 30, bytes, error)) << error;
    EXPECT_TRUE(wave.Parse(bytes.data(), bytes.size(), path, error)) << error;
    return wave;
}

// The largest magnitude and the RMS of both sides over frames [from, to).
void Measure(const CWaveFileInput& wave, size_t from, size_t to, double& peak, double& rms) {
    peak = 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to && i < wave.GetFrames(); ++i) {
        for (float v : {wave.GetLeft()[i], wave.GetRight()[i]}) {
            peak = std::max(peak, std::fabs(static_cast<double>(v)));
            sum += static_cast<double>(v) * v;
        }
    }
    rms = to > from ? std::sqrt(sum / (2.0 * static_cast<double>(to - from))) : 0.0;
}

// Note 69 from beat 1 to beat 2 at 120 BPM: on at 0.5 s, off at 1.0 s.
Bytes OneNote() {
    Bytes t;
    Tempo(t, 0, 500000);
    Event(t, 480, {0x90, 69, 100});
    Event(t, 480, {0x80, 69, 0});
    return File(Header(0, 1, 480), {Track(t)});
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return testsupport::WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The state chunk of a unit whose sound the change made.
std::vector<uint8_t> SavedSound(const std::function<void(CLivePresetInterface*)>& change) {
    MirovelAUv3AudioUnit unit;
    AudioComponentDescription description;
    description.componentType = kAudioUnitType_MusicDevice;
    if (!unit.initWithComponentDescription(description, nullptr, false)) return {};
    change(LivePresetInterface(unit.getPreset()));
    const NSDictionary state = unit.fullState();
    return state.dataForKey("data") != nullptr ? *state.dataForKey("data") : std::vector<uint8_t>();
}

class MirovelRenderTool : public ::testing::Test {
protected:
    testsupport::TempFolder m_Folder;
    std::string File(const std::string& name) const { return m_Folder.File(name); }
    // The streams' render: one note with a short tail, seed 3 (the MIDI file is note.mid).
    SToolRun RenderTheNote(const std::string& output) const {
        return RunTool({"--midi", File("note.mid"), "--tail", "0.25", "--seed", "3", "-o", output});
    }
    // That render into a file of its own: the bytes a stream of it must hold.
    std::string TheNoteInAFile() const {
        const SToolRun file = RenderTheNote(File("file.wav"));
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(ReadWave(File("file.wav")).GetFrames(), 44100u + 1 + 11025u);
        return testsupport::ReadTextFile(File("file.wav"));
    }
};

}  // namespace

TEST_F(MirovelRenderTool, RendersAMidiFileToTheExpectedLengthSilentBeforeTheFirstNote) {
    ASSERT_TRUE(WriteBytes(File("note.mid"), OneNote()));
    for (int rate : {44100, 96000}) {
        const std::string out = File("note" + std::to_string(rate) + ".wav");
        const SToolRun run =
            RunTool({"--midi", File("note.mid"), "--tail", "0.5", "--rate", std::to_string(rate), "-o", out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(testsupport::TemporaryFilesOf(out), std::vector<std::string>{});
        const CWaveFileInput wave = ReadWave(out);
        EXPECT_EQ(wave.GetSampleRate(), rate);
        EXPECT_EQ(wave.GetChannels(), 2);
        // The last event's frame, one frame for it, then the tail.
        const size_t noteOn = static_cast<size_t>(rate / 2);
        EXPECT_EQ(wave.GetFrames(), static_cast<size_t>(rate) + 1 + noteOn) << rate;
        double peak, rms;
        Measure(wave, 0, noteOn, peak, rms);
        EXPECT_LT(peak, 1e-4) << "silent before the first note at " << rate;
        Measure(wave, noteOn + rate / 100, static_cast<size_t>(rate), peak, rms);
        EXPECT_GT(rms, 1e-3) << "sounding while the note is held at " << rate;

        const std::string last = run.LastLine();
        for (const char* part : {"peak ", "RMS ", "1 voice at most", "x real time"})
            EXPECT_NE(last.find(part), std::string::npos) << last;
    }
}

// The frequency of the left side over frames [from, to), from its rising zero crossings.
double Frequency(const CWaveFileInput& wave, size_t from, size_t to) {
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (wave.GetLeft()[i - 1] < 0.0f && wave.GetLeft()[i] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * static_cast<double>(wave.GetSampleRate()) / (last - first) : 0.0;
}

TEST_F(MirovelRenderTool, PlaysNoteAndPitchBendAtTheirTimes) {
    // Note 69 for two seconds; from one second on the pitch wheel is all the way up.
    Bytes t;
    Event(t, 0, {0x90, 69, 100});
    Event(t, 960, {0xE0, 0x7F, 0x7F});
    Event(t, 960, {0x80, 69, 0});
    ASSERT_TRUE(WriteBytes(File("bend.mid"), midifixtures::File(Header(0, 1, 480), {Track(t)})));
    const SToolRun run = RunTool({"--midi", File("bend.mid"), "--tail", "0", "-o", File("bend.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CWaveFileInput wave = ReadWave(File("bend.wav"));
    EXPECT_NEAR(Frequency(wave, 4410, 44100), 440.0, 440.0 * 0.002) << "note 69 is the A at 440 Hz";
    // Up by the bend range (at least a semitone), reached within a tenth of a second.
    const double bent = Frequency(wave, 48510, 88200);
    EXPECT_GT(bent, 440.0 * 1.05) << bent;
    EXPECT_LT(bent, 440.0 * 2.01) << bent;
}

// A file whose first block holds a bend, 16,384 values of one controller and E4: the render warns
// of that block's time and of what the unit let go of (values a later one overrides, the bend
// kept), and E4 plays at the bend as it does after the bend alone; a block of more events than
// the engine takes in one, which the room holds, is told as none let go; the bend alone brings
// no warning.
TEST_F(MirovelRenderTool, ABlockPastTheRoomTellsWhenAndWhatItLetGoOfAndKeepsTheBendBeforeIt) {
    const struct {
        const char* name;
        int values;
        const char* told;
    } files[] = {
        {"bend", 0, nullptr},
        {"dense", 3000,
         "mirovel-render: warning: the block at 0.000 s holds 3002 events, more than the 2048 the engine takes in a "
         "block: the rest reach it in the blocks after, and none was let go\n"},
        {"flood", 16384,
         "mirovel-render: warning: the block at 0.000 s (16386 events in its call) filled the unit's room of 16384 "
         "waiting events: it let go of 2054 values a later one of their controller overrides (use a smaller "
         "--block)\n"},
    };
    double pitch[3] = {};
    for (size_t f = 0; f < std::size(files); ++f) {
        SCOPED_TRACE(files[f].name);
        Bytes t;
        Event(t, 0, {0xE0, 0x00, 0x60});
        for (int n = 0; n < files[f].values; ++n) Event(t, 0, {0xB0, 16, static_cast<uint8_t>(n % 128)});
        Event(t, 0, {0x90, 64, 100});
        Event(t, 1920, {0x80, 64, 0});
        const std::string name = files[f].name;
        ASSERT_TRUE(WriteBytes(File(name + ".mid"), midifixtures::File(Header(0, 1, 480), {Track(t)})));
        const SToolRun run = RunTool({"--midi", File(name + ".mid"), "--tail", "0", "-o", File(name + ".wav")});
        ASSERT_EQ(run.status, 0) << run.err;
        if (files[f].told != nullptr) {
            EXPECT_NE(run.err.find(files[f].told), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("warning", run.err.find("warning") + 1), std::string::npos)
                << "told once" << run.err;
        } else {
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        }
        const CWaveFileInput wave = ReadWave(File(name + ".wav"));
        pitch[f] = testsupport::MeasurePitch(wave.GetLeft().data() + 22050, 44100, 349.23, 44100.0);
    }
    EXPECT_NEAR(pitch[0], 349.23, 349.23 * 0.003) << "E4 a semitone up";
    for (const double bent : {pitch[1], pitch[2]})
        EXPECT_NEAR(1200.0 * std::log2(bent / pitch[0]), 0.0, 1.0) << bent << " Hz, bent " << pitch[0];
}

TEST_F(MirovelRenderTool, AProgramChangeTakesEffectBeforeTheNextBlock) {
    // Program 5 of MIDI bank 0 is a sound with the master volume at 0.
    const std::vector<uint8_t> chunk =
        SavedSound([](CLivePresetInterface* preset) { preset->SetParameterFloatValue(0, 0.0f, false); });
    ASSERT_TRUE(WriteBytes(File("Quiet.tvpr"), chunk));
    CPresetManager* library = testsupport::LibraryServicesOf().presets;
    ASSERT_NE(library, nullptr);
    SPresetMetadata* record = library->AddPreset(CLivePresetInterface::kVersion, 0, true, File("Quiet.tvpr").c_str(),
                                                 "QuietId", 0, "", "", "", "", "", "");
    ASSERT_NE(record, nullptr);
    library->SetProgramInMidiBank(0, 5, record);

    // A note from 0.1 to 0.4 s, the program change at 0.5 s, a note from 0.6 to 0.9 s.
    Bytes t;
    Event(t, 96, {0x90, 60, 100});
    Event(t, 288, {0x80, 60, 0});
    Event(t, 96, {0xC0, 5});
    Event(t, 96, {0x90, 60, 100});
    Event(t, 288, {0x80, 60, 0});
    ASSERT_TRUE(WriteBytes(File("change.mid"), midifixtures::File(Header(0, 1, 480), {Track(t)})));
    for (const char* name : {"first.wav", "second.wav"}) {
        const SToolRun run = RunTool({"--midi", File("change.mid"), "--tail", "0.1", "-o", File(name)});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const CWaveFileInput wave = ReadWave(File("first.wav"));
    double peak, rms;
    Measure(wave, 4410 + 441, 17640, peak, rms);
    EXPECT_GT(rms, 1e-3) << "the first note sounds";
    Measure(wave, 26460, 39690, peak, rms);
    EXPECT_LT(peak, 1e-4) << "the second note plays the program's silent sound";
    EXPECT_EQ(testsupport::ReadTextFile(File("first.wav")), testsupport::ReadTextFile(File("second.wav")));
}

TEST_F(MirovelRenderTool, OneSeedGivesBitIdenticalRenders) {
    // The built-in phrase, whole and in odd host blocks (the unit's carry path).
    for (const char* block : {"512", "100"}) {
        const SToolRun a = RunTool({"--seed", "7", "--block", block, "--bits", "24", "-o", File("a.wav")});
        const SToolRun b = RunTool({"--seed", "7", "--block", block, "--bits", "24", "-o", File("b.wav")});
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        std::vector<uint8_t> x, y;
        std::string error;
        ASSERT_TRUE(CUserFile::Read(File("a.wav").c_str(), 1u << 26, x, error));
        ASSERT_TRUE(CUserFile::Read(File("b.wav").c_str(), 1u << 26, y, error));
        EXPECT_EQ(x, y) << "block " << block;
        double peak, rms;
        Measure(ReadWave(File("a.wav")), 0, 44100, peak, rms);
        EXPECT_GT(rms, 1e-3) << "the phrase sounds";
    }
}

// Reads all that comes through a pipe's reading end, on a thread of its own, until every writer
// has closed it.
class CPipeDrain {
public:
    explicit CPipeDrain(int readEnd)
        : m_Thread([this, readEnd] {
              char buffer[65536];
              ssize_t got;
              while ((got = ::read(readEnd, buffer, sizeof buffer)) > 0)
                  m_Bytes.append(buffer, static_cast<size_t>(got));
              ::close(readEnd);
          }) {}
    std::string Finish() {
        m_Thread.join();
        return m_Bytes;
    }

private:
    std::string m_Bytes;
    std::thread m_Thread;
};

TEST_F(MirovelRenderTool, StreamsIntoANamedPipeItsOwnOutputOrADeviceAndLeavesThemWhatTheyWere) {
    ASSERT_TRUE(WriteBytes(File("note.mid"), OneNote()));
    const std::string expected = TheNoteInAFile();

    // A named pipe that another program reads; a writing end of the test's own holds it open
    // until the render has written and closed its end, whatever it did.
    const std::string fifo = File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    const int keeper = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    CPipeDrain drain(readEnd);
    const SToolRun piped = RenderTheNote(fifo);
    ::close(keeper);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(drain.Finish(), expected) << "the stream holds the file's bytes, its header the final sizes";
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is still a pipe";
    EXPECT_EQ(testsupport::TemporaryFilesOf(fifo), std::vector<std::string>{});

    // The tool's own standard output (-o /dev/stdout piped on): the report goes to the errors
    // so that the audio stays whole.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    CPipeDrain standard(ends[0]);
    FILE* out = ::fdopen(ends[1], "w");
    FILE* err = std::tmpfile();
    const std::string self = "/proc/self/fd/" + std::to_string(ends[1]);
    const std::string note = File("note.mid");
    const char* argv[] = {"mirovel-render", "--midi", note.c_str(), "--tail",    "0.25",
                          "--seed",         "3",      "-o",         self.c_str()};
    const int status = RunMirovelRender(static_cast<int>(std::size(argv)), argv, out, err);
    std::fclose(out);
    const std::string errors = ReadAll(err);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(standard.Finish(), expected);
    EXPECT_NE(errors.find("mirovel-render: wrote " + self), std::string::npos) << errors;

    // A device node like the system's /dev/null, for a timing run.
    testsupport::SpecialFile null(File("null"), testsupport::eSpecialFile::NullDevice);
    if (!null.Made()) GTEST_SKIP() << "the device's case: " << null.Reason();
    const SToolRun timed = RunTool({"--midi", File("note.mid"), "-o", null.Path()});
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_TRUE(null.StillThere()) << "still a character device of 1, 3";
    EXPECT_NE(timed.LastLine().find("x real time"), std::string::npos) << timed.out;
    EXPECT_EQ(testsupport::TemporaryFilesOf(null.Path()), std::vector<std::string>{});
}

TEST_F(MirovelRenderTool, AnOpenDescriptorsFileTakesTheRenderAtItsPositionAndKeepsWhatItHeld) {
    ASSERT_TRUE(WriteBytes(File("note.mid"), OneNote()));
    const std::string expected = TheNoteInAFile();
    // A log the shell appends the render to (>>), and a file it opened for the group of commands
    // that wrote a line before (>); the path names the descriptor directly or through a link.
    struct SCase {
        const char* what;
        int flags;
        bool throughLink;
    };
    for (const SCase c :
         {SCase{"appended to", O_WRONLY | O_APPEND, false}, SCase{"written from its start", O_WRONLY, false},
          SCase{"appended to, through a link", O_WRONLY | O_APPEND, true}}) {
        SCOPED_TRACE(c.what);
        const std::string log = File("log.txt");
        const int fd = ::open(log.c_str(), c.flags | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string before = "first line of the log\nsecond line\n";
        ASSERT_EQ(::write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
        struct stat was {};
        ASSERT_EQ(::stat(log.c_str(), &was), 0);
        std::string output = "/dev/fd/" + std::to_string(fd);
        if (c.throughLink) {
            std::filesystem::remove(File("to-log"));
            std::filesystem::create_symlink(output, File("to-log"));
            output = File("to-log");
        }
        const SToolRun run = RenderTheNote(output);
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(::write(fd, "after\n", 6), 6);
        ::close(fd);
        const std::string bytes = testsupport::ReadTextFile(log);
        ASSERT_EQ(bytes.size(), before.size() + expected.size() + 6);
        EXPECT_EQ(bytes.substr(0, before.size()), before) << "what the log held stays byte for byte";
        EXPECT_TRUE(bytes.compare(before.size(), expected.size(), expected) == 0)
            << "the file's bytes follow it, the header holding the final sizes";
        EXPECT_EQ(bytes.substr(bytes.size() - 6), "after\n");
        struct stat now {};
        ASSERT_EQ(::stat(log.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino) << "the same file, never replaced";
        EXPECT_EQ(testsupport::TemporaryFilesOf(log), std::vector<std::string>{});
        ASSERT_TRUE(testsupport::WriteTextFile(File("cut.wav"), bytes.substr(before.size(), expected.size())));
        EXPECT_EQ(ReadWave(File("cut.wav")).GetFrames(), 44100u + 1 + 11025u);
    }
}

TEST_F(MirovelRenderTool, PlaysTheSoundOfAPresetFileOrASavedState) {
    // A sound with the master volume at 0: silent wherever the default sound plays.
    const std::vector<uint8_t> chunk =
        SavedSound([](CLivePresetInterface* preset) { preset->SetParameterFloatValue(0, 0.0f, false); });
    ASSERT_FALSE(chunk.empty());
    ASSERT_TRUE(WriteBytes(File("quiet.tvpr"), chunk));
    const std::string base64 = Base64(chunk);
    ASSERT_TRUE(testsupport::WriteTextFile(
        File("quiet.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>data</key><data>" + base64 +
                                 "</data><key>name</key><string>Quiet</string></dict></plist>"));

    const SToolRun loud = RunTool({"-o", File("default.wav")});
    ASSERT_EQ(loud.status, 0) << loud.err;
    double peak, rms;
    Measure(ReadWave(File("default.wav")), 0, 44100, peak, rms);
    EXPECT_GT(peak, 1e-3);
    for (const char* option : {"--preset", "--state"}) {
        const std::string source = File(option == std::string("--preset") ? "quiet.tvpr" : "quiet.plist");
        const SToolRun quiet = RunTool({option, source, "-o", File("quiet.wav")});
        ASSERT_EQ(quiet.status, 0) << option << ": " << quiet.err;
        Measure(ReadWave(File("quiet.wav")), 0, 44100, peak, rms);
        EXPECT_LT(peak, 1e-4) << option;
    }
}

TEST_F(MirovelRenderTool, TheEffectRendersItsInputForItsLengthInAnyHostBlock) {
    // One second of a 441 Hz sine, then silence.
    std::vector<float> left(44100), right(44100);
    for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = 0.5f * std::sin(2.0 * M_PI * 441.0 * i / 44100.0);
    {
        CWaveFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(File("sine.wav"), 44100, 16, 44100, error));
        ASSERT_TRUE(writer.Write(left.data(), right.data(), 44100, error));
        ASSERT_TRUE(writer.Finish(error)) << error;
    }
    const SToolRun run = RunTool({"--effect", "--input", File("sine.wav"), "--tail", "0.25", "-o", File("fx.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    // The input's length, then the tail; without --midi the effect's own sound plays the input
    // on a key of its own.
    const CWaveFileInput wave = ReadWave(File("fx.wav"));
    EXPECT_EQ(wave.GetFrames(), 44100u + 11025u);
    EXPECT_NE(run.LastLine().find(", 1 voice at most"), std::string::npos) << run.LastLine();
    {
        double peak, rms;
        Measure(wave, 11025, 33075, peak, rms);
        EXPECT_GT(rms, 0.5 * 0.5 / std::sqrt(2.0)) << "the input comes through";
    }

    // The engine hears its input through an oscillator in audio-input mode while a note is held.
    const std::vector<uint8_t> audioIn = SavedSound([](CLivePresetInterface* preset) {
        const int waveType = CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex("o1t1");
        preset->SetParameterFloatValue(waveType, 9.0f, false);  // "Audio In Left"
    });
    ASSERT_TRUE(WriteBytes(File("audioin.tvpr"), audioIn));
    Bytes held;
    Event(held, 48, {0x90, 60, 127});  // at 0.05 s
    Event(held, 864, {0x80, 60, 0});   // at 0.95 s
    ASSERT_TRUE(WriteBytes(File("held.mid"), midifixtures::File(Header(0, 1, 480), {Track(held)})));
    const SToolRun heard = RunTool({"--effect", "--input", File("sine.wav"), "--preset", File("audioin.tvpr"), "--midi",
                                    File("held.mid"), "--tail", "0", "-o", File("heard.wav")});
    ASSERT_EQ(heard.status, 0) << heard.err;
    const CWaveFileInput through = ReadWave(File("heard.wav"));
    EXPECT_EQ(through.GetFrames(), 44100u);
    double peak, rms;
    Measure(through, 11025, 33075, peak, rms);
    EXPECT_GT(rms, 0.1 * 0.5 / std::sqrt(2.0)) << "the input comes through while the note is held";

    // Blocks that are no whole number of engine sub-blocks give the same file: the unit's latency
    // is made up for, whatever the blocks.
    for (const char* block : {"100", "1", "4096"}) {
        const SToolRun odd =
            RunTool({"--effect", "--input", File("sine.wav"), "--preset", File("audioin.tvpr"), "--midi",
                     File("held.mid"), "--tail", "0", "--block", block, "-o", File("odd.wav")});
        ASSERT_EQ(odd.status, 0) << odd.err;
        EXPECT_EQ(odd.err.find("warning"), std::string::npos) << odd.err;
        EXPECT_EQ(testsupport::ReadTextFile(File("odd.wav")), testsupport::ReadTextFile(File("heard.wav"))) << block;
    }
}

TEST_F(MirovelRenderTool, PicksAFactoryPresetByNameAndListsTheLibraryByCategory) {
    const SToolRun list = RunTool({"--list-presets"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(" factory presets\n"), std::string::npos);
    EXPECT_NE(list.out.find("\nSynth Misc\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\n  ARP Multisaw\n"), std::string::npos) << list.out;
    // A sound of the bank file is listed like the preset files.
    EXPECT_NE(list.out.find("\n  SEQ Minor Groove\n"), std::string::npos) << list.out;

    // By name, case ignored, from a preset file and from the bank: the sound differs from the
    // bare defaults this test's units start with.
    double peak, rms, defaultRms;
    ASSERT_EQ(RunTool({"-o", File("default.wav")}).status, 0);
    Measure(ReadWave(File("default.wav")), 0, 44100 * 2, peak, defaultRms);
    for (const char* name : {"arp multisaw", "SEQ Minor Groove"}) {
        const SToolRun run = RunTool({"--preset", name, "-o", File("named.wav")});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        Measure(ReadWave(File("named.wav")), 0, 44100 * 2, peak, rms);
        EXPECT_GT(peak, 1e-3) << name;
        EXPECT_GT(std::fabs(rms - defaultRms), 0.1 * defaultRms) << name;
    }
    const SToolRun unknown = RunTool({"--preset", "No Such Sound", "-o", File("none.wav")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no factory preset is named \"No Such Sound\""), std::string::npos) << unknown.err;
    EXPECT_FALSE(Exists(File("none.wav")));
}

// A lookup by name starts only the library: the engine a unit started keeps the channels it had.
TEST_F(MirovelRenderTool, ALookupByNameMakesNoUnit) {
    std::string error;
    const std::unique_ptr<MirovelAUv3AudioUnit> unit = CFactoryLibrary::CreateUnit(error);
    ASSERT_NE(unit, nullptr) << error;
    const size_t channels = static_cast<size_t>(CEngineInterface::Instance()->GetNumberOfChannels());
    NSData chunk;
    ASSERT_TRUE(CFactoryLibrary::FindPreset("arp multisaw", chunk, error)) << error;
    EXPECT_FALSE(chunk.empty());
    EXPECT_EQ(static_cast<size_t>(CEngineInterface::Instance()->GetNumberOfChannels()), channels);
}

TEST_F(MirovelRenderTool, HelpPrintsTheOptionsAndLimits) {
    const SToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: mirovel-render [options] -o OUT.wav"), std::string::npos);
    EXPECT_NE(run.out.find("1 to 4096 frames"), std::string::npos);
}

TEST_F(MirovelRenderTool, RefusesEachBadInputWithAMessageAndWritesNothing) {
    ASSERT_TRUE(WriteBytes(File("note.mid"), OneNote()));
    const Bytes whole = OneNote();
    const Bytes corruptMidi(whole.begin(), whole.end() - 6);  // the track is cut short
    ASSERT_TRUE(WriteBytes(File("cut.mid"), corruptMidi));
    Bytes endless;
    Event(endless, 0x0FFFFFFF, {0x90, 60, 100});  // about 77 hours in
    ASSERT_TRUE(WriteBytes(File("endless.mid"), midifixtures::File(Header(0, 1, 480), {Track(endless)})));
    ASSERT_TRUE(testsupport::WriteTextFile(File("noise.tvpr"), std::string(200, '\x5A')));
    ASSERT_TRUE(testsupport::WriteTextFile(File("short.tvpr"), "elck"));
    {
        // A sound saved by a later version of the synthesizer.
        const std::vector<uint8_t> chunk = SavedSound([](CLivePresetInterface*) {});
        ASSERT_GE(chunk.size(), 56u);
        std::vector<uint8_t> copy = chunk;
        KWChunkDataParser codec;
        ASSERT_EQ(codec.LoadChunk(reinterpret_cast<const SPlugInChunk*>(copy.data()), false,
                                  static_cast<int32_t>(copy.size())),
                  0);
        codec.AddInt16("VERS", CLivePresetInterface::kVersion + 1);
        std::vector<uint8_t> newer(static_cast<size_t>(codec.GetChunkSize()));
        std::copy(chunk.begin(), chunk.begin() + 56, newer.begin());
        ASSERT_EQ(codec.GetChunkData(reinterpret_cast<SPlugInChunk*>(newer.data()), static_cast<int32_t>(newer.size())),
                  0);
        ASSERT_TRUE(WriteBytes(File("newer.tvpr"), newer));
    }
    ASSERT_TRUE(
        testsupport::WriteTextFile(File("bad.plist"), "<plist><dict><key>data</key><data>AAAA</data></dict></plist>"));
    ASSERT_TRUE(testsupport::WriteTextFile(File("text.wav"), "this is not a sound"));
    ASSERT_TRUE(testsupport::WriteTextFile(File("existing.wav"), "older"));

    struct SCase {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string out = File("out.wav");
    const SCase cases[] = {
        {{"--midi", File("missing.mid"), "-o", out}, "missing.mid: No such file"},
        {{"--midi", File("cut.mid"), "-o", out}, "cut.mid: "},
        {{"--midi", File("noise.tvpr"), "-o", out}, "not a standard MIDI file"},
        {{"--midi", File("endless.mid"), "-o", out}, "more than the tool's limit of one hour"},
        {{"--preset", File("missing.tvpr"), "-o", out}, "missing.tvpr: No such file"},
        {{"--preset", File("noise.tvpr"), "-o", out}, "not a preset of this synthesizer"},
        {{"--preset", File("short.tvpr"), "-o", out}, "too short to be a preset"},
        {{"--preset", File("newer.tvpr"), "-o", out}, "newer than this synthesizer reads (61)"},
        {{"--state", File("bad.plist"), "-o", out}, "too short to be a preset"},
        {{"--state", File("note.mid"), "-o", out}, "not an XML property list"},
        {{"--effect", "--input", File("text.wav"), "-o", out}, "not a WAV file"},
        {{"--effect", "--input", File("missing.wav"), "-o", out}, "missing.wav: No such file"},
        {{"--rate", "32000", "-o", out}, "unsupported rate"},
        {{"--block", "5000", "-o", out}, "unsupported block"},
        {{"--midi", File("note.mid"), "-o", File("note.mid")}, "would overwrite an input file"},
        {{"--midi", File("note.mid")}, "no output file"},
    };
    for (const SCase& c : cases) {
        std::vector<const char*> argv = {"mirovel-render"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        FILE* o = std::tmpfile();
        FILE* e = std::tmpfile();
        const int status = RunMirovelRender(static_cast<int>(argv.size()), argv.data(), o, e);
        const std::string err = ReadAll(e);
        ReadAll(o);
        EXPECT_EQ(status, 1) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.rfind("mirovel-render: ", 0), 0u) << err;
        EXPECT_FALSE(Exists(out)) << c.message;
        EXPECT_EQ(testsupport::TemporaryFilesOf(out), std::vector<std::string>{}) << c.message;
    }
    // A refused render never replaces an older file of the same name.
    const SToolRun run = RunTool({"--midi", File("cut.mid"), "-o", File("existing.wav")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(testsupport::ReadTextFile(File("existing.wav")), "older");
    ASSERT_EQ(testsupport::ReadTextFile(File("note.mid")).size(), OneNote().size()) << "the input is untouched";
}
