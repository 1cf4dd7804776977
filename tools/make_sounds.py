#!/usr/bin/env python3
"""Writes the game's sound effects and its music loop as 16-bit mono WAV files into assets/audio/.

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
        # a coin reaches the counter: two quick bright notes
        "coin.wav": coin(),
        # a drum or a jackpot cube bursts: a noisy crack over a low boom
        "burst.wav": burst(),
        # the runner is thrown back by an obstacle: a heavy thud with a metal ring
        "hit.wav": hit(),
        # the runner passes a gate: a rising sweep ending on a chime
        "gate.wav": gate(),
        # a tap on the interface: a very short click
        "tap.wav": tone(0.035, 1800, 1400, harmonics=(1.0, 0.3), noise=0.15, seed=5),
        # the level is won: a rising four-note fanfare
        "levelend.wav": fanfare(),
        # the music: four bars that loop without a seam
        "music.wav": music(),
    }


def notes(parts):
    """Concatenates (length, frequency, harmonics) notes, each with its own envelope."""
    out = []
    for length, freq, harmonics in parts:
        out += tone(length, freq, freq, harmonics=harmonics)
    return out


def coin():
    return notes([(0.07, 1318.5, (1.0, 0.3)), (0.2, 1975.5, (1.0, 0.3, 0.1))])


def burst(length=0.38):
    rng = random.Random(7)
    out, low, phase = [], 0.0, 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        low += (rng.random() * 2.0 - 1.0 - low) * 0.25
        phase += 2.0 * math.pi * (55.0 + 90.0 * math.exp(-t * 20.0)) / RATE
        v = 0.8 * low * math.exp(-t * 14.0) + 0.9 * math.sin(phase) * math.exp(-t * 9.0)
        out.append(v * envelope(t, length, attack=0.002))
    return out


def hit(length=0.28):
    rng = random.Random(9)
    out, phase = [], 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        phase += 2.0 * math.pi * (70.0 + 120.0 * math.exp(-t * 30.0)) / RATE
        ring = math.sin(2.0 * math.pi * 1240.0 * t) * 0.25 * math.exp(-t * 18.0)
        v = math.sin(phase) + ring + 0.3 * (rng.random() * 2.0 - 1.0) * math.exp(-t * 60.0)
        out.append(v * envelope(t, length, attack=0.002))
    return out


def gate():
    return tone(0.16, 400, 1200, harmonics=(1.0, 0.25), noise=0.05, seed=11) + tone(0.22, 1568, 1568, harmonics=(1.0, 0.4, 0.2))


def fanfare():
    c5, e5, g5, c6 = 523.25, 659.25, 783.99, 1046.5
    bright = (1.0, 0.5, 0.25, 0.12)
    return notes([(0.12, c5, bright), (0.12, e5, bright), (0.12, g5, bright), (0.6, c6, bright)])


def music(bpm=120, bars=4):
    """C, A minor, F, G: an arpeggio in eighths over a bass in quarters and a soft off-beat tick.
    Every note ends before the loop does, so the end joins the start without a click."""
    beat = 60.0 / bpm
    length = bars * 4 * beat
    count = int(round(length * RATE))
    out = [0.0] * count
    chords = [(130.81, (261.63, 329.63, 392.0)), (110.0, (220.0, 261.63, 329.63)),
              (87.31, (174.61, 220.0, 261.63)), (98.0, (196.0, 246.94, 293.66))]
    rng = random.Random(13)

    def add(start, note):
        first = int(start * RATE)
        for k, v in enumerate(note):
            if first + k < count:
                out[first + k] += v

    for bar, (bass, arp) in enumerate(chords[:bars]):
        for q in range(4):
            add((bar * 4 + q) * beat, [0.5 * v for v in tone(beat * 0.9, bass, bass, harmonics=(1.0, 0.5, 0.2))])
        pattern = [arp[0], arp[1], arp[2], arp[1] * 2, arp[2], arp[1], arp[0] * 2, arp[2]]
        for e, f in enumerate(pattern):
            add((bar * 4 + e * 0.5) * beat, [0.28 * v for v in tone(beat * 0.45, f, f, harmonics=(1.0, 0.3, 0.1))])
        for q in range(4):
            tick = [0.06 * (rng.random() * 2.0 - 1.0) * math.exp(-i / RATE * 120.0) for i in range(int(0.04 * RATE))]
            add((bar * 4 + q + 0.5) * beat, tick)
    return out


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
