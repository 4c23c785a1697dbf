#!/usr/bin/python3
"""shape_oracles.py FILE...: what outside readers see of the notes and sheet objects of
each workbook, one line each, sheet by sheet:
  note SHEET ROW COL TEXT | AUTHOR            (xlrd's cell_note_map)
  object SHEET KIND BOUND OFFSET [TEXT] [links=AREA;CELL]  (the objects of ssconvert's
                                              Gnumeric XML; a list's source and linked cell)
  warning TEXT                               (what ssconvert printed)
Objects are left out when ssconvert is not installed (the line "no ssconvert" says so)."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

import xlrd


def notes(path):
    book = xlrd.open_workbook(path)
    for s in book.sheets():
        for (r, c), n in sorted(s.cell_note_map.items()):
            print("note %s %d %d %s | %s" % (s.name, r, c, n.text, n.author))


def objects(path):
    if not shutil.which("ssconvert"):
        print("no ssconvert")
        return
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.gnumeric")
        run = subprocess.run(["ssconvert", path, out], capture_output=True, text=True)
        with gzip.open(out, "rt", encoding="utf-8") as f:
            xml = f.read()
    for line in (run.stdout + run.stderr).splitlines():
        if line.strip():
            # Addresses, process ids and times change from run to run.
            line = re.sub(r"0x[0-9a-f]+|\(ssconvert:\d+\)|\d\d:\d\d:\d\d\.\d+", "", line)
            print("warning " + line)
    for sheet in re.findall(r"<gnm:Sheet .*?</gnm:Sheet>", xml, re.S):
        name = re.search(r"<gnm:Name>(.*?)</gnm:Name>", sheet).group(1)
        found = []
        for kind, attrs in re.findall(r"<gnm:(\w+) ([^>]*ObjectBound=[^>]*)>", sheet):
            bound = re.search(r'ObjectBound="([^"]*)"', attrs).group(1)
            offset = re.search(r'ObjectOffset="([^"]*)"', attrs).group(1)
            text = re.search(r' (?:Text|Label)="([^"]*)"', attrs)
            # A list's source area and linked cell.
            links = [re.search(r' %s="([^"]*)"' % a, attrs) for a in ("Content", "Output")]
            links = " links=" + ";".join(l.group(1) for l in links if l) if any(links) else ""
            found.append("object %s %s %s %s%s%s" % (name, kind, bound, offset, " " + text.group(1) if text else "",
                                                       links))
        for f in sorted(found):
            print(f)


for path in sys.argv[1:]:
    notes(path)
    objects(path)
