// The process-wide synthesizer engine: its folders and files, its configuration, tuning scales,
// preset vocabulary and shared tables.
#include "engine/CMidiSynthEngine.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/CScalaTuneDefinition.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMyStringList.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CSettings.h"
#include "foundation/CSortable.h"
#include "foundation/CStringHelpers.h"
#include "platform/foundation/CUIHelpers.h"

// The number and flag defaults go in through the initializer list, the character arrays are filled
// in the body, and the four preset word lists start as new objects. The defaults have to agree
// among themselves: a version check type of -1 goes with an interval of 7 days, the same pair
// SetVersionCheckType would leave. The start time is the clock at construction.
CMidiSynthEngine::CMidiSynthEngine()
    : m_nA4ReferenceFrequency(440),
      m_nMidiProgramsOption(1),
      m_nEngineBufferSize(2),
      m_nOfflineEngineBufferSize(2),
      m_nEngineQuality(0),
      m_nOfflineEngineQuality(0),
      m_nHardwareBufferSize(512),
      m_nHardwareSampleRate(44100),
      m_nGlobalNumberOfVoices(0),
      m_nGlobalPitchBendRangeUp(0),
      m_nGlobalPitchBendRangeDown(0),
      m_nGlobalScaleIndex(1),
      m_nGlobalScaleRootNote(60),
      m_nGlobalScaleKeyboardMapping(1),
      m_nGlobalKeyboardOctave(2),
      m_nMidiInputChannel(16),
      m_nKeyboardXController(3),
      m_nKeyboardYController(0),
      m_bKeyboardMPEEnabled(true),
      m_bKeyboardVelocitySensitivity(true),
      m_bBackgroundAudioEnabled(true),
      m_bRecordingAudioEnabled(false),
      m_bEnableMidiOutput(false),
      m_bMapCC74ToCC1(true),
      m_bMousewheelReversed(false),
      m_bAntiAliasedDrawing(true),
      m_bHideOlderPresets(false),
      m_bBipolarEasyKnobs(true),
      m_bClearBuffersOnPresetLoad(true),
      m_bArpLockToBeat(false),
      m_bArpShortenFirstStep(false),
      m_nMidiCCFilterSize(9),
      m_nMouseFilterSize(9),
      m_nVersionCheckType(-1),
      m_nVersionCheckIntervalDays(7),
      m_nLastVersionCheckTime(0),
      m_nStartTime(static_cast<int64_t>(time(nullptr))),
      m_nLastCatalogDownloadTime(0),
      m_nLastCrashReportDate(0),
      m_nSettingsVersion(264009),
      m_nLogLevel(4),
      m_nLogStackLevel(3),
      m_bEnableWebServices(true),
      m_bEnableVstPrograms(false),
      m_bModMatrixAutoFiltering(false),
      m_bListboxAutoscroll(false),
      m_bEnableKnobAutoMode(false),
      m_bMouseAsMidiController(false),
      m_fMinFilterResonance(0.5f),
      m_fMaxFilterResonance(100.0f),
      m_nFilterLimiterAttack(0),
      m_nFilterLimiterDecay(64),
      m_fFilterLimiterTreshold(0.5f),
      m_nFilterKeyfollowOffset(32),
      m_fMinEnvelopeDuration(1.0f),
      m_fMaxEnvelopeDuration(11000.0f),
      m_fMaxFilterFrequency(20000.0f),
      // The start-up rate replaces this; until then the default hardware rate stands.
      m_nSampleRate(44100),
      m_pPresetCategories(new CMyStringList()),
      m_pOldPresetCategories(new CMyStringList()),
      m_pPresetAttributes(new CMyStringList()),
      m_pPresetStyles(new CMyStringList()) {
    // Each copy is bounded by one less than the size of its array, so a longer text is cut rather
    // than written past the end.
    CStringHelpers::CopyBounded(m_strGlobalScaleName, "Chromatic", sizeof(m_strGlobalScaleName) - 1);
    CStringHelpers::CopyBounded(m_strMidiInputDevices, kAllMidiInputDevices, sizeof(m_strMidiInputDevices) - 1);
    // An empty list alone does not tell whether a choice was made, so the flag beside it starts
    // false and turns true with the first call of SetMidiInputDevicesOff.
    m_strMidiInputDevicesOff[0] = '\0';
    m_bMidiInputDevicesOffChosen = false;
    CStringHelpers::CopyBounded(m_strDefaultInterfaceSkin, "Quorvaline Blue", sizeof(m_strDefaultInterfaceSkin) - 1);
    CStringHelpers::CopyBounded(m_strDefaultPresetAuthor, "AppStore User", sizeof(m_strDefaultPresetAuthor) - 1);
    CStringHelpers::CopyBounded(m_strDistributor, "Dravo", sizeof(m_strDistributor) - 1);
    m_strExpansionsRootFolder[0] = '\0';
    // All eight navigation commands start on the same controller index, 101, and differ by value
    // alone: command 0 gets 1, command 7 gets 8. The count matches the range check in the two
    // getters below.
    for (int i = 0; i < 8; ++i) {
        m_nNavigationControllerIndex[i] = 101;
        m_nNavigationControllerValue[i] = static_cast<int16_t>(i + 1);
    }
}

