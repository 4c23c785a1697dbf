#!/usr/bin/python3
"""Prints what xlrd reads, with formatting_info=True, of every sheet of a workbook:
  SHEET <index> <name>
  C <sheet> <row> <col> <type> <value> | <number format> | <font name> <height> <rgb>
    <weight> <italic> <underline> <struck out> <escapement> | <horizontal> <vertical> |
    <left right top bottom line styles> | <fill pattern> <pattern rgb>
for every cell that is not empty. A file xlrd refuses prints "ERROR <message>"."""
import os
import sys

import xlrd


def rgb(book, index):
    colour = book.colour_map.get(index)
    return "-" if colour is None else "%02x%02x%02x" % colour


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=open(os.devnull, "w"))
    except Exception as e:  # noqa: BLE001 - every refusal counts
        print("ERROR", type(e).__name__, e)
        return
    for s in range(book.nsheets):
        sheet = book.sheet_by_index(s)
        print("SHEET", s, sheet.name)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                kind = sheet.cell_type(r, c)
                if kind == xlrd.XL_CELL_EMPTY:
                    continue
                value = sheet.cell_value(r, c)
                if kind == xlrd.XL_CELL_DATE:
                    value = xlrd.xldate_as_tuple(value, book.datemode)
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                font = book.font_list[xf.font_index]
                border = xf.border
                print("C %d %d %d %d %r | %s | %s %d %s %d %d %d %d %d | %d %d | %d %d %d %d | %d %s" % (
                    s, r, c, kind, value, book.format_map[xf.format_key].format_str, font.name, font.height,
                    rgb(book, font.colour_index), font.weight, font.italic, font.underline_type, font.struck_out,
                    font.escapement, xf.alignment.hor_align, xf.alignment.vert_align, border.left_line_style,
                    border.right_line_style, border.top_line_style, border.bottom_line_style,
                    xf.background.fill_pattern, rgb(book, xf.background.pattern_colour_index)))


if __name__ == "__main__":
    main()
