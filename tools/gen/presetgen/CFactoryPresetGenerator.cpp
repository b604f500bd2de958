// Turns the readable sources of the factory sounds into installed preset and bank files through the
// live preset.
#include "tools/gen/presetgen/CFactoryPresetGenerator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CPresetBank.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"
#include "foundation/SPlugInChunk.h"
#include "foundation/SPresetBankEntry.h"
#include "foundation/SPresetBankHeader.h"

namespace {

// Carriage returns count as blanks, so sources with CR LF line ends read the same as those with
// LF. Text of blanks alone gives an empty string.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CStringHelpers::StringsAreEqual(a.c_str(), b.c_str(), true);
}

// The definitions' text of a cell, the compact form the controls show.
std::string CellText(const CComplexMidiSynthPreset& preset, int index, int cell, bool compact) {
    char text[128];
    preset.GetParameterText(static_cast<int16_t>(cell), index, text, static_cast<int>(sizeof text), compact);
    return text;
}

// Eight 4-bit digits of a hash as letters from base, most significant first.
void HashLetters(uint32_t hash, char base, char* out) {
    // With base 'A', 0x1A2B3C4D gives "BKCLDMEN": digit 1 is B, digit 10 is K, and so on up to P
    // for 15. No terminator is written; the caller's buffer must supply it.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(base + ((hash >> (28 - 4 * i)) & 15));
}

// Creates each missing level in turn: "a/b/c" tries "a", "a/b" and "a/b/c". Starting at 1 keeps a
// leading slash from giving an empty part. A level that already exists is passed over, so repeated
// calls for the same folder succeed.
bool MakeFolder(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        struct stat info {};
        if (stat(part.c_str(), &info) == 0) continue;
        if (mkdir(part.c_str(), 0755) != 0) return false;
    }
    return true;
}

}  // namespace

// Brings shown text to one unit so that cells can be compared: "1.5 kHz" gives 1500, "20 ms" gives
// 0.02 and "1 oct 7 semi" gives 19. Text after the number that is not one of the handled units
// leaves the number as it is. ResolveValue runs both the source's value and the parameter's own
// texts through here, so they stay comparable.
bool CFactoryPresetGenerator::ShownNumber(const std::string& text, double& out) {
    const std::string t = Trim(text);
    if (t.rfind("-inf", 0) == 0) {
        out = -1e9;
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(value)) return false;
    const std::string unit = Trim(end);
    // Pitches show as "N semitone" or "A oct B semi": both in semitones.
    if (unit.rfind("oct", 0) == 0) {
        // The semitones carry their own sign, so "-1 oct -5 semi" is -17. With no number after
        // "oct" they count as zero.
        const char* semis = unit.c_str() + 3;
        char* after = nullptr;
        const double more = std::strtod(semis, &after);
        out = value * 12.0 + (after != semis ? more : 0.0);
        return true;
    }
    double scale = 1.0;
    if (unit.rfind("kHz", 0) == 0)
        scale = 1000.0;
    else if (unit.rfind("ms", 0) == 0)
        scale = 0.001;
    out = value * scale;
    return true;
}

bool CFactoryPresetGenerator::ReadSources(const std::string& folder, std::string& error) {
    m_Presets.clear();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = folder + ": cannot open the sources folder";
        return false;
    }
    std::vector<std::string> files;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 && name != "README.txt")
            files.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order, and a "from" line finds only sounds read earlier. Sorting
    // makes the result repeatable and lets a file build on templates in files whose names sort
    // before its own.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        if (!ReadFile(folder + "/" + file, error)) return false;
    if (m_Presets.empty()) {
        error = folder + ": no sounds";
        return false;
    }
    return true;
}