CMidiSynthEngine::~CMidiSynthEngine() {
    // The list holds owning raw pointers: a scale put in it is deleted here, so it must be listed
    // once and not be deleted elsewhere.
    for (CScalaTuneDefinition* scale : m_ScaleList) delete scale;
    m_ScaleList.clear();
    // The engine owns the configuration object; a later engine opens it again.
    delete m_pSettings;
    m_pSettings = nullptr;
}

// ---- Small accessors tied to settings ----

void CMidiSynthEngine::SetA4ReferenceFrequency(short hertz) {
    // The reference is stored as given, even at 0 or below, where the tuning offset becomes 0. The
    // cast drops the fraction towards zero: 440 gives 0, 442 gives 5 (from about 5.02) and 432
    // gives -20 (from about -20.33).
    m_nA4ReferenceFrequency = hertz;
    // 768 tuning units per octave; the divisor is ln 2 as the stored files were made with it.
    // A reference of 0 Hz or less has no logarithm and leaves the tuning untouched by it.
    if (hertz > 0)
        m_globalTuneCents = static_cast<int32_t>(768.0 * std::log(hertz / 440.0) / 0.6931471824645996);
    else
        m_globalTuneCents = 0;
}

// The interval follows from the type: 1 means one day, 0 means zero days, and any other value, -1
// included, means seven.
void CMidiSynthEngine::SetVersionCheckType(int type) {
    m_nVersionCheckType = type;
    m_nVersionCheckIntervalDays = type == 1 ? 1 : (type == 0 ? 0 : 7);
}

// Null leaves the present list as it is; an empty string replaces it.
void CMidiSynthEngine::SetMidiInputDevices(const char* devices) {
    if (devices != nullptr)
        CStringHelpers::CopyBounded(m_strMidiInputDevices, devices, sizeof(m_strMidiInputDevices) - 1);
}

// Unlike the setter above, null here empties the list, and it still counts as a choice.
void CMidiSynthEngine::SetMidiInputDevicesOff(const char* devices) {
    CStringHelpers::CopyBounded(m_strMidiInputDevicesOff, devices != nullptr ? devices : "",
                                sizeof(m_strMidiInputDevicesOff) - 1);
    m_bMidiInputDevicesOffChosen = true;
}

// A command outside 0 to 7 yields 0 instead of reading past the array.
int CMidiSynthEngine::GetNavigationControllerIndex(int command) const {
    return (command >= 0 && command < 8) ? m_nNavigationControllerIndex[command] : 0;
}

int CMidiSynthEngine::GetNavigationControllerValue(int command) const {
    return (command >= 0 && command < 8) ? m_nNavigationControllerValue[command] : 0;
}

// Passes the present playback rate and envelope limits to the overload that takes them, and
// returns its result. A later change to one of these values needs another call to be taken into
// account.
float CMidiSynthEngine::CalculateEnvelopeDurations() {
    return CalculateEnvelopeDurations(GetPlaybackRate(), GetMinEnvelopeDuration(), GetMaxEnvelopeDuration());
}

// Works the same way for the filters, with the rate, the top frequency, both resonance limits and
// the key-follow offset read at the time of the call.
void CMidiSynthEngine::CalculateFilterTables() {
    CalculateFilterTables(GetPlaybackRate(), GetMaxFilterFrequency(), GetMinFilterResonance(), GetMaxFilterResonance(),
                          GetFilterKeyfollowOffset());
}
