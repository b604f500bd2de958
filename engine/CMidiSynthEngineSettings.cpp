// The configuration file of the engine: every key, its default and load rule, and the save.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/IEngineLibrary.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMyStringList.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "platform/foundation/CFileReplacement.h"

namespace {

const char* const kSettingsType = "Tarvex General Settings";

// The eight navigation commands, in table order.
const char* const kNavigationIndexKeys[8] = {
    "Previous Preset Controller Index", "Next Preset Controller Index",    "Previous Instrument Controller Index",
    "Next Instrument Controller Index", "Previous Style Controller Index", "Next Style Controller Index",
    "Previous Author Controller Index", "Next Author Controller Index",
};
const char* const kNavigationValueKeys[8] = {
    "Previous Preset Controller Value", "Next Preset Controller Value",    "Previous Instrument Controller Value",
    "Next Instrument Controller Value", "Previous Style Controller Value", "Next Style Controller Value",
    "Previous Author Controller Value", "Next Author Controller Value",
};

const char* const kMidiProgramsOptionNames[3] = {"Disabled", "Use CC0", "Use CC32"};
// Names written for the log levels 0..4.
const char* const kLogLevelNames[5] = {"All", "Debug", "DebugRealtime", "Error", "None"};

const char* const kDefaultOldCategories =
    "Arpeggiated%Bass%Bells%Brass%Chords%Drums%Guitar%FX%Flute%Keys%Lead%Organ%Pad%Piano%"
    "Percussion%Pluck%Reed%Rhythm%Strings%Sequence%Synth%Vocal";

const char* const kDefaultAttributes =
    "Additive%Aftertouch%Analog%Amplitude Mod%Arpeggiated%AudioFX%Chord%Digital%Distorted%Dry%"
    "Expansion%Factory%FM%Gated%Glide/Pitch Mod%Granular%HardSync%Layered%Legato%LoFi%"
    "Long Release%Long/Evolving%Metallic%Mod Wheel%Monophonic%Noisy%Pitch Wheel%Percussive%"
    "Physical Model%Phase Mod%Processed%PWM%Pulse%Resonant%Ring Mod%Sample-based%Saw%"
    "Sequence/Loop%Slow Attack%SuperSaw%Sine%Square%Surround%Mirovel%Synthetic%Template%"
    "Tempo Synced%Tutorial%Triangle%Wavetable%Velocity Mod%User%Unison";

const char* const kDefaultStyles =
    "Acid%Ambient%Baroque%Blues%Bluegrass%Breakbeat%Classical%Cinematic%Chillout%Country%Disco%"
    "Dance%DnB%DubStep%Easy Listening%Ethnic%Electro%Electronica%Fsu%Future Bass%Future House%"
    "G House%Glitch%Handsup%Hardstyle%Hi Nrg%HipHop%Hip House%House%Italo%Funk%Folk%Jazz%Latin%"
    "Lounge%Metal%Minimal%Newschool Electro%New Beat%Reggae%Oldschool Electro%Pop%Rock%Soul%"
    "Synthpop%Synthwave%Techno%Trance%Trap";

// Every top-level category followed by its subcategories, each with a leading "\".
const char* const kDefaultCategories =
    "Bass%\\Analog Bass%\\Bass Line%\\Digital Bass%\\Distorted Bass%\\Fingered Bass%"
    "\\Fretless Bass%\\Picked Bass%\\Slapped Bass%\\Sub Bass%\\Upright Bass%"
    "Bowed Strings%\\Cello%\\Double Bass%\\String Ensemble%\\Synth Strings%\\Viola%\\Violin%"
    "Brass%\\French Horn%\\Synthetic Brass%\\Trombone%\\Trumpet%\\Tuba%"
    "Drums%\\Acoustic Drum Kit%\\Analog Drum Kit%\\Closed Hihat%\\Cymbal%\\Digital Drum Kit%"
    "\\Drum Pattern%\\Kick Drum%\\Open Hihat%\\Ride%\\Sliced Drum Loop%\\Snare Drum%\\Tom%"
    "\\Urban Drum Kit%\\Vinyl Drum Kit%"
    "Flute%\\Airy Flute%\\Concert Flute%\\Didgeridoo%\\Pan Pipe%\\Synthetic Flute%\\Whistle%"
    "Guitar%\\Acoustic Guitar%\\Classical Guitar%\\Clean E-Guitar%\\Digital Guitar%"
    "\\Distorted E-Guitar%\\Jazz Guitar%"
    "Mallet Instruments%\\Bell%\\Celesta%\\Chime%\\Glockenspiel%\\Gong%\\Marimba%\\Other Mallet%"
    "\\Vibraphon%\\Xylophone%"
    "Multitrack%\\Ambient/Electronica%\\Avantgarde%\\Dance/Trance%\\Drum&Bass/Breaks%"
    "\\Ethnic/World%\\Film Music%\\Folk/Country%\\Funk/Soul%\\HipHop/Downbeat%\\House%"
    "\\Industrial%\\Jazz%\\Latin/Afr-Cuban%\\Orchestral/Classical%\\Pop%\\Reggae/Dub%\\Rock%"
    "\\Techno/Electro%"
    "Organ%\\Accordion%\\Digital Organ%\\Electric Organ%\\Other Organ%\\Pipe Organ%\\Reed Organ%"
    "Percussion%\\Acoustic Perc Kit%\\Bongo%\\Clap%\\Conga%\\Cowbell%\\Other Percussion%"
    "\\Percussion Loop%\\Shaker%\\Small Metal%\\Synthetic perc Kit%\\Timpani%\\Wooden%"
    "Piano/Keys%\\Banjo%\\Harp%\\Koto%\\Mandolin%\\Other Plucked Strings%\\Sitar%"
    "Plucked Strings%\\Banjo%\\Harp%\\Koto%\\Mandolin%\\Other Plucked Strings%\\Sitar%"
    "Reed Instruments%\\Bag Pipe%\\Bassoon%\\Clarinet%\\Harmonica%\\Melodica%\\Oboe%"
    "\\Saxophone%\\Synthetic Reed%\\Wind Ensemble%"
    "Sound Effects%\\Big & Bad%\\Machines%\\Metal%\\Nature%\\Noise%\\Orchestra%\\Other FX%"
    "\\Shots%\\Vinyl%\\Water%"
    "Soundscapes%\\Ambivalent Additive%\\Destructive Arpeggiated%\\Gloomy Chord%"
    "\\Heavenly Dry%\\Hypnotizing FM%\\Insanity Glide/Pitch Mod%\\Peaceful Granular%"
    "\\Wind & Noise%"
    "Synth Lead%\\Classic Mono Lead%\\Classic Poly Lead%\\Dirty Lead%\\Huge Lead%\\Other Lead%"
    "\\Soft Lead%\\Sync Lead%\\Vox Lead%"
    "Synth Misc%\\Classic Synth%\\FX Synth%\\Melodic Sequences%\\Other Sequences%"
    "\\Sweeps & Swells%\\Stabs & Hits%\\Percussive Synth%"
    "Synth Pad%\\Airy Pad%\\Basic Pad%\\Bright Pad%\\Chime Pad%\\Chord Pad%\\Deep Pad%"
    "\\Dirty Pad%\\Evolving Pad%\\Layered Pad%\\Other Pad%"
    "Vocal%\\Female Choir%\\Male Choir%\\Mixed Choir%\\Solo Voice%\\Synth Choir%\\Vocoded";

// Keys that only receive a default (the file keeps them for older readers).
struct SDefaultText {
    const char* key;
    const char* value;
};
const SDefaultText kUnreadTextDefaults[] = {
    {"Use MME Devices Only", "No"},
    {"Oversample", "False"},
    {"Filter Table", "Exponential"},
    {"Restart Playback HostName", "Cubase VST"},
    {"Restart Playback HostVersion", "6060"},
    {"Last VST Host Name", "Unknown"},
    {"Last VST Host Version", "0"},
    {"Global Keyboard Scale", "Chromatic"},
    {"Easy 1", "Tune Error,o1te"},
    {"Easy 2", "Cutoff,f1cf"},
    {"Easy 3", "Resonance,f1re"},
    {"Easy 4", "Filter Envelope,f1mn"},
    {"Easy 5", "Attack,o1va,o2va,o3va,o1fa,o2fa,o3fa,f1fa,f2fa,f3fa"},
    {"Easy 6", "Release,o1vr,o2vr,o3vr,o1fr,o2fr,o3fr,f1fr,f2fr,f3fr"},
    {"Easy 7", "Velocity Spread,unvs"},
    {"Easy 8", "Velocity Error,unve"},
    {"AnalogAttackValues", "50,100,200,400,900,1900,4000,8000,17000,37000,80000,200000,385000,470000"},
    {"AnalogDecayValues", "50,95,190,380,800,1800,3700,7000,15000,35000,75000,190000,370000,460000"},
    {"AnalogReleaseValues", "50,95,190,380,800,1800,3700,7000,15000,35000,75000,190000,370000,460000"},
    {"AnalogSustainValues", "0.00001,0.040,0.16,0.285,0.395,0.499,0.608,0.711,0.85,0.95,0.99"},
};

struct SDefaultInt {
    const char* key;
    int value;
};
const SDefaultInt kIntDefaults[] = {
    {"A4 Reference Frequency", 440},
    {"Engine Buffer Size", 2},
    {"Offline Engine Buffer Size", 1},
    {"Engine Quality", 0},
    {"Offline Engine Quality", 1},
    {"Hardware Buffer Size", 512},
    {"Hardware Sample Rate", 44100},
    {"Global Number of Voices", 0},
    {"Global Keyboard Octave", 2},
    {"MIDI Input Channel", 0},
    {"Keyboard X Controller", 3},
    {"Keyboard Y Controller", 0},
    {"MIDI CC Filter Size", 9},
    {"Mouse Filter Size", 9},
    {"Version Check Type", -1},
    {"Last Catalog Download Time", 0},
    {"Last Crash Report Date", 0},
    {"Last Version Number", 264009},
    {"Log Stack Level", 3},
    {"Filter Limiter Attack", 0},
    {"Filter Limiter Decay", 64},
    {"Filter Keyfollow Offset", 32},
    {"Mouse X Controller", 29},
    {"Mouse Y Controller", 30},
    {"Force Rebuilding of Factory Waveforms", 0},
    {"Force Rebuilding of User Waveforms", 0},
    {"Force Rebuilding of Presets", 0},
    // Not read by anything.
    {"Internal Buffer Size", 64},
    {"GUI Refresh Interval", 50},
    {"MME Device Buffer Size", 512},
    {"MME Device Number Of Buffers", 8},
    {"Default Wavetable Size", 2048},
    {"Default Wavetable Interval", 3},
    {"Upgrade Presets", 0},
};

const SDefaultText kTextDefaults[] = {
    {"MIDI Programs Options", "Use CC0"},
    {"Global Pitch Bend Range", "Preset"},
    {"Global Scale Definition", "Chromatic"},
    {"MIDI Input Devices", CMidiSynthEngine::kAllMidiInputDevices},
    {"Default Preset", "ARP Multisaw"},
    {"Default Interface Skin", "Quorvaline Blue"},
    {"Default Preset Author", "AppStore User"},
    {"Log Level", "None"},
    {"Distributor", "Dravo"},
    {"Enable Mouse As Midi Controller", "False"},
    {"Plug-in Presets Folder", "Default"},
    {"Midi Program Bank", "Default"},
    {"Preset Attributes New", kDefaultAttributes},
    {"Preset Styles New", kDefaultStyles},
    {"Preset Categories Old", kDefaultOldCategories},
    {"Preset Categories New", kDefaultCategories},
};

struct SDefaultFloat {
    const char* key;
    float value;
};
const SDefaultFloat kFloatDefaults[] = {
    {"Min Filter Resonance", 0.5f},
    {"Max Filter Resonance", 200.0f},
    {"Filter Limiter Treshold", 0.5f},
    // Not read by anything.
    {"Min Envelope Duration", 3.0f},
    {"Max Envelope Duration", 20000.0f},
};

// The yes/no keys: default, and whether the load reads it.
struct SYesNoKey {
    const char* key;
    bool value;
};
const SYesNoKey kYesNoDefaults[] = {
    {"Keyboard MPE Enabled", false},        {"Keyboard Velocity Sensitivity", true},
    {"Background Audio Enabled", false},    {"Recording Audio Enabled", false},
    {"Enable MIDI Output", false},          {"Map CC74 to CC1", true},
    {"Mousewheel reversed", false},         {"AntiAliasedDrawing", true},
    {"Hide Older Presets", false},          {"Bipolar Easy Knobs", true},
    {"Clear Buffers On Preset Load", true}, {"Arp Lock To Beat", false},
    {"Arp Shorten First Step", false},      {"Enable Web Services", true},
    {"Enable Vst Programs", false},         {"ModMatrixAutoFiltering", false},
    {"Listbox Autoscroll", false},          {"EnableKnobAutoMode", false},
};

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The whole value of a text key (its items joined by ","), cut to length characters; empty
// when the key is absent. Names and folders may hold commas, which the store splits at.
void ReadText(const CSettings& settings, const char* key, char* out, int length) {
    out[0] = '\0';
    std::string text;
    for (int i = 0;; ++i) {
        const char* item = settings.GetSetting(key, i);
        if (item == nullptr) break;
        if (i > 0) text += ',';
        text += item;
    }
    CStringHelpers::CopyBounded(out, text.c_str(), static_cast<size_t>(length));
}

bool ReadYesNo(const CSettings& settings, const char* key) {
    return CStringHelpers::ParseYesNo(settings.GetSetting(key), false);
}

// "Preset" (any case) is 0, the preset's own range; a number n is stored as n + 1.
int ReadPitchBendRange(const CSettings& settings, const char* key) {
    const char* text = settings.GetSetting(key);
    if (CStringHelpers::StringsAreEqual(text, "Preset", true)) return 0;
    return settings.GetSettingInt(key) + 1;
}

void WritePitchBendRange(CSettings& settings, const char* key, int range) {
    if (range == 0)
        settings.SetSetting(key, "Preset");
    else
        settings.SetSetting(key, range - 1);
}

// A resonance bound that the filter tables can use: positive and finite, else the default.
float ReadResonance(const CSettings& settings, const char* key, float fallback) {
    float value = settings.GetSettingFloat(key);
    return (std::isfinite(value) && value > 0.0f) ? value : fallback;
}

void RefillList(CMyStringList& list, const CSettings& settings, const char* key) {
    list.Clear();
    char text[CSettings::kMaxValueLength + 1];
    ReadText(settings, key, text, CSettings::kMaxValueLength);
    list.AddMultiple(text, false, '%', false, 0);
}

}  // namespace

