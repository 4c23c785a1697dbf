#!/usr/bin/python3
"""Compares what Gnumeric computes for the formula cells of workbooks before and after a save.

recalc_compare.py MANIFEST: each line of MANIFEST is "<original>\t<copy>\t<cells>", cells being
space-separated "<sheet>:<row>:<col>" (0-based; sheet counts the sheets Gnumeric exports).
Both files are recalculated by ssconvert (--recalc, every sheet to CSV); per pair it prints
"== <original>", then one line for each listed cell whose value differs (numbers to 12
significant digits). A pair whose original
Gnumeric cannot convert prints "== <original>" and "skip <reason>" and nothing else.
"""
import csv
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def recalc(path, outdir):
    """The sheets of the file after recalculation: a list of rows of CSV fields."""
    r = subprocess.run(["ssconvert", "--recalc", "-S", path, os.path.join(outdir, "s%n.csv")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    sheets = []
    while os.path.exists(os.path.join(outdir, "s%d.csv" % len(sheets))):
        with open(os.path.join(outdir, "s%d.csv" % len(sheets)), newline="", encoding="utf-8",
                  errors="replace") as f:
            sheets.append(list(csv.reader(f)))
    if r.returncode != 0 and not sheets:
        return None
    return sheets


def value(sheets, sheet, row, col):
    if sheet >= len(sheets) or row >= len(sheets[sheet]) or col >= len(sheets[sheet][row]):
        return ""
    return sheets[sheet][row][col]


def same(a, b):
    """Equal texts, or numbers equal to 12 significant digits: Gnumeric computes in long
    double, so a number stored as RK (scaled by 100) or as NUMBER may differ in its last
    digits without being another value."""
    if a == b:
        return True
    try:
        x, y = float(a), float(b)
    except ValueError:
        return False
    return abs(x - y) <= 1e-12 * max(1.0, abs(x))


def compare(line, workdir, n):
    original, copy, cells = (line.rstrip("\n").split("\t") + ["", ""])[:3]
    out = ["== " + original]
    before_dir = os.path.join(workdir, "%d_before" % n)
    after_dir = os.path.join(workdir, "%d_after" % n)
    os.makedirs(before_dir)
    os.makedirs(after_dir)
    before = recalc(original, before_dir)
    if before is None:
        return out + ["skip Gnumeric does not read the original"]
    after = recalc(copy, after_dir)
    if after is None:
        return out + ["Gnumeric does not read the copy"]
    for cell in cells.split():
        s, r, c = (int(x) for x in cell.split(":"))
        a, b = value(before, s, r, c), value(after, s, r, c)
        if not same(a, b):
            out.append("sheet %d row %d col %d: %r before, %r after" % (s, r, c, a, b))
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = [l for l in f if l.strip()]
    with tempfile.TemporaryDirectory() as workdir:
        with ThreadPoolExecutor(max_workers=8) as pool:
            results = pool.map(lambda a: compare(a[1], workdir, a[0]), enumerate(lines))
            for result in results:
                print("\n".join(result))


if __name__ == "__main__":
    main()
