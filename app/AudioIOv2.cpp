// The standalone app's audio and MIDI host: the audio session and output, the engine's synth data,
// the MIDI device manager and input lists, the render path, the last-used preset and the session's
// notices.
#include "app/AudioIOv2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/QXMidi.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace {

// Process-wide, off at process start: background audio, and audio input wanted.
std::atomic<bool> g_bBackgroundAudio{false};
std::atomic<bool> g_bRecordingAudio{false};

// A key that is missing, or whose text is no number, reads as 0. For a route change, 0 is not
// among the reasons that force a restart.
int IntValue(const NSNotification& notice, const char* key) {
    auto found = notice.userInfo.find(key);
    return found != notice.userInfo.end() ? std::atoi(found->second.c_str()) : 0;
}

}  // namespace

// Builds everything but starts no output: that waits for start(). The input buffer holds 8192
// frames, the largest block the render path accepts from the channel, so the engine never reads
// past its end.
AudioIOv2::AudioIOv2()
    : m_pAlive(std::make_shared<AudioIOv2*>(this)), m_Input(AudioIORenderPath::kCarryCapacity, 0.0f) {
    m_pSynthData = std::make_unique<SynthData>();
    CreateSynthData(m_pSynthData.get());
    if (m_pSynthData->midiChannel != nullptr) {
        // The wrapper exists only if the synth data came with a channel; without one renderBlock
        // writes silence and the rest of the host still works.
        m_pChannel = std::make_unique<AudioIOEngineChannel>(ChannelInterface(m_pSynthData->midiChannel));
        ChannelInterface(m_pSynthData->midiChannel)->SetRendersToADevice(true);
        // The host passes itself as the context, which the static callbacks cast back. The synth
        // data must therefore not outlive the host, and teardown destroys it.
        LivePresetInterface(m_pSynthData->synthPreset)
            ->SetClient(this, &AudioIOv2::SynthParameterChanged, &AudioIOv2::SynthPresetLoaded, nullptr,
                        &AudioIOv2::SynthPresetLoading);
    }
    m_pMidi = std::make_unique<QXMidi>();
    m_pMidi->setDelegate(this);
    m_pMidi->setNetworkEnabled(true);
    m_pMidi->setVirtualDestinationEnabled(true);
    m_pMidi->setVirtualSourceEnabled(true);
    // Any number above 15 lets every channel pass the input filter; 0 to 15 would pick one.
    m_pMidi->setInputChannelNumber(16);
    m_pMidi->setMidiBeatClockEnabled(false);
    // Covers the sources present now; those that appear later are hooked up in midiSourceAdded.
    for (QXMidiSource* source : m_pMidi->sources()) source->addDelegate(this);
    m_pMidi->setEnabledSourceNames(QXMidi::kAllSources);
    // The filter keeps a bare pointer, so teardown clears it before the MIDI manager is freed.
    m_Midi.setMidiController(m_pMidi.get());
    initLinkData(120.0);
    // Made once and reused: each new engine has this node attached, and stopEngine detaches it
    // first. Its callback holds a bare pointer to the host, so the output must be stopped before
    // the host goes.
    m_pSourceNode =
        std::make_shared<AVAudioSourceNode>([this](bool*, const AudioTimeStamp*, uint32_t frames,
                                                   AudioBufferList* output) { return renderBlock(frames, output); });
    setup();
}

// The observers go before teardown, so no notice reaches a half-destroyed host. Blocks already
// queued on the main thread hold only a weak pointer to m_pAlive and do nothing once it is gone.
AudioIOv2::~AudioIOv2() {
    if (m_pLink != nullptr) ABLLinkDelete(m_pLink);
    m_pLink = nullptr;
    removeObservers();
    teardown();
}

// A second call keeps the existing link and changes only the proposed values, so the bpm given
// then does not reach ABLLinkNew.
void AudioIOv2::initLinkData(double bpm) {
    if (m_pLink == nullptr) m_pLink = ABLLinkNew(bpm);
    m_fProposedBpm = bpm;
    m_fProposedQuantum = 4.0;
}

