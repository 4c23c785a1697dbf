#!/usr/bin/python3
"""Prints the defined names and external references of workbooks, for comparing a
workbook with the copy the engine saved of it.

names_roundtrip_report.py FILE...
For each file, "file <n>" (0-based), then
  REC <id hex4> <data hex>     every SUPBOOK, EXTERNNAME, XCT, CRN, EXTERNSHEET and NAME
                               record of the workbook globals, in file order, with the
                               CONTINUE records after it joined to its data (olefile reads
                               the stream; a file that is no compound file is read plain)
  XLRD error <message>         when xlrd refuses the file, else
  XLRD biff <version>
  XNAME <index> <scope> <hidden> <builtin> <name as UTF-8 hex> <result>
                               one line per name of xlrd's name_obj_list; result is
                               "area <sheet> <r1> <r2> <c1> <c2>" from area2d() (upper
                               bounds exclusive) for a name of one area of one sheet, else
                               "text <hex of UTF-8>" of the result xlrd evaluates, else "-"
"""
import os
import struct
import sys

import olefile
import xlrd

CONTINUE = 0x003C
WANTED = {0x01AE, 0x0023, 0x0223, 0x0059, 0x005A, 0x0017, 0x0018, 0x0218}


def stream(path):
    try:
        ole = olefile.OleFileIO(path)
        for name in ('Workbook', 'Book'):
            if ole.exists(name):
                return ole.openstream(name).read()
        return b''
    except Exception:
        with open(path, 'rb') as f:
            return f.read()


def records(path):
    data = stream(path)
    out, pos = [], 0
    while pos + 4 <= len(data):
        rid, length = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + length]
        pos += 4 + length
        if rid == CONTINUE:
            if out and out[-1][2]:
                out[-1][1] += body
            continue
        out.append([rid, body, rid in WANTED])
        if rid == 0x000A:  # end of the globals
            break
    return [(rid, body) for rid, body, wanted in out if wanted]


def result_text(n):
    if n.result is None:
        return '-'
    try:
        s, r1, r2, c1, c2 = n.area2d(clipped=False)
        return 'area %d %d %d %d %d' % (s.number, r1, r2, c1, c2)
    except Exception:
        pass
    text = getattr(n.result, 'text', None)
    if not text:
        return '-'
    return 'text ' + str(text).encode('utf-8').hex()


def report(path):
    lines = ['REC %04x %s' % (rid, body.hex()) for rid, body in records(path)]
    try:
        book = xlrd.open_workbook(path, logfile=open(os.devnull, 'w'))
    except Exception as e:
        lines.append('XLRD error ' + str(e).replace('\n', ' '))
        return lines
    lines.append('XLRD biff %d' % book.biff_version)
    for n in book.name_obj_list:
        lines.append('XNAME %d %d %d %d %s %s' % (n.name_index, n.scope, n.hidden, n.builtin,
                                                  n.name.encode('utf-8').hex(), result_text(n)))
    return lines


def main():
    for i, path in enumerate(sys.argv[1:]):
        print('file %d' % i)
        for line in report(path):
            print(line)


if __name__ == '__main__':
    main()
