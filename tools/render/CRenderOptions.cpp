// The command line of the offline render tool: its options, their limits and the help text.
#include "tools/render/CRenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/CEngineGlobals.h"

namespace {

// Turns the command line into a filled SRenderOptions or an error message, and holds the usage and
// help text. Parse makes two passes over the arguments: the first looks only for a help request,
// the second reads the options in order, and the checks after it refuse combinations that do not
// go together. Numbers go through ParseWhole and ParseSeconds, which write their result only when
// the text is accepted. File names are stored as given; whether the files exist or can be read is
// not looked at here.
constexpr int kSupportedRates[] = {44100, 48000, 88200, 96000};

// Both bounds are included, and out keeps its old value on refusal. With 1 to 1000000000, "48000"
// gives 48000, while "48k" is refused because strtoll stops at the k.
bool ParseWhole(const std::string& text, long long low, long long high, long long& out) {
    // Twenty characters hold a 64-bit number in full: nineteen digits and a minus sign.
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll itself would skip a leading space and take a plus sign, so both are refused by hand.
    // A minus sign gets through and is left to the range check.
    if (errno != 0 || end == nullptr || *end != '\0' || text[0] == ' ' || text[0] == '+') return false;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// Works as ParseWhole does, but strtod also takes fractions and exponents: with a limit of 60,
// "1.5" gives 1.5 and "2e1" gives 20.
bool ParseSeconds(const std::string& text, double high, double& out) {
    if (text.empty() || text.size() > 32) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod reads "nan" and "inf" as numbers without an error. The finite check has to catch nan,
    // because both comparisons of the range check are false for it and would let it through.
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value) || text[0] == ' ') return false;
    if (value < 0.0 || value > high) return false;
    out = value;
    return true;
}

}  // namespace

// The match is exact: 44101 is refused, not moved to the nearest rate.
bool CRenderOptions::IsSupportedRate(int rate) {
    for (int r : kSupportedRates)
        if (r == rate) return true;
    return false;
}

std::string CRenderOptions::GetUsage() { return "usage: mirovel-render [options] -o OUT.wav (--help for the options)"; }

// The rates, limits and defaults in this text are typed out, not built from kSupportedRates or
// SRenderOptions, so a change to one of those needs the same change here. Only the description of
// the user folders is fetched when the text is asked for.
std::string CRenderOptions::GetHelp() {
    return "usage: mirovel-render [options] -o OUT.wav\n"
           "       mirovel-render --list-presets\n"
           "\n"
           "Renders the synthesizer offline into a stereo WAV file. With only -o it plays a short\n"
           "built-in phrase with the default sound, the factory preset \"ARP Multisaw\" (or with\n"
           "the sound of --preset or --state). That sound arpeggiates every chord it is given,\n"
           "a --midi song's too; for a song name a plain sound, such as --preset \"Digital Grand\".\n"
           "\n"
           "  -o, --output FILE    the WAV file to write; it is written beside FILE under a name\n"
           "                       of its own and renamed when complete, so a failed or\n"
           "                       interrupted render leaves no file; a named pipe or a device\n"
           "                       there (/dev/null), or an open descriptor (/dev/stdout,\n"
           "                       /dev/fd/N) whatever it leads to, is written into as a\n"
           "                       stream at its position and never replaced (a file the\n"
           "                       shell appends the render to keeps what it held)\n"
           "  --midi FILE.mid      a standard MIDI file (format 0 or 1) to play: notes,\n"
           "                       controllers, pitch bend, its tempo map; a program change\n"
           "                       (with its bank select) loads the preset that program holds\n"
           "                       in the MIDI banks made in the app (MidiPrograms.xml in the\n"
           "                       folder that holds the user folders below); without MIDI\n"
           "                       banks, as for a new user, it changes nothing: the sound\n"
           "                       stays the one chosen here\n"
           "  --preset NAME        a factory preset of the installed library by its name (case\n"
           "                       ignored), or a preset file (FILE.tvpr, or any path with a /)\n"
           "  --list-presets       print the factory library by category and exit\n"
           "  --state FILE         a saved state of the unit: an XML property list whose \"data\"\n"
           "                       key holds a preset chunk (what a host stores in its projects)\n"
           "  --effect             render the music effect over --input; the engine hears the\n"
           "                       input through an oscillator in audio-input mode while a note\n"
           "                       plays (a --preset or --state sets that up, --midi plays notes)\n"
           "  --input FILE.wav     the effect's input: a mono or stereo WAV file (8/16/24/32-bit\n"
           "                       integer or 32/64-bit float)\n"
           "  --rate HZ            44100, 48000, 88200 or 96000 (default 44100; with --input the\n"
           "                       input's rate, which must be one of these)\n"
           "  --block FRAMES       the host's block, 1 to 4096 frames (default 512)\n"
           "  --tail SECONDS       rendered after the last event or the end of the input, 0 to 60\n"
           "                       (default 2)\n"
           "  --seed N             seed of every random source, 0 to 4294967295 (default 1):\n"
           "                       renders of the same input with the same seed are bit-identical\n"
           "  --bits 16|24|32      16- or 24-bit integer samples, or 32-bit float (default)\n"
           "  --verbose            print the vector forms the render runs (the processor's widest,\n"
           "                       or a narrower one MIROVEL_SIMD=sse2|avx|avx2 names) first\n"
           "  -h, --help           this text\n"
           "\n"
           "A render lasts at most one hour of audio. Input files are read whole: MIDI files up\n"
           "to 16 MiB, WAV files up to 1 GiB, preset and state files up to 1 MiB.\n"
           "The last line printed gives the peak and RMS level (dBFS), the most voices sounding\n"
           "at once and the render speed as a multiple of real time. A progress bar is shown\n"
           "while standard error is a terminal. Exit status 0 when the file was written, 1 when\n"
           "an option or an input file is refused, 2 when rendering or writing failed.\n"
           "\n" +
           CEngineGlobals::DescribeUserFolders();
}

