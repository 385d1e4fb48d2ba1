#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz corpora (python3 fuzz/make_seeds.py): saves with a sound
header and awkward city tags, for every target; set_command's seeds add a command in front."""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TAG = b"CITY\x94"
TURN, YEAR, COUNT, LIST = 822, 826, 1058, 1062
SOUND = LIST + 4 * 83  # count 0: the list is empty and the table ends here


def header(size, count=0, turn=140, year=250, seed=1):
    rng = random.Random(seed)
    save = bytearray(rng.randrange(256) for _ in range(size))
    struct.pack_into("<hxxh", save, TURN, turn, year)
    struct.pack_into("<i", save, COUNT, count)
    return save


def city(save, position, name=b"Rome", end=True):
    save[position:position + 5] = TAG
    save[position + 8:position + 8 + len(name)] = name
    if end:
        save[position + 8 + len(name)] = 0


def saves():
    s = header(8192)
    for position in range(SOUND, len(s) - 4, 5):
        s[position:position + 5] = TAG
    yield "back-to-back-8k", s
    s = header(65536, seed=2)
    for position in range(SOUND, len(s) - 4, 5):
        s[position:position + 5] = TAG
    yield "back-to-back-64k", s
    s = header(16384, seed=3)
    city(s, 1500, b"A" * 20)
    s[1508:] = b"x" * (len(s) - 1508)  # the name runs to the end of the file
    yield "name-to-the-end", s
    s = header(SOUND + 8, seed=4)
    city(s, len(s) - 5, end=False)
    yield "tag-at-the-end", s
    s = header(3000, seed=5)
    city(s, LIST + 4 * 10, b"Table")
    yield "city-in-the-advance-table", s
    s = header(3000, seed=6)
    city(s, TURN + 148, b"Turn")  # its culture field lies on the turn
    city(s, TURN, b"OnTurn")
    yield "city-on-the-turn", s
    for count in (-60, -59, -1):
        s = header(3000, count=count, seed=7)
        city(s, 2000, b"Troy")
        yield "count%d" % count, s


def command(rng):
    """flags, turn, player, grants, withdraws, city edits: as set_command_fuzzer.cpp reads them."""
    out = bytearray([rng.randrange(8), rng.randrange(256), rng.choice([1, 1, 0, 31])])
    for _ in range(2):
        n = rng.randrange(4)
        out += bytes([n] + [rng.randrange(82) for _ in range(n)])
    n = rng.randrange(1, 4)
    out.append(n)
    for _ in range(n):
        fields = rng.randrange(4)
        out += bytes([rng.choice([0, 1, 2, 0x80, 0x81]), fields])
        for _ in range(fields + 1):
            out.append(rng.randrange(12))
            out += struct.pack(">i", rng.randrange(-2**31, 2**31))
    return out


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    assert len(data) <= 65536
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


rng = random.Random(42)
for name, save in saves():
    write("load_sequence", name, save)
    write("window_load", name, save)
    if len(save) + 64 <= 65536:
        write("set_command", name, command(rng) + save)
for name in ("two-cities", "cities-at-the-edges", "turn-600"):
    with open(os.path.join(HERE, "corpus", "load_sequence", name), "rb") as f:
        write("set_command", name, command(rng) + f.read())
