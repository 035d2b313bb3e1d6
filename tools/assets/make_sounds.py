#!/usr/bin/env python3
"""Synthesises the game's sounds into assets/Sounds/ (44.1 kHz, 16-bit mono WAV).

Pure Python (no numpy); every random draw is seeded, so the files are the same on
every run.

  button   a plastic click                         ~50 ms
  stop     a reel landing: thunk plus latch        ~280 ms
  win      a bright bell arpeggio and chord        ~1.2 s (played at volume 0.3)
  credit   a coin tick, one per count-up step      60 ms
  reel_0   spinning reels, seamless loop           0.96 s (32 strip clicks, 30 ms apart)
  reel_1   spinning reels, another texture, loop   1.08 s (36 clicks)

The loops are seamless because every tone in them has a whole number of cycles per
loop, the noise is filtered circularly, and click tails that run past the end wrap
round to the start.

    python3 tools/assets/make_sounds.py [--out assets/Sounds]
"""

from __future__ import annotations

import argparse
import math
import random
import struct
import wave
from pathlib import Path

SR = 44100
TAU = 2 * math.pi


def silence(seconds: float) -> list[float]:
    return [0.0] * int(round(seconds * SR))


def add(buf: list[float], src: list[float], at: float = 0.0, gain: float = 1.0,
        wrap: bool = False) -> None:
    start = int(round(at * SR))
    n = len(buf)
    for i, v in enumerate(src):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            break
        buf[j] += v * gain


def tone(freq: float, seconds: float, decay: float, attack: float = 0.002,
         phase: float = 0.0, sweep_to: float | None = None, sweep_time: float = 0.05):
    """A sine with an exponential decay (time constant `decay`) and a short attack."""
    out = []
    ph = phase
    for i in range(int(seconds * SR)):
        t = i / SR
        f = freq
        if sweep_to is not None:
            k = min(t / sweep_time, 1.0)
            f = freq + (sweep_to - freq) * (1 - (1 - k) ** 2)
        ph += TAU * f / SR
        env = math.exp(-t / decay) * (min(t / attack, 1.0) if attack > 0 else 1.0)
        out.append(math.sin(ph) * env)
    return out


def bell(freq: float, seconds: float, decay: float, bright: float = 1.0):
    """A struck bell-like note: a few partials, the high ones dying faster."""
    partials = [(1.0, 1.0, 1.0), (2.0, 0.35 * bright, 0.6), (3.0, 0.14 * bright, 0.4),
                (4.16, 0.07 * bright, 0.3)]
    out = [0.0] * int(seconds * SR)
    for mult, amp, dk in partials:
        if freq * mult > 16000:
            continue
        add(out, tone(freq * mult, seconds, decay * dk, 0.0015), 0.0, amp)
    return out


class Noise:
    def __init__(self, seed: int):
        self.rnd = random.Random(seed)

    def white(self, n: int) -> list[float]:
        return [self.rnd.uniform(-1, 1) for _ in range(n)]


def lowpass(x: list[float], cutoff: float, circular: bool = False) -> list[float]:
    a = 1 - math.exp(-TAU * cutoff / SR)
    y, out = 0.0, []
    passes = 2 if circular else 1
    for p in range(passes):
        out = []
        for v in x:
            y += a * (v - y)
            out.append(y)
    return out


def highpass(x: list[float], cutoff: float, circular: bool = False) -> list[float]:
    low = lowpass(x, cutoff, circular)
    return [a - b for a, b in zip(x, low)]


def bandpass(x, lo, hi, circular=False):
    return highpass(lowpass(x, hi, circular), lo, circular)


def envelope(x: list[float], decay: float, attack: float = 0.0005) -> list[float]:
    return [v * math.exp(-(i / SR) / decay) * min((i / SR) / attack, 1.0) if attack else
            v * math.exp(-(i / SR) / decay) for i, v in enumerate(x)]


def fade(x: list[float], fade_in: float = 0.001, fade_out: float = 0.005) -> list[float]:
    n = len(x)
    a, b = int(fade_in * SR), int(fade_out * SR)
    for i in range(min(a, n)):
        x[i] *= i / a
    for i in range(min(b, n)):
        x[n - 1 - i] *= i / b
    return x


def normalise(x: list[float], peak: float) -> list[float]:
    m = max(abs(v) for v in x) or 1.0
    return [v * peak / m for v in x]


def write_wav(path: Path, x: list[float]) -> None:
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                          for v in x)
        w.writeframes(frames)


# ---------------------------------------------------------------- the sounds
def button() -> list[float]:
    nz = Noise(11)
    out = silence(0.05)
    add(out, envelope(highpass(nz.white(int(0.01 * SR)), 2500), 0.0012), 0, 0.7)
    add(out, tone(1900, 0.03, 0.006, 0.0004), 0, 0.55)
    add(out, tone(3700, 0.02, 0.003, 0.0004), 0, 0.2)
    add(out, tone(240, 0.05, 0.012, 0.001), 0, 0.45)
    return normalise(fade(out, 0.0003, 0.008), 0.5)


