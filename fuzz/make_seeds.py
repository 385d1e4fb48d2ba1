#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz corpora (python3 fuzz/make_seeds.py): saves with a sound
header and awkward city tags, for every target; set_command's seeds add a command in front,
save_diff's the edits of the copy compared."""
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


def diff_edits(rng, tags=(), only_the_model=False):
    """flags, turn, players, advances, city fields, bytes, length: as save_diff_fuzzer.cpp reads
    them. Byte edits land on the tags given, so that cities go, move or change their names."""
    flags = rng.randrange(8) | rng.choice([0, 0x20]) | (0 if only_the_model else rng.randrange(1, 4) << 3)
    out = bytearray([flags]) + struct.pack("<HI", rng.randrange(600), rng.choice([2, 0xFFFFFFFF, 0]))
    n = rng.randrange(4)
    out += bytes([n] + [rng.randrange(256) for _ in range(2 * n)])
    n = rng.randrange(1, 4)
    out.append(n)
    for _ in range(n):
        out += struct.pack("<HBi", rng.randrange(8), rng.randrange(12), rng.randrange(-2**31, 2**31))
    if only_the_model:
        return out + bytes([0, 0])
    n = min(len(tags), 3)
    out.append(n)
    for position in rng.sample(list(tags), n):
        out += struct.pack("<HB", position + rng.choice([0, 4, 8]), rng.randrange(256))
    return out + bytes([rng.randrange(256)])


def tags_of(save):
    return [j for j in range(1, len(save) - 4) if save[j:j + 5] == TAG]


def report_seeds(name, save):
    """info_report's first byte picks the form: each save as text and as JSON."""
    for form, bit in (("", 0), ("-json", 0x40)):
        write("info_report", name + form, bytes([save[0] & ~0x40 | bit]) + bytes(save[1:]))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    assert len(data) <= 65536
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def diff_seeds(rng, name, save):
    write("save_diff", name, diff_edits(rng, tags_of(save)) + save)
    write("save_diff", name + "-model-only", diff_edits(rng, only_the_model=True) + save)


rng = random.Random(42)
diff_rng = random.Random(43)
for name, save in saves():
    for target in ("load_sequence", "window_load", "image_edit"):
        write(target, name, save)
    report_seeds(name, save)
    if len(save) + 64 <= 65536:
        write("set_command", name, command(rng) + save)
        diff_seeds(diff_rng, name, save)
for name in ("two-cities", "cities-at-the-edges", "turn-600"):
    with open(os.path.join(HERE, "corpus", "load_sequence", name), "rb") as f:
        write("set_command", name, command(rng) + f.read())
# The hand-made saves of load_sequence, for the targets in memory too.
for name in ("two-cities", "cities-at-the-edges", "turn-600", "back-to-back-tags", "count-negative",
             "count-past-the-end", "no-cities", "short-header"):
    with open(os.path.join(HERE, "corpus", "load_sequence", name), "rb") as f:
        save = f.read()
    write("image_edit", name, save)
    report_seeds(name, save)
    diff_seeds(diff_rng, name, save)
