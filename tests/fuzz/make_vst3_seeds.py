#!/usr/bin/env python3
"""Writes the seed corpus of the VST3 fuzzer into corpus-vst3/.

Each seed is a byte stream in vst3_fuzzer.cpp's encoding (ByteReader from
byte_reader.h): the edition byte, then steps whose first byte modulo 8
chooses the call. Together they reach every step for every edition: states
of raw bytes and of record shape, parameter sets and texts, blocks with
queues, in place and odd layouts, activations. The fuzzer mutates from here.

Run it after changing the encoding; the diff of corpus-vst3/ is the review.
"""
from seed_writer import record_values, u16, write_corpus

RAW_STATE, RECORD_STATE, SET, TEXT, PROCESS, ROUND_TRIP, ACTIVE = 0, 1, 2, 3, 4, 6, 7


def raw_state(data, chunk=3):
    return bytes([RAW_STATE, len(data)]) + data + bytes([chunk])


def record_state(values):
    # version, edition and count as the module's own (choices below 200)
    out = bytes([RECORD_STATE, 0, 0, 0, 0])
    return out + record_values(values)


def set_param(index, float_choice):
    return bytes([SET, index, 0, float_choice])


def text(index, float_choice):
    return bytes([TEXT, index, 0, float_choice, index])


def process(frames, layout, queues):
    out = bytes([PROCESS]) + u16(frames) + bytes([layout, len(queues)])
    for index, points in queues:
        out += bytes([index, len(points)])
        for where, choice in points:
            out += bytes([where, 0, choice])
    return out


def seeds():
    for edition in range(3):
        params = 3 if edition == 0 else 6
        head = bytes([edition])
        yield f"e{edition + 1}-states", head + raw_state(b"LMV3" + bytes(12)) + raw_state(b"") + \
            record_state([40000] * params) + record_state([None] * params) + bytes([ROUND_TRIP])
        yield f"e{edition + 1}-parameters", head + b"".join(
            set_param(i, c) + text(i, c) for i in range(params + 2) for c in (0, 5, 9, 28, 30))
        yield f"e{edition + 1}-blocks", head + process(512, 0, [(0, [(0, 3), (100, 4)]), (1, [(199, 2)])]) + \
            process(300, 1, [(2, [(50, 30)])]) + process(0, 32, []) + process(64, 2 | 16, []) + \
            process(64, 4, [(0, [(0, 2)])]) + process(64, 8, []) + bytes([ACTIVE, 0, ACTIVE, 1]) + \
            process(4096, 0, [(i, [(10 * i, i)]) for i in range(4)])


if __name__ == "__main__":
    write_corpus("corpus-vst3", seeds())
