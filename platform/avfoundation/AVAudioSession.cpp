// The process's audio session: category and options, preferred rate and buffer duration, activation
// of the output device, the rate and buffer it reports, and the route-change, interruption and
// media-reset notices.
#include "platform/avfoundation/AVAudioSession.h"

#include <cmath>

#include "platform/avfoundation/AudioOutputBackend.h"
#include "platform/foundation/NSNotificationCenter.h"

// Keeps the wanted category, rate and buffer duration apart from the values the device was last
// opened with, and setActive brings the two together. A changed preference or category therefore
// reaches the device only at the next setActive(true). Calls that take an NSError first go through
// fails, which counts them and can make them fail on request. Session state is guarded by a
// recursive lock, while the post methods take no lock and turn events into notifications.
AVAudioSession& AVAudioSession::sharedInstance() {
    static AVAudioSession session;
    return session;
}

// Takes no lock itself, so the caller must hold m_Lock. The call is counted even when it is made
// to fail.
bool AVAudioSession::fails(EAudioSessionCall call, NSError* error) {
    ++m_Calls[call];
    auto found = m_Failures.find(call);
    if (found == m_Failures.end()) return false;
    SetError(error, "AVAudioSessionErrorDomain", 561017449, found->second.first.c_str());
    // A count of 2 fails two calls and then removes the entry. A count of 0 or less is not counted
    // down and lasts until clearFailures or reset.
    if (found->second.second > 0 && --found->second.second == 0) m_Failures.erase(found);
    return true;
}

bool AVAudioSession::setCategory(const std::string& category, uint64_t options, NSError* error) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (fails(EAudioSessionCall::SetCategory, error)) return false;
    // Reached only when the call was not made to fail, so a failed call keeps the old category and
    // options.
    m_Category = category;
    m_nOptions = options;
    return true;
}

std::string AVAudioSession::category() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Category;
}

uint64_t AVAudioSession::categoryOptions() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_nOptions;
}

bool AVAudioSession::setActive(bool active, NSError* error) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Activation and deactivation have separate counts and failures, so one can be made to fail
    // without the other.
    if (fails(active ? EAudioSessionCall::Activate : EAudioSessionCall::Deactivate, error)) return false;
    AudioOutputBackend& output = CurrentAudioOutputBackend();
    if (!active) {
        output.close();
        m_bActive = false;
        return true;
    }
    // Converts seconds to whole frames. The defaults give 512; raising only the rate to 48000
    // gives 512 / 44100 * 48000 = 557.28, so 557. Rounding also keeps a product just under 512
    // from becoming 511.
    const auto frames = static_cast<uint32_t>(std::lround(m_fPreferredDuration * m_fPreferredRate));
    const bool input = m_Category == AVAudioSessionCategoryPlayAndRecord;
    // An active session takes new preferences and a new category's input by opening again.
    if (m_bActive && output.isOpen() && m_fOpenedRate == m_fPreferredRate && m_nOpenedFrames == frames &&
        m_bOpenedInput == input) {
        // The comparison uses the values last asked for, not those the device reports. A device
        // that settled on another buffer size is therefore not opened again on each call.
        return true;
    }
    // What the device tells while open reaches the session's observers as its notices.
    output.setEventHandler([this](EAudioOutputEvent event, const std::string& why) {
        // The handler is in place before open, so an event raised during opening also has
        // somewhere to go. If one arrives on this thread, its observers can still call the session
        // because the lock is recursive.
        switch (event) {
            case EAudioOutputEvent::BufferChanged:
                postRouteChange(AVAudioSessionRouteChangeReasonRouteConfigurationChange);
                break;
            case EAudioOutputEvent::DeviceLost: postMediaServicesLost(why); break;
            case EAudioOutputEvent::DeviceBack: postMediaServicesReset(); break;
        }
    });
    std::string reason;
    if (!output.open(m_fPreferredRate, frames, input, &reason)) {
        SetError(error, "AVAudioSessionErrorDomain", 561017449, reason.c_str());
        // The earlier opening no longer counts after a failure, so the next activation cannot take
        // the early return and tries to open again.
        m_bActive = false;
        return false;
    }
    // Recorded only after a successful open, as the basis for the early return above.
    m_fOpenedRate = m_fPreferredRate;
    m_nOpenedFrames = frames;
    m_bOpenedInput = input;
    m_bActive = true;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_bActive;
}

