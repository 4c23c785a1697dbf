#!/usr/bin/python3
"""new_chart_libreoffice.py BUILD_DIR [--update]: has the NewCharts tests save their charts
made anew (each chart type, a chart with an added series), then LibreOffice (soffice to
.xlsx) reads every file. Per chart it notes the chart kind, bar direction, legend and each
series' name, categories and values references (c:tx, c:cat, c:val; a scatter's c:xVal and
c:yVal). The notes are compared with new_chart_libreoffice.expected beside this script
(--update rewrites it). Too slow for the test suite: run it by hand after changes to new
charts. Exit code 1 on any difference or when LibreOffice fails to read a file."""
import glob
import html
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "new_chart_libreoffice.expected")


def series_facts(x):
    facts = []
    for ser in re.findall(r"<c:ser>(.*?)</c:ser>", x, re.S):
        refs = []
        for part in ("tx", "cat", "val", "xVal", "yVal", "bubbleSize"):
            m = re.search(r"<c:%s>.*?<c:f>([^<]*)</c:f>" % part, ser, re.S)
            v = re.search(r"<c:%s>.*?<c:v>([^<]*)</c:v>" % part, ser, re.S)
            if m:
                refs.append("%s=%s" % (part, html.unescape(m.group(1))))
            elif v and part == "tx":
                refs.append("tx=%s" % html.unescape(v.group(1)))
        facts.append("series " + " ".join(refs))
    return facts


def main():
    build = sys.argv[1]
    update = "--update" in sys.argv
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "made")
        os.makedirs(made)
        env = dict(os.environ, ORV2_NEW_CHARTS=made)
        run = subprocess.run([os.path.join(build, "tests", "tests_drawing"), "--gtest_filter=NewCharts.*"],
                             env=env, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout[-3000:])
            return 1
        paths = sorted(glob.glob(os.path.join(made, "*.xls")))
        outdir = os.path.join(work, "xlsx")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                        "--convert-to", "xlsx", "--outdir", outdir] + paths, capture_output=True)
        lines = []
        for path in paths:
            name = os.path.basename(path)
            xlsx = os.path.join(outdir, os.path.splitext(name)[0] + ".xlsx")
            if not os.path.exists(xlsx):
                lines.append("%s FAILED" % name)
                continue
            z = zipfile.ZipFile(xlsx)
            charts = sorted([n for n in z.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n)],
                            key=lambda n: int(re.findall(r"\d+", n)[0]))
            lines.append("%s charts %d" % (name, len(charts)))
            for i, n in enumerate(charts):
                x = z.read(n).decode("utf-8")
                kinds = "+".join(re.findall(r"<c:(\w+Chart)>", x)) or "no chart"
                bar = " ".join("barDir " + d for d in re.findall(r'<c:barDir val="(\w+)"', x))
                legend = " ".join("legendPos " + p for p in re.findall(r'<c:legendPos val="(\w+)"', x)) or "no legend"
                lines.append(re.sub(r"\s+", " ", "%s #%d %s %s %s" % (name, i, kinds, bar, legend)).strip())
                for fact in series_facts(x):
                    lines.append("%s #%d %s" % (name, i, fact))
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
    print("%d files, %d notes, %d as expected" % (len(paths), len(lines), len(lines) - len(extra)))
    return 1 if failed or missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
