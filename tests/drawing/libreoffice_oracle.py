"""What the LibreOffice scripts of this folder share: the files a test of tests_drawing
saves for them, their conversion by LibreOffice (soffice, headless, with a profile of its
own), the charts of a converted .xlsx, and the notes compared with the expected file
beside the script."""
import glob
import os
import re
import subprocess
import zipfile


def saved_by_tests(build, gtest_filter, folder_variable, work):
    """Runs the tests_drawing tests of the filter with the environment variable naming a
    fresh folder in work, where they leave their files; returns those .xls files, sorted,
    or None when the tests failed (their output is printed)."""
    made = os.path.join(work, "made")
    os.makedirs(made)
    env = dict(os.environ, **{folder_variable: made})
    run = subprocess.run([os.path.join(build, "tests", "tests_drawing"), "--gtest_filter=" + gtest_filter],
                         env=env, capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout[-3000:])
        return None
    return sorted(glob.glob(os.path.join(made, "*.xls")))


def convert(paths, kind, work):
    """Has LibreOffice convert the files to kind ("xlsx", "ods") in one run; returns, for
    each path in order, the file it made, or None where it made none."""
    outdir = os.path.join(work, kind)
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                    "--convert-to", kind, "--outdir", outdir] + list(paths), capture_output=True)
    made = []
    for path in paths:
        out = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + "." + kind)
        made.append(out if os.path.exists(out) else None)
    return made


def xlsx_charts(xlsx):
    """The XML of each chart of an .xlsx file, in the order of their numbers."""
    with zipfile.ZipFile(xlsx) as z:
        names = sorted([n for n in z.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n)],
                       key=lambda n: int(re.findall(r"\d+", n)[0]))
        return [z.read(n).decode("utf-8") for n in names]


def chart_kind(x):
    """The chart kinds of a chart's XML ("no chart" without one), its bars' directions and
    its legend's position ("no legend" without one), each as one text."""
    kinds = "+".join(re.findall(r"<c:(\w+Chart)>", x)) or "no chart"
    bar = " ".join("barDir " + d for d in re.findall(r'<c:barDir val="(\w+)"', x))
    legend = " ".join("legendPos " + p for p in re.findall(r'<c:legendPos val="(\w+)"', x)) or "no legend"
    return kinds, bar, legend


def compare(lines, expected_file, update, counted):
    """Compares the notes with the expected file (rewritten first with update, unless a
    note says FAILED), prints the differences and a last line: counted (say "3 files, "),
    then how many notes were seen and how many as expected. Returns the exit code: 1 on
    any difference or failure."""
    failed = [l for l in lines if "FAILED" in l]
    if update and not failed:
        with open(expected_file, "w") as f:
            f.write("\n".join(lines) + "\n")
    with open(expected_file) as f:
        expected = f.read().splitlines()
    missing = [l for l in expected if l not in lines]
    extra = [l for l in lines if l not in expected]
    for l in failed:
        print("FAILED:", l)
    for l in missing:
        print("expected, not seen:", l)
    for l in extra:
        print("seen, not expected:", l)
    print("%s%d notes, %d as expected" % (counted, len(lines), len(lines) - len(extra)))
    return 1 if failed or missing or extra else 0