// After false, options holds whatever was read before the refused argument, so use it only after
// true. When help is set, the checks at the end have not run and output is still empty.
bool CRenderOptions::Parse(int argc, const char* const* argv, SRenderOptions& options, std::string& error) {
    // Starting from the defaults keeps values of an earlier call out, and makes the early return
    // for help hand back defaults with only that flag set.
    options = SRenderOptions{};
    // Help needs its own pass so that it wins over a mistake standing before it: "--rate 5 --help"
    // shows the help and not the rate error. It is also found where it stands as another option's
    // value.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            options.help = true;
            return true;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasInlineValue = false;
        const size_t equals = name.find('=');
        // Only names with two dashes are split, and at the first equals sign: "--midi=a=b.mid"
        // gives the value "a=b.mid". "-o=x.wav" stays whole and ends as an unknown option.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasInlineValue = true;
        }
        // Flags do not consume the next argument, so in "--effect yes" the word "yes" is then
        // refused as an unexpected argument.
        if (name == "--effect" || name == "--list-presets" || name == "--verbose") {
            if (hasInlineValue) {
                error = name + " takes no value";
                return false;
            }
            (name == "--effect" ? options.effect : name == "--verbose" ? options.verbose : options.listPresets) = true;
            continue;
        }
        // Keep this list in step with the chain of branches below. A name added only there is
        // refused as unknown, and one added only here has its value read and dropped.
        const bool takesValue = name == "-o" || name == "--output" || name == "--midi" || name == "--preset" ||
                                name == "--state" || name == "--input" || name == "--rate" || name == "--block" ||
                                name == "--tail" || name == "--seed" || name == "--bits";
        if (!takesValue) {
            error = name.empty() || name[0] != '-' ? "unexpected argument \"" + name + "\"" : "unknown option " + name;
            return false;
        }
        if (!hasInlineValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--midi --effect" names a file
            // "--effect". Advancing i keeps the loop from reading the value again as an option.
            value = argv[++i];
        }
        long long whole = 0;
        // A repeated option overwrites the earlier value, so the last one counts.
        if (name == "-o" || name == "--output") {
            options.output = value;
        } else if (name == "--midi") {
            options.midi = value;
        } else if (name == "--preset") {
            options.preset = value;
        } else if (name == "--state") {
            options.state = value;
        } else if (name == "--input") {
            options.input = value;
        } else if (name == "--rate") {
            // The wide range only makes the cast to int lossless; IsSupportedRate makes the actual
            // choice.
            if (!ParseWhole(value, 1, 1000000000, whole) || !IsSupportedRate(static_cast<int>(whole))) {
                error = "unsupported rate \"" + value + "\": the rates are 44100, 48000, 88200 and 96000";
                return false;
            }
            options.rate = static_cast<int>(whole);
            // Tells a rate of 44100 that was asked for from the same number standing as the
            // default.
            options.rateGiven = true;
        } else if (name == "--block") {
            if (!ParseWhole(value, 1, SRenderOptions::kMaxBlock, whole)) {
                error = "unsupported block \"" + value + "\": a block is 1 to " +
                        std::to_string(SRenderOptions::kMaxBlock) + " frames";
                return false;
            }
            options.block = static_cast<int>(whole);
            options.blockGiven = true;
        } else if (name == "--tail") {
            if (!ParseSeconds(value, SRenderOptions::kMaxTail, options.tail)) {
                error = "invalid tail \"" + value + "\": 0 to 60 seconds";
                return false;
            }
        } else if (name == "--seed") {
            // The range is exactly that of uint32_t, so the cast below loses nothing and "-1" is
            // refused instead of wrapping around.
            if (!ParseWhole(value, 0, 4294967295LL, whole)) {
                error = "invalid seed \"" + value + "\": a whole number from 0 to 4294967295";
                return false;
            }
            options.seed = static_cast<uint32_t>(whole);
        } else if (name == "--bits") {
            if (!ParseWhole(value, 1, 64, whole) || (whole != 16 && whole != 24 && whole != 32)) {
                error = "unsupported sample format \"" + value + "\": --bits is 16, 24 or 32 (float)";
                return false;
            }
            options.bits = static_cast<int>(whole);
        }
        // Catches "--state=" and empty arguments for the file and preset names; the numeric
        // options have already refused an empty text with their own message. The checks below take
        // an empty string as "not given", so an empty value would otherwise pass unnoticed.
        if (value.empty()) {
            error = name + " needs a value";
            return false;
        }
    }
    if (options.output.empty() && !options.listPresets) {
        error = "no output file: give -o OUT.wav";
        return false;
    }
    // Together with the next check this leaves effect set exactly when an input is named.
    if (options.effect && options.input.empty()) {
        error = "--effect needs --input FILE.wav";
        return false;
    }
    if (!options.effect && !options.input.empty()) {
        error = "--input is the effect's input: give --effect as well";
        return false;
    }
    if (!options.preset.empty() && !options.state.empty()) {
        error = "--preset and --state both set the sound: give one of them";
        return false;
    }
    return true;
}
