#!/usr/bin/env python3
"""Prints what xlrd reads of the defined names of a workbook, one line per name of
name_obj_list:
  NAME <index> <scope> <builtin 0/1> <name as UTF-8 hex> <area or ->
where area is "sheet r1 r2 c1 c2" from area2d() (upper bounds exclusive) for a name xlrd
resolves to one area of one sheet. A file xlrd refuses prints "ERROR <message>".
"""
import os
import sys

import xlrd


def name_lines(path):
    """The NAME lines of the workbook; raises what xlrd raises for a file it refuses."""
    book = xlrd.open_workbook(path, logfile=open(os.devnull, 'w'))
    lines = []
    for n in book.name_obj_list:
        area = '-'
        try:
            if n.result is not None:
                s, r1, r2, c1, c2 = n.area2d(clipped=False)
                area = '%d %d %d %d %d' % (s.number, r1, r2, c1, c2)
        except Exception:
            area = '-'
        lines.append('NAME %d %d %d %s %s' % (n.name_index, n.scope, n.builtin,
                                              n.name.encode('utf-8').hex(), area))
    return lines


def main():
    try:
        lines = name_lines(sys.argv[1])
    except Exception as e:
        print('ERROR %s' % e)
        return
    for line in lines:
        print(line)


if __name__ == '__main__':
    main()