bool CFactoryPresetGenerator::ReadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    // These hold from their line to the end of the file or the next such line, and each sound
    // takes the values in force where it starts. An "author" line below a "preset" line therefore
    // does not reach that sound.
    std::string output, author;
    bool inBank = false;
    SFactoryPresetSource* current = nullptr;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        line = Trim(line);
        // A # starts a comment only as the first character of the trimmed line; further on it is
        // part of the text.
        if (line.empty() || line[0] == '#') continue;
        // Only a space ends the first word. A tab there stays inside the word, which then matches
        // none of the keywords.
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space + 1));
        auto fail = [&](const std::string& why) {
            error = where + ": " + why;
            return false;
        };
        if (word == "folder" || word == "bank") {
            if (rest.empty()) return fail(word + " needs a name");
            output = rest;
            inBank = word == "bank";
            continue;
        }
        if (word == "author") {
            author = rest;
            continue;
        }
        if (word == "preset" || word == "template") {
            // A template may stand before any "folder" or "bank" line, because WriteAll skips it
            // and its output is not used.
            if (output.empty() && word == "preset")
                return fail("a sound before the file's \"folder\" or \"bank\" line");
            // The name becomes the file name of a preset outside a bank, so a slash would point
            // into another folder. The limit of 63 matches the bound used when WriteAll copies the
            // name into a bank entry.
            if (rest.empty() || rest.size() > 63 || rest.find_first_of("/\\%@") != std::string::npos)
                return fail("a sound's name is 1 to 63 characters without / \\ % @");
            for (const SFactoryPresetSource& other : m_Presets)
                if (SameText(other.name, rest)) return fail("\"" + rest + "\" is named twice");
            m_Presets.emplace_back();
            // Growing the vector may move its elements, so the pointer is taken anew after each
            // emplace_back.
            current = &m_Presets.back();
            current->name = rest;
            current->file = where;
            current->output = output;
            current->inBank = inBank;
            current->author = author;
            current->isTemplate = word == "template";
            continue;
        }
        if (current == nullptr) return fail("\"" + word + "\" before the first \"preset\" line");
        if (word == "from") {
            // The sound being read is the last element, so the search stops one short of it and a
            // sound cannot be based on itself.
            const auto base = std::find_if(m_Presets.begin(), m_Presets.end() - 1,
                                           [&](const SFactoryPresetSource& p) { return SameText(p.name, rest); });
            if (base == m_Presets.end() - 1) return fail("\"from " + rest + "\": no earlier sound of that name");
            // The base's lines are copied at this point, including those it took from its own
            // base. Since Apply runs lines in order, those below "from" override the base and
            // those above it are overridden. Each copied line keeps its original file and line
            // number for error messages. Categories, styles, attributes and description are not
            // taken over.
            current->settings.insert(current->settings.end(), base->settings.begin(), base->settings.end());
            // This replaces the scale even when the base has none, so a "scale" line takes effect
            // only below "from".
            current->scale = base->scale;
        } else if (word == "category") {
            // Each entry is closed by a percent sign, so two lines "category A" and "category B"
            // give "A%B%". Styles and attributes are built the same way.
            current->categories += rest + "%";
        } else if (word == "style") {
            current->styles += rest + "%";
        } else if (word == "attribute") {
            current->attributes += rest + "%";
        } else if (word == "description") {
            current->description = rest;
        } else if (word == "scale") {
            current->scale = rest;
        } else if (word == "mod" || line.find('=') != std::string::npos) {
            // The line is stored unparsed, because tags and values can be judged only against the
            // live preset in Apply. The keywords are tested before the equals sign, so a
            // description may contain one.
            current->settings.push_back({line, where});
        } else {
            return fail("cannot read \"" + line + "\"");
        }
    }
    // This runs after each file over all sounds read so far. The search for "Factory%" keeps the
    // attribute from being added again to sounds of earlier files. Templates need no texts, as
    // they are not written.
    for (SFactoryPresetSource& p : m_Presets) {
        if (p.isTemplate) continue;
        if (p.attributes.find("Factory%") == std::string::npos) p.attributes += "Factory%";
        if (p.categories.empty() || p.description.empty() || p.author.empty()) {
            error = p.file + ": \"" + p.name + "\" needs a category, a description and an author";
            return false;
        }
    }
    return true;
}