// ---- Process-wide flags and the category ----

bool AudioIOv2::getBackgroundAudioEnabled() { return g_bBackgroundAudio; }
bool AudioIOv2::getRecordingAudioEnabled() { return g_bRecordingAudio; }

// Clears the flags only. The session keeps its category until the next applyCategory, and a
// running output is not touched.
void AudioIOv2::ResetProcessFlags() {
    g_bBackgroundAudio = false;
    g_bRecordingAudio = false;
}

// The recording flag counts only while background audio is on: with recording on and background
// off the category is still solo ambient. That is why setRecordingAudioEnabled turns background
// audio on as well.
std::string AudioIOv2::getAudioSessionCategory() {
    if (!g_bBackgroundAudio) return AVAudioSessionCategorySoloAmbient;
    return g_bRecordingAudio ? AVAudioSessionCategoryPlayAndRecord : AVAudioSessionCategoryPlayback;
}

uint64_t AudioIOv2::getAudioSessionOptions() {
    if (!(g_bBackgroundAudio && g_bRecordingAudio)) return AVAudioSessionCategoryOptionMixWithOthers;
    const uint64_t bluetooth = AVAudioSessionCategoryOptionMixWithOthers | AVAudioSessionCategoryOptionAllowBluetooth |
                               AVAudioSessionCategoryOptionAllowBluetoothA2DP;
    // A prefix test: a model such as "iPad8,1" keeps the plain Bluetooth options, while
    // "iPhone12,1" also defaults to the speaker, since play-and-record on a phone otherwise goes
    // to the earpiece.
    return platform::GetDeviceModel().rfind("iPad", 0) == 0 ? bluetooth
                                                            : bluetooth | AVAudioSessionCategoryOptionDefaultToSpeaker;
}

// Shows the error's text, or an empty one without an error. The title is not remembered, so
// closeOutputAlerts leaves this alert standing.
void AudioIOv2::alert(const char* title, const NSError* error) {
    if (AudioIOv2Delegate* target = delegate())
        target->displaySimpleAlert(title, error != nullptr ? error->localizedDescription : "");
}

// For alerts that mean there is no output. The title is remembered once however often it is shown,
// so that the next successful startEngine can dismiss it. Without a delegate nothing was shown,
// and nothing is remembered.
void AudioIOv2::outputAlert(const char* title, const std::string& message) {
    AudioIOv2Delegate* target = delegate();
    if (target == nullptr) return;
    target->displaySimpleAlert(title, message);
    if (std::find(m_OutputAlerts.begin(), m_OutputAlerts.end(), title) == m_OutputAlerts.end())
        m_OutputAlerts.emplace_back(title);
}

// The title is the key by which the delegate finds the alert. The list is emptied even without a
// delegate, so old titles are not dismissed later.
void AudioIOv2::closeOutputAlerts() {
    AudioIOv2Delegate* target = delegate();
    for (const std::string& title : m_OutputAlerts)
        if (target != nullptr) target->dismissSimpleAlert(title);
    m_OutputAlerts.clear();
}

// Category and options are computed from the process-wide flags at the time of the call, so a
// caller must set a flag first for it to count. A failure is alerted here under the title; the
// caller passes an error only if it needs the text too.
bool AudioIOv2::applyCategory(const char* title, NSError* error) {
    NSError local;
    NSError* out = error != nullptr ? error : &local;
    if (AVAudioSession::sharedInstance().setCategory(getAudioSessionCategory(), getAudioSessionOptions(), out))
        return true;
    alert(title, out);
    return false;
}

// The MIDI buffer keeps its own atomic copy, because it calls the delegate from the receive
// thread. Both must change together; teardown clears both through here.
void AudioIOv2::setDelegate(AudioIOv2Delegate* delegate) {
    m_pDelegate = delegate;
    m_Midi.setDelegate(delegate);
}

// ---- Life ----

