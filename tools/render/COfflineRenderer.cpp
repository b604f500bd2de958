// The render tool's host: creates the instrument or effect unit, plays the inputs through its
// render block in host blocks and writes the WAV file.
#include "tools/render/COfflineRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audiounit/CHostLoop.h"
#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEventLetGo.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "platform/audiotoolbox/AVAudioFormat.h"
#include "platform/foundation/CUIHelpers.h"
#include "tools/render/CProgressBar.h"
#include "tools/render/CWaveFileWriter.h"

namespace {

std::string Decibels(double level) {
    if (!(level > 0.0)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    return text;
}

// The MIDI file's tempo, time signature and beat position at a moment of the song.
SMusicalPosition MusicalPositionAt(const CStandardMidiFile& midi, double seconds) {
    SMusicalPosition at;
    at.tempo = midi.GetTempoAt(seconds);
    const SMidiTimeSignature& signature = midi.GetTimeSignatureAt(seconds);
    at.numerator = signature.numerator;
    at.denominator = signature.denominator;
    at.beat = midi.GetBeatPositionAt(seconds);
    return at;
}

// What the unit's waiting list let go of, in words: "6 values a later one overrides and 2 notes
// struck and released within the list".
std::string DescribeLetGo(const SLetGoTally& gone) {
    const struct {
        size_t count;
        const char* one;
        const char* many;
    } kinds[] = {
        {gone.overridden, "value a later one of its controller overrides",
         "values a later one of their controller overrides"},
        {gone.shaping, "other controller value", "other controller values"},
        {gone.endedNotes, "note struck and released within the list (its note-on and note-off)",
         "notes struck and released within the list (each note-on with its note-off)"},
        {gone.noteOns, "note-on (its note-off kept)", "note-ons (their note-offs kept)"},
        {gone.ends, "note end past the room (every note was turned off there instead)",
         "note ends past the room (every note was turned off there instead)"},
        {gone.others, "program change or other message past the room",
         "program changes or other messages past the room"},
    };
    std::vector<std::string> parts;
    for (const auto& kind : kinds)
        if (kind.count > 0)
            parts.push_back(std::to_string(kind.count) + " " + (kind.count == 1 ? kind.one : kind.many));
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

std::string SecondsText(uint64_t frame, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(frame) / (rate > 0 ? rate : 1));
    return text;
}

// The MIDI file's events at the frames of their times.
std::vector<SHostEvent> MidiFileEvents(const CStandardMidiFile& midi, int rate) {
    std::vector<SHostEvent> events;
    events.reserve(midi.GetEvents().size());
    for (const SMidiFileEvent& e : midi.GetEvents()) {
        const int64_t at = COfflineRenderer::SecondsToFrame(e.seconds, rate);
        events.push_back(SHostEvent{at, MakeMIDIRenderEvent(at, e.status, e.data1, e.data2)});
    }
    return events;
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

COfflineRenderer::COfflineRenderer() = default;

COfflineRenderer::~COfflineRenderer() = default;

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
        error =
            "the installed resources were not found (share/mirovel beside the program or its folder; "
            "MIROVEL_RESOURCE_ROOT names another)";
        return eFailed;
    }
    eResult result = CreateUnit(options, error);
    const int block = options.block;
    if (result == eRendered) result = PrepareUnit(options, inputs, warnings, error);
    if (result == eRendered) {
        summary.block = block;
        result = PlayBlocks(options, inputs, totalFrames, block, warnings, progress, summary, error);
    }
    // The unit goes with the render that made it.
    m_pSynth = nullptr;
    m_pUnit.reset();
    return result;
}

// ---- The unit ----

COfflineRenderer::eResult COfflineRenderer::CreateUnit(const SRenderOptions& options, std::string& error) {
    CUIHelpers::ClearMessages();
    m_pUnit = std::make_unique<MirovelAUv3AudioUnit>();
    const AudioComponentDescription description = MirovelAUv3AudioUnit::componentDescription(options.effect);
    NSError unitError;
    const bool created = m_pUnit->initWithComponentDescription(description, &unitError, options.effect);
    // A start-up that ended early (a missing definitions file or factory presets folder) leaves
    // an engine that renders nothing worth writing; its last message says why. Messages of a
    // start-up that went through (the product catalogue, the skins) concern nothing rendered.
    if (m_pUnit->getServices().presets == nullptr) {
        std::string reason = CUIHelpers::GetMessageCount() > 0 ? ": " + CUIHelpers::GetLastMessageText() : "";
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        error = "the engine did not start" + reason;
        return eFailed;
    }
    if (!created || m_pUnit->getSynth() == nullptr) {
        error = "the unit could not be created" +
                (unitError.localizedDescription.empty() ? std::string() : ": " + unitError.localizedDescription);
        return eFailed;
    }
    m_pSynth = m_pUnit->getSynth();
    return eRendered;
}

void COfflineRenderer::WarnAboutStartUp(FILE* warnings) {
    const CEngineInterface* engine = CEngineInterface::Instance();
    if (engine == nullptr || warnings == nullptr) return;
    for (const std::string& warning : engine->GetStartUpWarnings())
        std::fprintf(warnings, "mirovel-render: warning: %s\n", warning.c_str());
}

COfflineRenderer::eResult COfflineRenderer::PrepareUnit(const SRenderOptions& options, const CRenderInputs& inputs,
                                                        FILE* warnings, std::string& error) {
    MirovelAUv3AudioUnit& unit = *m_pUnit;
    NSError unitError;
    const std::shared_ptr<AVAudioFormat> format = AVAudioFormat::initStandardFormatWithSampleRate(options.rate, 2);
    for (const std::shared_ptr<AUAudioUnitBus>& bus : {unit.outputBus(), unit.inputBus()}) {
        if (bus != nullptr && !bus->setFormat(format, &unitError)) {
            error = "the unit refuses the format: " + unitError.localizedDescription;
            return eFailed;
        }
    }
    if (static_cast<AUAudioFrameCount>(options.block) > unit.maximumFramesToRender()) {
        error = "the unit renders at most " + std::to_string(unit.maximumFramesToRender()) + " frames per call";
        return eRefused;
    }
    WarnAboutStartUp(warnings);
    // Offline, the channel completes a program change before it renders on, so a render does
    // not depend on the machine's speed. Every random source from the one seed, before
    // playback starts and draws from it.
    unit.setRenderingOffline(true);
    CHostLoop::SeedRandomSources(unit, options.seed);
    if (inputs.HasState()) unit.setFullState(inputs.GetState());
    if (!unit.allocateRenderResourcesAndReturnError(&unitError)) {
        error = "the unit could not allocate its render resources: " + unitError.localizedDescription;
        return eFailed;
    }
    // The render starts as a host's export of the plug-in does, so that the two give the same bits.
    CHostLoop::StartOver(unit, options.seed);
    return eRendered;
}

// ---- The host's side ----

COfflineRenderer::eResult COfflineRenderer::PlayBlocks(const SRenderOptions& options, const CRenderInputs& inputs,
                                                       uint64_t totalFrames, int block, FILE* warnings, FILE* progress,
                                                       SRenderSummary& summary, std::string& error) {
    CHostLoop host(*m_pUnit);
    const CStandardMidiFile& midi = inputs.GetMidi();
    host.SetEvents(MidiFileEvents(midi, options.rate));
    host.InstallTransport(
        *m_pUnit, [&midi](double seconds) { return MusicalPositionAt(midi, seconds); }, options.rate);
    const AURenderPullInputBlock pullInput = MakePullInputBlock(inputs);

    CWaveFileWriter writer;
    if (!writer.Open(options.output, options.rate, options.bits, totalFrames, error)) return eFailed;

    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    AudioBufferListPtr outputList = AllocateAudioBufferList(2);
    bool warnedCrowdedBlock = false;
    SLetGoTally letGone;
    int blocksLettingGo = 0;
    std::string firstLettingGo, lastLettingGo;
    double sumOfSquares = 0.0;
    double peak = 0.0;
    int maxVoices = 0;
    CProgressBar bar(progress, progress != nullptr);
    const auto started = std::chrono::steady_clock::now();

    // Every call gets a whole host block, the last one too, so the unit's path never changes
    // near the end; the file keeps only the frames of the render's length. As a host does, the
    // render makes up for the effect's queues: it renders that much longer and drops as much
    // from the start. The output stage's own delay (the down-sampler's, outputDelayFrames) stays
    // in the file, as in every render before it.
    const uint64_t latency = static_cast<uint64_t>(m_pUnit->latencyFrames());
    uint64_t rendered = 0;
    for (uint64_t done = 0; done < totalFrames;) {
        CHostLoop::PrepareStereoOutput(*outputList, static_cast<uint32_t>(block), left.data(), right.data());
        const AUAudioUnitStatus status = host.Render(static_cast<int64_t>(rendered), static_cast<uint32_t>(block),
                                                     *outputList, options.effect ? &pullInput : nullptr);
        // What the unit's waiting list let go of in this call (a call of more than its room, or one
        // behind events that still wait): the first such block is told as it comes, the whole
        // render's at its end; the first block of more than the engine takes that let go of
        // nothing says so.
        const SLetGoTally gone = m_pUnit->takeLetGone();
        if (gone.Any()) {
            const size_t events = host.GetLastCallEventCount();
            const std::string at = SecondsText(rendered, options.rate);
            if (blocksLettingGo == 0 && warnings != nullptr)
                std::fprintf(warnings,
                             "mirovel-render: warning: the block at %s (%zu events in its call) filled the unit's "
                             "room of %d waiting events: it let go of %s (use a smaller --block)\n",
                             at.c_str(), events, MirovelAUv3AudioUnit::kEventRoom, DescribeLetGo(gone).c_str());
            if (blocksLettingGo == 0) firstLettingGo = at;
            lastLettingGo = at;
            ++blocksLettingGo;
            letGone.Add(gone);
        } else if (host.GetLastCallEventCount() > static_cast<size_t>(CChannelInterface::kPacketListCapacity) &&
                   !warnedCrowdedBlock && warnings != nullptr) {
            // More than the engine takes in a block, held whole: the rest plays from the blocks after.
            std::fprintf(warnings,
                         "mirovel-render: warning: the block at %s holds %zu events, more than the %d the engine "
                         "takes in a block: the rest reach it in the blocks after, and none was let go\n",
                         SecondsText(rendered, options.rate).c_str(), host.GetLastCallEventCount(),
                         CChannelInterface::kPacketListCapacity);
            warnedCrowdedBlock = true;
        }
        if (status != noErr) {
            error = "the unit's render call failed with status " + std::to_string(status);
            return eFailed;
        }
        const uint64_t skip =
            rendered < latency ? std::min<uint64_t>(latency - rendered, static_cast<uint64_t>(block)) : 0;
        rendered += static_cast<uint64_t>(block);
        const float* outLeft = static_cast<const float*>(outputList->mBuffers[0].mData) + skip;
        const float* outRight = static_cast<const float*>(outputList->mBuffers[1].mData) + skip;
        const int keep = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(block) - skip, totalFrames - done));
        for (int i = 0; i < keep; ++i) {
            const double l = outLeft[i], r = outRight[i];
            sumOfSquares += l * l + r * r;
            peak = std::max({peak, std::fabs(l), std::fabs(r)});
        }
        maxVoices = std::max(maxVoices, m_pSynth->GetNumberOfVoices());
        if (!writer.Write(outLeft, outRight, keep, error)) return eFailed;
        done += static_cast<uint64_t>(keep);
        bar.Update(static_cast<double>(done) / static_cast<double>(totalFrames));
        summary.frames = done;
    }
    if (blocksLettingGo > 1 && warnings != nullptr)
        std::fprintf(warnings, "mirovel-render: warning: in all, %d blocks from %s to %s let go of %s\n",
                     blocksLettingGo, firstLettingGo.c_str(), lastLettingGo.c_str(), DescribeLetGo(letGone).c_str());
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bar.Finish();
    m_pUnit->deallocateRenderResources();
    if (!writer.Finish(error)) return eFailed;
    summary.peak = peak;
    summary.rms = totalFrames > 0 ? std::sqrt(sumOfSquares / (2.0 * static_cast<double>(totalFrames))) : 0.0;
    summary.maxVoices = maxVoices;
    return eRendered;
}
