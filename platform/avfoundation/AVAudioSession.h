// The process's audio session: category and options, preferred rate and buffer duration, activation of the output device, the rate and buffer it reports, and the route-change, interruption and media-reset notices.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/NSError.h"

constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

enum : uint64_t {
    AVAudioSessionCategoryOptionMixWithOthers = 0x1,
    AVAudioSessionCategoryOptionAllowBluetooth = 0x4,
    AVAudioSessionCategoryOptionDefaultToSpeaker = 0x8,
    AVAudioSessionCategoryOptionAllowBluetoothA2DP = 0x20,
};

// The notices, posted to the default centre with the session as object; their values are in
// userInfo under the keys below, as decimal text.
constexpr const char* AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
constexpr const char* AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
constexpr const char* AVAudioSessionMediaServicesWereResetNotification =
    "AVAudioSessionMediaServicesWereResetNotification";
// The output's device went away (a sound server that stopped): the reason is the device's own
// text, under AVAudioSessionMediaServicesLostReasonKey. The reset notice follows once the device
// is there again.
constexpr const char* AVAudioSessionMediaServicesWereLostNotification =
    "AVAudioSessionMediaServicesWereLostNotification";
constexpr const char* AVAudioSessionMediaServicesLostReasonKey = "AVAudioSessionMediaServicesLostReasonKey";
constexpr const char* AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
constexpr const char* AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
enum : int { AVAudioSessionInterruptionTypeEnded = 0, AVAudioSessionInterruptionTypeBegan = 1 };
// The route-change reason of a device that changed its configuration (its buffer) in place.
enum : int { AVAudioSessionRouteChangeReasonRouteConfigurationChange = 8 };

// The calls a test can make fail.
enum class EAudioSessionCall {
    SetCategory,
    Activate,
    Deactivate,
    SetPreferredSampleRate,
    SetPreferredIOBufferDuration
};

// Activation opens the current output back end with the preferred values (and input for the
// play-and-record category); deactivation closes it. While active, sampleRate and
// IOBufferDuration are what the device reports.
class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    bool setCategory(const std::string& category, uint64_t options, NSError* error);
    std::string category() const;
    uint64_t categoryOptions() const;
    bool setActive(bool active, NSError* error);
    bool isActive() const;
    bool setPreferredSampleRate(double rate, NSError* error);
    bool setPreferredIOBufferDuration(double seconds, NSError* error);
    double preferredSampleRate() const;
    double preferredIOBufferDuration() const;
    double sampleRate() const;
    double IOBufferDuration() const;

    // ---- For tests ----
    // The next times calls of that kind fail with the description (-1: until cleared).
    void failCall(EAudioSessionCall call, const std::string& description, int times = -1);
    void clearFailures();
    // Calls of each kind made so far (failed ones included).
    int callCount(EAudioSessionCall call) const;
    // Back to the state at process start (inactive, solo ambient, 44100 Hz, 512 frames), with
    // the output closed, no failures and no calls counted.
    void reset();
    // The notices as the system's notification thread posts them: on the calling thread.
    void postInterruption(int type);
    void postRouteChange(int reason);
    void postMediaServicesReset();
    void postMediaServicesLost(const std::string& reason);

private:
    bool fails(EAudioSessionCall call, NSError* error);

    mutable std::recursive_mutex m_Lock;
    std::string m_Category = AVAudioSessionCategorySoloAmbient;
    uint64_t m_nOptions = 0;
    bool m_bActive = false;
    double m_fPreferredRate = 44100.0;
    double m_fPreferredDuration = 512.0 / 44100.0;
    double m_fOpenedRate = 0.0;
    uint32_t m_nOpenedFrames = 0;
    bool m_bOpenedInput = false;
    std::map<EAudioSessionCall, std::pair<std::string, int>> m_Failures;
    std::map<EAudioSessionCall, int> m_Calls;
};