def stop() -> list[float]:
    nz = Noise(22)
    out = silence(0.28)
    add(out, tone(150, 0.28, 0.055, 0.001, sweep_to=52, sweep_time=0.07), 0, 1.0)
    add(out, tone(300, 0.12, 0.02, 0.001, sweep_to=120, sweep_time=0.05), 0, 0.25)
    add(out, envelope(lowpass(nz.white(int(0.02 * SR)), 1800), 0.004), 0, 0.9)
    # the latch clacks a moment after the drum lands
    add(out, envelope(bandpass(nz.white(int(0.02 * SR)), 1500, 5000), 0.003), 0.018, 0.5)
    add(out, tone(640, 0.1, 0.022, 0.0005), 0.018, 0.22)
    add(out, tone(1310, 0.08, 0.012, 0.0005), 0.018, 0.12)
    return normalise(fade(out, 0.0003, 0.03), 0.6)


def note(name: str) -> float:
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    octave = int(name[-1])
    return 440.0 * 2 ** ((names[name[0]] + 12 * (octave - 4)) / 12)


def win() -> list[float]:
    out = silence(1.25)
    run = [("C6", 0.00), ("E6", 0.075), ("G6", 0.15), ("C7", 0.225), ("G6", 0.33),
           ("C7", 0.405)]
    for n, t in run:
        add(out, bell(note(n), 0.45, 0.16), t, 0.55)
    # the closing chord rings out, with a gentle shimmer
    chord = [("C6", 1.0), ("E6", 0.8), ("G6", 0.75), ("C7", 0.6), ("E7", 0.3)]
    tail = silence(0.75)
    for n, g in chord:
        add(tail, bell(note(n) * 1.002, 0.75, 0.32, 0.8), 0, g * 0.42)
    for i in range(len(tail)):
        tail[i] *= 1 + 0.18 * math.sin(TAU * 9 * i / SR)
    add(out, tail, 0.5)
    # a quick sparkle on top of the chord
    for k, t in enumerate((0.52, 0.56, 0.6, 0.64)):
        add(out, tone(note("C7") * (1.5 + 0.25 * k), 0.12, 0.03, 0.001), t, 0.12)
    return normalise(fade(out, 0.0005, 0.08), 0.85)


def credit() -> list[float]:
    nz = Noise(33)
    out = silence(0.06)
    add(out, tone(2637, 0.06, 0.014, 0.0004), 0, 0.7)
    add(out, tone(3951, 0.05, 0.009, 0.0004), 0.004, 0.45)
    add(out, tone(5274, 0.03, 0.005, 0.0004), 0.004, 0.15)
    add(out, envelope(highpass(nz.white(int(0.004 * SR)), 4000), 0.0008), 0, 0.3)
    return normalise(fade(out, 0.0003, 0.01), 0.4)


def reel_loop(seconds: float, clicks: int, seed: int, click_freq: float, hum_cycles: int,
              accent: bool) -> list[float]:
    n = int(round(seconds * SR))
    nz = Noise(seed)
    out = [0.0] * n
    # the whirr: circularly filtered noise, a hum with whole cycles, swelling with the clicks
    whirr = bandpass(nz.white(n), 120, 1400, circular=True)
    m = max(abs(v) for v in whirr)
    for i in range(n):
        swell = 0.75 + 0.25 * math.cos(TAU * clicks * i / n)
        out[i] += whirr[i] / m * 0.22 * swell
        out[i] += 0.12 * math.sin(TAU * hum_cycles * i / n)
        out[i] += 0.05 * math.sin(TAU * 2 * hum_cycles * i / n + 0.7)
    spacing = n // clicks
    rnd = random.Random(seed + 1)
    for k in range(clicks):
        g = 0.75 + rnd.uniform(-0.12, 0.12)
        if accent and k % 2 == 0:
            g *= 1.25
        tick = envelope(bandpass(nz.white(int(0.012 * SR)), 900, 6000), 0.0025)
        body = tone(click_freq * (1 + rnd.uniform(-0.03, 0.03)), 0.02, 0.004, 0.0003)
        at = k * spacing / SR
        add(out, tick, at, 0.6 * g, wrap=True)
        add(out, body, at, 0.5 * g, wrap=True)
    return normalise(out, 0.35)


SOUNDS = {
    "button": button,
    "stop": stop,
    "win": win,
    "credit": credit,
    "reel_0": lambda: reel_loop(0.96, 32, 44, 900, 105, accent=False),
    "reel_1": lambda: reel_loop(1.08, 36, 55, 620, 90, accent=True),
}


def main(argv=None):
    root = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", type=Path, default=root / "assets" / "Sounds")
    args = ap.parse_args(argv)
    args.out.mkdir(parents=True, exist_ok=True)
    for name, fn in SOUNDS.items():
        x = fn()
        write_wav(args.out / f"{name}.wav", x)
        print(f"{name}.wav  {len(x) / SR:.3f} s  peak {max(abs(v) for v in x):.2f}")


if __name__ == "__main__":
    main()
