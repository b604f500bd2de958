#!/usr/bin/env python3
"""Writes the installed parameter definitions from the compact tables below:
resources/OtherResources/ParameterMetadata.xml and resources/OtherResources/HostParameterIds.txt,
the C++ names of the text types and of the parameter indexes the code uses by number:
foundation/generated/ParameterNames.h, and the names of the editor's command tags, which the
controller, its tests and the view rows read (the rows by the four-letter id):
foundation/generated/CommandTags.h.

The master chunk lists every parameter in index order; its positions are the internal parameter
indexes, so the order of the tables is a contract with every stored preset and with host
automation:

    0..9     global            10..25   layer (20..25 the six insert slots "i1".."i6")
    26..323  arpeggiator "ar"  324 oscillator 1 "o1", 354 filter 1 "f1",
    364 oscillator 2 "o2", 394 filter 2 "f2", 404 + 15e envelopes "e1".."e4",
    464 + 17l LFOs "v1".."v3", 515 lo-fi "lf", 522 distortion "dt", 550 ensemble "en",
    567 phaser "ph", 582 equaliser "eq", 601 vocoder "vo", 626 tremolo "tr", 635 chorus "ch",
    650 reverb "rv", 675 echo "ec", 692 compressor "cm",
    699..878 the modulation matrix ("MM" + field letter P/S/T/A/X + the row as a base-36 digit),
    879..1014 the editor's command and global-setting tags.

A group's own identifiers are two characters (the arpeggiator's and vocoder's step and band
parameters a step digit and a letter), so a skin's tag is the two-letter group prefix followed by
them. Cells that the parameter record holds as modulatable values carry numberOfModulators;
plain integer cells never do.

Usage: gen_parameter_metadata.py [folder [header [tags]]]         writes the four files (default: the
                                                                 resource folder and the headers in
                                                                 foundation/generated)
       gen_parameter_metadata.py --check [folder [header [tags]]] exits 1 when a file differs from what
                                                                 it would write
"""

import os
import sys
from xml.sax.saxutils import quoteattr

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_FOLDER = os.path.join(REPO, "resources", "OtherResources")
DEFAULT_HEADER = os.path.join(REPO, "foundation", "generated", "ParameterNames.h")
DEFAULT_TAGS = os.path.join(REPO, "foundation", "generated", "CommandTags.h")
VERSION = 61
MODULATORS = 4
DIGITS36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

# ---------------------------------------------------------------------------------------------
# Display types: the preset's text formatting switches on the index.
DISPLAY_TYPES = [
    ("Pitch", 1), ("EnvelopeTime", 2), ("Number", 3), ("EnvelopeTime2", 4), ("Frequency", 5),
    ("LFORate", 6), ("Number2", 7), ("DelayTime", 8), ("Bipolar", 9), ("LFOPeriod", 10),
    ("FilterQ", 11), ("Gain", 12), ("Cents", 13), ("Octaves", 14), ("Semitones", 15),
    ("Number3", 16), ("EnvelopeTime3", 17), ("Bipolar2", 18), ("Gain2", 19), ("Number4", 20),
    ("Number5", 21), ("Frequency2", 22), ("Volume", 23), ("Detune", 24), ("Number6", 25),
    ("Number7", 26), ("Bits", 27), ("SampleHold", 28), ("Drive", 29), ("FilterQ2", 30),
    ("Level1", 31), ("Level2", 32), ("Level3", 33), ("Level4", 34), ("Level5", 35),
    ("GainSquared", 36), ("LFORate2", 37), ("Threshold", 38), ("Ratio", 39), ("Knee", 40),
    ("Decibels", 41),
]

# ---------------------------------------------------------------------------------------------
# Value lists: name -> list of texts (element i has value i), or None for a dynamic list.

def numbered(first, last, fmt="%d"):
    return [fmt % n for n in range(first, last + 1)]


NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def note_name(note):
    return "%s%d" % (NOTE_NAMES[note % 12], note // 12 - 2)


ARP_NOTE_VALUES = ["2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32"]
LFO_MULTIPLIERS = ["x1/16", "x1/8", "x1/4", "x1/2", "x1", "x2", "x4", "x8", "x16", "x32", "x64", "x128"]

VALUE_LISTS = [
    ("OnOff", ["Off", "On"]),
    ("ModuleBypass", ["Active", "Bypassed"]),
    ("NoYes", ["No", "Yes"]),
    ("EffectTypes", ["None", "Distortion", "Lo-Fi", "Ensemble", "Phaser", "EQ", "Vocoder", "Echo",
                     "Chorus", "Tremolo", "Reverb", "Compressor"]),
    ("FilterTypes", ["Ladder LP 12\\%LP12", "Ladder LP 24\\%LP24", "Ladder HP 12\\%HP12",
                     "Ladder HP 24\\%HP24", "Ladder Blend A\\%LBA", "Ladder Blend B\\%LBB",
                     "Diode LP\\%DLP", "State Var LP\\%SLP", "State Var HP\\%SHP",
                     "State Var BP\\%SBP", "State Var Notch\\%SBR", "Twin Pole LP\\%TLP",
                     "Twin Pole HP\\%THP"]),
    ("OscWaveTypes", ["Sine", "Triangle", "Square", "Sawtooth", "Pulse", "Waveform (Legacy)",
                      "Waveform", "Waveform (Alt)", "Wavetable", "Audio In Left", "Audio In Right"]),
    ("OscAlgorithms", ["Standard", "Tone Cut", "Tone Scale", "Tone Blend", "Phase Comb",
                       "Phase Cut", "Bend Centre", "Bend Up", "Bend Down", "Window Sync 1",
                       "Window Sync 2", "Window Sync 3", "Window Sync 4", "Window Sync 5",
                       "Hard Sync", "Pulse Width", "Bit Depth"]),
    ("OscUnisonVoices", numbered(1, 16)),
    ("SubModulationTypes", ["Mix\\%+", "Amplitude\\%AM", "Ring\\%X", "Phase\\%PM", "Frequency\\%FM"]),
    ("SubModes", ["Sine", "Triangle", "Square", "Sawtooth", "Sawtooth (Alt)", "Noise", "Waveform"]),
    ("EnvelopeModels", ["Digital", "Fattee", "Profat", "Oobee"]),
    ("LFOTriggerTypes", ["Global", "Global Gated", "Voice", "Voice Random"]),
    ("LFOMultipliers", LFO_MULTIPLIERS),
    ("LFOTriplets", ["Straight", "Dotted", "Triplet"]),
    ("ArpStates", ["On", "Off", "Record"]),
    ("ArpModes", ["Sequence", "Chord", "Step Chord", "Up", "Down", "Up Down", "Up Down Repeat",
                  "Down Up", "Down Up Repeat", "As Played"]),
    ("ArpVelocityModes", ["Step", "Played", "Average", "Product"]),
    ("ArpRates", ARP_NOTE_VALUES + [v + " D" for v in ARP_NOTE_VALUES] + [v + " T" for v in ARP_NOTE_VALUES]),
    ("ArpOctaves", ["1 Oct", "2 Oct", "3 Oct", "4 Oct"]),
    ("ArpPatternLengths", numbered(1, 32) + ["32 Free"]),
    ("ArpStepLengths", numbered(1, 32)),
    ("ArpOrderCommands", ["1st", "2nd", "3rd", "Last", "Rnd", "-2", "-1", "Rep", "+1", "+2"]),
    ("ArpChordOffsets", ["Off"] + ["%+d" % n if n else "0" for n in range(-24, 25)]),
    ("VoiceModes", ["Poly", "Mono"]),
    ("SynthNumberOfVoices", ["4", "8", "12", "16"]),
    ("GlobalNumberOfVoices", ["Preset", "4", "8", "12", "16"]),
    ("VoiceStealingModes", ["Oldest", "Newest", "Highest", "Lowest", "Released"]),
    ("VoiceTriggerModes", ["Retrigger", "Legato", "Legato Hold"]),
    ("RoutingModes", ["Split", "Parallel", "Serial"]),
    ("FilterModeling", ["Basic", "Normal", "Fine"]),
    ("HissNoiseType", None),
    ("EngineQuality", ["1x", "2x", "3x", "4x"]),
    ("EngineBufferSize", ["16", "32", "64", "128"]),
    ("GlobalEngineQuality", ["1x", "2x", "3x", "4x", "Preset"]),
    ("GlobalEngineBufferSize", ["16", "32", "64", "128", "Preset"]),
    ("KeyboardMapping", ["All Keys", "12 Keys"]),
    ("PitchBendRange", numbered(0, 24)),
    ("GlobalPitchBendRange", ["Preset"] + numbered(0, 24)),
    ("ModulationSources", ["None", "Aftertouch", "Pitch Bend", "Mod Wheel", "CC 2", "CC 4", "CC 7",
                           "CC 10", "CC 11", "CC 74", "Constant", "Velocity", "Poly Aftertouch",
                           "LFO 1", "LFO 2", "Amp Env 1", "Amp Env 2", "Mod Env 1", "Mod Env 2",
                           "Alternate", "Random Bipolar", "Random", "Key Bipolar", "Key", "LFO 3",
                           "MIDI Channel"]),
    ("ModulationTypes", ["Scale", "Add"]),
    ("ShelfOrHighPass", ["Low Shelf", "High Pass"]),
    ("ShelfOrLowPass", ["High Shelf", "Low Pass"]),
    ("EQSlopes", ["12 dB", "24 dB", "36 dB", "48 dB"]),
    ("PhaserStages", ["4", "8", "12", "16"]),
    ("EnsembleVoices", numbered(2, 8)),
    ("EchoDivisions", [v + s for v in ARP_NOTE_VALUES for s in ("", " D", " T")]),
    ("SideChainSources", ["Input", "Side Chain", "Voices", "Layer Output"]),
    ("PresetScale", None),
    ("GlobalScale", None),
    ("GlobalSkin", None),
    ("ProductTag", None),
    ("A4Frequency", numbered(420, 460, "%d Hz")),
    ("ScaleRootNote", [note_name(n) for n in range(24, 109)]),
    ("FilterLength", numbered(0, 16)),
    ("MidiInputChannel", numbered(1, 16) + ["Omni"]),
    ("KeyboardOctave", ["C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"]),  # the first key each octave setting shows
    ("KeyboardXController", ["Off", "Pitch Bend", "Mod Wheel", "Expression"]),
    ("KeyboardYController", ["Off", "Velocity", "Mod Wheel", "Aftertouch", "Expression", "Filter"]),
    ("HardwareBufferSize", ["256", "512", "1024", "2048"]),
    ("HardwareSampleRate", ["44100", "48000"]),
    ("ProductFilters", ["All", "Installed", "Not Installed"]),
    # The control menu's "Add modulation": the matrix sources by source number, each in its group.
    ("VoiceModulationSources", [("None", "")] + [
        (text, group) for text, group in [
            ("Aftertouch", "MIDI"), ("Pitch Bend", "MIDI"), ("Mod Wheel", "MIDI"),
            ("CC 2", "Controllers"), ("CC 4", "Controllers"), ("CC 7", "Controllers"), ("CC 10", "Controllers"),
            ("CC 11", "Controllers"), ("CC 74", "Controllers"), ("Constant", "Other"), ("Velocity", "MIDI"),
            ("Poly Aftertouch", "MIDI"), ("LFO 1", "LFOs"), ("LFO 2", "LFOs"), ("Amp Env 1", "Envelopes"),
            ("Amp Env 2", "Envelopes"), ("Mod Env 1", "Envelopes"), ("Mod Env 2", "Envelopes"),
            ("Alternate", "Other"), ("Random Bipolar", "Other"), ("Random", "Other"), ("Key Bipolar", "Other"),
            ("Key", "Other"), ("LFO 3", "LFOs"), ("MIDI Channel", "MIDI")]]),
]
# The pages of the editor's main tab view, which its page selector shows: six in the short
# editors, four in the tall ones.
VALUE_LISTS += [
    ("EditorPages", ["Synth 1", "Synth 2", "Matrix 1-6", "Matrix 7-12", "Preset Info", "Settings"]),
    ("EditorPagesTall", ["Synth", "Matrix", "Preset Info", "Settings"]),
    # The editing pages of the iPhone editors' page stack, in page order: the page selector and the
    # page buttons step through them.
    ("EditorPagesPhone", ["Main", "Arp", "Osc1", "Osc2", "Filt1", "Filt2", "FX", "Amp1", "Amp2", "Mod1", "Mod2",
                          "LFO1", "LFO2", "VLFO", "Matrix 1", "Matrix 2", "Matrix 3", "Matrix 4", "Info", "Tags",
                          "Settings"]),
]
# The octave and semitone dropdowns of a transpose read the lists at positions 111 and 112, whatever
# the parameter's own list; the positions before them are kept empty for lists still to come.
VALUE_LISTS += [("Reserved%d" % n, []) for n in range(len(VALUE_LISTS), 111)]
VALUE_LISTS += [
    ("TransposeOctave", ["-3", "-2", "-1", "0", "+1", "+2", "+3"]),
    ("TransposeSemitone", NOTE_NAMES),
]
LIST_NAMES = {name for name, _ in VALUE_LISTS}
LIST_LENGTHS = {name: (len(items) if items is not None else None) for name, items in VALUE_LISTS}

# ---------------------------------------------------------------------------------------------
# Parameters. A row is (k, id, name, kind, default, extra) with kind:
#   "m"  modulatable continuous cell       "c"  plain continuous integer cell
#   "d"  discrete cell with a value list   "w"  waveform (a resource of the waveform manager)
#   "s"  short: the cell holds the integer itself
# extra is a dict: list, text, waveType, arrayOf, arrayIndex.


def P(k, pid, name, kind, default, **extra):
    return (k, pid, name, kind, default, extra)


OSCILLATOR = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "nv", "Unison Voices", "d", 0, list="OscUnisonVoices"),
    P(2, "kc", "Key Track Centre", "m", 60, text="Semitones"),
    P(3, "kt", "Key Track Amount", "m", 127, text="Bipolar"),
    P(4, "ps", "Unison Width", "m", 64),
    P(5, "vl", "Volume", "m", 100, text="Decibels"),
    P(6, "ct", "Coarse Tune", "m", 64, text="Octaves"),
    P(7, "t1", "Wave Type", "d", 3, list="OscWaveTypes"),
    P(8, "a1", "Pan", "m", 64, text="Bipolar"),
    P(9, "p1", "Phase", "m", 0),
    P(10, "n1", "Tone", "m", 127),
    P(11, "id", "Wave Index", "m", 0),
    P(12, "rf", "Free Phase", "d", 0, list="OnOff"),
    P(13, "w1", "Waveform", "w", 0, waveType="t1"),
    P(14, "dr", "Drift Amount", "m", 0),
    P(15, "ds", "Drift Speed", "m", 64, text="LFORate"),
    P(16, "ft", "Fine Tune", "m", 64, text="Cents"),
    P(17, "g1", "Algorithm", "d", 0, list="OscAlgorithms"),
    P(18, "is", "Wave Index Spread", "m", 0),
    P(19, "ts", "Tone Spread", "m", 0),
    P(20, "hs", "Phase Spread", "m", 0),
    P(21, "ns", "Unison Detune", "m", 20),
    P(22, "sl", "Side Voice Volume", "m", 127),
    P(23, "sc", "Detune Curve", "m", 64),
    P(24, "sm", "Sub Modulation", "d", 0, list="SubModulationTypes"),
    P(25, "st", "Sub Mode", "d", 0, list="SubModes"),
    P(26, "sw", "Sub Waveform", "w", 0, waveType="st"),
    P(27, "sp", "Sub Semitones", "m", 64, text="Octaves"),
    P(28, "sv", "Sub Volume", "m", 0, text="Decibels"),
    P(29, "sh", "Sub Phase", "m", 0),
]

