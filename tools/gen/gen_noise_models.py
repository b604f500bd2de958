#!/usr/bin/env python3
"""Generates the engine's recorded noise and hiss signals (resources/OtherResources/NoiseModels.dat).

The thirteen signals stand for recordings of noise sources and of analog instruments' noise
floors, at 44100 Hz:
  White Noise, Pink Noise, Brown Noise          176400 samples each
  Analog Fatee/BasTation/Miny20/S01/BoomSAM Noise   88839, 88257, 88249, 88496, 88346
  Analog Fatee/BasTation/Miny20/S01/BoomSAM Hiss    88200, 88398, 88303, 88473, 88259

Every signal is built from the engine's own random generator (x := x * 196314165 + 907633515,
32 bits) and a few one-pole filters, with only IEEE +, -, * and / so that the output is the same
byte for byte on every machine. Each signal is checked to give the engine at least 200 (of at
most 256) zero-crossing segments: the players cut a recording at its rising crossings (three samples below zero, then
two above), at least (length - 512) / 257 samples apart within the first length - 512 samples,
and pick segments as far as 30 segments ahead of a random start of up to 127.

File layout (little-endian): "MNZ1", uint32 count (13), then per signal uint32 length and that
many int16 values (the sample is value / 32768).

Usage: gen_noise_models.py [output]        writes the file (default: the resource file)
       gen_noise_models.py --check [file]  exits 1 when the file differs from what it would write
"""

import os
import struct
import sys

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_OUTPUT = os.path.join(REPO, "resources", "OtherResources", "NoiseModels.dat")
MASK = 0xFFFFFFFF
CROSSINGS = 256
# A pick moves the shared cursor (0 to 127 at first) up to 30 segments on and wraps it once, so
# the players need at least 158 segments; the signals are required to give well above that.
MIN_CROSSINGS = 200


class Random:
    def __init__(self, seed):
        self.x = seed & MASK

    def uniform(self):
        """A value in [-1, 1)."""
        self.x = (self.x * 196314165 + 907633515) & MASK
        return ((self.x >> 8) - 8388608) / 8388608.0

    def gauss(self):
        """Roughly normal, unit variance (sum of four uniforms)."""
        return (self.uniform() + self.uniform() + self.uniform() + self.uniform()) * 0.8660254037844386


def one_pole_lowpass(signal, a):
    """y += a (x - y): a is the fraction of the step taken per sample."""
    y = 0.0
    out = []
    for x in signal:
        y += a * (x - y)
        out.append(y)
    return out


def dc_block(signal, r):
    """y = x - x1 + r y1: removes the slow drift below about (1 - r) * 44100 / 2 pi hertz."""
    x1 = 0.0
    y = 0.0
    out = []
    for x in signal:
        y = x - x1 + r * y
        x1 = x
        out.append(y)
    return out


def scale_to(signal, peak):
    top = max(abs(v) for v in signal)
    if top == 0.0:
        return signal
    k = peak / top
    return [v * k for v in signal]


def white(rng, n):
    return [rng.gauss() for _ in range(n)]


def pink(rng, n):
    # The economy form of the -3 dB per octave filter.
    b0 = b1 = b2 = 0.0
    out = []
    for _ in range(n):
        w = rng.gauss()
        b0 = 0.99765 * b0 + w * 0.0990460
        b1 = 0.96300 * b1 + w * 0.2965164
        b2 = 0.57000 * b2 + w * 1.0526913
        out.append(b0 + b1 + b2 + w * 0.1848)
    return out


def brown(rng, n):
    # Integrated white noise; the leak and the high-pass keep it centred, so that it crosses
    # zero often enough to be cut into segments.
    y = 0.0
    out = []
    for _ in range(n):
        y = 0.995 * y + rng.gauss() * 0.1
        out.append(y)
    return dc_block(out, 0.98)