// Loads one sound into the shared live preset. Both resets come first so that nothing of the
// previous sound carries over, and the lines then run in source order, so a later one wins. After
// a failure the preset is left partly set.
bool CFactoryPresetGenerator::Apply(const SFactoryPresetSource& source, std::string& error) {
    m_Preset.ResetParameters();
    m_Preset.ResetModulations(true);
    for (const SFactoryPresetSource::SLine& line : source.settings) {
        const bool mod = line.text.rfind("mod ", 0) == 0;
        if (!(mod ? ApplyModulation(line.text, error) : ApplySetting(line.text, error))) {
            error = line.where + ": " + error;
            return false;
        }
    }
    // A stable identifier, so the installed files follow from their sources alone.
    char id[17] = {};
    // Two groups of eight letters, upper case A to P and then lower case a to p, fill 16 of the 17
    // characters; the zeroed last one ends the string. Both groups come from the name, so renaming
    // a sound changes its identifier, while editing its settings does not.
    HashLetters(CStringHelpers::GetHashCodeLowercase(("factory:" + source.name).c_str()), 'A', id);
    HashLetters(CStringHelpers::GetHashCode(source.name.c_str()), 'a', id + 8);
    CComplexMidiSynthPreset::STexts texts;
    texts.name = source.name.c_str();
    texts.id = id;
    texts.author = source.author.c_str();
    texts.description = source.description.c_str();
    texts.categories = source.categories.c_str();
    texts.styles = source.styles.c_str();
    texts.attributes = source.attributes.c_str();
    texts.bank = kBankName;
    texts.scale = source.scale.c_str();
    m_Preset.SetPresetTexts(texts);
    return true;
}

bool CFactoryPresetGenerator::ApplySetting(const std::string& text, std::string& error) {
    // The split is at the first equals sign, so the value may contain others.
    const size_t equals = text.find('=');
    const std::string tag = Trim(text.substr(0, equals));
    const std::string value = Trim(text.substr(equals + 1));
    const int index = m_Preset.GetParameterIndex(tag.c_str());
    // A tag the preset knows is still refused when its index lies beyond the visible parameters.
    if (index < 0 || index >= m_Preset.GetNumberOfVisibleParameters()) {
        error = "\"" + tag + "\" is no control tag of a sound parameter";
        return false;
    }
    if (value.empty()) {
        error = tag + " needs a value";
        return false;
    }
    return ResolveValue(index, value, error);
}

// A value-list entry by its text (full or compact), else the cell whose shown number is
// closest to the given one; values the parameter cannot show are refused.
bool CFactoryPresetGenerator::ResolveValue(int index, const std::string& value, std::string& error) {
    const std::string tag = m_Preset.GetParameterName(index) != nullptr ? m_Preset.GetParameterName(index) : "";
    // A value with a backslash that matches no waveform is not refused yet; it goes on to be tried
    // as a list entry or a number and fails with that branch's message.
    if (value.find('\\') != std::string::npos && ResolveWaveform(index, value)) return true;
    if (m_Preset.IsParameterDiscrete(index)) {
        const CParameterValueList* list = m_Preset.GetParameterValueList(index);
        const int count = list != nullptr ? list->GetNumberOfElements() : 0;
        for (int i = 0; i < count; ++i) {
            // List entries lie 128 cells apart, so entry 3 is read at cell 384. Both forms of the
            // text are accepted.
            if (SameText(CellText(m_Preset, index, i << 7, true), value) ||
                SameText(CellText(m_Preset, index, i << 7, false), value)) {
                // The entries are spread evenly over 0 to 1: entry 2 of 5 is stored as 0.5. A list
                // of one entry stores 0, which avoids a division by zero.
                m_Preset.SetParameterNormalizedFloatValue(index, count > 1 ? static_cast<float>(i) / (count - 1) : 0.f,
                                                          false);
                return true;
            }
        }
        error = "\"" + value + "\" is not a value of " + tag;
        return false;
    }
    double wanted = 0.0;
    if (!ShownNumber(value, wanted)) {
        error = "\"" + value + "\" is not a number for " + tag;
        return false;
    }
    constexpr int kTop = CModulateableParameter::kFullScale;
    // Reads the text of a cell without storing anything, so the search leaves the parameter's
    // value alone. Text that is not a number counts as 0.
    auto shown = [&](int cell) {
        double v = 0.0;
        return ShownNumber(CellText(m_Preset, index, cell, true), v) ? v : 0.0;
    };
    const double low = shown(0), high = shown(kTop);
    const bool rising = high >= low;
    int a = 0, b = kTop;
    // Halves the range until a and b are neighbours, which relies on the shown numbers running in
    // one direction. The comparison with rising handles falling scales: on one from 100 to 0 with
    // 30 wanted, a middle showing 50 moves a up. A number beyond either end closes in on that end
    // and is left to the tolerance test.
    while (b - a > 1) {
        const int mid = (a + b) / 2;
        if ((shown(mid) < wanted) == rising)
            a = mid;
        else
            b = mid;
    }
    const int nearest = std::fabs(shown(a) - wanted) <= std::fabs(shown(b) - wanted) ? a : b;
    const int cell = InsideItsText(index, nearest);
    const double got = shown(cell);
    // The shown number may differ by 6 percent or 0.02, whichever is more: 1000 accepts 940 to
    // 1060, and 0.1 accepts 0.08 to 0.12. This allows for rounded texts and coarse steps, yet
    // refuses numbers far beyond the ends of the scale.
    if (std::fabs(got - wanted) > std::max(0.02, 0.06 * std::fabs(wanted))) {
        error = "\"" + value + "\" is outside what " + tag + " shows (" + CellText(m_Preset, index, 0, true) + " to " +
                CellText(m_Preset, index, kTop, true) + ")";
        return false;
    }
    // The cell found is stored as it is: the parameter's own scale runs to kTop, and any other
    // divisor would shift every value (a pitch of +12 semitones would play +11.4).
    m_Preset.SetParameterNormalizedFloatValue(index, static_cast<float>(cell) / static_cast<float>(kTop), false);
    // Read back from the parameter itself, this checks the trip through the normalized float: the
    // stored value must show the same text as the chosen cell. By now the parameter has been
    // changed, even if the test fails.
    char stored[128];
    m_Preset.GetParameterText(index, stored, static_cast<int>(sizeof stored), true);
    if (CellText(m_Preset, index, cell, true) != stored) {
        error = "\"" + value + "\" is stored as " + stored + " in " + tag;
        return false;
    }
    return true;
}

