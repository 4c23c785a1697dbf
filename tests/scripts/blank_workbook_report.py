#!/usr/bin/python3
"""Reports what olefile (strict) and xlrd see in a workbook file, one fact a line.

Usage: blank_workbook_report.py FILE
"""
import sys

import olefile
import xlrd


def main(path):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    for entry in sorted(ole.listdir(streams=True, storages=True)):
        name = "/".join(entry)
        print("stream %r %d" % (name, ole.get_size(name)))
    print("root clsid %s" % ole.root.clsid)
    summary = ole.getproperties("\x05SummaryInformation")
    print("summary properties %s" % sorted(summary))
    print("summary codepage %d revision %r times %r" % (
        summary[1] & 0xFFFF, summary[9], [summary[i] for i in (10, 11, 12, 13)]))
    thumbnail = summary[17]
    print("thumbnail %d bytes, header %s" % (len(thumbnail), thumbnail[:24].hex()))
    document = ole.getproperties("\x05DocumentSummaryInformation")
    print("document properties %r" % {k: v & 0xFFFF for k, v in document.items()})
    meta = ole.get_metadata()
    print("metadata codepage %d %d" % (meta.codepage & 0xFFFF, meta.codepage_doc & 0xFFFF))
    ole.close()

    book = xlrd.open_workbook(path, formatting_info=True)
    print("biff %d sheets %r" % (book.biff_version, book.sheet_names()))
    sheet = book.sheet_by_index(0)
    print("sheet %s rows %d cols %d" % (sheet.name, sheet.nrows, sheet.ncols))
    font = book.font_list[0]
    print("fonts %d first %s %d weight %d" % (len(book.font_list), font.name, font.height, font.weight))
    print("xfs %d styles %s" % (len(book.xf_list), sorted(book.style_name_map.items())))


if __name__ == "__main__":
    main(sys.argv[1])
