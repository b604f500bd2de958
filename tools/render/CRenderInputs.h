// Everything a render reads before it starts: the MIDI to play, the effect's input and the sound, each checked so that bad input is refused before anything is written.
#pragma once

#include <string>
#include <utility>

#include "foundation/CUserFile.h"
#include "platform/foundation/NSDictionary.h"
#include "tools/render/CRenderOptions.h"
#include "tools/render/CStandardMidiFile.h"
#include "tools/render/CWaveFileInput.h"

class CRenderInputs {
public:
    // The most a preset file holds, as every reader of presets takes it.
    static constexpr size_t kMaxPresetFileSize = CUserFile::kMaxPresetBytes;

    // Reads the files the options name (the built-in phrase when the instrument has no --midi),
    // and settles the render rate (the input's with --effect when --rate is not given). False
    // with a message.
    bool Load(SRenderOptions& options, std::string& error);
    // The sound of --preset when it names a library sound: Load takes this chunk instead of
    // reading a file.
    void UseLibraryPreset(NSData chunk) {
        m_LibraryPreset = std::move(chunk);
        m_bLibraryPreset = true;
    }

    // A preset chunk as the unit's state needs it: a whole preset of this synthesizer whose
    // header and entries decode. False with a message naming what is wrong.
    static bool CheckPresetChunk(const NSData& chunk, const std::string& name, std::string& error);

    const CStandardMidiFile& GetMidi() const { return m_Midi; }
    const CWaveFileInput& GetInput() const { return m_Input; }
    bool HasInput() const { return m_bHasInput; }
    // The state to hand to the unit; empty when the default sound plays.
    const NSDictionary& GetState() const { return m_State; }
    bool HasState() const { return m_State.count() > 0; }

private:
    CStandardMidiFile m_Midi;
    CWaveFileInput m_Input;
    bool m_bHasInput = false;
    NSDictionary m_State;
    NSData m_LibraryPreset;
    bool m_bLibraryPreset = false;
};