void CMidiSynthEngine::LoadSettings() {
    char defaultPath[512];
    char userPath[512];
    defaultPath[0] = userPath[0] = '\0';
    GetPath(defaultPath, 511, eSettingDefaultConfigFile);
    GetPath(userPath, 511, eSettingUserConfigFile);
    if (m_pSettings != nullptr) return;
    // A save killed before its rename leaves its temporary file beside the configuration, which
    // no later save takes again: it goes now, and only it.
    CFileReplacement::RemoveLeftoversOf(userPath);

    // The user's copy once it has been saved; until then the installed default.
    const char* path = CFileHelpers::FileExists(userPath) ? userPath : defaultPath;
    m_pSettings = new CSettings(kSettingsType, 256, path);
    try {
        m_pSettings->LoadSettings(path);
    } catch (...) {
        m_pSettings->ResetSettings();
    }
    ApplySettingDefaults();
    ReadSettingsIntoMembers();
}

void CMidiSynthEngine::ApplySettingDefaults() {
    CSettings& s = *m_pSettings;
    for (const SDefaultInt& d : kIntDefaults) s.DefaultSetting(d.key, d.value);
    for (const SDefaultText& d : kTextDefaults) s.DefaultSetting(d.key, d.value);
    for (const SDefaultFloat& d : kFloatDefaults) s.DefaultSetting(d.key, d.value);
    for (const SYesNoKey& d : kYesNoDefaults) s.DefaultSetting(d.key, CStringHelpers::GetYesNo(d.value));
    for (const SDefaultText& d : kUnreadTextDefaults) s.DefaultSetting(d.key, d.value);
    for (int k = 0; k < 10; ++k) {
        char key[16];
        char value[32];
        snprintf(key, sizeof(key), "F%d", k + 2);
        snprintf(value, sizeof(value), "Program Change,%d,0", k + 1);
        s.DefaultSetting(key, value);
        snprintf(key, sizeof(key), "Shift-F%d", k + 2);
        snprintf(value, sizeof(value), "Program Change,%d,0", k + 11);
        s.DefaultSetting(key, value);
    }
    for (int i = 0; i < 8; ++i) {
        s.DefaultSetting(kNavigationIndexKeys[i], 101);
        s.DefaultSetting(kNavigationValueKeys[i], i + 1);
    }
}