def analog(rng, n, lowpass, highpass, hum_period, hum_level):
    signal = one_pole_lowpass(white(rng, n), lowpass)
    signal = dc_block(signal, highpass)
    if hum_level != 0.0:
        # A mains hum drawn as a triangle of the given period in samples.
        for i in range(n):
            phase = (i % hum_period) / hum_period
            tri = 4.0 * phase - 1.0 if phase < 0.5 else 3.0 - 4.0 * phase
            signal[i] += hum_level * tri
    return signal


def quantize(signal):
    out = []
    for v in signal:
        q = int(round(v * 32768.0))
        out.append(max(-32767, min(32767, q)))
    return out


def rising_crossings(values, length):
    """The engine's forward search over the first length - 512 samples, capacity 256."""
    count = length - 512
    distance = count // 257
    found = []
    last = 0
    for j in range(3, count - 3):
        if values[j - 2] < 0 and values[j - 1] < 0 and values[j] < 0 and values[j + 1] > 0 and values[j + 2] > 0:
            if j - last >= distance:
                found.append(j)
                last = j
                if len(found) == CROSSINGS:
                    break
    return found


# name, length, seed, builder(rng, n), peak
MODELS = [
    ("White Noise", 176400, 0x1001, white, 0.7),
    ("Pink Noise", 176400, 0x1002, pink, 0.7),
    ("Brown Noise", 176400, 0x1003, brown, 0.7),
    ("Analog Fatee Noise", 88839, 0x2001, lambda r, n: analog(r, n, 0.55, 0.995, 882, 0.0), 0.6),
    ("Analog BasTation Noise", 88257, 0x2002, lambda r, n: analog(r, n, 0.35, 0.99, 882, 0.0), 0.6),
    ("Analog Miny20 Noise", 88249, 0x2003, lambda r, n: analog(r, n, 0.75, 0.98, 882, 0.0), 0.6),
    ("Analog S01 Noise", 88496, 0x2004, lambda r, n: analog(r, n, 0.45, 0.995, 882, 0.0), 0.6),
    ("Analog BoomSAM Noise", 88346, 0x2005, lambda r, n: analog(r, n, 0.25, 0.99, 882, 0.0), 0.6),
    ("Analog Fatee Hiss", 88200, 0x3001, lambda r, n: analog(r, n, 0.6, 0.995, 882, 0.05), 0.02),
    ("Analog BasTation Hiss", 88398, 0x3002, lambda r, n: analog(r, n, 0.4, 0.99, 735, 0.0), 0.01),
    ("Analog Miny20 Hiss", 88303, 0x3003, lambda r, n: analog(r, n, 0.8, 0.98, 882, 0.0), 0.03),
    ("Analog S01 Hiss", 88473, 0x3004, lambda r, n: analog(r, n, 0.5, 0.995, 735, 0.03), 0.01),
    ("Analog BoomSAM Hiss", 88259, 0x3005, lambda r, n: analog(r, n, 0.3, 0.99, 882, 0.0), 0.02),
]


def build():
    parts = [b"MNZ1", struct.pack("<I", len(MODELS))]
    for name, length, seed, builder, peak in MODELS:
        values = quantize(scale_to(builder(Random(seed), length), peak))
        assert len(values) == length
        found = rising_crossings(values, length)
        if len(found) < MIN_CROSSINGS:
            raise SystemExit("%s gives only %d zero-crossing segments" % (name, len(found)))
        print("%-24s %6d samples, %3d segments" % (name, length, len(found)), file=sys.stderr)
        parts.append(struct.pack("<I", length))
        parts.append(struct.pack("<%dh" % length, *values))
    return b"".join(parts)


def main(argv):
    if len(argv) >= 2 and argv[1] == "--check":
        path = argv[2] if len(argv) >= 3 else DEFAULT_OUTPUT
        try:
            with open(path, "rb") as f:
                same = f.read() == build()
        except OSError:
            print("missing: " + path)
            return 1
        print("up to date" if same else "differs: " + path)
        return 0 if same else 1
    path = argv[1] if len(argv) >= 2 else DEFAULT_OUTPUT
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(build())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
