#!/usr/bin/python3
"""shape_rows_oracle.py ORIGINAL SAVED::OP::OP... ...: checks that the notes (xlrd) and the
sheet objects (ssconvert, when installed) of each SAVED copy are those of ORIGINAL after the
row and cell operations OP that made it (rows and columns 0-based, sheets by name):
  "insert SHEET ROW COUNT"    rows inserted before ROW
  "delete SHEET ROW"          one row deleted
  "copy SHEET COL1 ROW1 COL2 ROW2 DEST DESTCOL DESTROW"   cells copied
An object follows the cell of its top-left corner (a note its own cell): inserted and
deleted rows move what lies below them, objects in a deleted row stay; a copy adds a
copy of each object whose cell lies in the area (controls and charts too), moved by the
copy's offset, a list's links with it as a copied formula's references move (relative parts
by the offset, on the destination sheet); nothing wraps: an object pushed off the sheet
goes, one reaching past the last row is cut there. Prints the differences and exits with 1
when there are any."""
import concurrent.futures
import os
import re
import subprocess
import sys

LAST_ROW = 65535


def read(path):
    here = os.path.dirname(os.path.abspath(__file__))
    out = subprocess.run(["/usr/bin/python3", os.path.join(here, "shape_oracles.py"), path],
                         capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1


def col_letters(n):
    s = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def parse(line):
    """(kind, sheet, col, row, rest): notes and objects by the cell they follow."""
    words = line.split(" ")
    if words[0] == "note":
        return ["note", words[1], int(words[3]), int(words[2]), None, " ".join(words[4:])]
    if words[0] == "object":
        cells = [re.match(r"([A-Z]+)(\d+)", c).groups() for c in words[3].split(":")]
        corners = [(col_number(a), int(b) - 1) for a, b in cells]
        return ["object:" + words[2], words[1], corners[0][0], corners[0][1], corners[1:], " ".join(words[4:])]
    return None


def show(item):
    kind, sheet, col, row, far, rest = item
    if kind == "note":
        return "note %s %d %d %s" % (sheet, row, col, rest)
    bound = "%s%d" % (col_letters(col), row + 1)
    for c, r in far:
        bound += ":%s%d" % (col_letters(c), r + 1)
        if r == LAST_ROW:
            rest = "(cut)"  # the offsets of a cut corner are not compared
    return "object %s %s %s %s" % (sheet, kind[7:], bound, rest)


def copied_links(rest, source, dest, dcol, drow):
    """A copied list's links: on the destination sheet, relative parts moved by the offset
    (one that leaves the sheet gives #REF!)."""
    if " links=" not in rest:
        return rest
    head, links = rest.split(" links=", 1)

    def cell(m):
        c, r = col_number(m.group(2)), int(m.group(4)) - 1
        c += dcol if not m.group(1) else 0
        r += drow if not m.group(3) else 0
        if c < 0 or c > 255 or r < 0 or r > LAST_ROW:
            return "#REF!"
        return "%s%s%s%d" % (m.group(1), col_letters(c), m.group(3), r + 1)

    moved_links = []
    for link in links.split(";"):
        sheet, _, ref = link.rpartition("!")
        if sheet.strip("'") == source:
            sheet = dest
        moved_links.append((sheet + "!" if sheet else "") + re.sub(r"(\$?)([A-Z]+)(\$?)(\d+)", cell, ref))
    return head + " links=" + ";".join(moved_links)


def moved(item, dcol, drow, sheet=None):
    """The item moved by the offset: None when it leaves the sheet; its far corner cut at
    the last row (its offsets are then not compared). A copy (sheet given) moves its links."""
    kind, s, col, row, far, rest = item
    col, row = col + dcol, row + drow
    if row > LAST_ROW or row < 0 or col > 255:
        return None
    if far:
        far = [(c + dcol, min(r + drow, LAST_ROW)) for c, r in far]
    if sheet:
        rest = copied_links(rest, s, sheet, dcol, drow)
    return [kind, sheet or s, col, row, far, rest]


def apply(items, op):
    w = op.split()
    if w[0] == "insert":
        sheet, at, count = w[1], int(w[2]), int(w[3])
        out = []
        for it in items:
            if it[1] == sheet and it[3] >= at:
                it = moved(it, 0, count)
            if it:
                out.append(it)
        return out
    if w[0] == "delete":
        sheet, at = w[1], int(w[2])
        return [moved(it, 0, -1) if it[1] == sheet and it[3] > at else it for it in items]
    if w[0] == "copy":
        sheet, c1, r1, c2, r2, dest, dc, dr = w[1], int(w[2]), int(w[3]), int(w[4]), int(w[5]), w[6], int(w[7]), int(w[8])
        copies = []
        for it in items:
            if it[1] == sheet and c1 <= it[2] <= c2 and r1 <= it[3] <= r2:
                c = moved(it, dc - c1, dr - r1, dest)
                if c:
                    copies.append(c)
        return items + copies
    raise SystemExit("unknown operation " + op)


def compare(before, after, ops):
    items = [p for p in (parse(l) for l in before) if p]
    for op in ops:
        items = apply(items, op)
    expected = sorted(show(it) for it in items)
    got = sorted(show(p) for p in (parse(l) for l in after) if p)
    problems = []
    if expected != got:
        problems.append("expected but missing:\n  " + "\n  ".join(sorted(set(expected) - set(got))))
        problems.append("found but not expected:\n  " + "\n  ".join(sorted(set(got) - set(expected))))
        if len(expected) != len(got):
            problems.append("counts %d / %d" % (len(expected), len(got)))
    warnings = [l for l in after if l.startswith("warning") and l not in before]
    if warnings:
        problems.append("ssconvert warns: " + "; ".join(warnings))
    return problems, len(expected)


def main():
    original, copies = sys.argv[1], [a.split("::") for a in sys.argv[2:]]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        readings = list(pool.map(read, [original] + [c[0] for c in copies]))
    failed = False
    for (saved, *ops), after in zip(copies, readings[1:]):
        problems, count = compare(readings[0], after, ops)
        failed |= bool(problems)
        verdict = "%d notes and objects as expected" % count if not problems else "DIFFERENT"
        print("%s (%s): %s" % (saved, "; ".join(ops), verdict))
        for p in problems:
            print(p)
    return 1 if failed else 0


sys.exit(main())
