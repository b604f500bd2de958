// The render tool's command line: defaults, both value forms, the tool's limits and the options that do not go together.
#include <gtest/gtest.h>

#include <vector>

#include "engine/CEngineGlobals.h"
#include "tools/render/CRenderOptions.h"

namespace {

// Takes the arguments by value so that the program name can be put in front as argv[0]; the tests
// then list only what a user would type after it.
bool Parse(std::vector<const char*> args, SRenderOptions& options, std::string& error) {
    args.insert(args.begin(), "mirovel-render");
    return CRenderOptions::Parse(static_cast<int>(args.size()), args.data(), options, error);
}

}  // namespace

TEST(CRenderOptions, OnlyAnOutputGivesTheDefaults) {
    SRenderOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"-o", "out.wav"}, o, error)) << error;
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.rate, 44100);
    EXPECT_EQ(o.block, 512);
    EXPECT_DOUBLE_EQ(o.tail, 2.0);
    EXPECT_EQ(o.bits, 32);
    EXPECT_FALSE(o.effect);
    // The two "given" flags tell a default from a value the user asked for: 44100 here comes with
    // rateGiven false, while the next test names a rate and expects true.
    EXPECT_FALSE(o.rateGiven);
    EXPECT_FALSE(o.blockGiven);
    EXPECT_TRUE(o.midi.empty());
}

TEST(CRenderOptions, ReadsEveryOptionInBothForms) {
    SRenderOptions o;
    std::string error;
    // Options with a value appear both as two arguments and joined by "=". Some values sit on a
    // limit: a block of 1 is the smallest allowed, and 4294967295 is 2^32 - 1, the largest number
    // an unsigned 32-bit seed holds.
    ASSERT_TRUE(Parse({"--midi", "a.mid", "--output=x.wav", "--preset=p.tvpr", "--rate", "96000", "--block=1", "--tail",
                       "0.5", "--seed=4294967295", "--bits", "24", "--effect", "--input", "in.wav"},
                      o, error))
        << error;
    EXPECT_EQ(o.midi, "a.mid");
    EXPECT_EQ(o.output, "x.wav");
    EXPECT_EQ(o.preset, "p.tvpr");
    EXPECT_EQ(o.rate, 96000);
    EXPECT_TRUE(o.rateGiven);
    EXPECT_EQ(o.block, 1);
    EXPECT_TRUE(o.blockGiven);
    EXPECT_DOUBLE_EQ(o.tail, 0.5);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.bits, 24);
    EXPECT_TRUE(o.effect);
    EXPECT_EQ(o.input, "in.wav");
}

TEST(CRenderOptions, HelpWinsOverEverythingElseAndStatesTheToolsLimits) {
    SRenderOptions o;
    std::string error;
    // Two things here would fail without -h: 7 is no supported rate and no output is named. The
    // parse must still succeed, even though the bad rate stands before the help option.
    ASSERT_TRUE(Parse({"--rate", "7", "-h"}, o, error)) << error;
    EXPECT_TRUE(o.help);
    const std::string help = CRenderOptions::GetHelp();
    for (const char* limit : {"44100, 48000, 88200 or 96000", "1 to 4096 frames", "0 to 60", "16|24|32", "one hour"})
        EXPECT_NE(help.find(limit), std::string::npos) << limit;
}

