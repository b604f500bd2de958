// The preset vocabulary of the engine: category tree, attributes, styles and the conversion of older category texts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMyStringList.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"

namespace {

// The category and attribute that each old flat category becomes, by its position in the old
// category list.
struct SOldCategoryRow {
    // A "\" parts the top-level category from its subcategory, and a "%" ends the item, so the
    // text can be appended to a list of items as it stands.
    const char* category;
    // Empty when the old category carries no attribute; the conversion then leaves the caller's
    // attributes alone for this row.
    const char* attribute;
};
// The row order is data: a row is found by the index its old name has in m_pOldPresetCategories,
// never by a name held here. Inserting, removing or moving a row without the same change in that
// list would give old presets another category. The name after each row is the old category
// expected at that position.
const SOldCategoryRow kOldCategoryRows[] = {
    {"Synth Misc\\Melodic Sequences%", "Arpeggiated%"},  // Arpeggiated
    {"Bass\\Synth%", ""},                                // Bass
    {"Mallet Instruments\\Bell%", ""},                   // Bells
    {"Brass\\Synth%", ""},                               // Brass
    {"Synth Misc%", "Chord%"},                           // Chords
    {"Drums%", ""},                                      // Drums
    {"Guitar%", ""},                                     // Guitar
    {"Sound Effects%", ""},                              // FX
    {"Flute\\Synth%", ""},                               // Flute
    {"Piano/Keys%", ""},                                 // Keys
    {"Synth Lead%", ""},                                 // Lead
    {"Organ\\Synth%", ""},                               // Organ
    {"Synth Pad%", ""},                                  // Pad
    {"Piano/Keys%", ""},                                 // Piano
    {"Percussion%", ""},                                 // Percussion
    {"Synth Misc%", ""},                                 // Pluck
    {"Reed Instruments\\Synth%", ""},                    // Reed
    {"Percussion%", ""},                                 // Rhythm
    {"Bowed Strings\\Synthetic%", ""},                   // Strings
    {"Synth Misc\\Melodic Sequences%", ""},              // Sequence
    {"Synth Lead%", ""},                                 // Synth
    {"Vocal\\Synth Choir%", ""},                         // Vocal
};
// Taken from the table itself, so the index check in MapPresetCategoryToNKS follows when rows are
// added; an old category list longer than the table cannot lead to a read past its end.
constexpr int kOldCategoryRowCount = static_cast<int>(sizeof(kOldCategoryRows) / sizeof(kOldCategoryRows[0]));

// The renaming of chunk-version-61 categories, applied in this order.
struct SRenameRow {
    // The closing "%" belongs to the searched text and ties the match to the end of an item, so a
    // name that merely begins alike is left alone.
    const char* searched;
    const char* replacement;
    // Appended to the attributes only when this row's replacement took place. It keeps what the
    // new category name no longer says: "Guitar\Clean E-Guitar%" becomes "Guitar%" and the
    // attribute "Clean%".
    const char* attribute;
};
// Later rows work on the text earlier rows have left, so a new row must be checked against the
// replacements above it. For example, "Drums\Cymbal%" becomes "Drums\Ride Cymbal%"; the later row
// for "Drums\Ride%" does not catch that result, because a space and not "%" follows "Ride".
const SRenameRow kRenameRows[] = {
    {"Bass%", "Bass\\Synth%", ""},
    {"Bass\\Analog Bass%", "Bass\\Synth%", "Analog%"},
    {"Bass\\Bass Line%", "Bass\\Line%", ""},
    {"Bass\\Digital Bass%", "Bass\\Synth%", "Digital%"},
    {"Bass\\Distorted Bass%", "Bass\\Synth%", "Distorted%"},
    {"Bass\\Fingered Bass%", "Bass\\Fingered%", ""},
    {"Bass\\Fretless Bass%", "Bass\\Fretless%", ""},
    {"Bass\\Picked Bass%", "Bass\\Picked%", ""},
    {"Bass\\Slapped Bass%", "Bass\\Slapped%", ""},
    {"Bass\\Sub Bass%", "Bass\\Synth%", "Sub%"},
    {"Bass\\Upright Bass%", "Bass\\Upright%", ""},
    {"Bowed Strings%", "Bowed Strings\\Synthetic%", ""},
    {"Bowed Strings\\String Ensemble%", "Bowed Strings\\Ensemble%", ""},
    {"Bowed Strings\\Synth Strings%", "Bowed Strings\\Synthetic%", ""},
    {"Brass%", "Brass\\Synth%", ""},
    {"Brass\\Synthetic Brass%", "Brass\\Synth%", ""},
    {"Drums\\Acoustic Drum Kit%", "Drums\\Acustic Kit%", ""},
    {"Drums\\Analog Drum Kit%", "Drums\\Analog Kit%", ""},
    {"Drums\\Closed Hihat%", "Drums\\Hi-Hat Closed%", ""},
    {"Drums\\Cymbal%", "Drums\\Ride Cymbal%", ""},
    {"Drums\\Digital Drum Kit%", "Drums\\Digital Kit%", ""},
    {"Drums\\Kick Drum%", "Drums\\Kick%", ""},
    {"Drums\\Open Hihat%", "Drums\\Hi-Hat Open%", ""},
    {"Drums\\Ride%", "Drums\\Ride Bell%", ""},
    {"Drums\\Snare Drum%", "Drums\\Snare%", ""},
    {"Drums\\Vinyl Drum Kit%", "Drums\\Vinyl Kit%", ""},
    {"Flute%", "Flute\\Synth%", ""},
    {"Flute\\Airy Flute%", "Flute\\Synth%", "Airy%"},
    {"Flute\\Concert Flute%", "Flute\\Concert%", ""},
    {"Flute\\Synthetic Flute%", "Flute\\Synth%", ""},
    {"Guitar\\Acoustic Guitar%", "Guitar\\Acoustic%", ""},
    {"Guitar\\Classical Guitar%", "Guitar\\Classical%", ""},
    {"Guitar\\Clean E-Guitar%", "Guitar%", "Clean%"},
    {"Guitar\\Digital Guitar%", "Guitar%", "Digital%"},
    {"Guitar\\Distorted E-Guitar%", "Guitar\\Electric%", "Distorted%"},
    {"Guitar\\Jazz Guitar%", "Guitar\\Jazz%", ""},
    {"Mallet Instruments\\Other Mallet%", "Mallet Instruments\\Other%", ""},
    {"Mallet Instruments\\Vibraphon%", "Mallet Instruments\\Vibraphone%", ""},
    {"Mallet Instruments\\Xylophon%", "Mallet Instruments\\Xylophone%", ""},
    {"Organ%", "Organ\\Synth%", ""},
    {"Organ\\Digital Organ%", "Organ\\Synth%", "Digital%"},
    {"Organ\\Electric Organ%", "Organ\\Electric%", ""},
    {"Organ\\Other Organ%", "Organ\\Other%", ""},
    {"Organ\\Pipe Organ%", "Organ\\Pipe%", ""},
    {"Organ\\Reed Organ%", "Organ\\Reed%", ""},
    {"Piano / Keys%", "Piano/Keys%", ""},
    {"Piano/Keys\\Banjo%", "Plucked Strings\\Banjo%", ""},
    {"Piano/Keys\\Harp%", "Plucked Strings\\Harp%", ""},
    {"Piano/Keys\\Koto%", "Plucked Strings\\Koto%", ""},
    {"Piano/Keys\\Mandolin%", "Plucked Strings\\Mandolin%", ""},
    {"Piano/Keys\\Other Plucked Strings%", "Plucked Strings\\Other Plucked Strings%", ""},
    {"Piano/Keys\\Sitar%", "Plucked Strings\\Sitar%", ""},
    {"Reed Instruments%", "Reed Instruments\\Synth%", ""},
    {"Reed Instruments\\Bag Pipe%", "Reed Instruments\\Bagpipes%", ""},
    {"Reed Instruments\\Synthetic Reed%", "Reed Instruments\\Synth%", ""},
    {"Soundscapes\\Ambivalent Additive%", "Soundscapes\\Ambivalent%", "Additive%"},
    {"Soundscapes\\Destructive Arpeggiated%", "Soundscapes\\Destructive%", "Arpeggiated%"},
    {"Soundscapes\\Gloomy Chord%", "Soundscapes\\Gloomy%", "Chord%"},
    {"Soundscapes\\Heavenly Dry%", "Soundscapes\\Heavenly%", "Dry%"},
    {"Soundscapes\\Hypnotizing FM%", "Soundscapes\\Hypnotizing%", "FM%"},
    {"Soundscapes\\Insanity Glide/Pitch Mod%", "Soundscapes\\Insanity%", "Glide/Pitch Mod%"},
    {"Soundscapes\\Peaceful Granular%", "Soundscapes\\Peaceful%", "Granular%"},
    {"Synth Lead\\Classic Mono Lead%", "Synth Lead\\Classic Mono%", "Monophonic%"},
    {"Synth Lead\\Classic Poly Lead%", "Synth Lead\\Classic Poly%", ""},
    {"Synth Lead\\Dirty Lead%", "Synth Lead%", "Dirty%"},
    {"Synth Lead\\Huge Lead%", "Synth Lead%", "Huge%"},
    {"Synth Lead\\Other Lead%", "Synth Lead\\Other%", ""},
    {"Synth Lead\\Soft Lead%", "Synth Lead\\Soft%", ""},
    {"Synth Lead\\Sync Lead%", "Synth Lead\\Sync%", ""},
    {"Synth Lead\\Vox Lead%", "Synth Lead\\Vox%", ""},
    {"Melodic Sequences%", "Synth Misc\\Melodic Sequences%", ""},
    {"Synth Misc\\Classic Synth%", "Synth Misc\\Classic%", ""},
    {"Synth Misc\\FX Synth%", "Synth Misc\\FX%", ""},
    {"Synth Misc\\Stabs & Hits%", "Synth Misc%", "Stabs & Hits%"},
    {"Synth Misc\\Percussive Synth%", "Synth Misc\\Percussive%", ""},
    {"Synth Pad\\Airy Pad%", "Synth Pad%", "Airy%"},
    {"Synth Pad\\Basic Pad%", "Synth Pad\\Basic%", ""},
    {"Synth Pad\\Bright Pad%", "Synth Pad%", "Bright%"},
    {"Synth Pad\\Chime Pad%", "Synth Pad\\Chime%", ""},
    {"Synth Pad\\Chord Pad%", "Synth Pad%", "Chord%"},
    {"Synth Pad\\Deep Pad%", "Synth Pad%", "Deep%"},
    {"Synth Pad\\Dirty Pad%", "Synth Pad%", "Dirty%"},
    {"Synth Pad\\Evolving Pad%", "Synth Pad%", "Evolving%"},
    {"Synth Pad\\Layered Pad%", "Synth Pad%", "Layered%"},
    {"Synth Pad\\Other Pad%", "Synth Pad\\Other%", ""},
    {"Vocal\\Vocoded%", "Vocal%", "Vocoded%"},
};

// The old conversion gathers its result in a text of this many characters before it is cut
// to the caller's length.
constexpr int kConversionLength = 2047;

// Copies at most length characters and always terminates, so out needs room for length + 1. The
// length must not be negative: as a size_t it would become huge and cut nothing. The cut counts
// characters and takes no notice of where an item ends.
void CopyCut(char* out, const char* text, int length) {
    size_t n = strlen(text);
    if (n > static_cast<size_t>(length)) n = static_cast<size_t>(length);
    memmove(out, text, n);
    out[n] = '\0';
}

}  // namespace

