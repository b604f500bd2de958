// Turns the readable sources of the factory sounds into installed preset and bank files through the live preset.
#pragma once

#include <string>
#include <vector>

class CComplexMidiSynthPreset;

// One sound as its source describes it: its texts, then its settings in the order written.
struct SFactoryPresetSource {
    std::string name;
    std::string file;    // the source file and line of the "preset" line, for messages
    std::string output;  // folder below the Presets folder, or the bank file's name
    bool inBank = false;
    bool isTemplate = false;  // a shared starting point that is not installed itself
    std::string author;
    std::string description;
    std::string categories, styles, attributes;  // "%"-terminated lists
    std::string scale = "Chromatic";
    struct SLine {
        std::string text;
        std::string where;
    };
    std::vector<SLine> settings;  // "tag = value" and "mod ..." lines, a base's first
};

// Source format, one file per folder or bank (see tools/gen/presets/README.txt):
//   folder NAME | bank FILE.tvpb      where the file's sounds are installed
//   author NAME                       the author of the file's sounds
//   preset NAME                       starts a sound; "from NAME" starts it from an earlier one
//   template NAME                     starts a shared starting point, not installed itself
//   category / style / attribute TEXT  one item each ("Factory" is always added)
//   description TEXT | scale NAME
//   TAG = VALUE                       a parameter by its control tag, with its value as the
//                                     definitions show it ("1.2 kHz", "350 ms", "-6 dB", "0.40",
//                                     a value-list name such as "Sawtooth")
//   mod SOURCE > TAG AMOUNT [via SOURCE]   a modulation-matrix row, amount -1 to +1
//   mod SOURCE > TAG AMOUNT scale     a row that scales its target, amount 0 to 1
class CFactoryPresetGenerator {
public:
    static constexpr const char* kBankName = "Factory Presets";

    explicit CFactoryPresetGenerator(CComplexMidiSynthPreset& preset) : m_Preset(preset) {}

    // Reads every "*.txt" of the folder in name order.
    bool ReadSources(const std::string& folder, std::string& error);
    // Writes every sound below the folder (created when missing): single presets as
    // FOLDER/NAME.tvpr, bank sounds into their bank file.
    bool WriteAll(const std::string& folder, std::string& error);
    const std::vector<SFactoryPresetSource>& GetPresets() const { return m_Presets; }

    // Sets the preset to the sound (defaults first); false with the line at fault.
    bool Apply(const SFactoryPresetSource& source, std::string& error);

    // A shown value as a number in its base unit (Hz, seconds, dB, semitones, plain); false
    // when the text does not start with a number.
    static bool ShownNumber(const std::string& text, double& out);

private:
    bool ReadFile(const std::string& path, std::string& error);
    bool ApplySetting(const std::string& text, std::string& error);
    bool ApplyModulation(const std::string& text, std::string& error);
    bool ResolveValue(int index, const std::string& value, std::string& error);
    // The cell inside the run of cells that show the same text as the given one.
    int InsideItsText(int index, int cell) const;
    bool ResolveWaveform(int index, const std::string& value);
    int SourceNumber(const std::string& name) const;

    CComplexMidiSynthPreset& m_Preset;
    std::vector<SFactoryPresetSource> m_Presets;
};
