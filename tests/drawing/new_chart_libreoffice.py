#!/usr/bin/python3
"""new_chart_libreoffice.py BUILD_DIR [--update]: has the NewCharts tests save their charts
made anew (each chart type, a chart with an added series), then LibreOffice (soffice to
.xlsx) reads every file. Per chart it notes the chart kind, bar direction, legend and each
series' name, categories and values references (c:tx, c:cat, c:val; a scatter's c:xVal and
c:yVal). The notes are compared with new_chart_libreoffice.expected beside this script
(--update rewrites it). Too slow for the test suite: run it by hand after changes to new
charts. Exit code 1 on any difference or when LibreOffice fails to read a file."""
import html
import os
import re
import sys
import tempfile

import libreoffice_oracle as lo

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
    with tempfile.TemporaryDirectory() as work:
        paths = lo.saved_by_tests(build, "NewCharts.*", "ORV2_NEW_CHARTS", work)
        if paths is None:
            return 1
        lines = []
        for path, xlsx in zip(paths, lo.convert(paths, "xlsx", work)):
            name = os.path.basename(path)
            if not xlsx:
                lines.append("%s FAILED" % name)
                continue
            charts = lo.xlsx_charts(xlsx)
            lines.append("%s charts %d" % (name, len(charts)))
            for i, x in enumerate(charts):
                lines.append(re.sub(r"\s+", " ", "%s #%d %s %s %s" % ((name, i) + lo.chart_kind(x))).strip())
                for fact in series_facts(x):
                    lines.append("%s #%d %s" % (name, i, fact))
    return lo.compare(lines, EXPECTED, "--update" in sys.argv, "%d files, " % len(paths))


if __name__ == "__main__":
    sys.exit(main())
