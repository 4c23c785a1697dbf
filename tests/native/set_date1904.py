#!/usr/bin/python3
"""Switches a BIFF8 workbook to the 1904 date system in place: sets its DATEMODE record
(0x0022) to 1. The stream keeps its size, so olefile can write it back."""
import struct
import sys

import olefile

path = sys.argv[1]
ole = olefile.OleFileIO(path, write_mode=True)
data = bytearray(ole.openstream("Workbook").read())
pos = 0
while pos + 4 <= len(data):
    rid, size = struct.unpack_from("<HH", data, pos)
    if rid == 0x0022:
        struct.pack_into("<H", data, pos + 4, 1)
        ole.write_stream("Workbook", bytes(data))
        print("1904")
        break
    if rid == 0x000A:  # EOF of the globals: no DATEMODE
        break
    pos += 4 + size
ole.close()
