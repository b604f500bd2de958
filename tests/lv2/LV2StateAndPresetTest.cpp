// The plug-in's state and presets as a host saves and loads them, automation at its frame, and a factory preset's render against the offline host's.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using lv2test::CInstance;
using lv2test::SMidiEvent;

using lv2test::kInstrumentURI;
using lv2test::Note;
using lv2test::SoundOf;

// A short phrase: a chord and a melody note over it, on and off the sub-block grid.
const std::vector<SMidiEvent>& Phrase() {
    static const std::vector<SMidiEvent> phrase = {
        Note(0, 0x90, 48, 90),     Note(0, 0x90, 55, 80),    Note(4410, 0x90, 64, 110), Note(11025, 0x80, 64, 0),
        Note(13000, 0x90, 67, 70), Note(17640, 0x80, 48, 0), Note(17640, 0x80, 55, 0),  Note(19845, 0x80, 67, 0)};
    return phrase;
}

// The frames from the given one on, left then right.
void WriteFloats(const std::string& path, const CInstance& instance, int64_t from) {
    std::ofstream file(path, std::ios::binary);
    for (const std::vector<float>* side : {&instance.Left(), &instance.Right()})
        file.write(reinterpret_cast<const char*>(side->data() + from),
                   static_cast<std::streamsize>((side->size() - static_cast<size_t>(from)) * sizeof(float)));
}

std::string ReadBytes(const std::string& path) { return testsupport::ReadTextFile(path); }

// The unit's MIDI bank 0 in the process's library, before its first instance: program 0 is
// Upright Thump.
void AssignProgramZero() { ASSERT_TRUE(lv2test::AssignMidiPrograms({"Bass/Upright Thump"})); }

LilvState* ReadState(const std::string& folder) {
    return lilv_state_new_from_file(lv2test::World(), lv2test::UridMap(), nullptr, (folder + "/state.ttl").c_str());
}

void WriteState(CInstance& instance, const std::string& folder) {
    LilvState* state = instance.Save();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(lilv_state_save(lv2test::World(), lv2test::UridMap(), lv2test::UridUnmap(), state, nullptr,
                              folder.c_str(), "state.ttl"),
              0);
    lilv_state_free(state);
}

