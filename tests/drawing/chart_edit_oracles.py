#!/usr/bin/python3
"""chart_edit_oracles.py BUILD_DIR [--update]: has the ChartEdits tests save their edited
chart fixtures (chart types changed and back, legends, 3-D views, axis order, log scales,
bounds, gradient fills), then Gnumeric (ssconvert to .gnumeric) and LibreOffice (soffice to
.xlsx) read every copy. Per chart it notes what each program sees: Gnumeric's plot types,
bar orientation, legend position, axis positions, log map and bounds, gradient fills;
LibreOffice's chart kind, c:barDir, c:view3D, c:legendPos, c:scaling and gradient fills.
The notes are compared with chart_edit_oracles.expected beside this script (--update
rewrites it). Too slow for the test suite: run it by hand after changes to the chart
views. Exit code 1 on any difference or when a program fails to open a copy."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

import libreoffice_oracle as lo

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "chart_edit_oracles.expected")


def gnumeric_facts(path, work):
    out = os.path.join(work, os.path.basename(path) + ".gnumeric")
    run = subprocess.run(["ssconvert", path, out], capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(out):
        return ["gnumeric FAILED %s" % run.stderr.strip()[:200]]
    with gzip.open(out, "rt", encoding="utf-8") as f:
        xml = f.read()
    facts = []
    for chart in re.split(r'<GogObject role="Chart">', xml)[1:]:
        plots = re.findall(r'role="Plot" type="(\w+)"', chart)
        horizontal = "horizontal" if re.search(r'name="horizontal">TRUE<', chart) else ""
        # A legend at the right leaves its compass out.
        legend = re.search(r'<GogObject role="Legend">(.*?)</GogObject>', chart, re.S)
        compass = re.findall(r'name="compass">(\w+)<', legend.group(1)) if legend else []
        legend = ("legend " + (compass[0] if compass else "right")) if legend else "no legend"
        axes = []
        for role, body in re.findall(r'<GogObject role="(\w-Axis)">(.*?)</GogObject>', chart, re.S):
            bits = [role]
            bits += re.findall(r'name="pos-str">(\w+)<', body)
            bits += ["map " + m for m in re.findall(r'name="map-name">(\w+)<', body)]
            bits += ["invert" for _ in re.findall(r'name="invert-axis">TRUE<', body)]
            bounds = re.findall(r'<dimension id="(\d)" type="GnmGODataScalar">([^<]*)<', body)
            bits += ["%s=%s" % ({"0": "min", "1": "max"}.get(i, i), v) for i, v in bounds]
            axes.append(" ".join(bits))
        gradients = len(re.findall(r'<fill type="gradient"', chart))
        facts.append("gnumeric: %s %s %s | %s | gradients %d" % (
            "+".join(plots) or "no plot", horizontal, legend, "; ".join(axes), gradients))
    return facts


def libreoffice_facts(paths, work):
    result = {}
    for path, xlsx in zip(paths, lo.convert(paths, "xlsx", work)):
        if not xlsx:
            result[path] = ["libreoffice FAILED"]
            continue
        facts = []
        for x in lo.xlsx_charts(xlsx):
            kinds, bar, legend = lo.chart_kind(x)
            view = " ".join("view3D " + " ".join("%s=%s" % p for p in re.findall(r'<c:(rot[XY]) val="(-?\d+)"', v))
                            for v in re.findall(r"<c:view3D>(.*?)</c:view3D>", x))
            scalings = []
            for s in re.findall(r"<c:scaling>(.*?)</c:scaling>", x):
                bits = re.findall(r'<c:(orientation|logBase|min|max) val="([^"]+)"', s)
                scalings.append(" ".join("%s=%s" % b for b in bits))
            facts.append("libreoffice: %s %s %s %s | %s | gradients %d" % (
                kinds, bar, view, legend, "; ".join(scalings), x.count("<a:gradFill")))
        result[path] = facts
    return result


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        paths = lo.saved_by_tests(build, "ChartEdits.*", "ORV2_CHART_EDITS", work)
        if paths is None:
            return 1
        office = libreoffice_facts(paths, work)
        lines = []
        for path in paths:
            name = os.path.basename(path)
            for i, fact in enumerate(gnumeric_facts(path, work)):
                lines.append("%s #%d %s" % (name, i, re.sub(r"\s+", " ", fact).strip()))
            for i, fact in enumerate(office[path]):
                lines.append("%s #%d %s" % (name, i, re.sub(r"\s+", " ", fact).strip()))
    return lo.compare(lines, EXPECTED, "--update" in sys.argv, "%d copies, " % len(paths))


if __name__ == "__main__":
    sys.exit(main())