// Rebuilds the category list from one of two sources: the text file in the resources folder or, if
// that cannot be read, the "Preset Categories New" settings. The list is emptied before either is
// tried, so it stays empty when the file is unreadable and there is no settings object.
void CMidiSynthEngine::LoadNKSCategories() {
    char resources[512];
    resources[0] = '\0';
    GetPath(resources, 511, eSettingOtherResourcesFolder);
    std::string path = std::string(resources) + "/NKSCategories.txt";
    m_pPresetCategories->Clear();

    std::vector<char*> lines;
    // A successful read settles the source: the method returns at the end of this block, and the
    // settings are not consulted even if no line was usable.
    if (CUserFile::ReadOwnLines(path.c_str(), CUserFile::kMaxOwnListBytes, lines)) {
        // The loop below compares a top-level name only with the one before it, so it relies on
        // sorted lines to bring equal names together. With "Bass\Synth", "Drums\Kick", "Bass\Sub"
        // in that order, "Bass" would be added twice.
        CStringHelpers::SortStrings(lines, 0, -999);
        char remembered[64];
        remembered[0] = '\0';
        for (char* line : lines) {
            if (line[0] == '\0') continue;
            // Lines are Category\Subcategory. A line without "\" names a top-level category
            // only: it is listed once, like the top-level part of the other lines.
            const char* separator = strchr(line, '\\');
            size_t topLength = separator ? static_cast<size_t>(separator - line) : strlen(line);
            // Cuts the name to the 63 characters that fit beside the terminator in top and
            // remembered. Names that agree in their first 63 characters therefore count as one
            // top-level category, while the full line is still added below.
            if (topLength > sizeof(remembered) - 1) topLength = sizeof(remembered) - 1;
            char top[64];
            memcpy(top, line, topLength);
            top[topLength] = '\0';
            if (strcmp(top, remembered) != 0) {
                // The extra character copies the terminator, which the next strcmp needs.
                memcpy(remembered, top, topLength + 1);
                m_pPresetCategories->Add(top, false, false);
            }
            // Added after its top-level name, so a parent stands ahead of its first subcategory.
            // "Bass\Synth" as the first line adds "Bass" and then the whole "Bass\Synth".
            if (separator) m_pPresetCategories->Add(line, false, false);
        }
        // The line arrays are this method's to free, including the empty ones the loop above
        // skipped.
        for (char* line : lines) delete[] line;
        return;
    }

    // Subcategory items keep their leading "\"; the same subcategory name under two top-level
    // categories is listed under each, so duplicates are kept.
    if (m_pSettings == nullptr) return;
    std::string text;
    for (int i = 0;; ++i) {
        // The entries are read by index until the first null, so a gap in the numbering ends the
        // list there.
        const char* item = m_pSettings->GetSetting("Preset Categories New", i);
        if (item == nullptr) break;
        if (i > 0) text += ',';
        text += item;
    }
    if (!text.empty()) m_pPresetCategories->AddMultiple(text.c_str(), false, '%', true, 0);
}

