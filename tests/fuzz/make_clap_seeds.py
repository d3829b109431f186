#!/usr/bin/env python3
"""Writes the seed corpus of the CLAP fuzzer into corpus-clap/.

Each seed is a byte stream in clap_fuzzer.cpp's encoding (ByteReader from
byte_reader.h): the edition byte, then steps whose first byte modulo 8
chooses the call. Together they reach every step for every edition: states
of raw bytes and of record shape, flushes, texts, blocks with events in odd
layouts, lifecycle calls. The fuzzer mutates from here.

Run it after changing the encoding; the diff of corpus-clap/ is the review.
"""
from seed_writer import record_values, u16, write_corpus

RAW_STATE, RECORD_STATE, FLUSH, TEXT, PROCESS, ROUND_TRIP, LIFECYCLE = 0, 1, 2, 3, 4, 6, 7
HALF, ONE, NAN = 128 + 3, 128 + 2, 128 + 11  # hostDouble's awkward values 0.5, 1.0, NaN


def param(index):
    return index + 2  # parameterIndex: choice % (n + 4) - 2


def event(where, index, value, shape=0, extra=b""):
    return bytes([where, param(index), value, shape]) + extra


def raw_state(data, chunk=3, failure=0):
    return bytes([RAW_STATE, len(data)]) + data + bytes([chunk, failure])


def record_state(params, values):
    # version and edition as the module's own (choices below 200)
    out = bytes([RECORD_STATE, 0, 0]) + (bytes([0]) if params == 6 else b"") + bytes([0])
    return out + record_values(values)


def flush(events):
    return bytes([FLUSH, len(events)]) + b"".join(events)


def text(index, value, capacity=32, typed=b"250 Hz"):
    return bytes([TEXT, param(index), value, capacity, len(typed)]) + typed + bytes([param(index)])


def process(frames, layout, events):
    return bytes([PROCESS]) + u16(frames) + bytes([layout, len(events)]) + b"".join(events)


def seeds():
    for edition in range(3):
        params = 3 if edition == 0 else 6
        head = bytes([edition])
        yield f"e{edition + 1}-states", head + raw_state(b"LMV3" + bytes(12)) + raw_state(b"") + \
            raw_state(b"LMV3\x01\x00\x00\x00", 1, 245) + record_state(params, [40000] * params) + \
            record_state(params, [None] * params) + bytes([ROUND_TRIP])
        yield f"e{edition + 1}-parameters", head + b"".join(
            flush([event(0, i, v)]) + text(i, v) + text(i, v, 4, b"-6 dB") for i in range(params + 2)
            for v in (HALF, ONE, NAN, 128))
        yield f"e{edition + 1}-blocks", head + \
            process(512, 0, [event(0, 0, HALF), event(100, 1, ONE), event(199, 2, 128)]) + \
            process(300, 1, [event(50, params - 1, HALF, 2, bytes([6]))]) + process(0, 0, [event(0, 0, ONE)]) + \
            process(64, 2 | 16, []) + process(64, 4, [event(0, 0, HALF, 1, u16(1))]) + process(64, 8, []) + \
            process(64, 32, [event(0, 1, HALF, 8, bytes([20]))]) + \
            bytes([LIFECYCLE, 1, LIFECYCLE, 0, HALF, LIFECYCLE, 2, LIFECYCLE, 4, LIFECYCLE, 3]) + \
            process(4096, 0, [event(10 * i, i, HALF) for i in range(4)])


if __name__ == "__main__":
    write_corpus("corpus-clap", seeds())
