#!/usr/bin/env python3
"""Makes the sounds of drivesim: content/audio/GameMusic.wav, MenuMusic.wav, Crash.wav and the props'
crash sounds PropPlastic.wav, PropMetal.wav and PropWood.wav (16-bit PCM, mono).

GameMusic is an eight-second loop (four bars at 120 beats a minute: A minor, F, C, G) of bass,
pad, arpeggio, kick and hi-hat; every note that rings past the loop's end is wrapped to its
start, so the loop joins without a seam. MenuMusic, the main menu's, is calmer: a 21-second
loop (eight bars at 90 beats a minute: C, G, A minor, F twice) of soft bass, pad and a slow arpeggio, no drums,
wrapped the same way. Crash is a short thump of a car hitting something: a
falling low tone, a burst of noise and a few metallic partials. The props' sounds are shorter
knocks: a hollow plastic bonk (cones and bins), a ringing clang (signs, barriers, lamp posts) and
a dry wooden crack (benches). Wavetables and a seeded noise
generator keep the output the same on every run. This script is the source of truth: change it
and re-run it, never edit its output.

    python3 tools/audio/make_clips.py            # writes into content/audio/
    python3 tools/audio/make_clips.py --check    # fails when the checked-in files differ
"""

import argparse
import math
import os
import struct
import sys

RATE = 22050
TABLE_SIZE = 2048


# ----- building blocks -----

def wavetable(harmonics):
    """One cycle of a tone made of (harmonic number, amplitude) pairs, peak 1."""
    table = [sum(a * math.sin(2.0 * math.pi * h * i / TABLE_SIZE) for h, a in harmonics) for i in range(TABLE_SIZE)]
    peak = max(abs(v) for v in table)
    return [v / peak for v in table]


SINE = wavetable([(1, 1.0)])
BASS = wavetable([(1, 1.0), (2, 0.35), (3, 0.1)])
PAD = wavetable([(h, 0.6 / h) for h in range(1, 8)])
PLUCK = wavetable([(1, 1.0), (2, 0.5), (3, 0.3), (4, 0.15), (6, 0.05)])