// Converts both texts in place, by the version that stored them: up to 60 through the position
// table, 61 through the renaming rows, and later versions are left as they are. maxLength does not
// count the terminator, so both buffers need maxLength + 1 characters. New attributes are added to
// those already present.
void CMidiSynthEngine::MapPresetCategoryToNKS(char* category, char* attributes, int chunkVersion, int maxLength) {
    if (category == nullptr || attributes == nullptr || maxLength <= 0) return;

    if (chunkVersion <= 60) {
        // Each "%"-terminated item of the old flat list becomes its new category; items that
        // are not old categories are dropped. Appends to the caller's texts never exceed
        // maxLength, whatever the working text holds.
        std::vector<char> result(kConversionLength + 1, '\0');
        std::string text = category;
        size_t start = 0;
        // Only text closed by "%" counts as an item; a remainder after the last "%" is ignored. In
        // "Bass%Pad%" the first "%" is at 4, giving "Bass", and the search resumes at 5 and finds
        // "Pad". With the old list in table order, the result is "Bass\Synth%Synth Pad%".
        for (size_t end = text.find('%'); end != std::string::npos; end = text.find('%', start)) {
            std::string item = text.substr(start, end - start);
            start = end + 1;
            if (item.empty()) continue;
            int index = m_pOldPresetCategories->IndexOf(item.c_str());
            // The index must be valid in both the table and the old list, since the next two steps
            // read from each.
            if (index < 0 || index >= kOldCategoryRowCount || index >= m_pOldPresetCategories->Count()) continue;
            // Requires the exact text, whatever rule IndexOf matches by, so "bass" is not taken
            // for "Bass".
            if (item != m_pOldPresetCategories->GetString(index)) continue;
            const SOldCategoryRow& row = kOldCategoryRows[index];
            if (row.category[0] != '\0') CStringHelpers::AddSubstring(result.data(), row.category, kConversionLength);
            if (row.attribute[0] != '\0') CStringHelpers::AddSubstring(attributes, row.attribute, maxLength);
        }
        // Replaces the caller's text completely; if no item was recognised, the category ends up
        // empty.
        CopyCut(category, result.data(), maxLength);
        return;
    }

    if (chunkVersion == 61) {
        // The renaming runs on a copy of the caller's size, and the category is written back once,
        // after the last row.
        std::vector<char> work(static_cast<size_t>(maxLength) + 1, '\0');
        CopyCut(work.data(), category, maxLength);
        for (const SRenameRow& row : kRenameRows) {
            // ReplaceSubstring is given the whole buffer size, terminator included, whereas
            // AddSubstring takes the number of characters without it; hence maxLength + 1 here and
            // maxLength below.
            if (CStringHelpers::ReplaceSubstring(work.data(), row.searched, row.replacement, maxLength + 1) &&
                row.attribute[0] != '\0')
                CStringHelpers::AddSubstring(attributes, row.attribute, maxLength);
        }
        CopyCut(category, work.data(), maxLength);
        // Run after the rows, so these two renamings cover the attributes the preset brought as
        // well as those just added.
        CStringHelpers::ReplaceSubstring(attributes, "Phase Mod%", "FM%", maxLength + 1);
        CStringHelpers::ReplaceSubstring(attributes, "LoFi%", "Lo-Fi%", maxLength + 1);
    }
}

// Returns false only for a null name; true does not tell whether the name was new, as the result
// of Add is not looked at. Only the list in memory changes here.
bool CMidiSynthEngine::AddPresetAttribute(const char* name) {
    if (name == nullptr) return false;
    m_pPresetAttributes->Add(name, false, false);
    // Sorting after each addition can move existing entries, so an index into this list should not
    // be kept across a call.
    m_pPresetAttributes->Sort();
    return true;
}

// Follows the same rules as AddPresetAttribute, on the separate style list: null is refused, and
// the sort may shift the positions of existing styles.
bool CMidiSynthEngine::AddPresetStyle(const char* name) {
    if (name == nullptr) return false;
    m_pPresetStyles->Add(name, false, false);
    m_pPresetStyles->Sort();
    return true;
}