// The search stops at the edge of the run of cells that show the text found, a step away from
// the value the text names: a whole step (a multiple of 128) inside a wide run, as whole
// semitones are, else the run's middle.
int CFactoryPresetGenerator::InsideItsText(int index, int cell) const {
    // The reach limits the text lookups on each side. At 192 it exceeds one step of 128, so a long
    // run entered from its edge still has a whole step within reach.
    constexpr int kTop = CModulateableParameter::kFullScale, kReach = 192;
    const std::string text = CellText(m_Preset, index, cell, true);
    int low = cell, high = cell;
    while (low > 0 && cell - low < kReach && CellText(m_Preset, index, low - 1, true) == text) --low;
    while (high < kTop && high - cell < kReach && CellText(m_Preset, index, high + 1, true) == text) ++high;
    // Rounds low up to a multiple of 128. A run from 100 to 200 gives 128, which is returned. A
    // run from 130 to 200 gives 256, outside the run, so its middle 165 is used. A run from 130 to
    // 150 is narrower than 64 and gives 140.
    const int step = (low + 127) / 128 * 128;
    if (high - low >= 64 && step >= low && step <= high) return step;
    return (low + high) / 2;
}

// Source names are looked up in the value list of the parameter tagged "MMS0", by their full text.
// The number is the entry times 128, so entry 2 is 256. Entry 0 is skipped, which leaves 0 free
// for ApplyModulation to mean "no via"; -1 means that the name was not found.
int CFactoryPresetGenerator::SourceNumber(const std::string& name) const {
    const int slot = m_Preset.GetParameterIndex("MMS0");
    const CParameterValueList* list = slot >= 0 ? m_Preset.GetParameterValueList(slot) : nullptr;
    const int count = list != nullptr ? list->GetNumberOfElements() : 0;
    for (int i = 1; i < count; ++i)
        if (SameText(CellText(m_Preset, slot, i << 7, false), name)) return i * 128;
    return -1;
}