class Noise:
    """A linear congruential generator: white noise in -1 … 1, the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / 8388608.0 - 1.0


def hz(midi_note):
    return 440.0 * 2.0 ** ((midi_note - 69) / 12.0)


def add_tone(buf, table, start, seconds, freq, gain, attack, release, wrap=True):
    """Adds a note: linear attack, then an exponential fall to 1/1000 over `release` seconds
    after its nominal length."""
    n = len(buf)
    total = int((seconds + release) * RATE)
    step = freq * TABLE_SIZE / RATE
    phase = 0.0
    attack_n = max(1, int(attack * RATE))
    hold_n = int(seconds * RATE)
    fall = math.log(1000.0) / max(release * RATE, 1.0)
    for k in range(total):
        if k < attack_n:
            env = k / attack_n
        elif k < hold_n:
            env = 1.0
        else:
            env = math.exp(-fall * (k - hold_n))
        i = start + k
        if i >= n:
            if not wrap:
                break
            i %= n
        buf[i] += gain * env * table[int(phase) % TABLE_SIZE]
        phase += step


def to_wav(samples, peak):
    """16-bit PCM mono WAV bytes, scaled so the loudest sample reaches `peak`."""
    top = max(abs(v) for v in samples) or 1.0
    scale = peak / top * 32767.0
    data = b"".join(struct.pack("<h", max(-32768, min(32767, int(round(v * scale))))) for v in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ----- the clips -----

def music():
    beat = 0.5
    bar = 4 * beat
    chords = [(57, [57, 60, 64]), (53, [53, 57, 60]), (48, [55, 60, 64]), (55, [55, 59, 62])]  # Am F C G
    buf = [0.0] * int(len(chords) * bar * RATE)
    noise = Noise(0x5EED)
    for b, (root, triad) in enumerate(chords):
        t0 = b * bar
        # Bass: the root an octave down on beats 1 and 3, with a short octave jump and a push
        # on the offbeat after beats 2 and 4 (start and length in beats).
        for k, (at, length) in enumerate([(0.0, 0.9), (1.0, 0.4), (1.5, 0.9), (2.0, 0.9), (3.0, 0.4), (3.5, 0.9)]):
            note = root if k % 3 == 1 else root - 12
            add_tone(buf, BASS, int((t0 + at * beat) * RATE), length * beat, hz(note), 0.34, 0.005, 0.08)
        # Pad: the triad held for the bar, fading in and out.
        for note in triad:
            add_tone(buf, PAD, int(t0 * RATE), bar - 0.3, hz(note), 0.06, 0.25, 0.5)
        # Arpeggio: eighth notes up and down the triad, an octave up.
        pattern = [0, 1, 2, 1, 0, 1, 2, 3]
        for e in range(8):
            idx = pattern[e]
            note = triad[idx] + 12 if idx < 3 else triad[0] + 24
            add_tone(buf, PLUCK, int((t0 + e * beat / 2) * RATE), 0.05, hz(note), 0.12, 0.003, 0.18)
        # Kick on beats 1 and 3: a falling sine.
        for at in (0.0, 2.0):
            start = int((t0 + at * beat) * RATE)
            phase = 0.0
            for k in range(int(0.25 * RATE)):
                t = k / RATE
                f = 45.0 + 90.0 * math.exp(-t * 30.0)
                phase += f * TABLE_SIZE / RATE
                buf[(start + k) % len(buf)] += 0.5 * math.exp(-t * 14.0) * SINE[int(phase) % TABLE_SIZE]
        # Hi-hat on every eighth: high-passed noise, short.
        for e in range(8):
            start = int((t0 + e * beat / 2) * RATE)
            last = 0.0
            gain = 0.06 if e % 2 == 0 else 0.035
            for k in range(int(0.05 * RATE)):
                white = noise.next()
                buf[(start + k) % len(buf)] += gain * (white - last) * math.exp(-k / RATE * 90.0)
                last = white
    return buf


def menu_music():
    beat = 60.0 / 90.0
    bar = 4 * beat
    chords = [(48, [55, 60, 64]), (43, [55, 59, 62]), (45, [57, 60, 64]), (41, [57, 60, 65])]  # C G Am F
    buf = [0.0] * int(round(2 * len(chords) * bar * RATE))
    for rep in range(2):
        for b, (root, triad) in enumerate(chords):
            t0 = (rep * len(chords) + b) * bar
            # Bass: the root on beat 1, its fifth on beat 3, long and soft.
            add_tone(buf, BASS, int(t0 * RATE), 1.8 * beat, hz(root - 12), 0.30, 0.02, 0.4)
            add_tone(buf, BASS, int((t0 + 2 * beat) * RATE), 1.8 * beat, hz(root - 5), 0.22, 0.02, 0.4)
            # Pad: the triad held for the bar, slow in and out.
            for note in triad:
                add_tone(buf, PAD, int(t0 * RATE), bar - 0.4, hz(note), 0.07, 0.6, 0.9)
            # Arpeggio: quarter notes up the triad, an octave up; the second time round it climbs
            # one note further.
            pattern = [0, 1, 2, 1] if rep == 0 else [0, 1, 2, 3]
            for e, idx in enumerate(pattern):
                note = triad[idx] + 12 if idx < 3 else triad[0] + 24
                add_tone(buf, PLUCK, int((t0 + e * beat) * RATE), 0.12, hz(note), 0.10, 0.004, 0.45)
    return buf


def crash():
    n = int(0.8 * RATE)
    buf = [0.0] * n
    noise = Noise(0xC7A5)
    low = 0.0
    phase = 0.0
    partials = [(420.0, 0.18, 11.0), (1130.0, 0.12, 14.0), (1870.0, 0.08, 18.0), (2960.0, 0.05, 24.0)]
    phases = [0.0] * len(partials)
    for k in range(n):
        t = k / RATE
        f = 35.0 + 55.0 * math.exp(-t * 12.0)
        phase += f * TABLE_SIZE / RATE
        thump = 0.9 * math.exp(-t * 7.0) * SINE[int(phase) % TABLE_SIZE]
        low += (noise.next() - low) * 0.25
        burst = 0.7 * math.exp(-t * 22.0) * low
        metal = 0.0
        for p, (freq, gain, decay) in enumerate(partials):
            phases[p] += freq * TABLE_SIZE / RATE
            metal += gain * math.exp(-t * decay) * SINE[int(phases[p]) % TABLE_SIZE]
        attack = min(1.0, k / (0.002 * RATE))
        buf[k] = attack * (thump + burst + metal)
    return buf


def knock(seconds, seed, body_hz, body_decay, partials, noise_gain, noise_decay, smooth):
    """A short hit: a body tone falling a little in pitch, resonant partials (frequency, gain,
    decay per second) and a burst of low-passed noise (`smooth` 0…1: how much is let through)."""
    n = int(seconds * RATE)
    buf = [0.0] * n
    noise = Noise(seed)
    low = 0.0
    phase = 0.0
    phases = [0.0] * len(partials)
    for k in range(n):
        t = k / RATE
        phase += body_hz * (1.0 + 0.3 * math.exp(-t * 40.0)) * TABLE_SIZE / RATE
        value = math.exp(-t * body_decay) * SINE[int(phase) % TABLE_SIZE]
        for p, (freq, gain, decay) in enumerate(partials):
            phases[p] += freq * TABLE_SIZE / RATE
            value += gain * math.exp(-t * decay) * SINE[int(phases[p]) % TABLE_SIZE]
        low += (noise.next() - low) * smooth
        value += noise_gain * math.exp(-t * noise_decay) * low
        buf[k] = min(1.0, k / (0.001 * RATE)) * value
    return buf


def prop_plastic():
    return knock(0.35, 0x9A57, 210.0, 26.0, [(530.0, 0.35, 30.0), (910.0, 0.2, 38.0)], 0.6, 45.0, 0.35)


def prop_metal():
    return knock(0.7, 0x3E7A, 160.0, 18.0, [(740.0, 0.4, 6.0), (1385.0, 0.3, 8.0), (2210.0, 0.18, 11.0),
                                             (3120.0, 0.1, 15.0)], 0.5, 60.0, 0.6)


def prop_wood():
    return knock(0.4, 0x00D5, 120.0, 22.0, [(380.0, 0.3, 28.0), (640.0, 0.15, 35.0)], 0.9, 30.0, 0.2)


def files():
    return {"GameMusic.wav": to_wav(music(), 0.7), "MenuMusic.wav": to_wav(menu_music(), 0.6),
            "Crash.wav": to_wav(crash(), 0.9),
            "PropPlastic.wav": to_wav(prop_plastic(), 0.8), "PropMetal.wav": to_wav(prop_metal(), 0.7),
            "PropWood.wav": to_wav(prop_wood(), 0.8)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "audio"))
    parser.add_argument("--check", action="store_true", help="compare with the files in --out instead of writing")
    args = parser.parse_args()
    stale = []
    for name, data in sorted(files().items()):
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            os.makedirs(args.out, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("out of date (re-run tools/audio/make_clips.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