FILTER = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "re", "Resonance", "m", 0),
    P(2, "cf", "Cutoff", "m", 127, text="Frequency"),
    P(3, "ft", "Type", "d", 1, list="FilterTypes"),
    P(4, "bo", "Boost", "d", 0, list="OnOff"),
    P(5, "gn", "Volume", "m", 64),
    P(6, "dr", "Saturation", "m", 0),
    P(7, "pg", "Pre Gain", "m", 0, text="Drive"),
    P(8, "ks", "Key Tracking", "m", 0),
    P(9, "ac", "Acid", "d", 0, list="OnOff"),
]

ENVELOPE = [
    P(0, "il", "Initial Level", "m", 0),
    P(1, "at", "Attack Time", "m", 0, text="EnvelopeTime"),
    P(2, "al", "Attack Level", "m", 127),
    P(3, "as", "Attack Shape", "m", 64),
    P(4, "dt", "Decay Time", "m", 60, text="EnvelopeTime"),
    P(5, "sl", "Sustain Level", "m", 127),
    P(6, "ds", "Decay Shape", "m", 64),
    P(7, "rt", "Release Time", "m", 40, text="EnvelopeTime"),
    P(8, "fl", "Final Level", "m", 0),
    P(9, "rs", "Release Shape", "m", 64),
    P(10, "ea", "Amount", "m", 127),
    P(11, "dr", "Drift", "m", 0),
    P(12, "bi", "Bipolar", "d", 0, list="OnOff"),
    P(13, "et", "Model", "d", 0, list="EnvelopeModels"),
    P(14, "os", "One Shot", "d", 0, list="OnOff"),
]

LFO = [
    P(0, "md", "Bipolar", "d", 1, list="OnOff"),
    P(1, "fq", "Speed", "m", 64, text="LFORate2"),
    P(2, "vl", "Amount", "m", 127),
    P(3, "ph", "Phase", "m", 0),
    P(4, "nv", "Noise", "m", 0),
    P(5, "sm", "Tempo Sync", "d", 0, list="OnOff"),
    P(6, "bm", "Beat Multiplier", "d", 4, list="LFOMultipliers"),
    P(7, "b3", "Beat Triplet", "d", 0, list="LFOTriplets"),
    P(8, "dl", "Delay", "m", 0, text="EnvelopeTime"),
    P(9, "at", "Attack", "m", 0, text="EnvelopeTime"),
    P(10, "as", "Attack Shape", "m", 64),
    P(11, "rt", "Release", "m", 0, text="EnvelopeTime"),
    P(12, "rs", "Release Shape", "m", 64),
    P(13, "rl", "Release Level", "m", 127),
    P(14, "sh", "Sample and Hold", "m", 0),
    P(15, "w1", "Waveform", "w", 0),
    P(16, "tg", "Trigger", "d", 2, list="LFOTriggerTypes"),
]

ARP_LANES = [  # (first k, letter, name, kind, default, list)
    (10, "v", "Velocity", "c", 100, None),
    (42, "l", "Length", "d", 0, "ArpStepLengths"),
    (74, "d", "Order", "d", 0, "ArpOrderCommands"),
    (106, "n", "Note 1", "d", 25, "ArpChordOffsets"),
    (138, "s", "Slide", "d", 0, "OnOff"),
    (170, "h", "Hold", "d", 0, "OnOff"),
    (202, "m", "Note 2", "d", 0, "ArpChordOffsets"),
    (234, "p", "Note 3", "d", 0, "ArpChordOffsets"),
    (266, "q", "Note 4", "d", 0, "ArpChordOffsets"),
]


def arpeggiator():
    rows = [
        P(0, "bp", "State", "d", 1, list="ArpStates"),
        P(1, "oc", "Range", "d", 0, list="ArpOctaves"),
        P(2, "vm", "Velocity Mode", "d", 0, list="ArpVelocityModes"),
        P(3, "bt", "Base Time", "d", 12, list="ArpRates"),
        P(4, "ns", "Steps", "d", 15, list="ArpPatternLengths"),
        P(5, "rp", "Repeat", "d", 0, list="OnOff"),
        P(6, "md", "Mode", "d", 3, list="ArpModes"),
        P(7, "dr", "Duration", "m", 64),
        P(8, "vl", "Volume", "m", 127),
        P(9, "sw", "Swing", "m", 0),
    ]
    for first, letter, name, kind, default, vlist in ARP_LANES:
        for step in range(32):
            extra = {"arrayOf": "ns", "arrayIndex": step}
            if vlist:
                extra["list"] = vlist
            rows.append(P(first + step, DIGITS36[step] + letter, "Step %d %s" % (step + 1, name), kind,
                          default, **extra))
    return rows