bool AVAudioSession::setPreferredSampleRate(double rate, NSError* error) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (fails(EAudioSessionCall::SetPreferredSampleRate, error)) return false;
    // A rate that is zero, negative or NaN is ignored, yet the call still reports success and the
    // old preference stays.
    if (rate > 0.0) m_fPreferredRate = rate;
    return true;
}

bool AVAudioSession::setPreferredIOBufferDuration(double seconds, NSError* error) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (fails(EAudioSessionCall::SetPreferredIOBufferDuration, error)) return false;
    // Follows the same rule as the rate: a value that is not positive changes nothing and is not
    // an error.
    if (seconds > 0.0) m_fPreferredDuration = seconds;
    return true;
}

double AVAudioSession::preferredSampleRate() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_fPreferredRate;
}

double AVAudioSession::preferredIOBufferDuration() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_fPreferredDuration;
}

double AVAudioSession::sampleRate() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const AudioOutputBackend& output = CurrentAudioOutputBackend();
    // While the device is closed there is no actual rate, so the preference stands in for it.
    return output.isOpen() ? output.sampleRate() : m_fPreferredRate;
}

double AVAudioSession::IOBufferDuration() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const AudioOutputBackend& output = CurrentAudioOutputBackend();
    // The rate check also guards the division below. An open device with 512 frames at 48000 gives
    // about 0.01067 seconds.
    if (!output.isOpen() || output.sampleRate() <= 0.0) return m_fPreferredDuration;
    return static_cast<double>(output.bufferFrames()) / output.sampleRate();
}

void AVAudioSession::failCall(EAudioSessionCall call, const std::string& description, int times) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Replaces an earlier failure set for the same call, including what was left of its count.
    m_Failures[call] = {description, times};
}

void AVAudioSession::clearFailures() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Failures.clear();
}

int AVAudioSession::callCount(EAudioSessionCall call) const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = m_Calls.find(call);
    // Uses find because operator[] would insert an entry and cannot be used in a const method.
    return found != m_Calls.end() ? found->second : 0;
}

// Closes the device and restores the defaults without posting a notice. The values of the last
// opening are left alone, since with m_bActive false the next activation opens the device anyway.
void AVAudioSession::reset() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    CurrentAudioOutputBackend().close();
    m_Category = AVAudioSessionCategorySoloAmbient;
    m_nOptions = 0;
    m_bActive = false;
    m_fPreferredRate = 44100.0;
    m_fPreferredDuration = 512.0 / 44100.0;
    m_Failures.clear();
    m_Calls.clear();
}

// The type travels as decimal text, so 1 arrives as "1" and observers have to parse it.
// postRouteChange sends its reason the same way.
void AVAudioSession::postInterruption(int type) {
    NSNotificationCenter::defaultCenter().postNotificationName(
        AVAudioSessionInterruptionNotification, this, {{AVAudioSessionInterruptionTypeKey, std::to_string(type)}});
}

void AVAudioSession::postRouteChange(int reason) {
    NSNotificationCenter::defaultCenter().postNotificationName(
        AVAudioSessionRouteChangeNotification, this, {{AVAudioSessionRouteChangeReasonKey, std::to_string(reason)}});
}

// Carries no extra values, unlike the notice of loss, which passes on the device's reason as text.
void AVAudioSession::postMediaServicesReset() {
    NSNotificationCenter::defaultCenter().postNotificationName(AVAudioSessionMediaServicesWereResetNotification, this);
}

void AVAudioSession::postMediaServicesLost(const std::string& reason) {
    NSNotificationCenter::defaultCenter().postNotificationName(AVAudioSessionMediaServicesWereLostNotification, this,
                                                               {{AVAudioSessionMediaServicesLostReasonKey, reason}});
}
