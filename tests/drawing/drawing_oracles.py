#!/usr/bin/python3
"""drawing_oracles.py ORIGINAL SAVED: compares what outside readers see of a workbook's
drawings before and after our save. xlrd: every sheet's notes (cell, text, author).
ssconvert: the sheet objects of its Gnumeric rendering (kinds, anchors, texts, without
the object names it numbers itself), and no warning for our file. Prints the differences;
the exit code is 1 when there are any."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

import xlrd


def notes(path):
    book = xlrd.open_workbook(path)
    return [(s.name, k, n.text, n.author) for s in book.sheets() for k, n in sorted(s.cell_note_map.items())]


def gnumeric_objects(path):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.gnumeric")
        run = subprocess.run(["ssconvert", path, out], capture_output=True, text=True)
        with gzip.open(out, "rt", encoding="utf-8") as f:
            xml = f.read()
    objects = re.findall(r"<gnm:Objects>.*?</gnm:Objects>", xml, re.S)
    text = "\n".join(objects)
    text = re.sub(r' name="[^"]*"', "", text)
    # Object addresses in its messages differ from run to run.
    warnings = [re.sub(r"0x[0-9a-f]+", "", line) for line in (run.stdout + run.stderr).splitlines() if line.strip()]
    return text, warnings


def main():
    original, saved = sys.argv[1], sys.argv[2]
    problems = []
    a, b = notes(original), notes(saved)
    if a != b:
        problems.append("xlrd notes differ: %r / %r" % (a[:3], b[:3]))
    (oa, wa), (ob, wb) = gnumeric_objects(original), gnumeric_objects(saved)
    if oa != ob:
        problems.append("ssconvert objects differ:\n%s\n---\n%s" % (oa[:2000], ob[:2000]))
    if wb and wb != wa:
        problems.append("ssconvert warns: %s" % wb)
    for p in problems:
        print(p)
    return 1 if problems else 0


sys.exit(main())