LOFI = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "am", "Mix", "m", 127),
    P(2, "bd", "Bits", "m", 64, text="Bits"),
    P(3, "sh", "S&H Interval", "m", 0, text="SampleHold"),
    P(4, "x4", "Reserved", "c", 0),
    P(5, "cf", "Cutoff", "m", 127, text="Frequency"),
    P(6, "re", "Resonance", "m", 0, text="FilterQ2"),
]


def distortion():
    rows = [
        P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
        P(1, "am", "Mix", "m", 127),
        P(2, "lc", "Pre Bass Frequency", "m", 40, text="Frequency"),
        P(3, "lt", "Pre Bass Type", "d", 0, list="ShelfOrHighPass"),
        P(4, "lg", "Pre Bass Boost/Cut", "m", 64, text="Gain"),
        P(5, "hc", "Pre Treble Frequency", "m", 100, text="Frequency"),
        P(6, "ht", "Pre Treble Type", "d", 0, list="ShelfOrLowPass"),
        P(7, "hg", "Pre Treble Boost/Cut", "m", 64, text="Gain"),
        P(8, "1c", "Post Bass Frequency", "m", 40, text="Frequency"),
        P(9, "1t", "Post Bass Type", "d", 0, list="ShelfOrHighPass"),
        P(10, "1g", "Post Bass Boost/Cut", "m", 64, text="Gain"),
        P(11, "2c", "Post Treble Frequency", "m", 100, text="Frequency"),
        P(12, "2t", "Post Treble Type", "d", 0, list="ShelfOrLowPass"),
        P(13, "2g", "Post Treble Boost/Cut", "m", 64, text="Gain"),
        P(14, "dr", "Drive", "m", 32, text="Drive"),
        P(15, "cvil", "Curve Start Level", "c", 0),
    ]
    # Four segments of a curve from -1 to +1; the twelve tags stay consecutive.
    finals = [32, 64, 96, 127]
    for s in range(4):
        rows.append(P(16 + 3 * s, "cv%dl" % s, "Curve Segment %d Length" % (s + 1), "c", 32))
        rows.append(P(17 + 3 * s, "cv%df" % s, "Curve Segment %d Level" % (s + 1), "c", finals[s]))
        rows.append(P(18 + 3 * s, "cv%ds" % s, "Curve Segment %d Shape" % (s + 1), "c", 64))
    return rows


ENSEMBLE = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "am", "Mix", "m", 64),
    P(2, "ns", "Voices", "d", 1, list="EnsembleVoices"),
    P(3, "ss", "Width", "m", 100),
    P(4, "ps", "LFO Phase Spread", "m", 64),
    P(5, "id", "Delay", "m", 40),
    P(6, "cd", "LFO 1 Delay Depth", "m", 30),
    P(7, "c2", "LFO 2 Delay Depth", "m", 10),
    P(8, "x8", "Reserved 1", "m", 0),
    P(9, "sp", "Spacing", "m", 20),
    P(10, "cs", "LFO 1 Spacing Depth", "m", 0),
    P(11, "s2", "LFO 2 Spacing Depth", "m", 0),
    P(12, "xc", "Reserved 2", "m", 0),
    P(13, "mr", "LFO 1 Speed", "m", 40, text="LFORate"),
    P(14, "m2", "LFO 2 Speed", "m", 80, text="LFORate"),
    P(15, "xf", "Reserved 3", "m", 0),
    P(16, "pn", "Pan", "m", 64, text="Bipolar"),
]

PHASER = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "ns", "Stages", "d", 1, list="PhaserStages"),
    P(2, "cf", "Cutoff", "m", 64, text="Frequency"),
    P(3, "sp", "Spacing", "m", 32),
    P(4, "cd", "Mod Amount", "c", 64),
    P(5, "sd", "Spacing Modulation", "c", 0),
    P(6, "mr", "Speed", "m", 40, text="LFORate"),
    P(7, "am", "Mix", "m", 64),
    P(8, "sy", "Tempo Sync", "d", 0, list="OnOff"),
    P(9, "bm", "Beat Multiplier", "d", 4, list="LFOMultipliers"),
    P(10, "b3", "Beat Triplet", "d", 0, list="LFOTriplets"),
    P(11, "w1", "LFO Waveform", "w", 0),
    P(12, "fb", "Feedback", "m", 80, text="Bipolar"),
    P(13, "ph", "L-R Phase", "m", 32),
    P(14, "td", "L-R Ratio", "m", 64, text="Detune"),
]

EQUALISER = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "0t", "High Pass", "d", 0, list="OnOff"),
    P(2, "0s", "High Pass Slope", "d", 0, list="EQSlopes"),
    P(3, "0f", "High Pass Frequency", "m", 10, text="Frequency"),
    P(4, "1t", "Bass Reserved", "c", 0),
    P(5, "1f", "Bass Frequency", "m", 40, text="Frequency"),
    P(6, "1g", "Bass", "m", 64, text="GainSquared"),
    P(7, "2f", "Low Mid Frequency", "m", 60, text="Frequency"),
    P(8, "2g", "Low Mid Gain", "m", 64, text="GainSquared"),
    P(9, "2r", "Low Mid Q", "m", 20, text="FilterQ2"),
    P(10, "3f", "High Mid Frequency", "m", 85, text="Frequency"),
    P(11, "3g", "High Mid Gain", "m", 64, text="GainSquared"),
    P(12, "3r", "High Mid Q", "m", 20, text="FilterQ2"),
    P(13, "4t", "Treble Reserved", "c", 0),
    P(14, "4f", "Treble Frequency", "m", 100, text="Frequency"),
    P(15, "4g", "Treble", "m", 64, text="GainSquared"),
    P(16, "5t", "Low Pass", "d", 0, list="OnOff"),
    P(17, "5s", "Low Pass Slope", "d", 0, list="EQSlopes"),
    P(18, "5f", "Low Pass Frequency", "m", 120, text="Frequency"),
]


def vocoder():
    rows = [
        P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
        P(1, "ms", "Modulator Source", "d", 1, list="SideChainSources"),
        P(2, "x2", "Reserved", "c", 0),
        P(3, "ea", "Mix", "m", 127),
        P(4, "ci", "Frequency", "m", 64, text="Bipolar"),
        P(5, "cf", "Spacing", "m", 32),
        P(6, "ca", "Attack", "m", 20),
        P(7, "cd", "Decay", "m", 60),
    ]
    for band in range(16):
        rows.append(P(8 + band, "%Xv" % band, "Band %d Level" % (band + 1), "c", 64, text="Gain"))
    rows.append(P(24, "gn", "Gain", "m", 64, text="Gain"))
    return rows


