#!/usr/bin/python3
"""Prints what Gnumeric reads of the merged cells, data validations, hyperlinks and
conditional formats of workbooks, one fact a line, so that a file and its copy can be
compared.

gnumeric_objects.py FILE...
Each file is converted with ssconvert to Gnumeric's own format; its facts follow a line
"file PATH": every merge, and every validation, input message, hyperlink and condition
with the cell region it applies to, its attributes and its expressions, sorted.
"""
import gzip
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

G = "{http://www.gnumeric.org/v10.dtd}"
KINDS = ("Validation", "InputMessage", "HyperLink", "Condition")


def describe(e):
    """The element's tag, its attributes and its children, as one text."""
    attrs = " ".join("%s=%r" % (k, v) for k, v in sorted(e.attrib.items()))
    inner = []
    for c in e:
        tag = c.tag.replace(G, "")
        if tag.startswith("Expression"):
            inner.append("%s=%r" % (tag, c.text))
        else:
            inner.append(describe(c))
    return "%s(%s)[%s]" % (e.tag.replace(G, ""), attrs, "; ".join(inner))


def facts(path):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "out.gnumeric")
        subprocess.run(["ssconvert", path, out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(out):
            return ["unreadable"]
        with gzip.open(out) as f:
            root = ET.parse(f).getroot()
    lines = []
    for sheet in root.iter(G + "Sheet"):
        name = sheet.find(G + "Name").text
        for m in sheet.iter(G + "Merge"):
            lines.append("%s merge %s" % (name, m.text))
        for region in sheet.iter(G + "StyleRegion"):
            where = "%s!%s:%s-%s:%s" % (name, region.get("startCol"), region.get("startRow"), region.get("endCol"),
                                        region.get("endRow"))
            for style in region.findall(G + "Style"):
                for e in style:
                    if e.tag.replace(G, "") in KINDS:
                        lines.append("%s %s" % (where, describe(e)))
    return sorted(lines)


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print("file %s" % p)
        for line in facts(p):
            print(line)
