// mirovel-app: the synthesizer as a desktop app. The window shows the app's editor at the
// window's size; the app delegate gets launch, opened files, notifications and termination.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/AppDelegate.h"
#include "app/CAppEditorHost.h"
#include "app/CAppOptions.h"
#include "app/CAppQuit.h"
#include "app/CAppScriptRunner.h"
#include "app/CFileChooserPanel.h"
#include "app/CNotificationFile.h"
#include "app/CPopoverPanel.h"
#include "app/CPortalFileChooser.h"
#include "app/CSingleInstance.h"
#include "app/CWindowDrop.h"
#include "editor/EditorController.h"
#include "engine/CEngineInterface.h"
#include "library/SLibraryServices.h"
#include "platform/avfoundation/AudioOutputBackend.h"
#include "platform/avfoundation/AudioOutputJack.h"
#include "platform/avfoundation/AudioOutputRtAudio.h"
#include "platform/avfoundation/AudioOutputUnavailable.h"
#include "platform/avfoundation/AudioOutputWavSink.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/coremidi/MIDIRtMidiBackend.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/RefusedFiles.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationMain.h"

namespace {

// The device back ends tried in turn when none is named.
struct SAudioSystem {
    const char* name;
    EAudioOutputSystem system;
};
constexpr SAudioSystem kAudioSystems[] = {
    {"jack", EAudioOutputSystem::Jack}, {"pulse", EAudioOutputSystem::Pulse}, {"alsa", EAudioOutputSystem::Alsa}};

// The device opens (and closes again) before the app relies on it, so a missing one is told
// at once instead of failing later. JACK's client stays on the server from here on; a JACK back
// end that found no server is handed back in waiting, since it joins one that starts later.
std::unique_ptr<AudioOutputBackend> OpenAudioSystem(EAudioOutputSystem system, std::string& error,
                                                    std::unique_ptr<AudioOutputBackend>& waiting) {
    if (system == EAudioOutputSystem::Jack) {
        auto jack = std::make_unique<AudioOutputJack>();
        if (!jack->open(44100, 512, false, &error)) {
            if (jack->awaitingServer()) waiting = std::move(jack);
            return nullptr;
        }
        jack->close();
        return jack;
    }
    std::unique_ptr<AudioOutputBackend> backend = std::make_unique<AudioOutputRtAudio>(system);
    if (!backend->open(44100, 512, false, &error)) return nullptr;
    backend->close();
    return backend;
}

// The recording's sink, which keeps what it renders from the first pass of the window on and
// streams it to its file.
AudioOutputWavSink* gRecording = nullptr;

// The alert of a cache or log folder the start could not make.
constexpr const char* kUnmadeFolderTitle = "A folder could not be made";

// A reason as a sentence of the window's: "Could not write …".
std::string Sentence(std::string reason) {
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return reason;
}

// What the window tells once a take stops growing (a full disk): the file keeps what fitted.
std::string RecordingStoppedMessage(const AudioOutputWavSink& sink, const std::string& failure) {
    char kept[64];
    std::snprintf(kept, sizeof kept, "%.1f",
                  static_cast<double>(sink.framesWritten()) / std::max(sink.sampleRate(), 1.0));
    return Sentence(failure) + ".\nThe file keeps the first " + kept +
           " seconds of the take; nothing after them is recorded.";
}

bool InstallAudio(const SAppOptions& options, std::string& error) {
    if (options.audio == "null") {
        InstallAudioOutputBackend(nullptr);
        return true;
    }
    if (options.audio == "wav") {
        auto sink = std::make_unique<AudioOutputWavSink>(options.audioFile);
        sink->setKeeping(false);
        gRecording = sink.get();
        InstallAudioOutputBackend(std::move(sink));
        return true;
    }
    std::string reasons;
    std::unique_ptr<AudioOutputBackend> waiting;
    for (const SAudioSystem& candidate : kAudioSystems) {
        if (!options.audio.empty() && options.audio != candidate.name) continue;
        std::string reason;
        if (std::unique_ptr<AudioOutputBackend> backend = OpenAudioSystem(candidate.system, reason, waiting)) {
            InstallAudioOutputBackend(std::move(backend));
            return true;
        }
        reasons += std::string("\n  ") + candidate.name + ": " + reason;
    }
    error = (options.audio.empty() ? std::string("no audio output could be opened")
                                   : "the " + options.audio + " audio output could not be opened") +
            reasons;
    // Nothing plays now, but the JACK server the user starts next is joined: the session's alert
    // tells that none runs, and the sound starts once one does.
    if (waiting) {
        std::fprintf(stderr, "mirovel-app: %s\n(the app joins a JACK server once one starts)\n", error.c_str());
        InstallAudioOutputBackend(std::move(waiting));
        return true;
    }
    return false;
}

// A scale or a wave: a file the app takes as a drop on its window takes it.
bool IsDroppedKind(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".scl" || extension == ".wav" || extension == ".wave";
}

void InstallMidi(const SAppOptions& options) {
    using namespace platform::coremidi;
    if (options.midi == "none") {
        fake::Install();
        return;
    }
    const ERtMidiSystem system = options.midi == "jack" ? ERtMidiSystem::JackMidi : ERtMidiSystem::AlsaSequencer;
    // Under JACK the audio client is "Mirovel" (out_1, out_2); the MIDI clients, one per port
    // as RtMidi makes them, are "Mirovel MIDI" (midi_in, midi_out and one input per source).
    const char* name = system == ERtMidiSystem::JackMidi ? "Mirovel MIDI" : "Mirovel";
    if (InstallRtMidiBackend(system, name) == noErr) return;
    // A JACK server the user starts later is joined, as a restarted one is.
    if (system == ERtMidiSystem::JackMidi && InstallRtMidiBackend(system, name, true) == noErr) {
        std::fprintf(stderr, "mirovel-app: no JACK server runs; the app's MIDI joins the first that starts\n");
        return;
    }
    // Without the system's MIDI the app still plays from its own keyboard.
    std::fprintf(stderr, "mirovel-app: %s MIDI is not available; playing without MIDI devices\n",
                 system == ERtMidiSystem::JackMidi ? "JACK" : "ALSA sequencer");
    fake::Install();
}

}  // namespace