TREMOLO = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "am", "Mix", "m", 64),
    P(2, "rt", "Speed", "m", 60, text="LFORate"),
    P(3, "w1", "Waveform", "w", 0),
    P(4, "sy", "Tempo Sync", "d", 0, list="OnOff"),
    P(5, "bm", "Beat Multiplier", "d", 4, list="LFOMultipliers"),
    P(6, "b3", "Beat Triplet", "d", 0, list="LFOTriplets"),
    P(7, "ph", "L-R Phase", "m", 0),
    P(8, "td", "L-R Ratio", "m", 64, text="Detune"),
]

CHORUS = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "ma", "Mod Amount", "m", 40),
    P(2, "mr", "Speed", "m", 30, text="LFORate"),
    P(3, "dl", "Delay Left", "m", 30),
    P(4, "dr", "Delay Right", "m", 40),
    P(5, "am", "Mix", "m", 64),
    P(6, "sy", "Tempo Sync", "d", 0, list="OnOff"),
    P(7, "bm", "Beat Multiplier", "d", 4, list="LFOMultipliers"),
    P(8, "b3", "Beat Triplet", "d", 0, list="LFOTriplets"),
    P(9, "w1", "LFO Waveform", "w", 0),
    P(10, "fb", "Feedback", "m", 64, text="Bipolar"),
    P(11, "ph", "L-R Phase", "m", 32),
    P(12, "td", "L-R Ratio", "m", 64, text="Detune"),
    P(13, "ss", "Width", "m", 127),
    P(14, "pn", "Pan", "m", 64, text="Bipolar"),
]

REVERB = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "dn", "Density", "c", 100),
    P(2, "df", "Diffusion", "c", 64),
    P(3, "dr", "Mod Amount", "c", 20),
    P(4, "ms", "Mod Speed", "c", 30, text="LFORate"),
    P(5, "x5", "Reserved 1", "m", 0),
    P(6, "x6", "Reserved 2", "m", 0),
    P(7, "x7", "Reserved 3", "m", 0),
    P(8, "x8", "Reserved 4", "m", 0),
    P(9, "ds", "Distance", "m", 64),
    P(10, "am", "Mix", "m", 40),
    P(11, "xb", "Reserved 5", "c", 0),
    P(12, "sz", "Size", "m", 80),
    P(13, "tm", "Time", "m", 64, text="LFOPeriod"),
    P(14, "el", "E-L Mix", "m", 64),
    P(15, "1x", "EQ 1 Reserved", "c", 0),
    P(16, "1c", "EQ 1 Bass Frequency", "m", 40, text="Frequency"),
    P(17, "1g", "EQ 1 Bass Boost/Cut", "m", 64, text="Gain"),
    P(18, "1h", "EQ 1 Treble Frequency", "m", 100, text="Frequency"),
    P(19, "1j", "EQ 1 Treble Boost/Cut", "m", 64, text="Gain"),
    P(20, "lp", "Damping", "c", 100, text="Frequency"),
    P(21, "2c", "EQ 2 Bass Frequency", "m", 40, text="Frequency"),
    P(22, "2g", "EQ 2 Bass Boost/Cut", "m", 64, text="Gain"),
    P(23, "2h", "EQ 2 Treble Frequency", "m", 100, text="Frequency"),
    P(24, "2j", "EQ 2 Treble Boost/Cut", "m", 64, text="Gain"),
]

ECHO = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "dl", "Delay Left", "d", 10, list="EchoDivisions"),
    P(2, "fb", "Feedback", "m", 80, text="Bipolar"),
    P(3, "lc", "Bass Frequency", "m", 30, text="Frequency"),
    P(4, "lt", "Bass Type", "d", 1, list="ShelfOrHighPass"),
    P(5, "lg", "Bass Boost/Cut", "m", 64, text="Gain"),
    P(6, "lp", "Treble Frequency", "m", 110, text="Frequency"),
    P(7, "ht", "Treble Type", "d", 1, list="ShelfOrLowPass"),
    P(8, "hg", "Treble Boost/Cut", "m", 64, text="Gain"),
    P(9, "am", "Mix", "m", 40),
    P(10, "sw", "Width", "m", 127),
    P(11, "pn", "Pan", "m", 64, text="Bipolar"),
    P(12, "sy", "Tempo Sync", "d", 1, list="OnOff"),
    P(13, "tl", "Time Left", "m", 32),
    P(14, "tr", "Time Right", "m", 48),
    P(15, "d2", "Delay Right", "d", 11, list="EchoDivisions"),
    P(16, "pp", "Ping Pong", "d", 0, list="OnOff"),
]

COMPRESSOR = [
    P(0, "bp", "Bypass", "d", 0, list="ModuleBypass"),
    P(1, "at", "Attack", "m", 20, text="EnvelopeTime"),
    P(2, "rl", "Release", "m", 50, text="EnvelopeTime"),
    P(3, "gn", "Gain", "m", 64, text="Gain"),
    P(4, "th", "Threshold", "m", 100, text="Threshold"),
    P(5, "rt", "Ratio", "m", 26, text="Ratio"),
    P(6, "kn", "Knee", "m", 32, text="Knee"),
]

GLOBAL = [
    P(0, "mvlm", "Master Volume", "m", 100, text="Decibels"),
    P(1, "vcrv", "Velocity Curve", "c", 64),
    P(2, "mtun", "Transpose", "c", 64, text="Semitones"),
    P(3, "skbm", "Keyboard Mapping", "d", 0, list="KeyboardMapping"),
    P(4, "vcpl", "Polyphony", "d", 1, list="SynthNumberOfVoices"),
    P(5, "vsmd", "Voice Stealing", "d", 0, list="VoiceStealingModes"),
    P(6, "vtmd", "Voice Trigger Mode", "d", 0, list="VoiceTriggerModes"),
    P(7, "ovrs", "Oversampling", "d", 0, list="EngineQuality"),
    P(8, "ebsz", "Buffer Size", "d", 2, list="EngineBufferSize"),
    P(9, "mfin", "Fine Tune", "c", 64, text="Cents"),
]

LAYER = [
    P(10, "amhd", "Headroom", "m", 0, text="Knee"),
    P(11, "pmon", "Glide Always", "d", 0, list="OnOff"),
    P(12, "plmd", "Voice Mode", "d", 0, list="VoiceModes"),
    P(13, "vfst", "Filter Routing", "d", 2, list="RoutingModes"),
    P(14, "pfmo", "Filter Nonlinearities", "d", 1, list="FilterModeling"),
    P(15, "pnoi", "Background Noise", "d", 0, list="HissNoiseType"),
    P(16, "pbup", "Pitch Bend Up", "d", 2, list="PitchBendRange"),
    P(17, "pbdn", "Pitch Bend Down", "d", 2, list="PitchBendRange"),
    P(18, "pmtm", "Glide Time", "m", 0, text="EnvelopeTime"),
    P(19, "fxbp", "Effects Off", "d", 0, list="OnOff"),
] + [P(20 + i, "i%d" % (i + 1), "Insert %d" % (i + 1), "d", 0, list="EffectTypes") for i in range(6)]