void CMidiSynthEngine::ReadSettingsIntoMembers() {
    CSettings& s = *m_pSettings;

    for (int i = 0; i < 8; ++i) {
        m_nNavigationControllerIndex[i] = static_cast<int16_t>(s.GetSettingInt(kNavigationIndexKeys[i]));
        m_nNavigationControllerValue[i] = static_cast<int16_t>(s.GetSettingInt(kNavigationValueKeys[i]));
    }
    ReadText(s, "Distributor", m_strDistributor, sizeof(m_strDistributor) - 1);
    m_nMidiCCFilterSize = s.GetSettingInt("MIDI CC Filter Size");
    m_nMouseFilterSize = s.GetSettingInt("Mouse Filter Size");

    const char* programs = s.GetSetting("MIDI Programs Options");
    m_nMidiProgramsOption = 1;
    for (int option = 0; option < 3; ++option)
        if (programs && strcmp(programs, kMidiProgramsOptionNames[option]) == 0) m_nMidiProgramsOption = option;

    const char* logLevel = s.GetSetting("Log Level");
    m_nLogLevel = 4;
    // "All" is what a save writes for level 0, so it reads back as 0.
    if (logLevel && (strcmp(logLevel, "Message") == 0 || strcmp(logLevel, "All") == 0))
        m_nLogLevel = 0;
    else if (logLevel && strcmp(logLevel, "Debug") == 0)
        m_nLogLevel = 1;
    else if (logLevel && strcmp(logLevel, "DebugRealtime") == 0)
        m_nLogLevel = 2;
    else if (logLevel && strcmp(logLevel, "Error") == 0)
        m_nLogLevel = 3;
    m_nLogStackLevel = s.GetSettingInt("Log Stack Level");

    m_bEnableWebServices = ReadYesNo(s, "Enable Web Services");
    m_bEnableVstPrograms = ReadYesNo(s, "Enable Vst Programs");
    m_bModMatrixAutoFiltering = ReadYesNo(s, "ModMatrixAutoFiltering");
    m_bListboxAutoscroll = ReadYesNo(s, "Listbox Autoscroll");
    m_bEnableKnobAutoMode = ReadYesNo(s, "EnableKnobAutoMode");
    m_bMapCC74ToCC1 = ReadYesNo(s, "Map CC74 to CC1");
    m_bMousewheelReversed = ReadYesNo(s, "Mousewheel reversed");
    m_bAntiAliasedDrawing = ReadYesNo(s, "AntiAliasedDrawing");
    m_bHideOlderPresets = ReadYesNo(s, "Hide Older Presets");
    m_bBipolarEasyKnobs = ReadYesNo(s, "Bipolar Easy Knobs");
    m_bClearBuffersOnPresetLoad = ReadYesNo(s, "Clear Buffers On Preset Load");
    m_bArpLockToBeat = ReadYesNo(s, "Arp Lock To Beat");
    m_bArpShortenFirstStep = ReadYesNo(s, "Arp Shorten First Step");
    m_bBackgroundAudioEnabled = ReadYesNo(s, "Background Audio Enabled");
    m_bRecordingAudioEnabled = ReadYesNo(s, "Recording Audio Enabled");
    // MIDI output starts off after every load; the editor turns it on.
    m_bEnableMidiOutput = false;
    // The mouse-as-controller key is kept in the file, but the option is always off.
    m_bMouseAsMidiController = false;

    SetA4ReferenceFrequency(static_cast<short>(Clamp(s.GetSettingInt("A4 Reference Frequency"), 420, 460)));

    m_nMidiInputChannel = s.GetSettingInt("MIDI Input Channel");
    ReadText(s, "MIDI Input Devices", m_strMidiInputDevices, sizeof(m_strMidiInputDevices) - 1);
    // The user's choice is known once the switched-off list was stored; before that the old
    // default is no choice at all.
    m_bMidiInputDevicesOffChosen = s.FindKeyIndex("MIDI Input Devices Off") >= 0;
    if (m_bMidiInputDevicesOffChosen)
        ReadText(s, "MIDI Input Devices Off", m_strMidiInputDevicesOff, sizeof(m_strMidiInputDevicesOff) - 1);
    else
        m_strMidiInputDevicesOff[0] = '\0';
    if (!m_bMidiInputDevicesOffChosen && std::strcmp(m_strMidiInputDevices, kOldDefaultMidiInputDevices) == 0)
        CStringHelpers::CopyBounded(m_strMidiInputDevices, kAllMidiInputDevices, sizeof(m_strMidiInputDevices) - 1);

    // Voices come in groups of four; 0 leaves the count to the preset. A negative count is
    // no count at all and reads as 0.
    int voices = s.GetSettingInt("Global Number of Voices");
    if (voices >= 1) {
        int most = GetMaxPolyphony() / 4;
        voices = (voices - 1 < most ? voices - 1 : most) + 1;
    } else {
        voices = 0;
    }
    m_nGlobalNumberOfVoices = voices;

    m_nGlobalKeyboardOctave = s.GetSettingInt("Global Keyboard Octave");
    m_nKeyboardXController = s.GetSettingInt("Keyboard X Controller");
    m_nKeyboardYController = s.GetSettingInt("Keyboard Y Controller");
    m_bKeyboardMPEEnabled = ReadYesNo(s, "Keyboard MPE Enabled");
    m_bKeyboardVelocitySensitivity = ReadYesNo(s, "Keyboard Velocity Sensitivity");

    // The expansions live in the configured folder when it exists, else below the Library.
    char expansions[256];
    ReadText(s, "Expansions Root Folder", expansions, sizeof(expansions) - 1);
    if (expansions[0] != '\0' && CFileHelpers::DirectoryExists(expansions)) {
        CStringHelpers::CopyBounded(m_strExpansionsRootFolder, expansions, sizeof(m_strExpansionsRootFolder) - 1);
    } else {
        char library[512];
        library[0] = '\0';
        GetPath(library, 255, eSettingLibraryFolder);
        std::string folder = std::string(library) + "/Presets";
        if (!CFileHelpers::DirectoryExists(folder.c_str())) CFileHelpers::CreateFolder(folder.c_str());
        CStringHelpers::CopyBounded(m_strExpansionsRootFolder, folder.c_str(), sizeof(m_strExpansionsRootFolder) - 1);
        s.SetSetting("Expansions Root Folder", m_strExpansionsRootFolder);
    }

    ReadText(s, "Default Interface Skin", m_strDefaultInterfaceSkin, sizeof(m_strDefaultInterfaceSkin) - 1);
    // The skin once called "Quorvaline Skin" is now "Quorvaline Blue" (same length).
    if (char* old = strstr(m_strDefaultInterfaceSkin, "Quorvaline Skin")) memcpy(old, "Quorvaline Blue", 15);

    m_nGlobalScaleIndex = 1;
    CStringHelpers::CopyBounded(m_strGlobalScaleName, "Chromatic", sizeof(m_strGlobalScaleName) - 1);
    m_nGlobalScaleRootNote = 60;
    m_nGlobalScaleKeyboardMapping = 1;
    ReadText(s, "Global Scale Definition", m_strGlobalScaleName, sizeof(m_strGlobalScaleName) - 1);

    m_nGlobalPitchBendRangeUp = m_nGlobalPitchBendRangeDown = ReadPitchBendRange(s, "Global Pitch Bend Range");
    if (s.GetSetting("Global Pitch Bend Range Down") != nullptr)
        m_nGlobalPitchBendRangeDown = ReadPitchBendRange(s, "Global Pitch Bend Range Down");

    if (s.GetSetting("Global Scale Root Note") != nullptr)
        m_nGlobalScaleRootNote = Clamp(s.GetSettingInt("Global Scale Root Note"), 24, 72);
    if (s.GetSetting("Global Scale Keyboard Mapping") != nullptr)
        m_nGlobalScaleKeyboardMapping = s.GetSettingInt("Global Scale Keyboard Mapping");

    m_fMinFilterResonance = ReadResonance(s, "Min Filter Resonance", 0.5f);
    m_fMaxFilterResonance = ReadResonance(s, "Max Filter Resonance", 200.0f);
    m_nFilterLimiterAttack = s.GetSettingInt("Filter Limiter Attack");
    m_nFilterLimiterDecay = s.GetSettingInt("Filter Limiter Decay");
    m_fFilterLimiterTreshold = s.GetSettingFloat("Filter Limiter Treshold");
    m_nFilterKeyfollowOffset = s.GetSettingInt("Filter Keyfollow Offset");

    m_nHardwareBufferSize = s.GetSettingInt("Hardware Buffer Size");
    m_nHardwareSampleRate = s.GetSettingInt("Hardware Sample Rate");
    auto engineBufferSize = [](int value) { return value > 4 ? 4 : (value < 0 ? 1 : value); };
    m_nEngineBufferSize = engineBufferSize(s.GetSettingInt("Engine Buffer Size"));
    m_nOfflineEngineBufferSize = engineBufferSize(s.GetSettingInt("Offline Engine Buffer Size"));
    m_nEngineQuality = Clamp(s.GetSettingInt("Engine Quality"), 0, 4);
    m_nOfflineEngineQuality = Clamp(s.GetSettingInt("Offline Engine Quality"), 0, 4);

    m_nVersionCheckType = s.GetSettingInt("Version Check Type");
    m_nLastVersionCheckTime = s.GetSettingInt("Last Version Check Time");
    m_nVersionCheckIntervalDays = 7;
    if (m_nVersionCheckType == 1) {
        m_nVersionCheckIntervalDays = 1;
    } else if (m_nVersionCheckType == 0) {
        m_nVersionCheckIntervalDays = 0;
        m_nLastVersionCheckTime = 0;
    }

    ReadText(s, "Default Preset Author", m_strDefaultPresetAuthor, sizeof(m_strDefaultPresetAuthor) - 1);
    m_nMouseXController = s.GetSettingInt("Mouse X Controller");
    m_nMouseYController = s.GetSettingInt("Mouse Y Controller");
    ReadText(s, "Default Preset", m_strDefaultPreset, sizeof(m_strDefaultPreset) - 1);
    m_nLastCatalogDownloadTime = s.GetSettingInt("Last Catalog Download Time");
    m_nSettingsVersion = s.GetSettingInt("Last Version Number");

    RefillList(*m_pPresetAttributes, s, "Preset Attributes New");
    RefillList(*m_pPresetStyles, s, "Preset Styles New");
    RefillList(*m_pOldPresetCategories, s, "Preset Categories Old");
    m_nLastCrashReportDate = s.GetSettingInt("Last Crash Report Date");
    LoadNKSCategories();
}

