#!/usr/bin/python3
"""Prints what xlrd reads from each workbook, in the line format the C++ tests compare.

xlrd_dump.py OUTDIR FILE...  writes OUTDIR/<n>.txt for the n-th file (0-based):
  "error <message>" when xlrd cannot read it, else
  "biff <version>", then per sheet "sheet <hex of the UTF-8 name>" and per non-empty cell
  "<row> <col> n <hex of the float64 bits>" | "s <hex of UTF-8>" | "b 0|1" | "e <code>".
Dates are numbers; blank cells are left out.
"""
import os
import struct
import sys

import xlrd


def hexs(text):
    return text.encode("utf-8").hex()


def dump(path, **options):
    try:
        book = xlrd.open_workbook(path, on_demand=False, **options)
    except Exception as e:  # xlrd refuses the file
        return ["error " + str(e).replace("\n", " ")]
    out = ["biff %d" % book.biff_version]
    for sheet in book.sheets():
        out.append("sheet " + hexs(sheet.name))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                t = sheet.cell_type(r, c)
                v = sheet.cell_value(r, c)
                if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    out.append("%d %d n %016x" % (r, c, struct.unpack("<Q", struct.pack("<d", v))[0]))
                elif t == xlrd.XL_CELL_TEXT:
                    out.append("%d %d s %s" % (r, c, hexs(v)))
                elif t == xlrd.XL_CELL_BOOLEAN:
                    out.append("%d %d b %d" % (r, c, 1 if v else 0))
                elif t == xlrd.XL_CELL_ERROR:
                    out.append("%d %d e %d" % (r, c, v))
    return out


def main():
    outdir = sys.argv[1]
    for i, path in enumerate(sys.argv[2:]):
        with open(os.path.join(outdir, "%d.txt" % i), "w") as f:
            f.write("\n".join(dump(path)) + "\n")


if __name__ == "__main__":
    main()