# Included groups in index order: (definition, id, display name, defaultValues, modulation source).
GROUPS = [
    ("Arpeggiator", "ar", "Arpeggiator", None, None),
    ("Oscillator", "o1", "Oscillator 1", None, None),
    ("Filter", "f1", "Filter 1", None, None),
    ("Oscillator", "o2", "Oscillator 2", "bp=1", None),
    ("Filter", "f2", "Filter 2", "bp=1", None),
    ("Envelope", "e1", "Amp Envelope 1", None, 14),
    ("Envelope", "e2", "Amp Envelope 2", None, 15),
    ("Envelope", "e3", "Mod Envelope 1", None, 16),
    ("Envelope", "e4", "Mod Envelope 2", None, 17),
    ("LFO", "v1", "LFO 1", None, 12),
    ("LFO", "v2", "LFO 2", None, 13),
    ("LFO", "v3", "Vibrato LFO", "fq=80", 23),
    ("LoFi", "lf", "Lo-Fi", None, None),
    ("Distortion", "dt", "Distortion", None, None),
    ("Ensemble", "en", "Ensemble", None, None),
    ("Phaser", "ph", "Phaser", None, None),
    ("Equaliser", "eq", "Equaliser", None, None),
    ("Vocoder", "vo", "Vocoder", None, None),
    ("Tremolo", "tr", "Tremolo", None, None),
    ("Chorus", "ch", "Chorus", None, None),
    ("Reverb", "rv", "Reverb", None, None),
    ("Echo", "ec", "Delay", None, None),
    ("Compressor", "cm", "Compressor", None, None),
]

DEFINITIONS = [  # name, rows, path (partial-preset folder), category
    ("Arpeggiator", arpeggiator(), "Arpeggiator", "Arpeggiator"),
    ("Oscillator", OSCILLATOR, "Oscillator", "Oscillator"),
    ("Filter", FILTER, "Filter", "Filter"),
    ("Envelope", ENVELOPE, "Envelope", "Envelope"),
    ("LFO", LFO, "LFO", "LFO"),
    ("LoFi", LOFI, "Lo-Fi", "Effect"),
    ("Distortion", distortion(), "Distortion", "Effect"),
    ("Ensemble", ENSEMBLE, "Ensemble", "Effect"),
    ("Phaser", PHASER, "Phaser", "Effect"),
    ("Equaliser", EQUALISER, "Equaliser", "Effect"),
    ("Vocoder", vocoder(), "Vocoder", "Effect"),
    ("Tremolo", TREMOLO, "Tremolo", "Effect"),
    ("Chorus", CHORUS, "Chorus", "Effect"),
    ("Reverb", REVERB, "Reverb", "Effect"),
    ("Echo", ECHO, "Delay", "Effect"),
    ("Compressor", COMPRESSOR, "Compressor", "Effect"),
]

# The editor's command and global-setting tags, 879..1014: number -> (tag, name, list).
COMMANDS = {
    879: ("PLST", "Preset List", None), 880: ("PLSM", "MIDI Bank Preset List", None),
    # 882 is the preset list's menu, which the browser's "settings" button of every skin opens.
    881: ("PDRO", "Preset Menu", None), 882: ("PRCM", "List Menu", None),
    883: ("PLOD", "Browse", "OnOff"), 884: ("PSAV", "Save Menu", None),
    886: ("PPRE", "Previous Preset", None), 887: ("PNEX", "Next Preset", None),
    888: ("PBPA", "Browser Page", None), 889: ("UNDO", "Undo", None), 890: ("REDO", "Redo", None),
    891: ("PAUT", "Preset Author", None), 892: ("PBNK", "Preset Bank", None),
    893: ("PCMP", "Preset Company", None), 894: ("PDES", "Preset Description", None),
    895: ("PCAT", "Preset Instrument Types", None), 896: ("PATT", "Preset Attributes", None),
    897: ("PSTY", "Preset Styles", None),
    898: ("PBCF", "Instrument Type Filter", None), 899: ("PBSF", "Style Filter", None),
    900: ("PBTF", "Attribute Filter", None), 901: ("PBAF", "Author Filter", None),
    902: ("PBBF", "Bank Filter", None), 903: ("PSCL", "Preset Scale", "PresetScale"),
    904: ("PBTP", "Local or Online Library", None), 905: ("CPAG", "Page", "EditorPagesPhone"),
    906: ("CP2P", "Second Page", "EditorPagesTall"),
    907: ("GNVC", "Global Polyphony", "GlobalNumberOfVoices"),
    908: ("GEQL", "Global Oversampling", "GlobalEngineQuality"),
    909: ("GEBS", "Global Buffer Size", "GlobalEngineBufferSize"),
    910: ("GOEQ", "Offline Oversampling", "GlobalEngineQuality"),
    911: ("GOBS", "Offline Buffer Size", "GlobalEngineBufferSize"),
    912: ("GSCL", "Global Scale", "GlobalScale"), 913: ("GA4F", "A4 Frequency", "A4Frequency"),
    914: ("GSRN", "Scale Root Note", "ScaleRootNote"), 915: ("GSKM", "Global Keyboard Mapping", "KeyboardMapping"),
    916: ("GPBU", "Global Pitch Bend Up", "GlobalPitchBendRange"),
    917: ("GPBD", "Global Pitch Bend Down", "GlobalPitchBendRange"),
    918: ("GSKN", "Skin", "GlobalSkin"), 919: ("GCCT", "MIDI CC Filter Length", "FilterLength"),
    920: ("KMLG", "Parameter Update", "FilterLength"), 921: ("ARSN", "Arp Sync to Beat", "NoYes"),
    922: ("CC74", "Map CC74 to CC1", "NoYes"), 923: ("MIDO", "MIDI Output", "NoYes"),
    924: ("MISL", "MIDI Input Devices", None), 925: ("MICN", "MIDI Input Channel", "MidiInputChannel"),
    926: ("MPEM", "MPE", "OnOff"), 927: ("BLUT", "Bluetooth MIDI", "OnOff"), 928: ("PANI", "Panic", None),
    929: ("LINK", "Link", "OnOff"), 930: ("BKGA", "Background Audio", "OnOff"),
    931: ("RCEB", "Audio Input", "OnOff"), 932: ("HWBS", "Hardware Buffer Size", "HardwareBufferSize"),
    933: ("HWSR", "Hardware Sample Rate", "HardwareSampleRate"), 934: ("CPAP", "Page Selector", "EditorPages"),
    935: ("VUML", "Level Left", None), 936: ("VUMR", "Level Right", None),
    937: ("PBND", "Pitch Wheel", None), 938: ("MODW", "Mod Wheel", None), 939: ("CLDG", "Close Dialog", None),
    940: ("NEWL", "News", None), 941: ("SERT", "Search Text", None), 942: ("SERB", "Search", None),
    943: ("CLEB", "Clear Filters", None), 944: ("ATRT", "Attribute Name", None),
    945: ("ATRB", "Add Attribute", None), 946: ("STYT", "Style Name", None), 947: ("STYB", "Add Style", None),
    948: ("KYBS", "Keyboard Scale", None), 949: ("KYBO", "Keyboard Octave", "KeyboardOctave"),
    951: ("KYBH", "Keyboard Hold", "OnOff"), 952: ("KYBX", "Keyboard X Controller", "KeyboardXController"),
    953: ("KYBY", "Keyboard Y Controller", "KeyboardYController"), 954: ("KYVS", "Velocity Sensitive", "OnOff"),
    962: ("PFLT", "Product Category", "ProductFilters"), 963: ("PRBT", "Product Action", None),
    964: ("PRLS", "Product List", None), 969: ("PRSC", "Audio Demo", None), 971: ("PRIM", "Product Image", None),
    973: ("PTAF", "Product Tag", "ProductTag"), 975: ("PPLT", "Product Platform", "ProductFilters"),
    976: ("PTYP", "Product Type", "ProductFilters"), 977: ("CTUW", "Help", None), 978: ("CTUF", "Link 6", None),
    979: ("CTUT", "Link 8", None), 980: ("CTUY", "Link 7", None), 981: ("CTUS", "Link 9", None),
    982: ("IAHS", "Host", None), 983: ("IARW", "Rewind", None), 984: ("IAPL", "Play", "OnOff"),
    985: ("IARC", "Record", "OnOff"), 986: ("TEMP", "Tempo", None), 987: ("FDNB", "New Bank", None),
    988: ("FDAB", "Accept", None), 989: ("FDCB", "Cancel", None), 990: ("FDFD", "Folder", None),
    991: ("FDFL", "Files", None), 992: ("FDFT", "File Name", None), 993: ("MBBL", "MIDI Banks", None),
    994: ("MBPL", "MIDI Programs", None), 995: ("MBPU", "Program Up", None), 996: ("MBPD", "Program Down", None),
    997: ("MBDP", "Delete Program", None), 998: ("MBBN", "Bank Name", None), 999: ("MBBU", "Bank Up", None),
    1000: ("MBBD", "Bank Down", None), 1001: ("MBDB", "Delete Bank", None), 1002: ("MBSB", "Save Bank Name", None),
    1008: ("C1008", "MIDI Banks Page", None), 1010: ("PGRP", "Product Group", None),
}


