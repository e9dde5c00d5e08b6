#!/usr/bin/env python3
"""Writes the program's own alarm sound, resources/media/RingIn.wav: two short rings of
two tones each and a pause, 16-bit mono at 22,050 Hz. The alarm plays it in a loop when
no sound of the user's or of the desktop is found. Run from the repository's top folder."""
import math
import struct
import wave

RATE = 22050


def tone(frequencies, seconds, volume=0.45):
    count = int(RATE * seconds)
    samples = []
    for i in range(count):
        t = i / RATE
        # A quick rise and a soft fall keep the ring free of clicks.
        envelope = min(1.0, t / 0.01) * min(1.0, (seconds - t) / 0.05)
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        samples.append(int(32767 * volume * envelope * value))
    return samples


def silence(seconds):
    return [0] * int(RATE * seconds)


def main():
    samples = []
    for _ in range(2):
        samples += tone([880, 1320], 0.18) + silence(0.06) + tone([660, 990], 0.18) + silence(0.12)
    samples += silence(0.5)
    with wave.open("resources/media/RingIn.wav", "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples))


if __name__ == "__main__":
    main()