int main(int argc, char** argv) {
    SAppOptions options;
    std::string error;
    if (!ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(AppHelpText().c_str(), stdout);
        return 0;
    }
    SNotificationFile notification;
    if (!options.notify.empty() && !ReadNotificationFile(options.notify, notification, error)) {
        std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
        return 2;
    }
    // One app on the user's folders: a later start hands its files to the running one and ends
    // before it opens an output or a window.
    auto instance = std::make_unique<CSingleInstance>();
    {
        std::string why;
        std::vector<std::string> absolute;
        // A file's path as the running app would find it; where this start cannot make it whole
        // (its folder gone from under it), the path as given.
        for (const std::string& file : options.files) {
            std::error_code failed;
            const std::filesystem::path whole = std::filesystem::absolute(file, failed);
            absolute.push_back(failed ? file : whole.string());
        }
        const std::string socket =
            CSingleInstance::SocketPath(platform::GetFolder(platform::FolderKind::AppGroupContainer), why);
        const CSingleInstance::EStart started =
            socket.empty() ? CSingleInstance::EStart::kAlone : instance->start(socket, absolute, why);
        if (started == CSingleInstance::EStart::kHandedOver) {
            std::fprintf(stderr, "mirovel-app: the running app took %zu file(s)\n", absolute.size());
            return 0;
        }
        if (started == CSingleInstance::EStart::kAlone)
            std::fprintf(stderr, "mirovel-app: %s; this start runs on its own\n", why.c_str());
    }
    // A JACK server is used when one runs; the app never starts one of its own.
    setenv("JACK_NO_START_SERVER", "1", 0);
    if (!InstallAudio(options, error)) {
        // The app still opens its window, where the audio session's alert tells why it is silent
        // (a user who started it from the desktop sees no terminal).
        std::fprintf(stderr, "mirovel-app: %s\n(--audio wav:FILE records to a file, --audio null plays nowhere)\n",
                     error.c_str());
        InstallAudioOutputBackend(std::make_unique<AudioOutputUnavailable>(error));
    }
    InstallMidi(options);

    UIApplicationLoop loop;
    SApplicationOptions window;
    window.videoDriver = options.video;
    window.width = options.width;
    window.height = options.height;
    window.seconds = options.seconds;
    window.snapshotPath = options.snapshot;
    window.iconPath = platform::FindBundleFolder(platform::ResourceBundleIdentifier()) + "/Icon/mirovel@2x.png";
    if (options.width > 0) platform::SetMainScreenBounds(options.width, options.height);
    if (!loop.open(window, error)) {
        std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
        InstallAudioOutputBackend(nullptr);
        return 1;
    }
    UIApplication::sharedApplication().setSystemOpenerEnabled(true);

    // The main interface: the window with the editor controller as its root view controller.
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    const std::shared_ptr<IEditorController> controller = MakeEditorController(CAppEditorHost::Factory());
    delegate.setRootViewController(&controller->viewController());
    delegate.setPresetLoader([controller](std::shared_ptr<DropPresetFile> file, const std::string& name) {
        controller->loadDroppedPreset(file, name);
        return true;
    });
    delegate.setBankImporter([controller](const std::string& path) { return controller->importBankFile(path); });
    delegate.setServices([controller] { return controller->services(); });
    loop.setRootViewController(&controller->viewController());
    delegate.applicationDidFinishLaunching();
    // The engine's start-up messages have no window of their own here.
    if (const CEngineInterface* engine = CEngineInterface::Instance()) {
        for (const std::string& warning : engine->GetStartUpWarnings())
            std::fprintf(stderr, "mirovel-app: warning: %s\n", warning.c_str());
    }
    // But a cache or log folder the start could not make is told in the window too, as the audio
    // output's trouble is: a user who started the app from the desktop sees no terminal, and a
    // cache folder gone with a cleared RAM disk is theirs to mend.
    if (const std::vector<std::string> folders = platform::UnmadeFolders(); !folders.empty()) {
        std::string message;
        for (const std::string& sentence : folders)
            message += (message.empty() ? "" : "\n\n") + Sentence(sentence) + ".";
        controller->displaySimpleAlert(kUnmadeFolderTitle, message);
    }

    // Scales and waves handed to the app (the desktop opens them with it) go where a drop of the
    // file on the window takes them, once the window shows its views; presets and banks load as
    // the app's documents.
    std::vector<std::string> droppedFiles;
    for (const std::string& file : options.files) {
        if (IsDroppedKind(file)) {
            droppedFiles.push_back(file);
            continue;
        }
        if (!delegate.openURL(file)) std::fprintf(stderr, "mirovel-app: could not open %s\n", file.c_str());
    }
    // The files named load before the first pass, so the first frame shows their sound or the
    // alert that tells why not.
    if (!options.files.empty()) DispatchGlobalQueue::global().waitUntilIdle(15.0);
    if (!options.notify.empty()) {
        DispatchQueue::main().async([notification] {
            UNUserNotificationCenter& center = UNUserNotificationCenter::currentNotificationCenter();
            if (notification.tapped)
                center.deliverTap(notification.content);
            else
                center.deliverInForeground(notification.content);
        });
    }

    // Files dropped on the window: a preset loads as a preset file handed to the app does.
    const auto dropFile = [&loop, controller](const std::string& path, CGPoint at, std::string& error) {
        return CWindowDrop::Drop(
            loop.window(), path, at,
            [controller](std::shared_ptr<DropPresetFile> file, const std::string& name) {
                controller->loadDroppedPreset(file, name);
            },
            error, [controller](const std::string& bank) { return controller->importBankFile(bank); });
    };
    loop.setDropHook([&dropFile](const std::string& path, CGPoint at) {
        std::string error;
        if (!dropFile(path, at, error)) std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
    });

    // What a later start hands over opens as the files named on this one's command line do, and
    // the window comes to the front.
    instance->listen(
        [&loop, &delegate, &dropFile](const std::vector<std::string>& files) {
            const CGRect bounds = loop.window().bounds();
            for (const std::string& file : files) {
                std::string error;
                if (IsDroppedKind(file)) {
                    if (!dropFile(file, CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), error))
                        std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
                } else if (!delegate.openURL(file)) {
                    std::fprintf(stderr, "mirovel-app: could not open %s\n", file.c_str());
                }
            }
            // The loads they start have run when the later start is answered.
            if (!files.empty()) DispatchGlobalQueue::global().waitUntilIdle(15.0);
            loop.raiseWindow();
        },
        [&loop] { loop.wake(); });

    std::unique_ptr<CAppScriptRunner> script;
    int status = 0;
    if (!options.script.empty()) {
        script = std::make_unique<CAppScriptRunner>(
            std::shared_ptr<UIWindow>(std::shared_ptr<UIWindow>(), &loop.window()), controller.get(), options.script);
        CAppScriptRunner::SHooks hooks;
        hooks.recordedFrames = [] { return gRecording != nullptr ? gRecording->keptFrames() : uint64_t(0); };
        hooks.presentedFrames = [&loop] { return loop.presentedFrames(); };
        hooks.requestFrame = [&loop] { loop.requestFrame(); };
        // A script's drop is complete before its next command: the readers' hand-over and the
        // load it starts have run, and the next pass shows the sound or the alert.
        hooks.drop = [&dropFile](const std::string& path, double x, double y, std::string& error) {
            if (!dropFile(path, CGPointMake(x, y), error)) return false;
            DispatchQueue::main().drain();
            DispatchGlobalQueue::global().waitUntilIdle(15.0);
            return true;
        };
        hooks.wheel = [&loop](double x, double y, double notches) { loop.postWheel(CGPointMake(x, y), notches); };
        hooks.key = [&loop](const std::string& key) {
            loop.postKey(key == "Return"   ? CWindowFrames::EKey::Return
                         : key == "Escape" ? CWindowFrames::EKey::Escape
                                           : CWindowFrames::EKey::Backspace);
        };
        hooks.quit = [&loop] { loop.requestQuit(); };
        script->setHooks(std::move(hooks));
        if (!script->load(error)) {
            std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
            script.reset();
            status = 1;
            loop.requestQuit();
        }
    }
    // Alerts are drawn over the window and answered by a tap, as the device shows them.
    std::shared_ptr<CAlertPanel> alertPanel;
    // So are the popovers the editor presents (Link's settings, the Bluetooth MIDI screen).
    std::shared_ptr<CPopoverPanel> popoverPanel;
    // And the document picker: the desktop's own chooser where a portal answers on the session
    // bus (not for a window without a display), else a file chooser in the window.
    std::shared_ptr<CFileChooserPanel> chooserPanel;
    std::unique_ptr<CPortalFileChooser> portal;
    const char* chooser = std::getenv("MIROVEL_FILE_CHOOSER");
    const bool display = options.video != "dummy" && options.video != "offscreen";
    if (display || (chooser != nullptr && std::string(chooser) == "portal")) portal = CPortalFileChooser::Connect();
    loop.setInputHook([&] {
        if (script) script->input();
    });
    bool recordingStopTold = false;
    loop.setPassHook([&] {
        if (gRecording != nullptr) {
            gRecording->setKeeping(true);
            // Told at once, through the alerts of the audio host, not only when the app ends.
            const std::string failure = recordingStopTold ? std::string() : gRecording->writeFailure();
            if (!failure.empty()) {
                recordingStopTold = true;
                controller->displaySimpleAlert("The recording stopped", RecordingStoppedMessage(*gRecording, failure));
            }
            // A take whose file could not be made: the output never started (its reason is read
            // only while no thread of the sink runs).
            if (!recordingStopTold && !gRecording->isRunning() && !gRecording->error().empty()) {
                recordingStopTold = true;
                controller->displaySimpleAlert("The recording could not start",
                                               Sentence(gRecording->error()) + ".\nNothing is recorded.");
            }
        }
        if (!droppedFiles.empty() && loop.presentedFrames() > 0) {
            const CGRect bounds = loop.window().bounds();
            for (const std::string& file : droppedFiles) {
                std::string error;
                if (!dropFile(file, CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), error))
                    std::fprintf(stderr, "mirovel-app: %s\n", error.c_str());
            }
            droppedFiles.clear();
        }
        CPopoverPanel::Follow(loop.window(), controller->viewController(), popoverPanel);
        if (portal && portal->follow()) {
            if (chooserPanel) chooserPanel->removeFromSuperview();
            chooserPanel.reset();
        } else {
            CFileChooserPanel::Follow(loop.window(), chooserPanel);
        }
        CAlertPanel::Follow(loop.window(), alertPanel);
        if (script && !script->pass() && script->failed()) {
            std::fprintf(stderr, "mirovel-app: %s: %s\n", options.script.c_str(), script->error().c_str());
            status = 1;
            script.reset();
            loop.requestQuit();
        }
    });
    loop.setQuitHook([&] { delegate.applicationWillTerminate(); });

    const int loopStatus = loop.run();
    // A start from now on becomes an app of its own.
    instance.reset();
    // A finger still down at the end holds its view, which must let go of the controller
    // before the controller goes.
    loop.window().cancelAllTouches();
    script.reset();
    if (alertPanel) alertPanel->removeFromSuperview();
    alertPanel.reset();
    if (popoverPanel) popoverPanel->removeFromSuperview();
    popoverPanel.reset();
    if (chooserPanel) chooserPanel->removeFromSuperview();
    chooserPanel.reset();
    portal.reset();
    // A cloud run waiting for an answer takes the dismissal's and ends, rather than hold the
    // quit while nobody can answer.
    controller->endCloudQuestions();
    // The workers are asked to end: a cloud run at its next step, the web service's requests at
    // their next progress, its transfer worker after its job. One that still waits after a
    // moment waits on what may never come (a named pipe, a device, a file system that does not
    // answer): the app goes without the teardown that would wait for it, and the task ends with
    // the process. Its settings were saved as the loop ended and a take keeps its header current
    // as it grows; the sound it ends with, whose save would sit behind that task on the queue,
    // the quit writes itself, on a thread of its own.
    // A take that was started and could not be written is told and fails the app (one never
    // started is no take). A quit that goes without its teardown tells what the take already knows
    // (it could not be made, or its disk filled) without waiting for its writer, which may be what
    // waits.
    const auto tellFailedTake = [&](bool finish) {
        if (gRecording == nullptr) return;
        std::string failure;
        if (finish) {
            gRecording->stop();
            if (!gRecording->waitUntilDone()) failure = gRecording->error();
        } else {
            failure = gRecording->isRunning() ? gRecording->writeFailure() : gRecording->error();
        }
        if (failure.empty()) return;
        std::fprintf(stderr, "mirovel-app: the recording stopped after %llu frames: %s\n",
                     static_cast<unsigned long long>(gRecording->framesWritten()), failure.c_str());
        status = 1;
    };
    const auto quitBegan = std::chrono::steady_clock::now();
    if (const std::string waiting = appquit::EndWorkers(controller->services().webService, appquit::kWorkersSeconds);
        !waiting.empty()) {
        tellFailedTake(false);
        appquit::EndWithoutTeardown(waiting, controller->getSynth(), status != 0 ? status : loopStatus);
    }
    // The audio server lets the app's clients go before the teardown, which then asks it nothing
    // more: one that does not answer (a stopped server) in what is left of the workers' wait (a
    // moment at least) is left with them, and the app goes as past a worker that waits.
    const double serverSeconds =
        appquit::kWorkersSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - quitBegan).count();
    if (!appquit::LeaveAudioDevices(serverSeconds)) {
        tellFailedTake(false);
        appquit::EndWithoutTeardown("a call to the audio server", controller->getSynth(),
                                    status != 0 ? status : loopStatus);
    }
    // The output stops with the audio host, so a recording is complete.
    controller->isAboutToTerminate();
    DispatchQueue::main().drain();
    tellFailedTake(true);
    gRecording = nullptr;
    InstallAudioOutputBackend(nullptr);
    // The MIDI back end's clients leave the server as the app goes: a JACK server would wait on
    // clients that vanish with the process and hold up every other client meanwhile.
    platform::coremidi::InstallBackend(nullptr);
    return status != 0 ? status : loopStatus;
}