void AudioIOv2::setup() {
    // A failure is alerted but does not end the setup: start applies the category again and gives
    // up there if it still fails.
    applyCategory("Could not set audio session category");
    // May run again after an interruption or a reset, as it adds only the observers that are not
    // registered.
    registerObservers();
    NSError error;
    if (!AVAudioSession::sharedInstance().setActive(true, &error))
        outputAlert("Could not set audio session active", error.localizedDescription);
    if (!m_pAudioEngine) m_pAudioEngine = std::make_unique<AVAudioEngine>();
}

void AudioIOv2::readActualValues() {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    // Duration times rate seldom gives a whole number. For example 0.0116 s at 44100 Hz is 511.56
    // frames, plus 0.49 is 512.05, so 512; a fraction of exactly one half rounds down.
    m_nActualBufferSize = static_cast<int>(std::floor(session.IOBufferDuration() * session.sampleRate() + 0.49));
    // Cut to a whole number in the same way as in handleRouteChange, so that comparing the two
    // does not report a change that is only a fraction.
    m_nActualSampleRate = static_cast<int>(session.sampleRate());
}

bool AudioIOv2::start() {
    // The sound the last run ended with, put in place by the first start whether or not the
    // output opens: an output that comes later (a first JACK server that starts after the app)
    // plays what the user has chosen and edited meanwhile, as a restarted one does.
    if (!m_bStartingPresetLoaded) loadStartingPreset();
    // Deactivating the session ends a running output, so a start that fails further on leaves
    // the host stopped rather than claiming to run.
    stopEngine();
    m_bPlaying = false;
    AVAudioSession& session = AVAudioSession::sharedInstance();
    NSError error;
    // This failure and those of the two preferences are only alerted, since an output can still
    // open with other values. Only the category and the activation below end the start.
    if (!session.setActive(false, &error)) alert("Could not disable active audio session", &error);
    if (!session.setPreferredSampleRate(m_nPreferredSampleRate, &error))
        alert("Could not set preferred sample rate", &error);
    // The session takes a duration, not a frame count: 256 frames at 44100 Hz ask for about 5.8
    // ms.
    if (!session.setPreferredIOBufferDuration(static_cast<double>(m_nPreferredBufferSize) / m_nPreferredSampleRate,
                                              &error))
        alert("Could not set buffer size", &error);
    if (!applyCategory("Could not set audio session category")) return false;
    if (!session.setActive(true, &error)) {
        outputAlert("Could not activate audio session", error.localizedDescription);
        return false;
    }
    // Read after the activation, because the preferences are requests and the session may have
    // settled on other figures. The input tap's size and the fallback sample rate come from here.
    readActualValues();
    return startEngine();
}

// Replaces the engine with a new one and wires it before it runs. It sets m_bPlaying only on
// success; start and restart have cleared it beforehand, so a failure leaves the host marked as
// stopped.
bool AudioIOv2::startEngine() {
    stopEngine();
    m_pAudioEngine = std::make_unique<AVAudioEngine>();
    m_bRecording = false;
    // Until the new tap delivers its first buffer the render call passes no input, rather than
    // what the last run left in the buffer.
    m_bInputReady = false;
    if (g_bRecordingAudio) {
        AVAudioInputNode& input = m_pAudioEngine->inputNode();
        input.installTapOnBus(0, static_cast<uint32_t>(m_nActualBufferSize), input.outputFormatForBus(0),
                              [this](AVAudioPCMBuffer& buffer) { inputTap(buffer); });
        m_bRecording = true;
    }
    auto format = m_pAudioEngine->mainMixerOutputFormatForBus(0);
    // The synth runs at the mixer's rate, which is what the source node's output is played at; the
    // session's rate serves only when the mixer reports no format. This comes before the node is
    // attached, so no render call sees the rate change.
    startSynth(format ? static_cast<int>(format->sampleRate()) : m_nActualSampleRate);
    m_pAudioEngine->attachNode(m_pSourceNode);
    m_pAudioEngine->connectToMainMixer(m_pSourceNode);
    NSError error;
    if (!m_pAudioEngine->startAndReturnError(&error)) return false;
    m_bPlaying = true;
    // What told the output had stopped is over.
    closeOutputAlerts();
    return true;
}

