#!/usr/bin/python3
"""shape_copies_libreoffice.py BUILD_DIR [--update]: has the ShapeRows test that copies every
shape of the control and chart fixtures (rows copied below, cells copied onto another sheet)
save its copies, then LibreOffice (soffice to .ods) reads the fixtures and the copies. Per
sheet it notes the charts and controls it shows, each by the cell its far corner ends in
(table:end-cell-address) or, anchored to the page, by its position, and the linked cells and
source ranges of the forms' list and combo boxes. The notes are compared with
shape_copies_libreoffice.expected beside this script (--update rewrites it). Too slow for
the test suite: run it by hand after changes to shape copies. Exit code 1 on any difference
or when LibreOffice fails to read a file."""
import os
import re
import sys
import tempfile
import zipfile

import libreoffice_oracle as lo

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "shape_copies_libreoffice.expected")
FIXTURES = os.path.join(HERE, "..", "fixtures")


def facts(name, content):
    lines = []
    for sheet, body in re.findall(r'<table:table table:name="([^"]*)"(.*?)</table:table>', content, re.S):
        shapes = []
        for tag, attrs in re.findall(r"<draw:(frame|control) ([^>]*)>", body):
            if tag == "frame" and "draw:object" not in body.split(attrs, 1)[1][:400]:
                continue  # a picture or text frame
            end = re.search(r'table:end-cell-address="([^"]*)"', attrs)
            x, y = (re.search(r'svg:%s="([^"]*)"' % a, attrs) for a in ("x", "y"))
            where = end.group(1) if end else "%s,%s" % (x.group(1) if x else "?", y.group(1) if y else "?")
            shapes.append("%s@%s" % ("chart" if tag == "frame" else "control", where))
        links = []
        for kind, attrs in re.findall(r"<form:(listbox|combobox) ([^>]*)>", body):
            cell = re.search(r'form:linked-cell="([^"]*)"', attrs)
            source = re.search(r'form:source-cell-range="([^"]*)"', attrs)
            links.append("%s %s<-%s" % (kind, cell.group(1) if cell else "-", source.group(1) if source else "-"))
        if shapes or links:
            lines.append("%s %s: %s | %s" % (name, sheet, " ".join(sorted(shapes)), "; ".join(sorted(links))))
    return lines


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        made = lo.saved_by_tests(build, "ShapeRows.EveryShapeOfTheControlAndChartFixturesIsCopied",
                                 "ORV2_SHAPE_COPIES", work)
        if made is None:
            return 1
        originals = [os.path.join(FIXTURES, f) for f in (
            "controls/gnumeric_controls.xls", "controls/libreoffice_controls.xls", "charts/gnumeric_charts.xls",
            "charts/libreoffice_charts.xls", "shape_rows/libreoffice_rows.xls")]
        paths = originals + made
        lines = []
        for path, ods in zip(paths, lo.convert(paths, "ods", work)):
            name = ("original " if path in originals else "copy ") + os.path.basename(path)
            if not ods:
                lines.append("%s FAILED" % name)
                continue
            lines += facts(name, zipfile.ZipFile(ods).read("content.xml").decode("utf-8"))
    return lo.compare(lines, EXPECTED, "--update" in sys.argv, "")


if __name__ == "__main__":
    sys.exit(main())