// "mod SOURCE > TAG AMOUNT [via SOURCE]": the amount is the share of the target's full travel.
bool CFactoryPresetGenerator::ApplyModulation(const std::string& text, std::string& error) {
    const size_t arrow = text.find('>');
    if (arrow == std::string::npos) {
        error = "a modulation reads \"mod SOURCE > TAG AMOUNT [via SOURCE]\"";
        return false;
    }
    // Apply passes only lines that start with "mod ", so the arrow is at position 4 or later and
    // the length cannot go below zero. The source name runs up to the arrow and may contain
    // spaces.
    const std::string sourceName = Trim(text.substr(4, arrow - 4));
    std::string rest = Trim(text.substr(arrow + 1));
    std::string viaName;
    // The line is taken apart from its end: first "via", then "scale", then the tag and amount.
    // "mod A B > TAG 0.25 scale via C" gives source "A B", via "C", scaling on, tag "TAG" and
    // amount 0.25. The word "scale" must therefore stand before "via".
    const size_t via = rest.find(" via ");
    if (via != std::string::npos) {
        viaName = Trim(rest.substr(via + 5));
        rest = Trim(rest.substr(0, via));
    }
    // "scale" after the amount makes the row multiply its target (the target times
    // 1 - amount + amount x source) instead of adding to it.
    bool scaling = false;
    if (rest.size() > 6 && rest.compare(rest.size() - 6, 6, " scale") == 0) {
        scaling = true;
        rest = Trim(rest.substr(0, rest.size() - 6));
    }
    const size_t space = rest.find(' ');
    const std::string tag = rest.substr(0, space);
    char* end = nullptr;
    const std::string amountText = space == std::string::npos ? "" : Trim(rest.substr(space + 1));
    const double amount = std::strtod(amountText.c_str(), &end);
    const int target = m_Preset.GetParameterIndex(tag.c_str());
    const int source = SourceNumber(sourceName);
    const int viaNumber = viaName.empty() ? 0 : SourceNumber(viaName);
    if (target < 0 || m_Preset.GetModulateableParameter(target) == nullptr) {
        error = "\"" + tag + "\" is no modulation target";
        return false;
    }
    if (source < 0 || viaNumber < 0) {
        error = "\"" + (source < 0 ? sourceName : viaName) + "\" is no modulation source";
        return false;
    }
    // An empty amount needs its own test, since strtod then stops at the terminator just as after
    // a full number. Trailing text such as "0.5x" is refused. The negated range test also refuses
    // "nan", for which both comparisons are false.
    if (amountText.empty() || *end != '\0' || !(amount >= (scaling ? 0.0 : -1.0) && amount <= 1.0)) {
        error = scaling ? "a scaling modulation's amount is 0 to 1" : "a modulation amount is -1 to +1";
        return false;
    }
    constexpr int kTop = CModulateableParameter::kFullScale;
    // An adding amount is centred on 8192: -1 gives 0, 0 gives 8192, 0.5 gives 12288, and +1 gives
    // 16384 before the clamp to kTop. A scaling amount has no negative side and runs straight from
    // 0 to kTop.
    const int cell = scaling ? static_cast<int>(std::lround(amount * kTop))
                             : std::clamp(static_cast<int>(std::lround(8192.0 + amount * 8192.0)), 0, kTop);
    const int16_t type = scaling ? 0 : 128;
    // A row for the same source and target (a base's) takes the later amount and via.
    const int row = m_Preset.AddModulation(static_cast<int16_t>(target), static_cast<int16_t>(source), type,
                                           static_cast<int16_t>(cell), static_cast<int16_t>(viaNumber), 8192);
    if (row < 0) {
        error = "the modulation matrix is full";
        return false;
    }
    m_Preset.UpdateModulation(static_cast<int16_t>(row), static_cast<int16_t>(target), static_cast<int16_t>(source),
                              type, static_cast<int16_t>(cell), static_cast<int16_t>(viaNumber), 8192);
    return true;
}