// The steps a test runs in processes of its own, each the first unit of its process.
TEST(DISABLED_LV2StateStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string mode = step;
    if (mode == "program") AssignProgramZero();
    CInstance instance(kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    int64_t programChange = -1;
    if (mode == "restore") {
        LilvState* state = ReadState(std::string(folder) + "/state");
        ASSERT_NE(state, nullptr);
        instance.Restore(state);
        lilv_state_free(state);
        instance.Render(64, {64});
    } else if (mode == "program") {
        // No UI: the host turns the volume down, then a MIDI program change makes the unit load
        // another sound itself (at once, as an export loads it); the host's ports keep the sound
        // before, the volume at its lowest among them.
        instance.Control("mvlm") = 0.0f;
        instance.Render(8192, {256});
        // The host's own change is no news to it.
        EXPECT_TRUE(instance.StateChanges().empty());
        instance.Control("freewheel") = 1.0f;
        programChange = instance.Frames();
        instance.Render(256, {256}, {Note(programChange, 0xC0, 0, 0)});
        instance.Control("freewheel") = 0.0f;
    } else if (mode == "state first" || mode == "ports first") {
        // The host's session of that sound (its ports and the state) opened in a new instance,
        // the state before the ports (as jalv and a preset menu restore) or after them (as a
        // session's load does).
        LilvState* state = ReadState(std::string(folder) + "/program");
        ASSERT_NE(state, nullptr);
        instance.Restore(state, mode == "ports first");
        lilv_state_free(state);
        instance.Render(64, {64});
        // The host's restore is its own change.
        EXPECT_TRUE(instance.StateChanges().empty());
    } else {
        ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
        instance.Render(64, {64});
    }
    // The ports a preset or state sets are taken as they are at the next block; the host's own
    // edits come after it: a level, a list's step and the transpose, each a value the preset's
    // cells hold exactly (they keep 127 x 128 steps; a value between two is stored as the
    // nearer).
    if (mode == "save") {
        instance.Control("mvlm") = 6502.0f / 16256.0f;
        instance.Control("vcpl") = 3.0f;
        instance.Control("mtun") = 9000.0f / 16256.0f;
    }
    // Long enough for the automation's glide to arrive, so that the state holds the values set.
    instance.Render(8192, {256});
    // The unit's own change is news to the host, at the end of its block: once.
    if (mode == "program") {
        ASSERT_EQ(instance.StateChanges().size(), 1u);
        EXPECT_EQ(instance.StateChanges().front(), programChange + 255);
    }
    if (mode == "save" || mode == "program")
        WriteState(instance, std::string(folder) + (mode == "save" ? "/state" : "/program"));
    // The phrase after the point where the state was saved: before it, the saving instance still
    // played the preset and its edits' glide.
    const int64_t phrase = instance.Frames();
    std::vector<SMidiEvent> notes = Phrase();
    for (SMidiEvent& e : notes) e.frame += phrase;
    instance.Render(22050, {256}, notes);
    WriteFloats(std::string(folder) + "/" + mode + ".raw", instance, phrase);
}

void RunStep(const std::string& step, const testsupport::TempFolder& folder) {
    ASSERT_EQ(lv2test::RunStep("LV2StateStep", step, folder.Path()), 0) << step;
}

TEST(LV2StateTest, AStateSavedAndRestoredInAFreshInstanceRendersTheSameBits) {
    testsupport::TempFolder folder;
    RunStep("save", folder);
    RunStep("restore", folder);
    RunStep("preset", folder);
    const std::string saved = ReadBytes(folder.File("save.raw"));
    ASSERT_EQ(saved.size(), 22050u * 2u * sizeof(float));
    EXPECT_TRUE(saved == ReadBytes(folder.File("restore.raw")));
    // The state carried the host's edits: without them the phrase sounds otherwise.
    EXPECT_FALSE(saved == ReadBytes(folder.File("preset.raw")));
    // The state holds the unit's full state under its one key.
    EXPECT_NE(ReadBytes(folder.File("state/state.ttl")).find("urn:dravo-audio:mirovel#data"), std::string::npos);
}

// A sound the unit changed itself with no UI open leaves the host's ports behind; the host's
// session (those ports and the state) brings back the sound heard, in either order of restore:
// the factory preset's bits.
TEST(LV2StateTest, AProgramChangesSoundComesBackFromTheHostsSessionWhateverItsStalePorts) {
    testsupport::TempFolder folder;
    for (const char* step : {"program", "state first", "ports first", "preset"}) RunStep(step, folder);
    const std::string preset = ReadBytes(folder.File("preset.raw"));
    ASSERT_EQ(preset.size(), 22050u * 2u * sizeof(float));
    // The program's sound played at its own volume, not the host's lowest.
    const std::string program = ReadBytes(folder.File("program.raw"));
    ASSERT_EQ(program.size(), preset.size());
    std::vector<float> samples(program.size() / sizeof(float));
    std::memcpy(samples.data(), program.data(), program.size());
    EXPECT_GT(lv2test::RmsDecibels(samples.data(), 22050), -40.0);
    // The state holds the ports the program change left stale.
    EXPECT_NE(ReadBytes(folder.File("program/state.ttl")).find("urn:dravo-audio:mirovel#stalePorts"),
              std::string::npos);
    for (const char* step : {"state first", "ports first"})
        EXPECT_TRUE(ReadBytes(folder.File(std::string(step) + ".raw")) == preset) << step;
}

// A value the unit's render changes by itself (the host sets the voice mode to mono, then a MIDI
// mode message sets it to poly) leaves the host's port behind; the host's session brings the
// unit's value back in either order of restore.
TEST(LV2StateTest, AValueTheRenderChangesItselfComesBackFromTheHostsSessionWhateverItsStalePort) {
    testsupport::TempFolder folder;
    std::string heard;
    {
        CInstance played(kInstrumentURI, 44100.0);
        ASSERT_NE(played.instance(), nullptr);
        played.Control("plmd") = 1.0f;
        played.Render(8192, {256});
        const std::string mono = SoundOf(played);
        EXPECT_TRUE(played.StateChanges().empty());
        played.Render(8192, {256}, {Note(played.Frames(), 0xB0, 127, 0)});
        heard = SoundOf(played);
        ASSERT_NE(heard, mono) << "the mode message changed nothing";
        // The host hears that the unit changed its state itself.
        EXPECT_FALSE(played.StateChanges().empty());
        EXPECT_EQ(played.Control("plmd"), 1.0f);
        WriteState(played, folder.Path());
    }
    for (const bool portsFirst : {false, true}) {
        SCOPED_TRACE(portsFirst ? "the ports first" : "the state first");
        LilvState* state = ReadState(folder.Path());
        ASSERT_NE(state, nullptr);
        CInstance reopened(kInstrumentURI, 44100.0);
        ASSERT_NE(reopened.instance(), nullptr);
        reopened.Restore(state, portsFirst);
        lilv_state_free(state);
        reopened.Render(8192, {256});
        EXPECT_TRUE(SoundOf(reopened) == heard);
    }
}

// The controls a host sets just before it saves its session: the master level and a filter's
// cutoff, each a value between two of the preset's cells.
struct SHostControl {
    const char* symbol;
    float value;
};
constexpr SHostControl kSavedControls[] = {{"mvlm", 0.8f}, {"f1cf", 0.3f}};

const SHostControl* SavedControl(const std::string& symbol) {
    for (const SHostControl& control : kSavedControls)
        if (symbol == control.symbol) return &control;
    return nullptr;
}

// The unit's full state in a saved state's text: its "data" key's value.
std::string SoundText(const std::string& state) {
    const size_t key = state.find("urn:dravo-audio:mirovel#data");
    return key == std::string::npos ? std::string() : state.substr(key, state.find("\"\"\"^^", key) - key);
}

// The steps of a session saved at once after a host's control change and reopened: "SYMBOL set"
// (the control set and left to arrive), "SYMBOL at once" (set, a few short blocks, saved),
// "SYMBOL reopen N" (the session saved by the step before opened in a new instance, played a
// while, saved again). Each plays the phrase after it and keeps its render.
TEST(DISABLED_LV2ReopenStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string name = step;
    const size_t space = name.find(' ');
    ASSERT_NE(space, std::string::npos);
    const SHostControl* control = SavedControl(name.substr(0, space));
    ASSERT_NE(control, nullptr);
    const std::string mode = name.substr(space + 1);
    const std::string base = std::string(folder) + "/" + control->symbol;
    CInstance instance(kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    if (mode.rfind("reopen ", 0) == 0) {
        const int cycle = std::stoi(mode.substr(7));
        LilvState* state = ReadState(base + std::to_string(cycle - 1));
        ASSERT_NE(state, nullptr);
        // The session's order (the ports, then the state) and the preset menu's by turns.
        instance.Restore(state, cycle % 2 == 1);
        lilv_state_free(state);
        instance.Render(8192, {256});
        std::filesystem::create_directories(base + std::to_string(cycle));
        WriteState(instance, base + std::to_string(cycle));
    } else {
        ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
        instance.Render(8192, {256});
        instance.Control(control->symbol) = control->value;
        // Saved after a few of a host's short blocks (shorter than the engine's, which renders
        // ahead: the glide stands still in some).
        if (mode == "at once") {
            instance.Render(256, {32});
            std::filesystem::create_directories(base + "0");
            WriteState(instance, base + "0");
        }
        instance.Render(8192, {256});
    }
    const int64_t phrase = instance.Frames();
    std::vector<SMidiEvent> notes = Phrase();
    for (SMidiEvent& e : notes) e.frame += phrase;
    instance.Render(22050, {256}, notes);
    WriteFloats(base + " " + mode + ".raw", instance, phrase);
}

// A session saved at once after the host set a control (the unit still gliding to it), then
// opened and saved again three times with no change, plays the control's value each time, to
// the bit: the state saved holds the host's value, not the glide's, and the glide is the host's
// own change, so no stale port makes a restore prefer the state's value to the host's port.
TEST(LV2StateTest, ASessionSavedAtOnceAfterAControlChangeReopensWithTheControlsValue) {
    for (const SHostControl& control : kSavedControls) {
        SCOPED_TRACE(control.symbol);
        testsupport::TempFolder folder;
        const std::string symbol = control.symbol;
        for (const char* step : {"set", "at once", "reopen 1", "reopen 2", "reopen 3"})
            ASSERT_EQ(lv2test::RunStep("LV2ReopenStep", symbol + " " + step, folder.Path()), 0) << step;
        const std::string set = ReadBytes(folder.File(symbol + " set.raw"));
        ASSERT_EQ(set.size(), 22050u * 2u * sizeof(float));
        for (const char* step : {"reopen 1", "reopen 2", "reopen 3"}) {
            EXPECT_TRUE(ReadBytes(folder.File(symbol + " " + step + ".raw")) == set) << step;
            // The host's port and the state agree: no port of the session is stale.
            EXPECT_EQ(ReadBytes(folder.File(symbol + std::string(step).substr(7) + "/state.ttl"))
                          .find("urn:dravo-audio:mirovel#stalePorts"),
                      std::string::npos)
                << step;
        }
        const std::string atOnce = ReadBytes(folder.File(symbol + "0/state.ttl"));
        EXPECT_EQ(atOnce.find("urn:dravo-audio:mirovel#stalePorts"), std::string::npos);
        // The sound saved at once is the one saved when the value had arrived.
        EXPECT_TRUE(SoundText(atOnce) == SoundText(ReadBytes(folder.File(symbol + "1/state.ttl"))));
    }
}

// The controls a host sets in one step before it saves: the master level and the first filter's
// cutoff, each between two of the preset's cells.
constexpr SHostControl kStepControls[] = {{"mvlm", 0.8f}, {"f1cf", 0.9f}};

// The steps of two controls set in one step and saved. "WHEN" saves "Upright Thump" as "WHEN
// before", sets them and saves, WHEN being "late" (a second after the change), "at once" (after a
// few of a host's short blocks), "unread" (before a run() has read the ports) or "first" (in an
// instance that has never run); then it exports. "WHEN reopen N" opens the session the step
// before saved in a new instance that has played, plays a few short blocks (a session's load),
// exports, plays on and saves again. An export freewheels over the phrase from the start over it
// makes; each step keeps its export. "WHEN live ORDER" opens the session WHEN saved in a new
// instance that has played, in that order ("ports first" or "state first"), and plays the phrase
// from the restore's first frame, live; it keeps that render.
TEST(DISABLED_LV2SaveAtOnceStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string name = step;
    const auto phraseFrom = [](int64_t frame) {
        std::vector<SMidiEvent> notes = Phrase();
        for (SMidiEvent& e : notes) e.frame += frame;
        return notes;
    };
    if (const size_t live = name.find(" live "); live != std::string::npos) {
        CInstance instance(kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        LilvState* state = ReadState(std::string(folder) + "/" + name.substr(0, live) + "0");
        ASSERT_NE(state, nullptr);
        instance.Render(1024, {256});
        instance.Restore(state, name.substr(live + 6) == "ports first");
        lilv_state_free(state);
        const int64_t phrase = instance.Frames();
        instance.Render(22050, {256}, phraseFrom(phrase));
        WriteFloats(std::string(folder) + "/" + name + ".raw", instance, phrase);
        return;
    }
    const size_t reopen = name.find(" reopen ");
    const std::string when = name.substr(0, reopen);
    const int cycle = reopen == std::string::npos ? 0 : std::stoi(name.substr(reopen + 8));
    const std::string base = std::string(folder) + "/" + when;
    CInstance instance(kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    auto save = [&] {
        std::filesystem::create_directories(base + std::to_string(cycle));
        WriteState(instance, base + std::to_string(cycle));
    };
    auto exportPhrase = [&] {
        instance.Control("freewheel") = 1.0f;
        const int64_t phrase = instance.Frames();
        lv2test::SPositionEvent rolling;
        rolling.frame = phrase;
        instance.Render(22050, {256}, phraseFrom(phrase), {rolling});
        instance.Control("freewheel") = 0.0f;
        WriteFloats(base + " export " + std::to_string(cycle) + ".raw", instance, phrase);
    };
    if (cycle > 0) {
        LilvState* state = ReadState(base + std::to_string(cycle - 1));
        ASSERT_NE(state, nullptr);
        // A host that runs the instance before it restores the session, in the session's order
        // (the ports, then the state) and the preset menu's by turns.
        instance.Render(1024, {256});
        instance.Restore(state, cycle % 2 == 1);
        lilv_state_free(state);
        instance.Render(256, {32});
        exportPhrase();
        instance.Render(256, {256});
        save();
        return;
    }
    ASSERT_TRUE(when == "late" || when == "at once" || when == "unread" || when == "first") << when;
    ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
    if (when != "first") instance.Render(8192, {256});
    std::filesystem::create_directories(base + " before");
    WriteState(instance, base + " before");
    for (const SHostControl& control : kStepControls) instance.Control(control.symbol) = control.value;
    if (when == "late" || when == "at once") instance.Render(256, {32});
    if (when == "late") instance.Render(44100, {256});
    save();
    exportPhrase();
}

// Two controls a host sets in one step and saves at once, however soon (after a few short blocks,
// before any run() reads the ports, in an instance that has never run), make the session the same
// change saved a second later makes. The save reads no port: the state holds the sound as run()
// last took it (saved after a few blocks, the values set, to the byte; before any run() read the
// ports, the sound before them) with no port stale, and the host's record of its ports, handed
// back at the restore, holds the values set. Reopened in either order of ports and state by a
// host that has played the instance before, it plays the later session's bits from the restore's
// first frame, live; and in every one of three open-and-save cycles with no change (where the
// host runs the instance before its restore and exports while the session's load plays) its
// export is those bits and its state the later one's. The exports in the saving process, right
// after the save, are those bits too, except where the export starts in the very cycle that first
// reads the ports: there the values glide in from the sound before, as any change the host makes
// at an export's start.
TEST(LV2StateTest, ControlsSetInOneStepAndSavedAtOnceReopenAsTheChangeSavedASecondLater) {
    testsupport::TempFolder folder;
    for (const char* step : {"late", "late reopen 1", "late live ports first", "late live state first"})
        ASSERT_EQ(lv2test::RunStep("LV2SaveAtOnceStep", step, folder.Path()), 0) << step;
    const std::string late = ReadBytes(folder.File("late0/state.ttl"));
    const std::string exported = ReadBytes(folder.File("late export 1.raw"));
    ASSERT_EQ(exported.size(), 22050u * 2u * sizeof(float));
    EXPECT_TRUE(ReadBytes(folder.File("late export 0.raw")) == exported);
    const std::string heard = ReadBytes(folder.File("late live ports first.raw"));
    ASSERT_EQ(heard.size(), 22050u * 2u * sizeof(float));
    EXPECT_TRUE(ReadBytes(folder.File("late live state first.raw")) == heard);
    for (const std::string when : {"at once", "unread", "first"}) {
        SCOPED_TRACE(when);
        for (const char* step : {"", " reopen 1", " reopen 2", " reopen 3", " live ports first", " live state first"})
            ASSERT_EQ(lv2test::RunStep("LV2SaveAtOnceStep", when + step, folder.Path()), 0) << step;
        const std::string atOnce = ReadBytes(folder.File(when + "0/state.ttl"));
        const bool taken = when == "at once";
        EXPECT_TRUE(SoundText(atOnce) == SoundText(taken ? late : ReadBytes(folder.File(when + " before/state.ttl"))));
        // Saved before a run() took the ports, the sound has no word of them: what the reopened
        // session plays of them below comes from the host's record.
        if (!taken) {
            EXPECT_FALSE(SoundText(atOnce) == SoundText(late));
        }
        EXPECT_EQ(atOnce.find("urn:dravo-audio:mirovel#stalePorts"), std::string::npos);
        if (when != "unread") {
            EXPECT_TRUE(ReadBytes(folder.File(when + " export 0.raw")) == exported);
        }
        for (const char* order : {"ports first", "state first"})
            EXPECT_TRUE(ReadBytes(folder.File(when + " live " + order + ".raw")) == heard) << order;
        for (const int cycle : {1, 2, 3}) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            EXPECT_TRUE(ReadBytes(folder.File(when + " export " + std::to_string(cycle) + ".raw")) == exported);
            EXPECT_TRUE(ReadBytes(folder.File(when + std::to_string(cycle) + "/state.ttl")) == late);
        }
    }
}

// The state extension called as a host calls it, with one value for the unit's key.
struct SStateValue {
    std::vector<uint8_t> bytes;
    uint32_t type = 0;
};

LV2_State_Status StoreValue(LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t type,
                            uint32_t) {
    auto* into = static_cast<SStateValue*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(value);
    into->bytes.assign(bytes, bytes + size);
    into->type = type;
    return LV2_STATE_SUCCESS;
}

const void* RetrieveValue(LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) {
    const auto* from = static_cast<const SStateValue*>(handle);
    *size = from->bytes.size();
    *type = from->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return from->bytes.data();
}

// Data the unit cannot read: the restore says so, and the sound stays as it was, to the byte of
// the state it saves.
TEST(LV2StateTest, ARestoreOfDataTheUnitCannotReadFailsAndKeepsTheSound) {
    CInstance instance(kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
    instance.Render(64, {64});
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance.instance(), LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    LV2_Handle handle = lilv_instance_get_handle(instance.instance());
    SStateValue sound;
    ASSERT_EQ(state->save(handle, StoreValue, &sound, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_GT(sound.bytes.size(), 64u);
    const uint32_t chunk = lv2test::UridMap()->map(lv2test::UridMap()->handle, LV2_ATOM__Chunk);
    const uint32_t text = lv2test::UridMap()->map(lv2test::UridMap()->handle, LV2_ATOM__String);

    std::vector<uint8_t> noise(4096);
    uint32_t seed = 12345;
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> body = sound.bytes;
    for (size_t i = 64; i < body.size(); ++i) body[i] = noise[i % noise.size()];
    const struct {
        const char* name;
        SStateValue value;
    } cases[] = {
        {"noise", {noise, chunk}},
        {"nothing", {{}, chunk}},
        {"the sound cut in half",
         {std::vector<uint8_t>(sound.bytes.begin(), sound.bytes.begin() + sound.bytes.size() / 2), chunk}},
        {"the sound's header over noise", {body, chunk}},
        {"the sound as text", {sound.bytes, text}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(state->restore(handle, RetrieveValue, const_cast<SStateValue*>(&c.value), 0, nullptr),
                  LV2_STATE_SUCCESS);
        instance.Render(64, {64});
        SStateValue after;
        ASSERT_EQ(state->save(handle, StoreValue, &after, 0, nullptr), LV2_STATE_SUCCESS);
        EXPECT_TRUE(after.bytes == sound.bytes);
    }
}

// A session state restored into an instance whose key the host still holds (a clip's note that
// goes on across the restore, the state taken with its ports from another instance mid-note):
// the restore ends every note, and the host's next note-on of that key, with no note-off between,
// plays the restored sound as it plays in a fresh instance.
TEST(LV2StateTest, AKeyHeldAcrossARestorePlaysTheRestoredSoundAtItsNextNoteOn) {
    CInstance source(kInstrumentURI, 44100.0);
    ASSERT_NE(source.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(source, kInstrumentURI, "Alarm Siren"));
    source.Render(4096, {256}, {Note(0, 0x90, 60, 100)});
    LilvState* saved = source.Save();
    ASSERT_NE(saved, nullptr);
    double levels[2] = {0.0, 0.0};
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the key held" : "a fresh instance");
        CInstance instance(kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        if (held) {
            ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Glass Keys"));
            instance.Render(4096, {256}, {Note(0, 0x90, 60, 100)});
        }
        instance.Restore(saved);
        // Long enough for anything the restore let sound on to end.
        instance.Render(44100, {256});
        const int64_t at = instance.Frames();
        instance.Render(12288, {256}, {Note(at, 0x90, 60, 110)});
        levels[held ? 1 : 0] = lv2test::RmsDecibels(instance.Left().data() + at + 8192, 4096);
    }
    lilv_state_free(saved);
    EXPECT_GT(levels[0], -40.0);
    EXPECT_NEAR(levels[1], levels[0], 1.0);
}

// A host that loads a preset and sets a control before its next block (as a host's command line
// or an automation lane's first point does) has its value heard.
TEST(LV2StateTest, AControlSetRightAfterAPresetIsTheHostsOwn) {
    double levels[2] = {0.0, 0.0};
    for (const bool quiet : {false, true}) {
        CInstance instance(kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
        if (quiet) instance.Control("mvlm") = 0.0f;
        instance.Render(22050, {256}, {Note(0, 0x90, 57, 100)});
        levels[quiet ? 1 : 0] = lv2test::RmsDecibels(instance.Left().data() + 2205, 11025);
    }
    EXPECT_GT(levels[0], -40.0);
    EXPECT_LT(levels[1], levels[0] - 20.0);
}

// A change of the master level mid-block: the host splits its cycle there; what comes before is
// the unchanged render's to the bit, and the change sounds from its frame when that is on the
// engine's sub-block grid, else from the next sub-block (the instrument rendered the frames up to
// there ahead).
TEST(LV2AutomationTest, AParameterChangeTakesEffectAtItsFrame) {
    std::vector<float> plain;
    for (const int64_t at : {int64_t{-1}, int64_t{8192 + 128}, int64_t{8192 + 100}}) {
        SCOPED_TRACE("a change at " + std::to_string(at));
        // Each the first instance of a fresh engine, so that all start alike.
        CInstance instance(kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
        std::vector<CInstance::SControlChange> changes;
        if (at >= 0) changes.push_back({at, "mvlm", 0.2f});
        instance.Render(16384, {256}, {Note(0, 0x90, 57, 100)}, {}, changes);
        if (at < 0) {
            plain = instance.Left();
            continue;
        }
        const std::vector<float>& automated = instance.Left();
        ASSERT_EQ(plain.size(), automated.size());
        int64_t firstDifference = -1;
        for (size_t i = 0; i < plain.size() && firstDifference < 0; ++i)
            if (std::memcmp(&plain[i], &automated[i], sizeof(float)) != 0) firstDifference = static_cast<int64_t>(i);
        // The level's ramp starts there: its first frame still has the old level.
        if (at % 128 == 0) {
            EXPECT_NEAR(static_cast<double>(firstDifference), static_cast<double>(at), 1.0);
        } else {
            EXPECT_GE(firstDifference, at);
            EXPECT_LE(firstDifference, (at + 127) / 128 * 128 + 1);
        }
        // And it lowers the level for good.
        double before = 0.0, after = 0.0;
        for (size_t i = 12000; i < 16000; ++i) {
            before += static_cast<double>(plain[i]) * plain[i];
            after += static_cast<double>(automated[i]) * automated[i];
        }
        EXPECT_LT(after, before * 0.5);
    }
}

// A factory preset loaded through the host's preset menu and exported (freewheeling, the
// transport rolling from the start) renders the offline host's bits for the same sound, seed and
// notes.
TEST(LV2PresetTest, AFactoryPresetRendersTheOfflineHostsBits) {
    testsupport::TempFolder folder;
    const std::vector<SMidiEvent> notes = {Note(0, 0x90, 57, 100), Note(4410, 0x90, 64, 90), Note(13230, 0x80, 57, 0),
                                           Note(17640, 0x80, 64, 0)};
    const std::string file = lv2test::StandardMidiFile(notes, 120.0, 44100.0);
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("phrase.mid"), file));

    CInstance instance(kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
    instance.Control("freewheel") = 1.0f;
    lv2test::SPositionEvent rolling;
    instance.Render(44100, {256}, notes, {rolling});

    ASSERT_EQ(testsupport::RunShowingFailures({testpaths::RenderExecutable(), "--preset", "Upright Thump", "--midi",
                                               folder.File("phrase.mid"), "--block", "256", "--bits", "32", "--tail",
                                               "0.6", "-o", folder.File("offline.wav")}),
              0);
    const std::vector<float> offline = lv2test::ReadFloatWave(folder.File("offline.wav"));
    ASSERT_GE(offline.size(), 2u * 40000u);
    // Exporting, the plug-in lines its sound up with its live latency: as much later than the
    // offline host's file as that lies beyond the down-sampler's 16 frames the file keeps.
    const size_t shift = static_cast<size_t>(instance.Control("latency")) - 16;
    int64_t firstDifference = -1;
    for (size_t i = 0; i < offline.size() / 2 && shift + i < instance.Left().size() && firstDifference < 0; ++i)
        if (std::memcmp(&offline[2 * i], &instance.Left()[shift + i], sizeof(float)) != 0 ||
            std::memcmp(&offline[2 * i + 1], &instance.Right()[shift + i], sizeof(float)) != 0)
            firstDifference = static_cast<int64_t>(i);
    EXPECT_EQ(firstDifference, -1);
}

}  // namespace
