"""The sound headless-run captures with --audio, read back with Python's wave module."""
import array
import math
import sys
import wave

RATE = 44100


def read_capture(path):
    """The capture's frame count and its left channel; ends the test if the format is not the device's."""
    with wave.open(str(path), "rb") as wav:
        if (wav.getnchannels(), wav.getsampwidth(), wav.getframerate()) != (2, 2, RATE):
            sys.exit(f"format {wav.getnchannels()} channels, {wav.getsampwidth()} bytes, {wav.getframerate()} Hz")
        frames = wav.getnframes()
        data = wav.readframes(frames)
    samples = array.array("h")
    samples.frombytes(data)
    if sys.byteorder != "little":
        samples.byteswap()
    return frames, samples[0::2]


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0
