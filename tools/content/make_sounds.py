#!/usr/bin/env python3
"""Makes the cats' voices, the coin flight and the main music (content/sounds/).

Everything is synthesised here with the standard library (no samples from anywhere) and is the
same on every run; sox (installed by scripts/setup) only encodes the music to OGG Vorbis and,
for --check, decodes it again. The older short effects come from content/tools/make_sounds.sh.

    python3 tools/content/make_sounds.py           # rewrite the files
    python3 tools/content/make_sounds.py --check   # the music is long enough and loops seamlessly

The music is written onto a ring: a note that rings past the end of the loop carries on at its
start, so the last sample leads into the first as any two neighbours do, and no edge fade is
needed.
"""

import argparse
import array
import math
import os
import random
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "content", "sounds")
MUSIC = os.path.join(OUT, "music_main.ogg")
TWO_PI = 2.0 * math.pi

# ---- helpers ----


def hz(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def write_wav(path, samples, peak=0.85):
    top = max(1e-9, max(abs(s) for s in samples))
    k = peak / top * 32767.0
    data = array.array("h", (int(round(s * k)) for s in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


# ---- voices: one per tier of five cat levels ----

# (base pitch Hz, length s, shimmer: 0 none, 1 a chime, 2 a chord of chimes)
VOICES = [
    (760, 0.30, 0),  # 1-5 plain kittens: a tiny mew
    (660, 0.34, 0),  # 6-10
    (580, 0.38, 0),  # 11-15
    (500, 0.42, 0),  # 16-20 costumed: fuller
    (450, 0.46, 1),  # 21-25 the glowing ones: a chime follows
    (400, 0.50, 1),  # 26-30
    (340, 0.56, 2),  # 31-35 crowned and winged: a shimmering chord
    (290, 0.62, 2),  # 36-40 the legends
]


def meow(base, length, shimmer):
    n = int(length * RATE)
    tail = int(0.5 * RATE) if shimmer else 0
    out = [0.0] * (n + tail)
    phase = 0.0
    for i in range(n):
        u = i / n
        # "mi-aow": up to a third above, then down below the start.
        f = base * (0.92 + 0.42 * math.sin(math.pi * min(1.0, u * 1.6)) ** 0.8 - 0.18 * u * u)
        phase += TWO_PI * f / RATE
        formant = 2300.0 - 1500.0 * u  # bright "ee" opening to "ow"
        env = min(1.0, i / (0.02 * RATE)) * min(1.0, (n - i) / (0.09 * RATE))
        s = 0.0
        for k in range(1, 7):
            a = math.exp(-(((k * f - formant) / 900.0) ** 2)) + 0.6 / k
            s += a * math.sin(k * phase)
        out[i] = s * env * 0.25
    if shimmer:
        notes = [base * 4, base * 5] if shimmer == 1 else [base * 4, base * 5, base * 6, base * 8]
        start = int(n * 0.55)
        for j, f in enumerate(notes):
            at = start + j * int(0.06 * RATE)
            for i in range(len(out) - at):
                t = i / RATE
                out[at + i] += 0.12 * math.exp(-t * 7.0) * (
                    math.sin(TWO_PI * f * t) + 0.3 * math.sin(TWO_PI * f * 2.76 * t))
    return out


def coin_flight():
    # Coins landing in the counter one after another, each a little higher.
    length = int(0.9 * RATE)
    out = [0.0] * length
    for j in range(7):
        at = int(j * 0.085 * RATE)
        f = hz(27 + (j % 4) * 2)
        for i in range(length - at):
            t = i / RATE
            out[at + i] += (0.5 - 0.04 * j) * math.exp(-t * 14.0) * (
                math.sin(TWO_PI * f * t) + 0.4 * math.sin(TWO_PI * f * 2.4 * t))
    return out


# ---- music ----

BEAT = 60.0 / 92.0
BAR = 4 * BEAT
# Chords as semitones from A4; each section is 8 bars.
C, Am, F, G, Em, Dm, E7 = ([-9, -5, -2], [-12, -9, -5], [-16, -12, -9], [-14, -10, -7],
                           [-17, -14, -10], [-19, -16, -12], [-17, -13, -10])
SECTIONS = [
    ("A", [C, Am, F, G, C, Am, F, G]),
    ("A", [C, Am, F, G, C, Am, Dm, G]),
    ("B", [F, G, Em, Am, F, G, C, C]),
    ("C", [Am, F, C, G, Am, F, G, G]),
    ("A", [C, Em, F, G, C, Em, Dm, G]),
    ("B", [F, G, Em, Am, Dm, G, C, C]),
    ("D", [Dm, G, C, Am, Dm, E7, Am, G]),
    ("C", [Am, F, C, G, F, G, C, C]),
    ("A", [C, Am, F, G, Dm, F, G, G]),
]
SCALE = [-9, -7, -5, -4, -2, 0, 2, 3, 5, 7, 8, 10, 12, 14, 15]  # C major around the tune


class Ring:
    def __init__(self, seconds):
        self.n = int(round(seconds * RATE))
        self.buf = [0.0] * self.n

    def add(self, at_seconds, samples, gain=1.0):
        start = int(round(at_seconds * RATE)) % self.n
        buf, n = self.buf, self.n
        first = min(len(samples), n - start)
        for i in range(first):
            buf[start + i] += samples[i] * gain
        for i in range(first, len(samples)):
            buf[(start + i) % n] += samples[i] * gain


_cache = {}


def cached(key, make):
    if key not in _cache:
        _cache[key] = make()
    return _cache[key]


def pad_chord(chord):
    def make():
        length = BAR + 1.2
        n = int(length * RATE)
        out = [0.0] * n
        for semis in chord + [chord[0] + 12]:
            f = hz(semis)
            for detune in (-0.6, 0.6):
                w = TWO_PI * (f + detune) / RATE
                for i in range(n):
                    out[i] += math.sin(w * i)
        a, r = 0.45 * RATE, 1.2 * RATE
        for i in range(n):
            env = min(1.0, i / a) * min(1.0, (n - i) / r)
            out[i] *= env * 0.018
        return out

    return cached(("pad", tuple(chord)), make)


def bass_note(semis):
    def make():
        n = int(1.3 * RATE)
        f = hz(semis)
        w = TWO_PI * f / RATE
        return [(math.sin(w * i) + 0.35 * math.sin(2 * w * i) + 0.12 * math.sin(3 * w * i)) *
                min(1.0, i / 80.0) * math.exp(-i / (0.45 * RATE)) * 0.16 for i in range(n)]

    return cached(("bass", semis), make)


def pluck(semis, bright):
    def make():
        n = int(0.75 * RATE)
        f = hz(semis)
        w = TWO_PI * f / RATE
        out = []
        for i in range(n):
            t = i / RATE
            out.append((math.sin(w * i) + bright * math.exp(-t * 9.0) * math.sin(2 * w * i) +
                        0.2 * math.exp(-t * 14.0) * math.sin(3 * w * i)) *
                       min(1.0, i / 40.0) * math.exp(-t * 4.2) * 0.13)
        return out

    return cached(("pluck", semis, bright), make)


def bell(semis):
    def make():
        n = int(1.4 * RATE)
        f = hz(semis)
        return [(math.sin(TWO_PI * f * i / RATE) + 0.3 * math.sin(TWO_PI * f * 2.76 * i / RATE)) *
                min(1.0, i / 30.0) * math.exp(-i / (0.5 * RATE)) * 0.05 for i in range(n)]

    return cached(("bell", semis), make)


def shaker(rng):
    n = int(0.05 * RATE)
    return [rng.uniform(-1, 1) * math.exp(-i / (0.008 * RATE)) * 0.018 for i in range(n)]


def melody(rng, chord, kind):
    """Eight eighth notes for one bar: chord tones on the beats, steps between; None rests."""
    tones = [s for s in SCALE if (s - chord[0]) % 12 in [(c - chord[0]) % 12 for c in chord]]
    notes = []
    last = rng.choice(tones)
    for k in range(8):
        if kind == "C" and k % 2 == 1:
            notes.append(None)  # the calm section breathes
            continue
        if k == 7 and rng.random() < 0.6:
            notes.append(None)
            continue
        if k % 2 == 0:
            near = sorted(tones, key=lambda s: abs(s - last))[:3]
            last = rng.choice(near)
        else:
            i = SCALE.index(min(SCALE, key=lambda s: abs(s - last)))
            last = SCALE[max(0, min(len(SCALE) - 1, i + rng.choice([-1, 1])))]
        notes.append(last)
    return notes


def music():
    rng = random.Random(22)
    bars = [(kind, chord) for kind, chords in SECTIONS for chord in chords]
    ring = Ring(len(bars) * BAR)
    shakes = [shaker(rng) for _ in range(4)]
    motifs = {}
    for b, (kind, chord) in enumerate(bars):
        t0 = b * BAR
        ring.add(t0, pad_chord(chord))
        root = chord[0] - 12
        ring.add(t0, bass_note(root))
        ring.add(t0 + 2 * BEAT, bass_note(root + 7 if kind != "C" else root))
        if kind in ("B", "D"):
            ring.add(t0 + 3.5 * BEAT, bass_note(root + 12), 0.6)
        # A section's tune repeats with small changes, so it is remembered.
        key = (kind, b % 8, tuple(chord))
        if key not in motifs or rng.random() < 0.35:
            motifs[key] = melody(rng, chord, kind)
        bright = 0.5 if kind != "C" else 0.2
        for k, semis in enumerate(motifs[key]):
            if semis is None:
                continue
            at = t0 + k * BEAT / 2
            ring.add(at, pluck(semis, bright))
            ring.add(at + 0.75 * BEAT, pluck(semis, bright), 0.28)  # a soft echo
        if kind in ("C", "D"):
            for k, semis in enumerate(chord + [chord[1] + 12]):
                ring.add(t0 + k * BEAT, bell(semis + 12))
        if kind != "C":
            for k in range(8):
                ring.add(t0 + k * BEAT / 2, shakes[k % 4], 1.0 if k % 2 else 0.55)
    return ring.buf


# ---- check ----


def decode(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r",
                          str(RATE), "-"], check=True, capture_output=True).stdout
    data = array.array("h")
    data.frombytes(raw)
    if sys.byteorder == "big":
        data.byteswap()
    return data


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


def check():
    data = decode(MUSIC)
    seconds = len(data) / RATE
    problems = []
    if seconds < 180:
        problems.append(f"the music repeats after {seconds:.1f} s (at least 180 s)")
    # The jump from the last sample to the first is no bigger than the steps inside the music.
    steps = sorted(abs(data[i] - data[i - 1]) for i in range(1, len(data), 7))
    typical = steps[int(len(steps) * 0.999)]
    seam = abs(data[0] - data[-1])
    if seam > typical:
        problems.append(f"the loop jumps by {seam} at its seam (steps inside reach {typical})")
    # No gap or swell at the seam: across the loop point the loudness changes as it does across
    # the bar lines inside the music (a quarter second either side).
    quarter = RATE // 4
    bar = BAR * RATE

    def swell(at):
        before = [data[(at - quarter + i) % len(data)] for i in range(quarter)]
        after = [data[(at + i) % len(data)] for i in range(quarter)]
        return rms(after) / max(1.0, rms(before))

    inside = [swell(int(round(b * bar))) for b in range(1, int(round(len(data) / bar)))]
    at_seam = swell(0)
    if not min(inside) <= at_seam <= max(inside):
        problems.append(f"the loudness changes {at_seam:.2f}x at the seam, "
                        f"{min(inside):.2f}x to {max(inside):.2f}x at the bar lines")
    for p in problems:
        print("music:", p)
    if not problems:
        print(f"music: {seconds:.1f} s, seam step {seam} (inside up to {typical}), loudness "
              f"{at_seam:.2f}x across the seam ({min(inside):.2f}x to {max(inside):.2f}x at bar lines)")
    return not problems


# ---- main ----


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    if args.check:
        return 0 if check() else 1
    os.makedirs(OUT, exist_ok=True)
    for tier, (base, length, shimmer) in enumerate(VOICES, start=1):
        write_wav(os.path.join(OUT, f"cat_voice{tier}.wav"), meow(base, length, shimmer))
    write_wav(os.path.join(OUT, "coins.wav"), coin_flight(), peak=0.7)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "music.wav")
        write_wav(wav, music(), peak=0.8)
        subprocess.run(["sox", "-R", "-q", wav, "-C", "3", MUSIC], check=True)
    print("sounds written to", OUT)
    return 0 if check() else 1


if __name__ == "__main__":
    sys.exit(main())
