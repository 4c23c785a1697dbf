#!/usr/bin/env python3
"""Dumps the tree of compound files with olefile, for comparison with our reader.

Usage: cfb_dump.py [--strict] FILE...
For each file prints "FILE <path>", then one line per element:
  S|D <tab> <path> <tab> <size> <tab> <sha256 of the stream bytes, or ->
where the path is the element names from the root, each as UTF-16 code units in hex,
joined by "/". A file olefile refuses gives "ERROR <message>" instead.
With --strict olefile raises on any incorrect structure (DEFECT_INCORRECT).
"""
import hashlib
import sys

import olefile


def hexname(name):
    data = name.encode('utf-16-le')
    return ''.join('%04x' % int.from_bytes(data[i:i + 2], 'little') for i in range(0, len(data), 2))


def main():
    args = sys.argv[1:]
    strict = False
    if args and args[0] == '--strict':
        strict = True
        args = args[1:]
    for path in args:
        print('FILE ' + path)
        try:
            if strict:
                ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
            else:
                ole = olefile.OleFileIO(path)
            for entry in ole.listdir(streams=True, storages=True):
                p = '/'.join(hexname(n) for n in entry)
                kind = ole.get_type(entry)
                if kind == olefile.STGTY_STREAM:
                    data = ole.openstream(entry).read()
                    print('S\t%s\t%d\t%s' % (p, len(data), hashlib.sha256(data).hexdigest()))
                else:
                    print('D\t%s\t0\t-' % p)
            ole.close()
        except Exception as e:  # noqa: BLE001 - any refusal is reported
            print('ERROR ' + str(e).replace('\n', ' '))


if __name__ == '__main__':
    main()