// One live preset serves all sounds in turn, so each must be saved or copied before the next
// Apply. Preset files are written as the loop reaches them, but banks wait until all sounds have
// been applied. A sound that fails therefore leaves the banks unwritten, though earlier preset
// files are already on disk.
bool CFactoryPresetGenerator::WriteAll(const std::string& folder, std::string& error) {
    std::map<std::string, std::pair<std::vector<SPresetBankEntry>, std::vector<std::vector<uint8_t>>>> banks;
    for (const SFactoryPresetSource& source : m_Presets) {
        if (source.isTemplate) continue;
        if (!Apply(source, error)) return false;
        if (!source.inBank) {
            const std::string dir = folder + "/" + source.output;
            const std::string path = dir + "/" + source.name + ".tvpr";
            if (!MakeFolder(dir) || m_Preset.SavePresetToFile(path.c_str(), true) != 0) {
                error = path + ": cannot be written";
                return false;
            }
            continue;
        }
        SPlugInChunk* chunk = nullptr;
        int32_t size = 0;
        if (m_Preset.BuildPresetChunk(true, ePresetSaveDestinationFile, &chunk, &size) != 0) {
            error = source.file + ": \"" + source.name + "\" cannot be saved";
            return false;
        }
        auto& bank = banks[source.output];
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chunk);
        // The bytes are copied, so the bank's data no longer depends on the live preset. Chunks
        // and entries are added in pairs and must keep the same order, entry n describing chunk n.
        bank.second.emplace_back(bytes, bytes + size);
        SPresetBankEntry entry{};
        CStringHelpers::CopyBounded(entry.m_szName, source.name.c_str(), 63);
        // The identifier and the hash are read from the live preset, so they belong to this sound
        // only until the next Apply.
        CStringHelpers::CopyBounded(entry.m_szId, m_Preset.GetPresetId(), 31);
        CStringHelpers::CopyBounded(entry.m_szAuthor, source.author.c_str(), 63);
        entry.m_nPresetHash = m_Preset.GetHashCode();
        CStringHelpers::CopyBounded(entry.m_szCategories, source.categories.c_str(), 1023);
        CStringHelpers::CopyBounded(entry.m_szStyles, source.styles.c_str(), 1023);
        CStringHelpers::CopyBounded(entry.m_szAttributes, source.attributes.c_str(), 1023);
        entry.m_nChunkVersion = CComplexMidiSynthPreset::kVersion;
        bank.first.push_back(entry);
    }
    for (auto& [file, bank] : banks) {
        SPresetBankHeader header{};
        CStringHelpers::CopyBounded(header.m_szProduct, "Mirovel", 63);
        CStringHelpers::CopyBounded(header.m_szBankName, kBankName, 63);
        // The bank takes the author of its first sound. A bank enters the map together with a
        // sound, so front() has an element to return.
        CStringHelpers::CopyBounded(header.m_szAuthor, bank.first.front().m_szAuthor, 63);
        CStringHelpers::CopyBounded(header.m_szCompany, "Dravo Audio", 63);
        // The seed comes from the bank's name in the sources, not from chance or the full path.
        // Check depends on this: a bank built in the scratch folder has to match the installed one
        // byte for byte. Each seed byte holds one 4-bit digit, 0 to 15.
        const uint32_t seed = CStringHelpers::GetHashCode(file.c_str());
        for (int i = 0; i < 8; ++i) header.m_Seed[i] = static_cast<uint8_t>((seed >> (28 - 4 * i)) & 15);
        const std::string path = folder + "/" + file;
        if (!MakeFolder(folder) || !CPresetBank::Write(path.c_str(), header, bank.first, bank.second)) {
            error = path + ": cannot be written";
            return false;
        }
    }
    return true;
}

// A waveform or wavetable by "Category\Name", the one the parameter then shows by that name
// (the wave type set before it decides which of the two lists the number counts in).
bool CFactoryPresetGenerator::ResolveWaveform(int index, const std::string& value) {
    // The lookup uses the whole value, but the parameter shows only the part after the last
    // backslash, so that part is what gets compared.
    const std::string name = value.substr(value.rfind('\\') + 1);
    for (int kind : {8, 6}) {
        const int found =
            CPresetEngineServices::Get()->GetWaveResourceIndexByName(m_Preset.GetChannel(), kind, value.c_str());
        // A number found is not enough, because the same number may stand for another name in the
        // list the parameter currently uses. Only a matching text accepts it; otherwise the next
        // kind is tried. The number is itself the cell here, not multiplied by 128 as for value
        // lists, and is stored without normalizing.
        if (found >= 0 && SameText(CellText(m_Preset, index, found, true), name)) {
            m_Preset.SetParameterFloatValue(index, static_cast<float>(found), false);
            return true;
        }
    }
    return false;
}
