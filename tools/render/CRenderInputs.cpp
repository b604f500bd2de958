// Everything a render reads before it starts: the MIDI to play, the effect's input and the sound,
// each checked so that bad input is refused before anything is written.
#include "tools/render/CRenderInputs.h"

#include <sys/stat.h>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CUserFile.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "tools/render/CBuiltInPhrase.h"
#include "tools/render/CStateFile.h"

namespace {

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    return !a.empty() && !b.empty() && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

}  // namespace

bool CRenderInputs::CheckPresetChunk(const NSData& chunk, const std::string& name, std::string& error) {
    if (chunk.size() < static_cast<size_t>(SPlugInChunk::kHeaderSize)) {
        error = name + ": too short to be a preset (" + std::to_string(chunk.size()) + " bytes)";
        return false;
    }
    if (chunk.size() > kMaxPresetFileSize) {
        error = name + ": too large to be a preset";
        return false;
    }
    KWChunkDataParser codec;
    if (!codec.ReserveChunkBuffer(static_cast<int32_t>(chunk.size()))) {
        error = name + ": out of memory";
        return false;
    }
    SPlugInChunk* header = codec.GetChunkBuffer();
    std::copy(chunk.begin(), chunk.end(), reinterpret_cast<uint8_t*>(header));
    if (header->m_nMakerCode != MakeFourCC("drvo") || header->m_nProductCode != MakeFourCC("tv1p") ||
        header->m_nChunkId != MakeFourCC("elck")) {
        error = name + ": not a preset of this synthesizer (its header names another maker, product or kind)";
        return false;
    }
    if (header->m_nChunkType != MakeFourCC("tv1t")) {
        error = name + ": a partial preset (one parameter group), not a whole sound";
        return false;
    }
    if (header->m_nSize < SPlugInChunk::kHeaderSize || static_cast<size_t>(header->m_nSize) > chunk.size()) {
        error = name + ": the preset is cut short (its header gives " + std::to_string(header->m_nSize) +
                " bytes, the file holds " + std::to_string(chunk.size()) + ")";
        return false;
    }
    if (codec.LoadChunk(header, false, static_cast<int32_t>(chunk.size())) != 0) {
        error = name + ": the preset's entries are damaged";
        return false;
    }
    // The unit would leave a newer preset unloaded without a word.
    short version = 0;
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
        const std::vector<uint8_t> phrase = CBuiltInPhrase::GetMidiFile();
        if (!m_Midi.Parse(phrase.data(), phrase.size(), "the built-in phrase", error)) return false;
    }
    m_bHasInput = false;
    if (!options.input.empty()) {
        if (!m_Input.LoadFile(options.input.c_str(), error)) return false;
        m_bHasInput = true;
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
    m_State = NSDictionary{};
    if (!options.preset.empty()) {
        NSData bytes = m_LibraryPreset;
        if (!m_bLibraryPreset && !CUserFile::Read(options.preset.c_str(), kMaxPresetFileSize, bytes, error))
            return false;
        if (!CheckPresetChunk(bytes, options.preset, error)) return false;
        m_State.setObject(std::move(bytes), "data");
    } else if (!options.state.empty()) {
        NSDictionary state;
        if (!CStateFile::LoadFile(options.state.c_str(), state, error)) return false;
        if (!CheckPresetChunk(*state.dataForKey("data"), options.state + " (its \"data\")", error)) return false;
        m_State = std::move(state);
    }
    return true;
}
