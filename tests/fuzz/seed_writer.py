"""What the VST3 and CLAP seed scripts share: the little-endian and
awkward-value encodings of ByteReader (byte_reader.h), and writing a corpus
folder afresh."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u16(v):
    return struct.pack("<H", v)


def record_values(values):
    # A value of None is left to its default choice; a number is given as is.
    return b"".join(bytes([0]) if v is None else bytes([224]) + u16(v) for v in values)


def write_corpus(folder, seeds):
    """Replaces everything in HERE/folder with seed-NAME files of (name, data) seeds."""
    corpus = os.path.join(HERE, folder)
    os.makedirs(corpus, exist_ok=True)
    for name in os.listdir(corpus):
        os.remove(os.path.join(corpus, name))
    for name, data in seeds:
        with open(os.path.join(corpus, "seed-" + name), "wb") as f:
            f.write(data)
