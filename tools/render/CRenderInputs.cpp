// Everything a render reads before it starts: the MIDI to play, the effect's input and the sound,
// each checked so that bad input is refused before anything is written.
#include "tools/render/CRenderInputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CUserFile.h"
#include "foundation/KWChunkDataParser.h"
#include "tools/render/CBuiltInPhrase.h"
#include "tools/render/CStateFile.h"

namespace {

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    // Compares device and inode rather than text, so links and different spellings of one path
    // match. An output that does not exist yet fails stat and matches nothing.
    return !a.empty() && !b.empty() && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

}  // namespace

bool CRenderInputs::CheckPresetChunk(const NSData& chunk, const std::string& name, std::string& error) {
    KWChunkDataParser codec;
    // The bound is applied before the size narrows to int32_t. The extra byte keeps an oversized
    // chunk longer than the limit instead of cutting it to a length that would fit.
    const int32_t size = static_cast<int32_t>(std::min<size_t>(chunk.size(), kMaxPresetFileSize + 1));
    if (!codec.ReserveChunkBuffer(size)) {
        error = name + ": out of memory";
        return false;
    }
    std::copy(chunk.begin(), chunk.begin() + size, reinterpret_cast<uint8_t*>(codec.GetChunkBuffer()));
    // An empty answer means the chunk is accepted; otherwise the text is the reason shown to the
    // user.
    if (const std::string why = codec.CheckWholePreset(size); !why.empty()) {
        error = name + ": " + why;
        return false;
    }
    // The unit would leave a newer preset unloaded without a word.
    short version = 0;
    // Looked up only after the whole chunk has passed its check. A chunk without this field
    // passes, as does one of exactly the supported version.
    if (codec.FindInt16("VERS", &version) && version > CLivePresetInterface::kVersion) {
        error = name + ": a preset of version " + std::to_string(version) + ", newer than this synthesizer reads (" +
                std::to_string(CLivePresetInterface::kVersion) + ")";
        return false;
    }
    return true;
}

bool CRenderInputs::Load(SRenderOptions& options, std::string& error) {
    // Refused before anything is opened for writing: the finished output would destroy such an
    // input.
    for (const std::string* path : {&options.midi, &options.preset, &options.state, &options.input}) {
        if (SameFile(*path, options.output)) {
            error = options.output + ": the output would overwrite an input file";
            return false;
        }
    }
    if (!options.midi.empty()) {
        if (!m_Midi.LoadFile(options.midi.c_str(), error)) return false;
    } else if (!options.effect) {
        // Only an instrument falls back to the phrase; an effect with no MIDI file parses nothing
        // here.
        const std::vector<uint8_t> phrase = CBuiltInPhrase::GetMidiFile();
        if (!m_Midi.Parse(phrase.data(), phrase.size(), "the built-in phrase", error)) return false;
    }
    // Cleared first so that a repeated load without an input file does not report the earlier one.
    m_bHasInput = false;
    if (!options.input.empty()) {
        if (!m_Input.LoadFile(options.input.c_str(), error)) return false;
        m_bHasInput = true;
        // Without an explicit rate the input decides: a 48000 Hz file sets options.rate to 48000,
        // which is why options is not const. An explicit rate has to equal the file's, as nothing
        // here resamples.
        if (!options.rateGiven) {
            if (!CRenderOptions::IsSupportedRate(m_Input.GetSampleRate())) {
                error = options.input + ": its rate of " + std::to_string(m_Input.GetSampleRate()) +
                        " Hz is not one the tool renders at (44100, 48000, 88200, 96000)";
                return false;
            }
            options.rate = m_Input.GetSampleRate();
        } else if (m_Input.GetSampleRate() != options.rate) {
            error = options.input + ": its rate of " + std::to_string(m_Input.GetSampleRate()) +
                    " Hz differs from the render rate of " + std::to_string(options.rate) + " Hz";
            return false;
        }
    }
    // Emptied up front, so a refused preset or state leaves no sound from an earlier load.
    m_State = NSDictionary{};
    if (!options.preset.empty()) {
        // A preset takes precedence over a state file when both are given. For a library sound the
        // bytes are already in memory, and options.preset serves only as the name in messages.
        NSData bytes = m_LibraryPreset;
        if (!m_bLibraryPreset && !CUserFile::Read(options.preset.c_str(), kMaxPresetFileSize, bytes, error))
            return false;
        if (!CheckPresetChunk(bytes, options.preset, error)) return false;
        // Stored under the same key a state file uses, so both sources give the unit a state of
        // one shape.
        m_State.setObject(std::move(bytes), "data");
    } else if (!options.state.empty()) {
        NSDictionary state;
        if (!CStateFile::LoadFile(options.state.c_str(), state, error)) return false;
        if (!CheckPresetChunk(*state.dataForKey("data"), options.state + " (its \"data\")", error)) return false;
        // Moved in only after its preset chunk has passed the check.
        m_State = std::move(state);
    }
    return true;
}