# ---------------------------------------------------------------------------------------------
# Writing

def attr(name, value):
    return " %s=%s" % (name, quoteattr(str(value)))


def parameter_element(row, prefix_for_ref=""):
    k, pid, name, kind, default, extra = row
    a = attr("id", pid) + attr("name", name)
    a += attr("isDiscrete", "true" if kind in ("d", "w", "s") else "false")
    a += attr("defaultValue", default)
    if kind == "w":
        a += attr("type", "waveform")
        if extra.get("waveType"):
            a += attr("waveTypeParameter", extra["waveType"])
    if kind == "s":
        a += attr("type", "short")
    if extra.get("list"):
        assert extra["list"] in LIST_NAMES, extra["list"]
        a += attr("valuesList", extra["list"])
    if extra.get("text"):
        a += attr("textType", extra["text"])
    if "arrayOf" in extra:
        a += attr("arrayParameterId", extra["arrayOf"]) + attr("arrayIndex", extra["arrayIndex"])
    if kind == "m":
        a += attr("numberOfModulators", MODULATORS)
    return "<Parameter%s/>" % a


def check_rows(rows, count):
    ks = [r[0] for r in rows]
    assert sorted(ks) == list(range(count)), (ks, count)
    ids = [r[1] for r in rows]
    assert len(set(ids)) == len(ids), ids


def ordered(rows):
    return sorted(rows, key=lambda r: r[0])


def build():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Generated by tools/gen/gen_parameter_metadata.py; edit its tables, not this file, and run'
           ' `python3 tools/gen/gen_parameter_metadata.py` to regenerate. -->',
           '<ParameterMetadata version="%d">' % VERSION]
    out.append("  <ParameterDisplayTypes>")
    for name, index in DISPLAY_TYPES:
        out.append("    <DisplayType%s%s/>" % (attr("id", name), attr("index", index)))
    out.append("  </ParameterDisplayTypes>")

    out.append("  <ParameterValueLists>")
    for number, (name, items) in enumerate(VALUE_LISTS):
        if items is None:
            out.append("    <ValueList%s%s%s/>" % (attr("id", name), attr("index", number), attr("dynamic", "true")))
            continue
        out.append("    <ValueList%s%s>" % (attr("id", name), attr("index", number)))
        for value, item in enumerate(items):
            # An item is its text, or its text and the sub-menu it is listed under.
            text, menu = item if isinstance(item, tuple) else (item, "")
            assert len(text) <= 31 and len(menu) <= 31, text
            out.append("      <Value%s%s%s/>" % (attr("index", value), attr("text", text),
                                                 attr("menu", menu) if menu else ""))
        out.append("    </ValueList>")
    out.append("  </ParameterValueLists>")

    sizes = {"Arpeggiator": 298, "Oscillator": 30, "Filter": 10, "Envelope": 15, "LFO": 17, "LoFi": 7,
             "Distortion": 28, "Ensemble": 17, "Phaser": 15, "Equaliser": 19, "Vocoder": 25, "Tremolo": 9,
             "Chorus": 15, "Reverb": 25, "Echo": 17, "Compressor": 7}
    out.append("  <ParameterChunks>")
    definition_rows = {}
    for name, rows, path, category in DEFINITIONS:
        check_rows(rows, sizes[name])
        definition_rows[name] = ordered(rows)
        bypass = attr("bypass", "bp") if any(r[1] == "bp" for r in rows) else ""
        out.append("    <Chunk%s%s%s%s>" % (attr("name", name), attr("path", path), attr("category", category),
                                            bypass))
        for row in ordered(rows):
            out.append("      " + parameter_element(row))
        out.append("    </Chunk>")
    out.append("  </ParameterChunks>")

    # The master chunk, with the full identifiers of every parameter in index order.
    full_ids = []
    out.append("  <Parameters>")
    check_rows(GLOBAL + LAYER, 26)
    for row in ordered(GLOBAL) + ordered(LAYER):
        out.append("    " + parameter_element(row))
        full_ids.append(row[1])
    for definition, gid, gname, defaults, source in GROUPS:
        a = attr("type", definition) + attr("id", gid) + attr("name", gname)
        if defaults:
            a += attr("defaultValues", defaults)
        if source is not None:
            a += attr("modulationSourceIndex", source)
        out.append("    <Group%s/>" % a)
        full_ids.extend(gid + r[1] for r in definition_rows[definition])
    assert len(full_ids) == 699, len(full_ids)
    fields = [("P", "Target", "s", 0, None), ("S", "Source", "d", 0, "ModulationSources"),
              ("T", "Type", "d", 1, "ModulationTypes"), ("A", "Amount", "c", 64, None),
              ("X", "Via", "d", 0, "ModulationSources")]
    for letter, name, kind, default, vlist in fields:
        for row in range(36):
            extra = {"list": vlist} if vlist else {}
            pid = "MM" + letter + DIGITS36[row]
            out.append("    " + parameter_element((0, pid, "Slot %d %s" % (row + 1, name), kind, default, extra)))
            full_ids.append(pid)
    assert len(full_ids) == 879
    for number in range(879, 1015):
        tag, name, vlist = COMMANDS.get(number, ("C%d" % number, "Command %d" % number, None))
        extra = {"list": vlist} if vlist else {}
        out.append("    " + parameter_element((0, tag, name, "d", 0, extra)))
        full_ids.append(tag)
    assert len(full_ids) == 1015 and len(set(full_ids)) == 1015
    assert all(len(i) <= 8 for i in full_ids)
    out.append("  </Parameters>")
    out.append("</ParameterMetadata>")
    xml = "\n".join(out) + "\n"
    host = "\n".join(full_ids[:699]) + "\n"
    return xml, host