// The engine object stays, but the node is detached so that the next engine can take it. start
// calls this and startEngine calls it again, so it also runs on an engine that has already
// stopped.
void AudioIOv2::stopEngine() {
    if (!m_pAudioEngine) return;
    m_pAudioEngine->stop();
    m_pAudioEngine->detachNode(m_pSourceNode);
}

void AudioIOv2::loadStartingPreset() {
    // Set before the checks, so the load is tried once per host; a later start keeps the sound as
    // it stands.
    m_bStartingPresetLoaded = true;
    if (m_pSynthData == nullptr || m_pSynthData->midiChannel == nullptr) return;
    CChannelInterface* channel = ChannelInterface(m_pSynthData->midiChannel);
    if (channel->LoadLastUsedPreset()) channel->ResetToDefaultPreset(true);
}

// The rate is set before playback starts, and only while the output is stopped.
void AudioIOv2::startSynth(int sampleRate) {
    if (m_pSynthData == nullptr || m_pSynthData->midiChannel == nullptr) return;
    EngineInterface(m_pSynthData->synthEngine)->SetPlaybackRate(sampleRate);
    // The preset plays on as it stands: a restart and a late output take over the user's sound,
    // its edits and the editor's undo steps, which a load from the file would replace.
    ChannelInterface(m_pSynthData->midiChannel)->StartPlayback(true, true, true);
}

void AudioIOv2::stop() {
    // The output stops first: the render thread never sees the channel change under it.
    stopEngine();
    CChannelInterface* channel = m_pSynthData ? ChannelInterface(m_pSynthData->midiChannel) : nullptr;
    // Saved whether or not the output was running, so edits made while it was silent are kept too.
    // StopPlayback below runs only for a host that was playing.
    if (channel != nullptr) channel->SaveLastUsedPreset();
    if (m_bPlaying) {
        if (channel != nullptr) channel->StopPlayback();
        m_bPlaying = false;
    }
    NSError error;
    if (!AVAudioSession::sharedInstance().setActive(false, &error)) alert("Could not stop audio session", &error);
}

// Does nothing on a stopped host; changed settings then wait for the next start. m_bPlaying is
// cleared first, so each early return below leaves the host stopped. Unlike start, it never loads
// a preset.
void AudioIOv2::restart() {
    if (!m_bPlaying) return;
    m_bPlaying = false;
    // The tap belongs to the engine's input node, so it is removed before the engine is freed.
    if (g_bRecordingAudio) stopRecordingInput();
    stopEngine();
    m_pAudioEngine.reset();
    CChannelInterface* channel = m_pSynthData ? ChannelInterface(m_pSynthData->midiChannel) : nullptr;
    if (channel != nullptr) {
        channel->StopPlayback();
        channel->SaveLastUsedPreset();
    }
    AVAudioSession& session = AVAudioSession::sharedInstance();
    NSError error;
    if (!session.setActive(false, &error)) alert("Could not stop audio session", &error);
    // A failure here is shown but not final: the preferences are still set, and the second
    // activation below decides whether the engine starts.
    if (!session.setActive(true, &error)) outputAlert("Could not start audio session", error.localizedDescription);
    if (!session.setPreferredSampleRate(m_nPreferredSampleRate, &error)) alert("Could not set sample rate", &error);
    if (!session.setPreferredIOBufferDuration(static_cast<double>(m_nPreferredBufferSize) / m_nPreferredSampleRate,
                                              &error))
        alert("Could not set buffer size", &error);
    if (!applyCategory("Could not audio session category")) return;
    if (!session.setActive(true, &error)) {
        outputAlert("Could not activate audio session", error.localizedDescription);
        return;
    }
    readActualValues();
    startEngine();
}

