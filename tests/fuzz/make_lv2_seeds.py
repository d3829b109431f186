#!/usr/bin/env python3
"""Writes the seed corpus of the LV2 fuzzer into corpus-lv2/.

Each seed is a byte stream in lv2_fuzzer.cpp's encoding: a step byte (high
nibble the slot, low nibble the call), then the call's own bytes. Together
they make every call at least once: instances at odd rates, activate,
control ports connected, left unconnected and past the last, awkward
control values, and blocks of every layout and of no frames.

Run it after changing the encoding; the diff of corpus-lv2/ is the review.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus-lv2")

INSTANTIATE, CLEANUP, ACTIVATE, CONNECT_CONTROL, SET_CONTROL, CONNECT_FAR, RUN = 0, 1, 2, 3, 4, 5, 6
AWKWARD_COUNT = 34  # entries of ByteReader::hostFloat's table


def step(slot, call):
    return bytes([(slot << 4) | call])


def instantiate(slot, rate_choice=0):
    return step(slot, INSTANTIATE) + bytes([rate_choice])


def connect_all(slot, controls=6):
    return b"".join(step(slot, CONNECT_CONTROL) + bytes([p, 1]) for p in range(controls))


def run(slot, length_choice, layout, fill=b""):
    return step(slot, RUN) + bytes([length_choice, layout]) + fill


def seeds():
    yield "seed-lv2-layouts", (instantiate(0) + connect_all(0) + step(0, ACTIVATE) +
                               b"".join(run(0, n, layout) for n in (1, 4, 7, 9) for layout in range(4)))
    yield "seed-lv2-no-frames", (instantiate(0) + connect_all(0) + step(0, ACTIVATE) +
                                 run(0, 0, 3) + run(0, 0, 0) + run(0, 2, 1))
    awkward = b"".join(step(0, SET_CONTROL) + bytes([c % 6, c]) + run(0, 3, c % 3)
                       for c in range(AWKWARD_COUNT))
    yield "seed-lv2-awkward-controls", instantiate(0) + connect_all(0) + awkward
    yield "seed-lv2-instances", (b"".join(instantiate(s, r) for s in (0, 1) for r in range(8)) +
                                 step(1, CONNECT_FAR) + bytes([0xFF] * 4) + connect_all(1, 10) +
                                 step(0, CLEANUP) + run(1, 5, 2) + step(1, ACTIVATE) + run(1, 5, 0))


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
