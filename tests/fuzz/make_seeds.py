#!/usr/bin/env python3
"""Writes the seed corpus of the host fuzzer into corpus/.

Each seed is a byte stream in the fuzzer's own encoding (host_fuzzer.cpp,
byte_reader.h), written so that every kind of host call appears at least
once: every opcode with and without a buffer, every text request, parameter
traffic with the awkward floats on every index, blocks of every shape and
layout, several instances. The fuzzer mutates from here.

Run it after changing the encoding; the diff of corpus/ is the review.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

# Low nibble of a step's first byte: what the step does.
DISPATCH_ANY = 0      # the opcode follows in the encoding of hostOpcode
PARAM_TEXT = 4
SET_PARAMETER = 6
GET_PARAMETER = 8
PROCESS = 9
CLOSE = 12
DISPATCH_KNOWN = 13   # the opcode follows as one byte, 0..80

AWKWARD_COUNT = 34    # entries of ByteReader::hostFloat's table


def step(slot, action):
    return bytes([(slot << 4) | action])


def index_byte(index):
    # parameterIndex maps a byte c below 192 to c % (numParams + 4) - 2; for
    # c below 7 that is c - 2 in every edition.
    assert -2 <= index <= 4
    return bytes([index + 2])


def i32(value):
    return struct.pack("<i", value)


def u32(value):
    return struct.pack("<I", value)


def raw_float(value):
    return bytes([200]) + struct.pack("<f", value)   # choice 160..223: any bit pattern


def awkward(k):
    return bytes([k])                                # choice below 160: the table


def dispatch(opcode, index=0, value=0, opt=None, buffer=True, extra=b""):
    """A known opcode with an exact 32-bit index and a small value."""
    body = step(0, DISPATCH_KNOWN) + bytes([opcode])
    body += b"\x00" + i32(index)                     # even byte: the index as 32 bits
    body += bytes([3, value & 0xFF])                 # hostValue choice 3: one byte
    body += raw_float(0.0) if opt is None else raw_float(opt)
    body += bytes([1 if buffer else 0])              # giveBuffer
    return body + extra


def text_in_known(k):
    return bytes([k])                                # inputText choice below 96


def text_in(raw):
    assert len(raw) < 72 and 0 not in raw
    return bytes([200, len(raw)]) + raw


def process(frames_choice, frames_extra=b"", layout=0, accumulate=False, kind=1, seed=12345, slot=0):
    return (step(slot, PROCESS) + bytes([frames_choice]) + frames_extra + bytes([layout])
            + bytes([0 if accumulate else 1]) + bytes([kind]) + u32(seed))


# What a request with a buffer reads after the common fields, for the
# requests whose buffer is built from the stream.
EXTRA_WITH_BUFFER = {
    4: bytes([10]),            # effSetProgramName: "Default"
    27: bytes([2]),            # effString2Parameter: "2in2out"
    51: bytes([0]),            # effCanDo: "plugAsChannelInsert"
    24: bytes([16]),           # effSetChunk: 16 bytes
    25: bytes([1, 0]) + u32(0x00403C90),   # effProcessEvents: one note-on
    42: bytes([2, 3, 2, 3]),   # effSetSpeakerArrangement: stereo in and out
}


def seeds():
    out = {}

    # Every opcode 0..80 with a buffer where the request has one, then
    # without; effClose (1) is left to the end.
    s = b""
    for opcode in range(81):
        if opcode != 1:
            s += dispatch(opcode, buffer=True, extra=EXTRA_WITH_BUFFER.get(opcode, b""))
            s += dispatch(opcode, buffer=False)
    s += step(0, DISPATCH_KNOWN) + bytes([1])
    out["every-opcode"] = s

    # What a host asks on load: names, versions, category, programs, then
    # every parameter's name, label and display.
    s = dispatch(0)
    s += dispatch(10, opt=48000.0) + dispatch(11, value=255)
    for opcode in (45, 47, 48, 49, 58, 35, 22, 52, 78, 79, 3, 5, 29):
        s += dispatch(opcode)
    for index in range(-2, 5):
        for what in range(3):
            s += step(0, PARAM_TEXT) + bytes([what]) + index_byte(index)
    s += dispatch(12, value=1) + dispatch(71) + process(4, b"\x00\x02", kind=1)
    s += dispatch(72) + dispatch(12, value=0)
    out["host-load"] = s

    # Every awkward float on every index, each followed by a read-back and
    # the three texts.
    s = b""
    for k in range(AWKWARD_COUNT):
        for index in range(-2, 5):
            s += step(0, SET_PARAMETER) + index_byte(index) + awkward(k)
            s += step(0, GET_PARAMETER) + index_byte(index)
            s += step(0, PARAM_TEXT) + bytes([2]) + index_byte(index)
    out["parameters-awkward"] = s

    # Blocks of every shape and layout: none, one, short, long, negative,
    # INT32_MIN and its neighbour, through both process entries.
    s = b""
    shapes = [(0, b""), (1, b""), (2, b"\x3f"), (4, b"\x00\x10"), (6, b"\x07"), (7, b""), (8, b""),
              (9, i32(-(2 ** 31) + 5))]
    for frames_choice, extra in shapes:
        for layout in range(3):
            for accumulate in (False, True):
                s += process(frames_choice, extra, layout, accumulate, kind=layout + 1)
    out["process-shapes"] = s

    # Loud and non-finite input on awkward controls.
    s = b""
    for k in (0, 13, 21, 28, 30, 33):
        for index in range(0, 5):
            s += step(0, SET_PARAMETER) + index_byte(index) + awkward(k)
        for kind in range(5):
            s += process(4, b"\x00\x01", layout=kind % 3, kind=kind, seed=k + 1)
    out["process-awkward-controls"] = s

    # Several instances, closed and made again, one refused by a host that
    # answers version 0 (version answers: 0 our host's, 1 zero, 2 one, 3 -1).
    s = step(1, DISPATCH_KNOWN) + b"\x00"            # slot 1 is empty: opens it
    s += step(2, DISPATCH_KNOWN) + b"\x03"           # slot 2, version answer -1
    s += process(4, b"\x40\x00", slot=1) + process(4, b"\x40\x00", slot=2)
    s += step(1, CLOSE) + step(1, DISPATCH_KNOWN) + b"\x01"   # reopened: a host answering 0 gets none
    s += step(1, DISPATCH_KNOWN) + b"\x00"
    s += step(2, DISPATCH_KNOWN) + b"\x01"           # effClose through the dispatcher
    s += step(0, CLOSE) + step(0, CLOSE) + b"\x02"
    out["instances"] = s

    # Program names: long, short, empty, odd bytes, and reading them back.
    s = b""
    for text in (text_in(b"x" * 71), text_in(b"short"), text_in(b""), text_in(bytes(range(1, 40))),
                 text_in_known(11), text_in_known(10)):
        s += dispatch(4, extra=text) + dispatch(5) + dispatch(29)
    out["program-names"] = s

    # canDo and string2parameter with every known string.
    s = b""
    for k in range(12):
        s += dispatch(51, extra=text_in_known(k)) + dispatch(27, index=k % 4, extra=text_in_known(k))
    out["text-in"] = s

    # Records: events, speaker arrangements, chunks, properties.
    s = dispatch(25, extra=bytes([4]) + b"".join(bytes([d]) + u32(0x00403C90) for d in range(4)))
    s += dispatch(25, extra=b"\x00")
    s += dispatch(42, extra=bytes([2, 3, 2, 3]))     # stereo in, stereo out
    s += dispatch(42, extra=bytes([8, 5, 0, 0]))
    s += dispatch(69) + dispatch(24, extra=b"\x40") + dispatch(23) + dispatch(56, index=1)
    s += dispatch(33, index=0) + dispatch(34, index=1) + dispatch(13) + dispatch(66)
    out["records"] = s

    # Odd opcodes: negative, INT32_MIN, REAPER's 0xDEADBEEF, 30514, just past 80.
    s = b""
    for choice in (0xF0, 0xF1, 0xF2, 0xF3):
        s += step(0, DISPATCH_ANY) + bytes([choice]) + b"\x00" + i32(0) + b"\x00" + raw_float(0.0) + b"\x01"
    s += step(0, DISPATCH_ANY) + bytes([0xF4, 0]) + b"\x00" + i32(0) + b"\x00" + raw_float(0.0) + b"\x01"
    out["odd-opcodes"] = s

    return out


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in os.listdir(CORPUS):
        if name.startswith("seed-"):
            os.remove(os.path.join(CORPUS, name))
    for name, data in sorted(seeds().items()):
        with open(os.path.join(CORPUS, "seed-" + name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