// Can run twice, as the destructor calls it too: each part is checked before it is freed. The
// output stops first, so that no render call uses the MIDI manager, the channel or the synth data
// while they go.
void AudioIOv2::teardown() {
    if (m_bPlaying) {
        stop();
    } else {
        stopEngine();
        // The sound the app ends with is the one the next run starts from.
        if (m_pSynthData && m_pSynthData->midiChannel)
            ChannelInterface(m_pSynthData->midiChannel)->SaveLastUsedPreset();
    }
    if (m_pMidi) {
        // The sources must forget the host, and the input filter its manager, before the manager
        // is freed.
        for (QXMidiSource* source : m_pMidi->sources()) source->removeDelegate(this);
        m_pMidi->setDelegate(nullptr);
        m_Midi.setMidiController(nullptr);
        m_pMidi.reset();
    }
    setDelegate(nullptr);
    m_pAudioEngine.reset();
    // The wrapper is built on the synth data's channel, so it goes before DestroySynthData.
    m_pChannel.reset();
    // Whether or not the output ran: the channel goes, then the engine, whatever its count.
    if (m_pSynthData) {
        DestroySynthData(m_pSynthData.get());
        m_pSynthData.reset();
    }
    // Already 0 when the destructor's removeObservers came first; this serves a teardown called on
    // its own.
    if (m_ObserverToken != 0) {
        NSNotificationCenter::defaultCenter().removeObserver(m_ObserverToken);
        m_ObserverToken = 0;
    }
}

// ---- Settings ----

void AudioIOv2::setPreferredBufferSize(int frames) {
    // An unchanged value returns early, because a restart interrupts the sound. The same holds for
    // the sample rate.
    if (frames == m_nPreferredBufferSize) return;
    m_nPreferredBufferSize = frames;
    if (m_bPlaying) restart();
}

void AudioIOv2::setPreferredSampleRate(int hertz) {
    if (hertz == m_nPreferredSampleRate) return;
    m_nPreferredSampleRate = hertz;
    if (m_bPlaying) restart();
}

void AudioIOv2::showBackgroundNotice(const NSError* categoryError) {
    if (AudioIOv2Delegate* target = delegate())
        target->displaySimpleAlert(kBackgroundNotice,
                                   categoryError != nullptr ? categoryError->localizedDescription : "");
}

void AudioIOv2::setBackgroundAudioEnabled(bool enabled) {
    NSError error;
    bool failed = false;
    if (enabled != g_bBackgroundAudio) {
        // The flag changes before applyCategory, which derives the category from it.
        g_bBackgroundAudio = enabled;
        failed = !applyCategory("Could not set audio session category", &error);
    }
    // Shown on each call that leaves background audio on, even if it was on already. It carries
    // the error's text if the category was refused, in addition to applyCategory's own alert.
    if (g_bBackgroundAudio) showBackgroundNotice(failed ? &error : nullptr);
}

void AudioIOv2::setRecordingAudioEnabled(bool enabled) {
    if (enabled && !g_bBackgroundAudio) {
        g_bBackgroundAudio = true;
        NSError error;
        const bool failed = !applyCategory("Could not set audio session category", &error);
        showBackgroundNotice(failed ? &error : nullptr);
    }
    applyCategory("Could not set audio session category");
    g_bRecordingAudio = enabled;
    // startEngine reads the flag to decide on the input tap, so a running output has to be rebuilt
    // for the change to take hold.
    if (m_bPlaying) restart();
}

void AudioIOv2::stopRecordingInput() {
    if (!m_bRecording) return;
    if (m_pAudioEngine) m_pAudioEngine->inputNode().removeTapOnBus(0);
    m_bRecording = false;
    // Makes the render call pass no input from now on, instead of repeating the last captured
    // buffer.
    m_bInputReady = false;
}

// ---- Render ----

double AudioIOv2::RoundedTempo(double tempo) { return std::round(2.0 * tempo) / 2.0; }

