#!/usr/bin/python3
"""Prints what xlrd reads, with formatting_info=True, about the formats of a workbook's
first sheet: per non-empty cell "<row> <col> <number format> | <font name> <height> <bold>
<italic>", then "col <n> <width>" per column width and "row <n> <height>" per row height."""
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheet = book.sheet_by_index(0)
    out = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            if sheet.cell_type(r, c) == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[sheet.cell_xf_index(r, c)]
            font = book.font_list[xf.font_index]
            fmt = book.format_map[xf.format_key].format_str
            out.append("%d %d %s | %s %d %d %d" % (r, c, fmt, font.name, font.height, font.bold, font.italic))
    for c, info in sorted(sheet.colinfo_map.items()):
        out.append("col %d %d" % (c, info.width))
    for r, info in sorted(sheet.rowinfo_map.items()):
        out.append("row %d %d" % (r, info.height))
    print("\n".join(out))


if __name__ == "__main__":
    main()
