#!/usr/bin/env python3
"""Writes PlistlibMemory.hpp: a learnt crossover memory in the binary
property-list form, written by Python's own plistlib, so that our reader is
checked against a writer that is not ours. Run from this folder."""
import datetime
import plistlib
import struct

words = b"".join(struct.pack("<IB", n, c) for n, c in [(3, 2), (7, 1), (3131224182, 250)])
letters = b"".join(struct.pack("<QH", k, c) for k, c in [(97, 5), ((97 << 32) + 98, 60000)])
memory = {
    "version": 1,
    "since": datetime.datetime(2026, 1, 2, 3, 4, 5),
    "words": {"en": {"seen": 12.5, "words": words}, "안녕": {"seen": 0.0, "words": b""}},
    "letters": {"en": {"pairs": letters}},
    "uses": {"text": {"en": 20000.0, "ko": 3.25}, "chat": {}},
    "pairs": {"en>ko": {"right": 1.5, "wrong": 0.25, "surer": 5.0, "mixed": -1.0}},
    "kept": list(range(1000, 1020)) + [4294967295],
    "firm": [1, 2**31],
}
data = plistlib.dumps(memory, fmt=plistlib.FMT_BINARY, sort_keys=True)
lines = ["".join("\\x%02x" % b for b in data[i:i + 24]) for i in range(0, len(data), 24)]
with open("PlistlibMemory.hpp", "w") as out:
    out.write("#pragma once\n// Written by make-plistlib-memory.py; do not edit.\n#include <string>\n\n")
    out.write("namespace velmoran::testing {\n\n")
    out.write("inline const std::string plistlibMemory(\n")
    out.write("\n".join('    "%s"' % line for line in lines))
    out.write(",\n    %d);\n\n}  // namespace velmoran::testing\n" % len(data))
