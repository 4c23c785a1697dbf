#!/usr/bin/python3
"""Writes a copy of a BIFF8 workbook whose name and external-reference records go on in
CONTINUE records, as long ones do in files of other programs.

continue_name_records.py IN OUT
Every NAME, EXTERNSHEET, EXTERNNAME and SUPBOOK record of the workbook globals longer than
a few bytes is cut into the record and CONTINUE records:
  - NAME after its name text, then every 7 bytes (through its tokens);
  - EXTERNSHEET and EXTERNNAME every 7 bytes;
  - SUPBOOK inside each text, between characters: the piece after the cut begins with the
    text's flag byte again, as a text cut by a record boundary does.
BOUNDSHEET positions follow the longer stream. Only the workbook stream is copied (gsf
makes the compound file). Prints the number of records cut.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import olefile

NAME, EXTERNSHEET, EXTERNNAME, SUPBOOK, CONTINUE, BOUNDSHEET, EOF = (
    0x0018, 0x0017, 0x0023, 0x01AE, 0x003C, 0x0085, 0x000A)
STEP = 7


def every(data, start):
    """Pieces of data cut at start and then every STEP bytes."""
    cuts = [0] + list(range(start, len(data), STEP))
    return [data[a:b] for a, b in zip(cuts, cuts[1:] + [len(data)]) if b > a]


def name_pieces(data):
    if len(data) < 15:
        return [data]
    count, options = data[3], data[14]
    text = 15 + count * (2 if options & 1 else 1)
    return every(data, text) if text < len(data) else [data]


def supbook_pieces(data):
    """Cuts each text of an external book's SUPBOOK in its middle."""
    if len(data) < 4 or data[2:4] in (b'\x01\x04', b'\x01\x3a'):
        return [data]
    pieces, current, pos = [], bytearray(data[:2]), 2
    while pos + 3 <= len(data):
        count, flag = struct.unpack_from('<H', data, pos)[0], data[pos + 2]
        size = 2 if flag & 1 else 1
        chars = data[pos + 3:pos + 3 + count * size]
        half = (count // 2) * size
        current += data[pos:pos + 3] + chars[:half]
        if 0 < half < len(chars):
            pieces.append(bytes(current))
            current = bytearray([flag]) + chars[half:]
        else:
            current += chars[half:]
        pos += 3 + count * size
    current += data[pos:]
    pieces.append(bytes(current))
    return pieces


def main():
    src, dst = sys.argv[1], sys.argv[2]
    ole = olefile.OleFileIO(src)
    stream = ole.openstream('Workbook').read()
    records, pos = [], 0
    while pos + 4 <= len(stream):
        rid, length = struct.unpack_from('<HH', stream, pos)
        records.append((pos, rid, stream[pos + 4:pos + 4 + length]))
        pos += 4 + length
    out, moved, boundsheets, cut, globals_ = bytearray(), {}, [], 0, True
    for start, rid, data in records:
        moved[start] = len(out)
        pieces = [data]
        if globals_:
            if rid == NAME:
                pieces = name_pieces(data)
            elif rid in (EXTERNSHEET, EXTERNNAME):
                pieces = every(data, STEP) if len(data) > STEP else [data]
            elif rid == SUPBOOK:
                pieces = supbook_pieces(data)
            if rid == BOUNDSHEET:
                boundsheets.append(len(out) + 4)
            if rid == EOF:
                globals_ = False
        cut += len(pieces) > 1
        for i, piece in enumerate(pieces):
            out += struct.pack('<HH', rid if i == 0 else CONTINUE, len(piece)) + piece
    for at in boundsheets:
        old = struct.unpack_from('<I', out, at)[0]
        struct.pack_into('<I', out, at, moved.get(old, old))
    folder = tempfile.mkdtemp()
    try:
        with open(os.path.join(folder, 'Workbook'), 'wb') as f:
            f.write(out)
        target = os.path.abspath(dst)
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(['gsf', 'createole', target, 'Workbook'], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(folder)
    print(cut)


if __name__ == '__main__':
    main()
