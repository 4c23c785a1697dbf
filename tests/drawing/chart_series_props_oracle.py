#!/usr/bin/python3
"""chart_series_props_oracle.py gnumeric|libreoffice SAVED: what an outside program reads of
the series that ChartSeriesFiles.ChangedSeriesComeBackFromTheSavedFile changed in the
LibreOffice chart fixture and saved: the first two-series chart's first series with values
C2:C5, categories A2:A5 (as the second series'), the typed name "Renamed" and a red fill,
its second series named by cell A1, and the line chart's series with a blue line and a diamond marker (red border, yellow
fill). gnumeric: ssconvert to .gnumeric (quick; skipped when ssconvert is missing).
libreoffice: soffice to .xlsx (slow; run by hand on the file the test leaves in
build/test_tmp/chart_series_changed_*/series.xls; its last report is
tests/fixtures/charts/series_changed_libreoffice.txt). Prints the figures; exit code 1 on any
difference."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

import libreoffice_oracle as lo


def gnumeric(path, tmp):
    out = os.path.join(tmp, "out.gnumeric")
    subprocess.run(["ssconvert", path, out], capture_output=True, check=True)
    with gzip.open(out, "rt", encoding="utf-8") as f:
        xml = f.read()
    series = []
    for s in re.findall(r'<GogObject role="Series".*?</GogObject>', xml, re.S):
        dims = dict(re.findall(r'<dimension id="([-0-9]+)" type="\w+">(.*?)</dimension>', s))
        line = re.search(r'<line [^>]*?\scolor="([^"]+)"', s)
        fill = re.search(r'<fill type="pattern"[^>]*>\s*<pattern type="solid"[^>]*back="([^"]+)"', s)
        marker = re.search(r'<marker [^>]*shape="(\w+)"[^>]*outline-color="([^"]+)"[^>]*fill-color="([^"]+)"', s)
        series.append({"name": dims.get("-1", "").replace("&quot;", '"'), "cat": dims.get("0"),
                       "val": dims.get("1"), "line": line and line.group(1),
                       "fill": fill and fill.group(1), "marker": marker and marker.groups()})
    return series


def libreoffice(path, tmp):
    out = lo.convert([path], "xlsx", tmp)[0]
    if not out:
        raise RuntimeError("LibreOffice did not convert " + path)
    series = []
    for xml in lo.xlsx_charts(out):
        for s in re.findall(r"<c:ser>.*?</c:ser>", xml, re.S):
            tx = re.search(r"<c:tx>(.*?)</c:tx>", s, re.S)
            name = ""
            if tx:
                f = re.search(r"<c:f>(.*?)</c:f>", tx.group(1))
                v = re.search(r"<c:v>(.*?)</c:v>", tx.group(1))
                name = f.group(1) if f else '"%s"' % v.group(1) if v else ""
                name = name.replace("&quot;", '"')
            cat = re.search(r"<c:cat>.*?<c:f>(.*?)</c:f>", s, re.S)
            val = re.search(r"<c:val>.*?<c:f>(.*?)</c:f>", s, re.S)
            own = re.sub(r"<c:(marker|dLbls|dPt)>.*?</c:\1>", "", s, flags=re.S)
            sppr = re.search(r"<c:spPr>(.*?)</c:spPr>", own, re.S)
            fill = line = None
            if sppr:
                f = re.search(r"^<a:solidFill><a:srgbClr val=\"(\w+)\"", sppr.group(1))
                fill = f and f.group(1).upper()
                l = re.search(r"<a:ln[^>]*>\s*<a:solidFill><a:srgbClr val=\"(\w+)\"", sppr.group(1))
                line = l and l.group(1).upper()
            marker = None
            m = re.search(r"<c:marker>(.*?)</c:marker>", s, re.S)
            if m:
                sym = re.search(r'<c:symbol val="(\w+)"', m.group(1))
                mf = re.search(r"<c:spPr><a:solidFill><a:srgbClr val=\"(\w+)\"", m.group(1))
                ml = re.search(r"<a:ln[^>]*>\s*<a:solidFill><a:srgbClr val=\"(\w+)\"", m.group(1))
                marker = (sym and sym.group(1), ml and ml.group(1).upper(), mf and mf.group(1).upper())
            series.append({"name": name, "cat": cat and cat.group(1), "val": val and val.group(1),
                           "line": line, "fill": fill, "marker": marker})
    return series


EXPECTED = {
    "gnumeric": [
        {"name": '"Renamed"', "cat": "Data!$A$2:$A$5", "val": "Data!$C$2:$C$5", "fill": "FF:0:0:FF"},
        {"name": "Data!$A$1", "cat": "Data!$A$2:$A$5", "val": "Data!$C$2:$C$6"},
        {"name": "Data!$B$1", "val": "Data!$B$2:$B$6", "line": "0:0:FF:FF",
         "marker": ("diamond", "FF:0:0:FF", "FF:FF:0:FF")},
    ],
    "libreoffice": [
        {"name": '"Renamed"', "cat": "Data!$A$2:$A$5", "val": "Data!$C$2:$C$5", "fill": "FF0000"},
        {"name": "Data!$A$1", "cat": "Data!$A$2:$A$5", "val": "Data!$C$2:$C$6"},
        # LibreOffice draws a series' markers in the series' colour: only the shape is its own.
        {"name": "Data!$B$1", "val": "Data!$B$2:$B$6", "line": "0000FF", "marker": ("diamond", None, "0000FF")},
    ],
}


def main():
    which, saved = sys.argv[1:3]
    program = {"gnumeric": "ssconvert", "libreoffice": "soffice"}[which]
    if not shutil.which(program):
        print("%s is not installed: the %s reading is not checked" % (program, which))
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        found = (gnumeric if which == "gnumeric" else libreoffice)(os.path.abspath(saved), tmp)
    problems = []
    for want in EXPECTED[which]:
        # Each expected series is one of those read, whatever the order of the charts.
        if not any(all(got.get(k) == v for k, v in want.items()) for got in found):
            near = [got for got in found if got.get("name") == want["name"]]
            problems.append("%s: no series %r; by that name: %r" % (which, want, near))
    print("%s: %d series: %s" % (which, len(found), found))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
