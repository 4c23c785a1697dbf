#!/usr/bin/python3
"""Prints every cell value that xlrd reads from each file named, one line each:

  FILE <path>                    the file opened
  FAIL <path> <reason>           xlrd could not read it
  MODE <datemode>                0 for the 1900 date system, 1 for 1904
  SHEET <index> <name hex>       a worksheet, counted from 0
  C <sheet> <row> <col> <kind> <value>

kinds: n number (float.hex), d date (float.hex, then the six fields of xldate_as_tuple,
or "x" where xlrd finds no date), s text (UTF-8 as hex), b boolean (0/1), e error text.
Empty and blank cells are left out.
"""
import sys

import xlrd


def hexed(text):
    return text.encode("utf-8").hex() or "-"


def dump(path):
    try:
        book = xlrd.open_workbook(path, formatting_info=False, on_demand=False, logfile=open("/dev/null", "w"))
    except Exception as e:  # noqa: BLE001 - every refusal of xlrd's counts as "not read"
        print("FAIL", path, type(e).__name__)
        return
    print("FILE", path)
    print("MODE", book.datemode)
    for si in range(book.nsheets):
        sheet = book.sheet_by_index(si)
        print("SHEET", si, hexed(sheet.name))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                t = cell.ctype
                if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if t == xlrd.XL_CELL_NUMBER:
                    print("C", si, r, c, "n", float(cell.value).hex())
                elif t == xlrd.XL_CELL_DATE:
                    try:
                        fields = " ".join(str(v) for v in xlrd.xldate_as_tuple(cell.value, book.datemode))
                    except Exception:  # noqa: BLE001
                        fields = "x"
                    print("C", si, r, c, "d", float(cell.value).hex(), fields)
                elif t == xlrd.XL_CELL_TEXT:
                    print("C", si, r, c, "s", hexed(cell.value))
                elif t == xlrd.XL_CELL_BOOLEAN:
                    print("C", si, r, c, "b", int(cell.value))
                elif t == xlrd.XL_CELL_ERROR:
                    print("C", si, r, c, "e", xlrd.error_text_from_code.get(cell.value, "#???"))


for p in sys.argv[1:]:
    dump(p)
