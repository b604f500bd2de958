// Pieces of the parameter metadata document that the metadata and parameter-chunk tests load.
#pragma once

#include <string>

namespace fixtures {

// The Oscillator definition's 7 parameters: a bypass, a volume with a modulator and a display
// type, a mode with the "Modes" list, a persist condition and a modulator (which a list
// cancels), a wave with its wave-type parameter, and an array of steps.
inline constexpr char kOscillatorParameters[] =
    "<Parameter id=\"by\" name=\"Bypass\" isDiscrete=\"true\" defaultValue=\"0\"/>"
    "<Parameter id=\"vo\" name=\"Volume\" isDiscrete=\"false\" defaultValue=\"100\" numberOfModulators=\"1\""
    " textType=\"Cents\"/>"
    "<Parameter id=\"mo\" name=\"Mode\" isDiscrete=\"true\" defaultValue=\"1\" valuesList=\"Modes\""
    " numberOfModulators=\"1\" persistIf=\"by &gt;= 3\"/>"
    "<Parameter id=\"wt\" name=\"Wave type\" isDiscrete=\"true\" defaultValue=\"6\"/>"
    "<Parameter id=\"wv\" name=\"Wave\" isDiscrete=\"true\" defaultValue=\"0\" type=\"waveform\""
    " waveTypeParameter=\"wt\"/>"
    "<Parameter id=\"n\" name=\"Steps\" isDiscrete=\"true\" defaultValue=\"4\" type=\"short\"/>"
    "<Parameter id=\"s1\" name=\"Step 1\" isDiscrete=\"false\" defaultValue=\"0\" arrayParameterId=\"n\""
    " arrayIndex=\"1\"/>";

// The Voice definition's content, 16 parameters: gl, two oscillators o1 (with default values)
// and o2, an include of an unknown type that contributes nothing, and pa.
inline constexpr char kVoiceParameters[] =
    "<Parameter id=\"gl\" name=\"Glide\" isDiscrete=\"false\" defaultValue=\"5\"/>"
    "<Include type=\"Oscillator\" id=\"o1\" name=\"Osc 1\" modulationSourceIndex=\"7\""
    " defaultValues=\"vo=50,o1vo=60,mo=2\"/>"
    "<Include type=\"Oscillator\" id=\"o2\" name=\"Osc 2\"/>"
    "<Include type=\"Nothing\" id=\"xx\" name=\"None\"/>"
    "<Parameter id=\"pa\" name=\"Pan\" isDiscrete=\"false\" defaultValue=\"64\"/>";

// The master section: mv and the Voice as v (17 parameters).
inline constexpr char kMasterParameters[] =
    "<Parameters>"
    "<Parameter id=\"mv\" name=\"Master volume\" isDiscrete=\"false\" defaultValue=\"100\"/>"
    "<Include type=\"Voice\" id=\"v\" name=\"Layer\"/>"
    "</Parameters>";

// The chunk section with the Oscillator and the Voice; the attributes after each name are the
// test's own.
inline std::string ParameterChunks(const std::string& oscillatorAttributes, const std::string& voiceAttributes) {
    return "<ParameterChunks><Osc name=\"Oscillator\"" + oscillatorAttributes + ">" + kOscillatorParameters +
           "</Osc><Voice name=\"Voice\"" + voiceAttributes + ">" + kVoiceParameters + "</Voice></ParameterChunks>";
}

// A metadata document: version holds the attribute text (such as version="61") or nothing.
inline std::string MetadataDocument(const std::string& version, const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Metadata " + version + ">" + body + "</Metadata>";
}

}  // namespace fixtures