# ---------------------------------------------------------------------------------------------
# The C++ names

def identifier(text):
    """'Pitch Bend Up' -> 'PitchBendUp', 'Lo-Fi' -> 'LoFi'."""
    words = "".join(c if c.isalnum() else " " for c in text).split()
    return "".join(w[0].upper() + w[1:] for w in words)


def group_names():
    """The groups in index order as (name, first index); a definition used more than once is numbered."""
    sizes = {name: len(rows) for name, rows, _, _ in DEFINITIONS}
    uses = {}
    for definition, _, _, _, _ in GROUPS:
        uses[definition] = uses.get(definition, 0) + 1
    seen = {}
    first = 26
    out = []
    for definition, _, _, _, _ in GROUPS:
        seen[definition] = seen.get(definition, 0) + 1
        name = definition + (str(seen[definition]) if uses[definition] > 1 else "")
        out.append((name, first))
        first += sizes[definition]
    assert first == 699, first
    return out


def build_header():
    out = ["// Generated by tools/gen/gen_parameter_metadata.py; edit its tables, not this file, and run",
           "// `python3 tools/gen/gen_parameter_metadata.py` to regenerate.",
           "// The names of the text types and of the parameter indexes that the code uses by number.",
           "#pragma once",
           "",
           "#include <cstdint>",
           "",
           "// A parameter's text (display) type: how its value reads as text. 0 and unknown names have none.",
           "enum eParameterTextType : int32_t {",
           "    eTextTypeNone = 0,"]
    for name, index in DISPLAY_TYPES:
        out.append("    eTextType%s = %d," % (name, index))
    out.append("    eTextTypeLast = %d," % max(index for _, index in DISPLAY_TYPES))
    out.append("};")
    out.append("")
    out.append("// Indexes of the master chunk: a stored preset and host automation rely on them.")
    out.append("namespace ParameterIndex {")
    out.append("")
    out.append("// The global and layer parameters.")
    for row in ordered(GLOBAL) + ordered(LAYER):
        out.append("inline constexpr int k%s = %d;" % (identifier(row[2]), row[0]))
    out.append("")
    out.append("// The first index of each group, and the number of parameters of each kind of group.")
    for name, first in group_names():
        out.append("inline constexpr int k%sFirst = %d;" % (name, first))
    for name, rows, _, _ in DEFINITIONS:
        out.append("inline constexpr int k%sParameters = %d;" % (name, len(rows)))
    out.append("")
    out.append("// The first index of each of the modulation matrix's fields, one index per row.")
    first = 699
    for name in ("Targets", "Sources", "Types", "Amounts", "Vias"):
        out.append("inline constexpr int kMatrix%s = %d;" % (name, first))
        first += 36
    out.append("")
    out.append("// Where the host's parameters end and where the preset's end (the command tags follow,")
    out.append("// CommandTags.h).")
    out.append("inline constexpr int kNumberOfVisible = 699;")
    out.append("inline constexpr int kNumberOfPresetParameters = 879;")
    out.append("")
    out.append("}  // namespace ParameterIndex")
    return "\n".join(out) + "\n"


def build_command_header():
    """One name per command tag, made from the tag's name in the table; the rows use its id."""
    out = ["// Generated by tools/gen/gen_parameter_metadata.py; edit its COMMANDS table, not this file, and",
           "// run `python3 tools/gen/gen_parameter_metadata.py` to regenerate.",
           "// The editor's command and global-setting tags by name: the controller's dispatch, its tests",
           "// and the probe read them here, the view rows by the four-letter id after each.",
           "#pragma once",
           "",
           "namespace CommandTag {",
           "",
           "// The first command tag (the preset's parameters end below it) and the end of the range.",
           "inline constexpr int kFirst = 879;",
           "inline constexpr int kEnd = 1015;",
           ""]
    names = set()
    for number in sorted(COMMANDS):
        tag, name, _ = COMMANDS[number]
        cname = identifier(name)
        assert cname not in names and cname not in ("First", "End"), cname
        names.add(cname)
        out.append("inline constexpr int k%s = %d;  // %s" % (cname, number, tag))
    out.append("")
    out.append("}  // namespace CommandTag")
    return "\n".join(out) + "\n"


def main(argv):
    if "-h" in argv or "--help" in argv:
        print(__doc__.strip().split("Usage: ", 1)[-1].join(["Usage: ", ""]))
        return 0
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    # An option it does not know would otherwise be taken for the output folder.
    unknown = [a for a in args if a.startswith("-")]
    if unknown:
        sys.stderr.write("gen_parameter_metadata.py: unknown option %s (see --help)\n" % unknown[0])
        return 2
    folder = args[0] if args else DEFAULT_FOLDER
    header = args[1] if len(args) > 1 else DEFAULT_HEADER
    tags = args[2] if len(args) > 2 else DEFAULT_TAGS
    xml, host = build()
    files = [(os.path.join(folder, "ParameterMetadata.xml"), xml),
             (os.path.join(folder, "HostParameterIds.txt"), host),
             (header, build_header()),
             (tags, build_command_header())]
    if check:
        for path, text in files:
            try:
                with open(path, "r", encoding="utf-8", newline="") as f:
                    if f.read() != text:
                        print("%s differs from the generator's output" % path)
                        return 1
            except OSError:
                print("%s is missing" % path)
                return 1
        return 0
    for path, text in files:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
