#!/usr/bin/python3
"""Prints what xlrd (formatting_info=True) reads from each workbook of the writers matrix.

writers_matrix.py FILE...  prints for each file "file <path>", then the lines of
xlrd_dump.py, each cell line followed by " | <hex of its number format text>".
A BIFF5/BIFF7 file that announces code page 1200 (UTF-16) while holding 8-bit texts, as
Gnumeric's BIFF7 writer does, is read with code page 1252.
"""
import os
import sys

import xlrd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xlrd_dump import dump, hexs  # noqa: E402


def formats(path, options):
    """The number format text of each cell, by (sheet, row, column)."""
    out = {}
    book = xlrd.open_workbook(path, formatting_info=True, **options)
    for s, sheet in enumerate(book.sheets()):
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                fmt = book.format_map.get(xf.format_key)
                out[(s, r, c)] = fmt.format_str if fmt else "General"
    return out


def main():
    for path in sys.argv[1:]:
        # xlrd's warnings go to its log file, standard output by default.
        options = {"logfile": open(os.devnull, "w")}
        lines = dump(path, **options)
        if lines[0].startswith("error") and "utf-16" in lines[0]:
            options["encoding_override"] = "cp1252"
            lines = dump(path, **options)
        print("file " + path)
        fmts = formats(path, options) if not lines[0].startswith("error") else {}
        sheet = -1
        for line in lines:
            parts = line.split(" ")
            if parts[0] == "sheet":
                sheet += 1
            elif parts[0].isdigit():
                line += " | " + hexs(fmts.get((sheet, int(parts[0]), int(parts[1])), "?"))
            print(line)


if __name__ == "__main__":
    main()
