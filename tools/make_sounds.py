#!/usr/bin/env python3
"""Writes the game's four short sound effects as 16-bit mono WAV files into assets/audio/.

The sounds are synthesised, so the repository carries the recipe with the files and they can
be tuned and written again: ./tools/make_sounds.py [output folder]. The output is the same
bit for bit on every run (the noise is seeded).
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def envelope(t, length, attack=0.004):
    """A fast attack and an exponential fall that reaches silence at the end."""
    if t < attack:
        return t / attack
    fall = (t - attack) / max(length - attack, 1e-6)
    return math.exp(-5.0 * fall) * (1.0 - fall)


def tone(length, freq_from, freq_to, harmonics=(1.0,), noise=0.0, seed=1):
    rng = random.Random(seed)
    out = []
    phase = 0.0
    count = int(length * RATE)
    for i in range(count):
        t = i / RATE
        freq = freq_from + (freq_to - freq_from) * (i / count)
        phase += 2.0 * math.pi * freq / RATE
        v = sum(a * math.sin(phase * (k + 1)) for k, a in enumerate(harmonics))
        v = v / sum(harmonics) + noise * (rng.random() * 2.0 - 1.0)
        out.append(v * envelope(t, length))
    return out


def sounds():
    return {
        # the runner's hand presses a button: a short, dull click
        "press.wav": tone(0.07, 900, 520, harmonics=(1.0, 0.35, 0.15), noise=0.25, seed=2),
        # a button starts to move: a light rising blip
        "move.wav": tone(0.12, 480, 880, harmonics=(1.0, 0.2)),
        # a button lands in a socket: a bright two-harmonic pop
        "jump.wav": tone(0.16, 660, 990, harmonics=(1.0, 0.5, 0.25)),
        # a bullet is taken up by a target: a low falling thud
        "pool.wav": tone(0.14, 320, 140, harmonics=(1.0, 0.4), noise=0.1, seed=3),
    }


def write(path, samples, peak=0.8):
    top = max(1e-9, max(abs(s) for s in samples))
    frames = b"".join(struct.pack("<h", int(round(s / top * peak * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "audio")
    os.makedirs(folder, exist_ok=True)
    for name, samples in sounds().items():
        write(os.path.join(folder, name), samples)
        print(f"{os.path.join(folder, name)}: {len(samples) / RATE:.3f} s")


if __name__ == "__main__":
    main()