// Runs on the render thread and expects two separate buffers, left and right, each with room for
// the given frames.
OSStatus AudioIOv2::renderBlock(uint32_t frames, AudioBufferList* output) {
    auto* left = static_cast<float*>(output->mBuffers[0].mData);
    auto* right = static_cast<float*>(output->mBuffers[1].mData);
    const QXMidi* midi = m_pMidi.get();
    AudioIOv2Delegate* target = delegate();
    if (midi != nullptr && midi->midiBeatClockEnabled() && target != nullptr) {
        const double tempo = QXMidi::midiBeatClockTempo();
        // Rounded to half beats per minute, so small jitter in the clock mostly shows as one
        // value: 120.3 doubled is 240.6, rounds to 241 and gives 120.5. A tempo of 0 is not
        // reported.
        if (tempo > 0.0) target->tempoChanged(RoundedTempo(tempo));
    }
    if (!m_pChannel) {
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
        return noErr;
    }
    // Null until the tap has delivered once. The captured signal is mono, so the same buffer
    // serves as left and right input.
    float* input = m_bInputReady.load(std::memory_order_relaxed) ? m_Input.data() : nullptr;
    m_RenderPath.render(*m_pChannel, m_Midi, input, input, left, right, static_cast<int>(frames));
    return noErr;
}

void AudioIOv2::inputTap(const AVAudioPCMBuffer& buffer) {
    // Cut to the input buffer's size: of a 10000-frame buffer the first 8192 are taken, and only
    // from its first channel.
    const uint32_t frames = std::min<uint32_t>(buffer.frameLength(), static_cast<uint32_t>(m_Input.size()));
    std::memcpy(m_Input.data(), buffer.floatChannelData()[0], frames * sizeof(float));
    m_bInputReady.store(true, std::memory_order_relaxed);
}

// ---- MIDI input ----

void AudioIOv2::midiSource(QXMidiSource*, const MIDIPacketList* list) { m_Midi.addMidiPackets(list); }
void AudioIOv2::midiSourceAdded(QXMidi*, QXMidiSource* source) { source->addDelegate(this); }
void AudioIOv2::midiSourceRemoved(QXMidi*, QXMidiSource* source) { source->removeDelegate(this); }

// ---- Preset client ----

void AudioIOv2::SynthParameterChanged(void* context, int index) {
    // Any thread, the render's among them (a voice-mode switch): a bit of the editor's board,
    // with no allocation or lock, and none lost however many come before the editor's next pass.
    // The loads' notices come from the loading thread, never the render's.
    CPresetNotices::ParameterChanged(&static_cast<AudioIOv2*>(context)->m_EditorNotices, index);
}

// Saves on the calling thread at once, so the loaded preset is the one the next run starts with.
// Only the delegate's notice goes to the main thread.
void AudioIOv2::SynthPresetLoaded(void* context) {
    auto* host = static_cast<AudioIOv2*>(context);
    if (host->m_pSynthData && host->m_pSynthData->midiChannel)
        ChannelInterface(host->m_pSynthData->midiChannel)->SaveLastUsedPreset();
    if (host->delegate() == nullptr) return;
    // The block may run after the host is gone, so it holds a weak pointer, and it asks for the
    // delegate again because that may have been cleared meanwhile.
    std::weak_ptr<AudioIOv2*> alive = host->m_pAlive;
    DispatchQueue::main().async([alive] {
        if (auto self = alive.lock())
            if (AudioIOv2Delegate* target = (*self)->delegate()) target->synthPresetLoaded();
    });
}

// Tells the delegate only; nothing is saved until the load has finished.
void AudioIOv2::SynthPresetLoading(void* context) {
    auto* host = static_cast<AudioIOv2*>(context);
    if (host->delegate() == nullptr) return;
    std::weak_ptr<AudioIOv2*> alive = host->m_pAlive;
    DispatchQueue::main().async([alive] {
        if (auto self = alive.lock())
            if (AudioIOv2Delegate* target = (*self)->delegate()) target->synthPresetLoading();
    });
}

// ---- Notices ----

void AudioIOv2::postToMain(void (*handler)(AudioIOv2*, int), int value) {
    // The handler is a plain function pointer with one int, so it can capture nothing of the host;
    // it gets the host from the weak pointer only if that is still alive.
    std::weak_ptr<AudioIOv2*> alive = m_pAlive;
    // The handlers run start, stop and restart, which the main thread also calls: only there.
    DispatchQueue::main().async([alive, handler, value] {
        if (auto self = alive.lock()) handler(*self, value);
    });
}

