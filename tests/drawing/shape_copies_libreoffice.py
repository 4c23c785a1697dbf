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
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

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
    update = "--update" in sys.argv
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "made")
        os.makedirs(made)
        env = dict(os.environ, ORV2_SHAPE_COPIES=made)
        run = subprocess.run([os.path.join(build, "tests", "tests_drawing"),
                              "--gtest_filter=ShapeRows.EveryShapeOfTheControlAndChartFixturesIsCopied"],
                             env=env, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout[-3000:])
            return 1
        originals = [os.path.join(FIXTURES, f) for f in (
            "controls/gnumeric_controls.xls", "controls/libreoffice_controls.xls", "charts/gnumeric_charts.xls",
            "charts/libreoffice_charts.xls", "shape_rows/libreoffice_rows.xls")]
        paths = originals + sorted(glob.glob(os.path.join(made, "*.xls")))
        outdir = os.path.join(work, "ods")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                        "--convert-to", "ods", "--outdir", outdir] + paths, capture_output=True)
        lines = []
        for path in paths:
            name = ("original " if path in originals else "copy ") + os.path.basename(path)
            ods = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + ".ods")
            if not os.path.exists(ods):
                lines.append("%s FAILED" % name)
                continue
            lines += facts(name, zipfile.ZipFile(ods).read("content.xml").decode("utf-8"))
    failed = [l for l in lines if "FAILED" in l]
    if update and not failed:
        with open(EXPECTED, "w") as f:
            f.write("\n".join(lines) + "\n")
    with open(EXPECTED) as f:
        expected = f.read().splitlines()
    missing = [l for l in expected if l not in lines]
    extra = [l for l in lines if l not in expected]
    for l in failed:
        print("FAILED:", l)
    for l in missing:
        print("expected, not seen:", l)
    for l in extra:
        print("seen, not expected:", l)
    print("%d notes, %d as expected" % (len(lines), len(lines) - len(extra)))
    return 1 if failed or missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