TEST(CRenderOptions, ListingThePresetsNeedsNoOutput) {
    SRenderOptions o;
    std::string error;
    // Success without -o is the point: the same command line without --list-presets is refused
    // with "no output file".
    ASSERT_TRUE(Parse({"--list-presets"}, o, error)) << error;
    EXPECT_TRUE(o.listPresets);
    EXPECT_TRUE(o.output.empty());
    const std::string help = CRenderOptions::GetHelp();
    for (const char* text :
         {"--preset NAME", "a factory preset of the installed library", "--list-presets", "\"ARP Multisaw\""})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

// Where a user's scales, waveforms and presets go, the setting that picks the scale of a render,
// and that the default sound arpeggiates a song unless a plain sound is named.
TEST(CRenderOptions, TheHelpNamesTheUserFoldersTheScaleSettingAndWhatTheDefaultSoundDoes) {
    char group[512] = "";
    CEngineGlobals::GetPath(group, 511, eSettingAppGroupFolder);
    // An empty folder would reduce the searches below to "/Scales\n" and the like, which match the
    // end of any path, so the test stops here instead.
    ASSERT_NE(group[0], '\0');
    const std::string help = CRenderOptions::GetHelp();
    // The newline after each folder pins it to the end of a line in the help, so a longer path
    // that merely begins the same way does not pass.
    for (const std::string& text :
         {std::string(group) + "/Scales\n", std::string(group) + "/Waveforms\n", std::string(group) + "/Presets\n",
          std::string("\"Global Scale Definition\""), std::string("in offline renders too"),
          std::string("arpeggiates every chord"), std::string("--preset \"Digital Grand\"")})
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
}

// A song's program changes choose presets only through the MIDI banks made in the app: the help
// says where those are kept and that without them a program change changes nothing.
TEST(CRenderOptions, TheHelpSaysWhatASongsProgramChangesDo) {
    const std::string help = CRenderOptions::GetHelp();
    for (const char* text : {"a program change\n", "in the MIDI banks made in the app (MidiPrograms.xml",
                             "banks, as for a new user, it changes nothing", "stays the one chosen here"})
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    // The checks above only show that the right text is present. This one keeps the help from also
    // listing program changes among the things a song brings along with its tempo map.
    EXPECT_EQ(help.find("program changes, its tempo map"), std::string::npos) << help;
}

TEST(CRenderOptions, RefusesValuesOutsideTheLimitsAndOptionsThatClash) {
    // One refused command line and a piece of the message it must give; the rest of the wording is
    // free.
    struct SCase {
        std::vector<const char*> args;
        const char* message;
    };
    // Several values lie just past a limit: blocks 0 and 4097 around 1 to 4096, tail 61 above 60,
    // seed 4294967296 one above the largest. Others catch lenient number reading: 44100.5 cut to a
    // whole number would be a supported rate, and "12x" read up to its first letter would be a
    // block of 12. "nan" compares false with both ends of a range, so a test for "below 0 or above
    // 60" alone would let it through.
    const SCase cases[] = {
        {{}, "no output file"},
        {{"-o"}, "-o needs a value"},
        {{"-o", ""}, "needs a value"},
        {{"-o", "x.wav", "--rate", "22050"}, "unsupported rate"},
        {{"-o", "x.wav", "--rate", "44100.5"}, "unsupported rate"},
        {{"-o", "x.wav", "--block", "0"}, "unsupported block"},
        {{"-o", "x.wav", "--block", "4097"}, "1 to 4096"},
        {{"-o", "x.wav", "--block", "12x"}, "unsupported block"},
        {{"-o", "x.wav", "--tail", "-1"}, "invalid tail"},
        {{"-o", "x.wav", "--tail", "61"}, "invalid tail"},
        {{"-o", "x.wav", "--tail", "nan"}, "invalid tail"},
        {{"-o", "x.wav", "--seed", "-1"}, "invalid seed"},
        {{"-o", "x.wav", "--seed", "4294967296"}, "invalid seed"},
        {{"-o", "x.wav", "--bits", "8"}, "16, 24 or 32"},
        {{"-o", "x.wav", "--effect"}, "--effect needs --input"},
        {{"-o", "x.wav", "--input", "in.wav"}, "give --effect as well"},
        {{"-o", "x.wav", "--preset", "a.tvpr", "--state", "s.plist"}, "give one of them"},
        {{"-o", "x.wav", "--loud"}, "unknown option --loud"},
        {{"-o", "x.wav", "extra"}, "unexpected argument"},
        {{"-o", "x.wav", "--effect=yes", "--input", "i.wav"}, "takes no value"},
        {{"--list-presets=all"}, "--list-presets takes no value"},
    };
    for (const SCase& c : cases) {
        // Options and error are new for each case, so a message left by the case before cannot
        // satisfy this one.
        SRenderOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