void AudioIOv2::registerObservers() {
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    // This observer has its own token because handleInterruption drops and renews it alone, while
    // the others stay. Both checks keep a repeated setup from handling a notice twice.
    if (m_ObserverToken == 0) {
        m_ObserverToken =
            center.addObserverForName(AVAudioSessionInterruptionNotification, [this](const NSNotification& n) {
                postToMain([](AudioIOv2* host, int type) { host->handleInterruption(type); },
                           IntValue(n, AVAudioSessionInterruptionTypeKey));
            });
    }
    if (!m_Observers.empty()) return;
    // The three observers below compare the sender with this address and ignore notices from other
    // objects.
    const void* session = &AVAudioSession::sharedInstance();
    m_Observers.push_back(
        center.addObserverForName(AVAudioSessionRouteChangeNotification, [this, session](const NSNotification& n) {
            if (n.object == session)
                postToMain([](AudioIOv2* host, int reason) { host->handleRouteChange(reason); },
                           IntValue(n, AVAudioSessionRouteChangeReasonKey));
        }));
    m_Observers.push_back(center.addObserverForName(
        AVAudioSessionMediaServicesWereResetNotification, [this, session](const NSNotification& n) {
            if (n.object == session) postToMain([](AudioIOv2* host, int) { host->handleMediaServicesReset(); }, 0);
        }));
    m_Observers.push_back(center.addObserverForName(
        AVAudioSessionMediaServicesWereLostNotification, [this, session](const NSNotification& n) {
            if (n.object != session) return;
            auto found = n.userInfo.find(AVAudioSessionMediaServicesLostReasonKey);
            const std::string reason = found != n.userInfo.end() ? found->second : "";
            std::weak_ptr<AudioIOv2*> alive = m_pAlive;
            // The reason is text, which postToMain's single int cannot carry, so this block is
            // queued directly with the same weak pointer.
            DispatchQueue::main().async([alive, reason] {
                if (auto self = alive.lock()) (*self)->handleMediaServicesLost(reason);
            });
        }));
}

void AudioIOv2::removeObservers() {
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    for (NSNotificationCenter::Observer observer : m_Observers) center.removeObserver(observer);
    m_Observers.clear();
    if (m_ObserverToken != 0) center.removeObserver(m_ObserverToken);
    m_ObserverToken = 0;
}

// Any type other than "began", including a missing one read as 0, counts as the end of the
// interruption and tries to start.
void AudioIOv2::handleInterruption(int type) {
    if (type == AVAudioSessionInterruptionTypeBegan) {
        stop();
        return;
    }
    if (start()) return;
    // The first start failed: the token is dropped so that setup registers a new observer, then
    // the start is tried once more.
    if (m_ObserverToken != 0) {
        NSNotificationCenter::defaultCenter().removeObserver(m_ObserverToken);
        m_ObserverToken = 0;
    }
    setup();
    start();
}

void AudioIOv2::handleRouteChange(int reason) {
    // These reasons always restart. Others do so only if the sample rate has moved, for instance
    // from 44100 to 48000, since the synth was set to the old rate. On a stopped host restart does
    // nothing.
    const bool deviceChanged = reason == 1 || reason == 2 || reason == 6 || reason == 7;
    if (deviceChanged || static_cast<int>(AVAudioSession::sharedInstance().sampleRate()) != m_nActualSampleRate) {
        restart();
        return;
    }
    // The output goes on as it is (a buffer that changed size in place); the figures follow it.
    if (m_bPlaying) readActualValues();
}

void AudioIOv2::handleMediaServicesLost(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", kOutputLostTitle, reason.empty() ? "the device went away" : reason.c_str());
    // Stops first, which also saves the preset. The alert then goes through outputAlert, so it
    // closes by itself once an output runs again.
    stop();
    outputAlert(kOutputLostTitle, reason.empty() ? kOutputLostMessage : reason + "\n" + kOutputLostMessage);
}

void AudioIOv2::handleMediaServicesReset() {
    std::fprintf(stderr, "Media services have been reset!\nRe-wiring connections and starting once again\n");
    // Registers only what is missing and activates the session; start then builds a new engine, as
    // the old one did not survive the reset.
    setup();
    start();
}
