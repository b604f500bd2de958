// The kinds of location the engine resolves to folders and files (presets, scales, caches, resources).
#pragma once

// The location kinds of the engine's GetPath. The numbers are what callers pass and what
// stored code relies on; gaps (18, 19, 26) are kinds that leave the buffer unchanged. Any int is
// a kind a caller may pass, so the type holds every one.
enum eSettingTypes : int {
    eSettingPresetsFolder = 0,
    eSettingMidiLinksPresetsFolder = 1,
    eSettingScalesFolder = 2,
    eSettingKeyboardShortcutPresetsFolder = 3,
    eSettingEasyParameterPresetsFolder = 4,
    eSettingMidiProgramBankFile = 5,
    eSettingDefaultConfigFile = 6,
    eSettingLogFile = 7,
    eSettingPartialPresetsFolder = 8,
    eSettingLastPresetFile = 9,
    eSettingResourceFolder = 10,
    eSettingOtherResourcesFolder = 11,
    eSettingFactoryWaveformsFolder = 12,
    eSettingWaveformCacheFolder = 13,
    eSettingWavetableCacheFolder = 14,
    eSettingUserWaveformsFolder = 15,
    eSettingWaveformCacheFolder2 = 16,
    eSettingWavetableCacheFolder2 = 17,
    eSettingExpansionsRootFolder = 20,
    eSettingCacheFolder = 21,
    eSettingAppGroupFolder = 22,
    eSettingUserConfigFile = 23,
    eSettingDownloadsFolder = 24,
    eSettingLibraryFolder = 25,
    eSettingUserPartialPresetsFolder = 27,
    eSettingCloudSyncFolder = 28,
    eSettingOnlineLibraryFolder = 29,
    eSettingCloudSyncFolder2 = 30,
    eSettingLibraryFolder2 = 31,
};
