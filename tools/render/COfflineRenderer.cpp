#include "tools/render/COfflineRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "platform/audiotoolbox/AVAudioFormat.h"
#include "platform/uikit/CUIHelpers.h"
#include "tools/render/CProgressBar.h"
#include "tools/render/CWaveFileWriter.h"

namespace {

std::string Decibels(double level) {
    if (!(level > 0.0)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    return text;
}

// Where the host stands in the song; the transport and musical context blocks report it.
struct SHostPosition {
    const CStandardMidiFile* midi = nullptr;
    int rate = 44100;
    int64_t sample = 0;
    bool firstCall = true;
};

// The transport reports a moving song from the first call on, at the block's sample; the
// musical context reports the MIDI file's tempo, time signature and beat position there.
void InstallHostBlocks(AUAudioUnit& unit, SHostPosition& position) {
    unit.setTransportStateBlock(
        [&position](AUHostTransportStateFlags* flags, double* samplePosition, double* cycleStart, double* cycleEnd) {
            if (flags != nullptr)
                *flags = AUHostTransportStateMoving | (position.firstCall ? AUHostTransportStateChanged : 0u);
            if (samplePosition != nullptr) *samplePosition = static_cast<double>(position.sample);
            if (cycleStart != nullptr) *cycleStart = 0.0;
            if (cycleEnd != nullptr) *cycleEnd = 0.0;
            return true;
        });
    unit.setMusicalContextBlock([&position](double* tempo, double* numerator, NSInteger* denominator, double* beat,
                                            NSInteger* toNextBeat, double* downbeat) {
        const double seconds = static_cast<double>(position.sample) / position.rate;
        const double bpm = position.midi->GetTempoAt(seconds);
        const SMidiTimeSignature& signature = position.midi->GetTimeSignatureAt(seconds);
        const double beats = position.midi->GetBeatPositionAt(seconds);
        // The position counts in quarter notes; a bar of n/d holds n x 4/d of them.
        const double barBeats = signature.numerator * 4.0 / signature.denominator;
        if (tempo != nullptr) *tempo = bpm;
        if (numerator != nullptr) *numerator = signature.numerator;
        if (denominator != nullptr) *denominator = signature.denominator;
        if (beat != nullptr) *beat = beats;
        if (toNextBeat != nullptr)
            *toNextBeat = static_cast<NSInteger>(
                std::ceil(beats) == beats ? 0.0 : (std::ceil(beats) - beats) * 60.0 / bpm * position.rate);
        if (downbeat != nullptr) *downbeat = std::floor(beats / barBeats) * barBeats;
        return true;
    });
}

// The host's side of the effect's input: the input file's frames at the call's sample time,
// silence outside it.
AURenderPullInputBlock MakePullInputBlock(const CRenderInputs& inputs) {
    const std::vector<float>* inputLeft = inputs.HasInput() ? &inputs.GetInput().GetLeft() : nullptr;
    const std::vector<float>* inputRight = inputs.HasInput() ? &inputs.GetInput().GetRight() : nullptr;
    return [inputLeft, inputRight](AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                   AUAudioFrameCount frames, NSInteger, AudioBufferList* list) -> AUAudioUnitStatus {
        const int64_t start = static_cast<int64_t>(timestamp->mSampleTime);
        for (uint32_t b = 0; b < list->mNumberBuffers; ++b) {
            float* out = static_cast<float*>(list->mBuffers[b].mData);
            if (out == nullptr) return kAudioUnitErr_NoConnection;
            const std::vector<float>* source = b == 0 ? inputLeft : inputRight;
            const int64_t size = source != nullptr ? static_cast<int64_t>(source->size()) : 0;
            for (uint32_t i = 0; i < frames; ++i) {
                const int64_t at = start + i;
                out[i] = at >= 0 && at < size ? (*source)[static_cast<size_t>(at)] : 0.0f;
            }
            list->mBuffers[b].mDataByteSize = frames * 4;
        }
        return noErr;
    };
}

}  // namespace

std::string SRenderSummary::Describe() const {
    char text[160];
    std::snprintf(text, sizeof text, "peak %s, RMS %s, %d voice%s at most, %.1fx real time", Decibels(peak).c_str(),
                  Decibels(rms).c_str(), maxVoices, maxVoices == 1 ? "" : "s", GetSpeed());
    return text;
}

int64_t COfflineRenderer::SecondsToFrame(double seconds, int rate) {
    return static_cast<int64_t>(std::floor(seconds * rate + 0.5));
}

uint64_t COfflineRenderer::GetRenderFrames(const SRenderOptions& options, const CRenderInputs& inputs) {
    const CStandardMidiFile& midi = inputs.GetMidi();
    int64_t content = midi.GetEvents().empty() ? 0 : SecondsToFrame(midi.GetLastEventSeconds(), options.rate) + 1;
    if (inputs.HasInput()) content = std::max<int64_t>(content, static_cast<int64_t>(inputs.GetInput().GetFrames()));
    return static_cast<uint64_t>(content + SecondsToFrame(options.tail, options.rate));
}

COfflineRenderer::eResult COfflineRenderer::Render(const SRenderOptions& options, const CRenderInputs& inputs,
                                                   FILE* warnings, FILE* progress, SRenderSummary& summary,
                                                   std::string& error) {
    summary = SRenderSummary{};
    summary.sampleRate = options.rate;
    const uint64_t totalFrames = GetRenderFrames(options, inputs);
    if (static_cast<double>(totalFrames) > SRenderOptions::kMaxSeconds * options.rate) {
        error = "the render would last " + std::to_string(totalFrames / static_cast<uint64_t>(options.rate)) +
                " seconds, more than the tool's limit of one hour";
        return eRefused;
    }
    char resources[512];
    if (!CUIHelpers::GetDllPath(resources, sizeof resources)) {
        error = "the installed resources were not found (set MIROVEL_RESOURCE_ROOT to the resources folder)";
        return eFailed;
    }

    // ---- The unit ----
    CUIHelpers::ClearMessages();
    auto unit = std::make_unique<MirovelAUv3AudioUnit>();
    AudioComponentDescription description;
    description.componentType = options.effect ? kAudioUnitType_MusicEffect : kAudioUnitType_MusicDevice;
    description.componentSubType = MakeComponentCode("tv1i");
    description.componentManufacturer = MakeComponentCode("drvo");
    NSError unitError;
    const bool created = unit->initWithComponentDescription(description, &unitError, options.effect);
    // A start-up that ended early (a missing definitions file or factory presets folder) leaves
    // an engine that renders nothing worth writing; its last message says why. Messages of a
    // start-up that went through (the product catalogue, the skins) concern nothing rendered.
    if (CMidiSynthEngine::m_pPresetManager == nullptr) {
        std::string reason = CUIHelpers::GetMessageCount() > 0 ? ": " + CUIHelpers::GetLastMessageText() : "";
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        error = "the engine did not start" + reason;
        return eFailed;
    }
    if (!created || unit->getSynth() == nullptr) {
        error = "the unit could not be created" +
                (unitError.localizedDescription.empty() ? std::string() : ": " + unitError.localizedDescription);
        return eFailed;
    }
    CMidiChannel* synth = unit->getSynth();

    const std::shared_ptr<AVAudioFormat> format = AVAudioFormat::initStandardFormatWithSampleRate(options.rate, 2);
    for (const std::shared_ptr<AUAudioUnitBus>& bus : {unit->outputBus(), unit->inputBus()}) {
        if (bus != nullptr && !bus->setFormat(format, &unitError)) {
            error = "the unit refuses the format: " + unitError.localizedDescription;
            return eFailed;
        }
    }
    if (static_cast<AUAudioFrameCount>(options.block) > unit->maximumFramesToRender()) {
        error = "the unit renders at most " + std::to_string(unit->maximumFramesToRender()) + " frames per call";
        return eRefused;
    }
    // Offline, the channel completes a program change before it renders on, so a render does
    // not depend on the machine's speed. Every random source from the one seed, before
    // playback starts and draws from it.
    unit->setRenderingOffline(true);
    synth->SetRandomSeed(options.seed);
    if (synth->GetLayer() != nullptr && synth->GetLayer()->GetEffectChain() != nullptr)
        synth->GetLayer()->GetEffectChain()->SetDitherSeed(options.seed);
    if (inputs.HasState()) unit->setFullState(inputs.GetState());
    if (!unit->allocateRenderResourcesAndReturnError(&unitError)) {
        error = "the unit could not allocate its render resources: " + unitError.localizedDescription;
        return eFailed;
    }

    // The effect hears its input only when each host block is a whole engine block.
    int block = options.block;
    int engineBlock = 0;
    int subBlock = 0;
    synth->CalculateBufferSize(block, &engineBlock, &subBlock);
    if (options.effect && engineBlock != block) {
        if (!options.blockGiven && engineBlock <= static_cast<int>(unit->maximumFramesToRender())) {
            block = engineBlock;
        } else if (warnings != nullptr) {
            std::fprintf(warnings,
                         "mirovel-render: warning: the effect hears no input in blocks of %d frames; the engine "
                         "renders whole blocks of %d-frame sub-blocks, so use a multiple of %d\n",
                         block, subBlock, subBlock);
        }
    }
    summary.block = block;

    // ---- The host's side ----
    SHostPosition position;
    position.midi = &inputs.GetMidi();
    position.rate = options.rate;
    InstallHostBlocks(*unit, position);

    const AURenderPullInputBlock pullInput = MakePullInputBlock(inputs);

    CWaveFileWriter writer;
    if (!writer.Open(options.output, options.rate, options.bits, error)) return eFailed;

    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    AudioBufferListPtr outputList = AllocateAudioBufferList(2);
    std::vector<AURenderEvent> events;
    events.reserve(MirovelAUv3AudioUnit::kMaxEvents);
    const std::vector<SMidiFileEvent>& midiEvents = inputs.GetMidi().GetEvents();
    size_t nextEvent = 0;
    bool warnedCrowdedBlock = false;
    const AURenderBlock render = unit->renderBlock();
    double sumOfSquares = 0.0;
    double peak = 0.0;
    int maxVoices = 0;
    CProgressBar bar(progress, progress != nullptr);
    const auto started = std::chrono::steady_clock::now();

    // Every call gets a whole host block, the last one too, so the unit's path never changes
    // near the end; the file keeps only the frames of the render's length.
    for (uint64_t done = 0; done < totalFrames;) {
        position.sample = static_cast<int64_t>(done);
        const int64_t blockEnd = position.sample + block;
        events.clear();
        while (nextEvent < midiEvents.size()) {
            const SMidiFileEvent& e = midiEvents[nextEvent];
            const int64_t at = SecondsToFrame(e.seconds, options.rate);
            if (at >= blockEnd) break;
            events.push_back(MakeMIDIRenderEvent(std::max<int64_t>(at, position.sample), e.status, e.data1, e.data2));
            ++nextEvent;
        }
        if (events.size() > static_cast<size_t>(MirovelAUv3AudioUnit::kMaxEvents) && !warnedCrowdedBlock &&
            warnings != nullptr) {
            std::fprintf(warnings,
                         "mirovel-render: warning: %zu events fall in one block; the unit takes %d per call and "
                         "drops the rest (use a smaller --block)\n",
                         events.size(), MirovelAUv3AudioUnit::kMaxEvents);
            warnedCrowdedBlock = true;
        }
        const AURenderEvent* head = LinkRenderEvents(events.data(), static_cast<int>(events.size()));

        outputList->mNumberBuffers = 2;
        for (int b = 0; b < 2; ++b) {
            outputList->mBuffers[b].mNumberChannels = 1;
            outputList->mBuffers[b].mDataByteSize = static_cast<uint32_t>(block) * 4;
            outputList->mBuffers[b].mData = b == 0 ? left.data() : right.data();
        }
        AudioTimeStamp timestamp;
        timestamp.mSampleTime = static_cast<double>(position.sample);
        AudioUnitRenderActionFlags flags = 0;
        const AUAudioUnitStatus status = render(&flags, &timestamp, static_cast<AUAudioFrameCount>(block), 0,
                                                outputList.get(), head, options.effect ? &pullInput : nullptr);
        position.firstCall = false;
        if (status != noErr) {
            error = "the unit's render call failed with status " + std::to_string(status);
            return eFailed;
        }
        const float* outLeft = static_cast<const float*>(outputList->mBuffers[0].mData);
        const float* outRight = static_cast<const float*>(outputList->mBuffers[1].mData);
        const int keep = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(block), totalFrames - done));
        for (int i = 0; i < keep; ++i) {
            const double l = outLeft[i], r = outRight[i];
            sumOfSquares += l * l + r * r;
            peak = std::max({peak, std::fabs(l), std::fabs(r)});
        }
        maxVoices = std::max(maxVoices, synth->GetNumberOfVoices());
        if (!writer.Write(outLeft, outRight, keep, error)) return eFailed;
        done += static_cast<uint64_t>(keep);
        bar.Update(static_cast<double>(done) / static_cast<double>(totalFrames));
        summary.frames = done;
    }
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bar.Finish();
    unit->deallocateRenderResources();
    if (!writer.Finish(error)) return eFailed;
    summary.peak = peak;
    summary.rms = totalFrames > 0 ? std::sqrt(sumOfSquares / (2.0 * static_cast<double>(totalFrames))) : 0.0;
    summary.maxVoices = maxVoices;
    return eRendered;
}
