#!/usr/bin/python3
"""Prints what xlrd sees of a workbook's sheets and their column and row layout, one
fact a line, so that a file and the same file saved by the engine can be compared:
sheet names and visibility, then per sheet every COLINFO column (width, hidden, outline
level) and every ROW record (height, hidden, outline level), the merged areas and the
hyperlinks (type, target, location, description, tool tip). Worksheets only.

Usage: workbook_layout.py FILE...
With several files, each one's facts follow a line "file PATH"; a file xlrd cannot read
gives the line "unreadable ERROR".
"""
import sys

import xlrd


def main(path):
    try:
        book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    except Exception as error:  # xlrd's own errors differ by version
        print("unreadable %s" % type(error).__name__)
        return
    print("sheets %d" % book.nsheets)
    for index, sheet in enumerate(book.sheets()):
        print("sheet %d name %r visibility %d" % (index, sheet.name, sheet.visibility))
        for col in sorted(sheet.colinfo_map):
            info = sheet.colinfo_map[col]
            print("sheet %d col %d width %d hidden %d level %d" % (
                index, col, info.width, info.hidden, info.outline_level))
        for row in sorted(sheet.rowinfo_map):
            info = sheet.rowinfo_map[row]
            print("sheet %d row %d height %d hidden %d level %d" % (
                index, row, info.height, info.hidden, info.outline_level))
        for area in sorted(sheet.merged_cells):
            print("sheet %d merged %r" % (index, area))
        for link in sheet.hyperlink_list:
            print("sheet %d link %r %r %r %r %r %r" % (
                index, (link.frowx, link.lrowx, link.fcolx, link.lcolx), link.type, link.url_or_path,
                link.textmark, link.desc, link.quicktip))


if __name__ == "__main__":
    for path in sys.argv[1:]:
        if len(sys.argv) > 2:
            print("file %s" % path)
        main(path)