bool CMidiSynthEngine::SaveConfig() {
    if (m_pSettings == nullptr) return false;
    CSettings& s = *m_pSettings;

    s.SetSetting("A4 Reference Frequency", m_nA4ReferenceFrequency);
    s.SetSetting("MIDI Programs Options", kMidiProgramsOptionNames[Clamp(m_nMidiProgramsOption, 0, 2)]);
    s.SetSetting("Engine Buffer Size", m_nEngineBufferSize);
    s.SetSetting("Offline Engine Buffer Size", m_nOfflineEngineBufferSize);
    s.SetSetting("Engine Quality", m_nEngineQuality);
    s.SetSetting("Offline Engine Quality", m_nOfflineEngineQuality);
    s.SetSetting("Hardware Buffer Size", m_nHardwareBufferSize);
    s.SetSetting("Hardware Sample Rate", m_nHardwareSampleRate);
    s.SetSetting("Global Number of Voices", m_nGlobalNumberOfVoices);
    WritePitchBendRange(s, "Global Pitch Bend Range", m_nGlobalPitchBendRangeUp);
    WritePitchBendRange(s, "Global Pitch Bend Range Down", m_nGlobalPitchBendRangeDown);

    // The selected scale by name; the configured name stands while the list does not hold it
    // (and "Chromatic" plays for it).
    if (m_nGlobalScaleIndex == 0)
        s.SetSetting("Global Scale Definition", "Preset");
    else if (m_bGlobalScaleMissing)
        s.SetSetting("Global Scale Definition", m_strGlobalScaleName);
    else if (CScalaTuneDefinition* scale = GetGlobalScale())
        s.SetSetting("Global Scale Definition", scale->GetName());
    else
        s.SetSetting("Global Scale Definition", m_strGlobalScaleName);
    s.SetSetting("Global Scale Root Note", m_nGlobalScaleRootNote);
    s.SetSetting("Global Scale Keyboard Mapping", m_nGlobalScaleKeyboardMapping);
    s.SetSetting("Global Keyboard Octave", m_nGlobalKeyboardOctave);
    s.SetSetting("MIDI Input Channel", m_nMidiInputChannel);
    s.SetSetting("MIDI Input Devices", m_strMidiInputDevices);
    if (m_bMidiInputDevicesOffChosen) s.SetSetting("MIDI Input Devices Off", m_strMidiInputDevicesOff);
    s.SetSetting("Keyboard X Controller", m_nKeyboardXController);
    s.SetSetting("Keyboard Y Controller", m_nKeyboardYController);

    const struct {
        const char* key;
        bool value;
    } flags[] = {
        {"Keyboard MPE Enabled", m_bKeyboardMPEEnabled},
        {"Keyboard Velocity Sensitivity", m_bKeyboardVelocitySensitivity},
        {"Background Audio Enabled", m_bBackgroundAudioEnabled},
        {"Recording Audio Enabled", m_bRecordingAudioEnabled},
        {"Enable MIDI Output", m_bEnableMidiOutput},
        {"Map CC74 to CC1", m_bMapCC74ToCC1},
        {"Mousewheel reversed", m_bMousewheelReversed},
        {"AntiAliasedDrawing", m_bAntiAliasedDrawing},
        {"Hide Older Presets", m_bHideOlderPresets},
        {"Bipolar Easy Knobs", m_bBipolarEasyKnobs},
        {"Clear Buffers On Preset Load", m_bClearBuffersOnPresetLoad},
        {"Arp Lock To Beat", m_bArpLockToBeat},
        {"Arp Shorten First Step", m_bArpShortenFirstStep},
    };
    for (const auto& flag : flags) s.SetSetting(flag.key, CStringHelpers::GetYesNo(flag.value));

    s.SetSetting("MIDI CC Filter Size", m_nMidiCCFilterSize);
    s.SetSetting("Mouse Filter Size", m_nMouseFilterSize);
    s.SetSetting("Default Preset", m_strDefaultPreset);
    s.SetSetting("Default Interface Skin", m_strDefaultInterfaceSkin);
    s.SetSetting("Default Preset Author", m_strDefaultPresetAuthor);
    s.SetSetting("Version Check Type", m_nVersionCheckType);
    s.SetSetting("Last Version Check Time", m_nLastVersionCheckTime);
    s.SetSetting("Last Catalog Download Time", m_nLastCatalogDownloadTime);
    s.SetSetting("Last Crash Report Date", m_nLastCrashReportDate);
    s.SetSetting("Last Version Number", m_nSettingsVersion);
    for (int i = 0; i < 8; ++i) {
        s.SetSetting(kNavigationIndexKeys[i], m_nNavigationControllerIndex[i]);
        s.SetSetting(kNavigationValueKeys[i], m_nNavigationControllerValue[i]);
    }
    s.SetSetting("Log Level", kLogLevelNames[Clamp(m_nLogLevel, 0, 4)]);

    char list[CSettings::kMaxValueLength + 1];
    list[0] = '\0';
    m_pPresetAttributes->GetAllStrings(list, "%", CSettings::kMaxValueLength);
    s.SetSetting("Preset Attributes New", list);
    list[0] = '\0';
    m_pPresetStyles->GetAllStrings(list, "%", CSettings::kMaxValueLength);
    s.SetSetting("Preset Styles New", list);

    // Always the user's copy, never the installed default it may have been read from.
    char userPath[512];
    userPath[0] = '\0';
    GetPath(userPath, 511, eSettingUserConfigFile);
    return s.SaveSettings(userPath) == 0;
}

void CMidiSynthEngine::SaveSettings() {
    if (m_pLibrary) m_pLibrary->SaveLibraryFiles();
    SaveGlobalMidiMappings();
    SaveConfig();
}
