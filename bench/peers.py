#!/usr/bin/python3
"""The workbook of bench_host_workbook written by xlwt and read by xlrd in the same run,
and our speed as a multiple of theirs.

Each scale runs bench_host_workbook (which keeps its file), then xlwt writing the same
4 sheets of 20 number and 4 text columns cell by cell and saving, then xlrd opening our
file and reading every cell; each in a process of its own. Times are those of the work
itself (writing: new workbook, cells and save; reading: open and cells), without process
start or closing.

Usage: /usr/bin/python3 bench/peers.py [--bench PATH] [SCALE...]   (default 0.25 0.5 1 2)
"""
import os
import re
import subprocess
import sys
import tempfile
import time

SHEETS = 4
NUMBER_COLUMNS = 20
TEXT_COLUMNS = 4
ROWS_AT_SCALE_1 = 12500


def number_value(i):
    return i * 0.25 + (i % 7) * 1e-3


def write_with_xlwt(path, rows):
    import xlwt
    start = time.perf_counter()
    book = xlwt.Workbook()
    number_index = text_index = 0
    for s in range(SHEETS):
        sheet = book.add_sheet("Sheet%d" % (s + 1))
        for r in range(rows):
            for c in range(NUMBER_COLUMNS):
                sheet.write(r, c, number_value(number_index))
                number_index += 1
            for c in range(NUMBER_COLUMNS, NUMBER_COLUMNS + TEXT_COLUMNS):
                sheet.write(r, c, "text %d" % text_index)
                text_index += 1
    book.save(path)
    return time.perf_counter() - start


def read_with_xlrd(path, rows):
    import xlrd
    start = time.perf_counter()
    book = xlrd.open_workbook(path)
    texts = 0
    for s in range(SHEETS):
        sheet = book.sheet_by_index(s)
        for r in range(rows):
            for c in range(NUMBER_COLUMNS + TEXT_COLUMNS):
                if isinstance(sheet.cell_value(r, c), str):
                    texts += 1
    seconds = time.perf_counter() - start
    if texts != SHEETS * rows * TEXT_COLUMNS:
        sys.exit("xlrd read %d texts, expected %d" % (texts, SHEETS * rows * TEXT_COLUMNS))
    return seconds


def run(command):
    """Runs command; returns its standard output and its peak memory in bytes."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed" % " ".join(command))
    return output, usage.ru_maxrss * 1024


def peer(phase, path, rows):
    output, peak = run([sys.executable, __file__, "--phase", phase, path, str(rows)])
    return float(output.split()[0]), peak


def ours(bench, scale, path):
    output, _ = run([bench, "--keep", path, str(scale)])
    sys.stdout.write(output)
    write = re.search(r"write: new ([\d.]+) s, cells ([\d.]+) s, save ([\d.]+) s", output)
    read = re.search(r"read: open ([\d.]+) s, cells ([\d.]+) s", output)
    peaks = dict(re.findall(r"^(write|read) .* peak +([\d.]+) MiB", output, re.M))
    return (sum(map(float, write.groups())), float(peaks["write"]) * 1048576,
            sum(map(float, read.groups())), float(peaks["read"]) * 1048576)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--phase"]:
        phase, path, rows = args[1], args[2], int(args[3])
        seconds = (write_with_xlwt if phase == "write" else read_with_xlrd)(path, rows)
        print("%.6f" % seconds)
        return
    here = os.path.dirname(os.path.abspath(__file__))
    bench = os.path.join(here, "..", "build", "bench", "bench_host_workbook")
    if args[:1] == ["--bench"]:
        bench, args = args[1], args[2:]
    scales = [float(a) for a in args] or [0.25, 0.5, 1, 2]
    with tempfile.TemporaryDirectory(prefix="orv2_peers_") as folder:
        ours_path = os.path.join(folder, "ours.xls")
        theirs_path = os.path.join(folder, "xlwt.xls")
        _, python_base = run([sys.executable, "-c", "import xlwt, xlrd"])
        for scale in scales:
            rows = round(scale * ROWS_AT_SCALE_1)
            cells = SHEETS * rows * (NUMBER_COLUMNS + TEXT_COLUMNS)
            our_write, our_write_peak, our_read, our_read_peak = ours(bench, scale, ours_path)
            xlwt_write, xlwt_peak = peer("write", theirs_path, rows)
            xlrd_read, xlrd_peak = peer("read", ours_path, rows)
            print("peers at scale %g (%d cells):" % (scale, cells))
            print("  write: ours %.3f s, xlwt %.3f s: %.1f times as fast; xlwt peak %.1f bytes/cell above python"
                  % (our_write, xlwt_write, xlwt_write / our_write, (xlwt_peak - python_base) / cells))
            print("  read:  ours %.3f s, xlrd %.3f s: %.1f times as fast; xlrd peak %.1f bytes/cell above python"
                  % (our_read, xlrd_read, xlrd_read / our_read, (xlrd_peak - python_base) / cells))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
