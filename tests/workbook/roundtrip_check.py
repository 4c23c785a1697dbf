#!/usr/bin/python3
"""Checks a workbook written by the engine against the file it was read from.

roundtrip_check.py [--macros] ORIGINAL WRITTEN [ORIGINAL WRITTEN ...]
Prints, for each pair, "== WRITTEN" and then one line per problem; no problem lines when
the written file
  - opens in olefile with strict defect checking,
  - holds the workbook stream under the same name ("Workbook" or "Book"),
  - keeps, substream by substream and in order, every record the engine does not model,
    byte for byte (records it models are regenerated and left out of the comparison;
    drawing records and embedded charts are compared as their own sequence, since they
    are written together where the drawing stood),
  - keeps the drawing group's data and every chart sheet's records,
  - writes the external references and defined names of a BIFF8 workbook with the same
    data, in the same order,
  - writes the conditional formats, hyperlinks and data validations of a BIFF8 worksheet
    with the same data (each record byte for byte, in any order), and the same merged
    areas (MERGEDCELLS records may be joined),
  - with --macros: keeps every storage and every stream of the original's root but the
    workbook streams, with the same content, wherever the root lists them.
"""
import struct
import sys

import olefile

CONTINUE = 0x003C
BOF = (0x0009, 0x0209, 0x0409, 0x0809)  # chart records such as 0x1009 share the low byte
# Records the engine reads into its model (or drops) and writes from it.
MODEL = {
    0x0000, 0x0002, 0x0003, 0x0004, 0x0006, 0x0206, 0x0406, 0x0007, 0x0207, 0x00BC, 0x04BC, 0x0221,
    0x007E, 0x027E, 0x00BD, 0x00BE, 0x00D6, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205,
    0x000A, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0014, 0x0015, 0x0019,
    0x001A, 0x001B, 0x001D, 0x0022, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002F,
    0x0031, 0x0231, 0x003D, 0x0040, 0x0041, 0x0042, 0x0055, 0x005C, 0x005F, 0x0080, 0x0082,
    0x0083, 0x0084, 0x0085, 0x008C, 0x008D, 0x0092, 0x009C, 0x00A0, 0x00A1, 0x00D3, 0x00D7,
    0x00DA, 0x00E0, 0x0243, 0x0443, 0x00ED, 0x00FC, 0x00FF, 0x013D, 0x0161, 0x01A9, 0x01AF,
    0x01B7, 0x01C0, 0x01C1, 0x0200, 0x0208, 0x020B, 0x0225, 0x023E, 0x041E,
}
DRAWING = {0x00EC, 0x005D, 0x01B6}
# External references and defined names of a BIFF8 workbook: regenerated together where the
# first of them stood, so compared as their own sequence, CONTINUE pieces joined.
NAMES = {0x01AE, 0x0017, 0x0018, 0x0218, 0x0023, 0x0223, 0x0059, 0x005A}
# Conditional formats, hyperlinks and validations of a BIFF8 worksheet, and its merged cells:
# written together where the sheet's objects stand.
OBJECTS = {0x01B0, 0x01B1, 0x01B8, 0x0800, 0x01B2, 0x01BE}
MERGEDCELLS = 0x00E5


def records(data):
    out, p = [], 0
    while p + 4 <= len(data):
        rid, n = struct.unpack_from("<HH", data, p)
        out.append((rid, data[p + 4:p + 4 + n]))
        p += 4 + n
    return out


def substreams(recs):
    """Splits the records into substreams: (BOF type, records from BOF to EOF)."""
    subs, cur, depth = [], None, 0
    for rid, d in recs:
        if rid in BOF and len(d) >= 4:
            if cur is None:
                cur, depth = [(rid, d)], 1
                continue
            depth += 1
        if cur is None:
            continue
        cur.append((rid, d))
        if rid == 0x000A:
            depth -= 1
            if depth == 0:
                subs.append((struct.unpack_from("<H", cur[0][1], 2)[0], cur))
                cur = None
    return subs


def drawing_sequence(drawing):
    """The drawing records in order, a CONTINUE that goes on with office-drawing data
    (after MSODRAWING or OBJ) counted as MSODRAWING: where a writer starts a new record
    for a shape is not the drawing's content."""
    out, prev = [], None
    for item in drawing:
        for rid, d in (item if isinstance(item, list) else [item]):
            if rid == CONTINUE and prev in (0x00EC, 0x005D):
                rid = 0x00EC
            out.append((rid, bytes(d)))
            prev = rid
    return out


def classify(sub, biff8, globals_):
    """The raw records, the drawing records, the drawing group data, the name records
    (data with CONTINUE pieces joined) and the sheet objects (sorted records and merged
    areas) of a substream."""
    raw, drawing, group, names, objects, merged = [], [], b"", [], [], []
    i, last, views, chart = 1, None, False, 0
    recs = sub
    while i < len(recs):
        rid, d = recs[i]
        i += 1
        if views:
            views = rid != 0x01AB
            continue
        if rid == 0x01AA:
            views = True
            continue
        if chart:
            drawing.append((rid, d))
            if rid in BOF:
                chart += 1
            elif rid == 0x000A:
                chart -= 1
            continue
        if rid == CONTINUE:
            if last is not None:
                last.append((rid, d))
            continue
        last = None
        if rid == 0x00EB:
            group += d
            while i < len(recs) and recs[i][0] in (CONTINUE, 0x00EB):
                group += recs[i][1]
                i += 1
            continue
        if rid in BOF and len(d) >= 4 and struct.unpack_from("<H", d, 2)[0] == 0x20:
            drawing.append((rid, d))
            chart = 1
            continue
        if biff8 and globals_ and rid in NAMES:
            d = bytes(d)
            while i < len(recs) and recs[i][0] == CONTINUE:
                d += recs[i][1]
                i += 1
            if rid == 0x01AE and len(d) == 4 and d[2:] == b"\x01\x04":
                # The own book's entry counts the sheets the workbook has, whatever the
                # file said.
                d = struct.pack("<H", sum(1 for r, _ in recs if r == 0x0085)) + d[2:]
            names.append((rid, d))
            continue
        if biff8 and not globals_ and rid in OBJECTS:
            objects.append((rid, bytes(d)))
            continue
        if biff8 and not globals_ and rid == MERGEDCELLS and len(d) >= 2:
            n = min(struct.unpack_from("<H", d, 0)[0], (len(d) - 2) // 8)
            merged.extend(bytes(d[2 + 8 * k:10 + 8 * k]) for k in range(n))
            continue
        kind = "raw"
        if rid in MODEL:
            kind = None
        elif rid == 0x0013 and globals_:
            kind = None
        elif rid == 0x0081 and not globals_:
            kind = None
        elif rid == 0x007D and (biff8 or not globals_):
            kind = None
        elif rid == 0x0867 and len(d) >= 21 and struct.unpack_from("<H", d, 12)[0] == 2:
            kind = None
        elif rid in DRAWING or (rid == 0x001C and biff8):
            kind = "drawing"
        if kind == "raw":
            last = [(rid, d)]
            raw.append(last)
        elif kind == "drawing":
            last = [(rid, d)]
            drawing.append(last)
        else:
            # The CONTINUE records of a modelled record belong to it.
            last = None
    flat = lambda groups: [r for g in groups for r in (g if isinstance(g, list) else [g])]
    return flat(raw), flat(drawing), group, names, (sorted(objects), sorted(merged))


def first_name_difference(a, b):
    for k, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "#%d %04X %s written as %04X %s" % (k, x[0], x[1].hex(), y[0], y[1].hex())
    return "%d records written as %d" % (len(a), len(b))


def stream_name(ole):
    for n in ("Workbook", "Book"):
        if ole.exists(n):
            return n
    return None


def main():
    args = sys.argv[1:]
    macros = "--macros" in args
    args = [a for a in args if a != "--macros"]
    for i in range(0, len(args) - 1, 2):
        print("== " + args[i + 1])
        for p in check(args[i], args[i + 1], macros):
            print(p)


def check(orig_path, written_path, macros):
    problems = []
    try:
        written = olefile.OleFileIO(written_path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as e:
        return ["olefile strict: %s" % e]
    original = olefile.OleFileIO(orig_path)
    on, wn = stream_name(original), stream_name(written)
    if on != wn:
        problems.append("workbook stream %s written as %s" % (on, wn))
    else:
        biff8 = on == "Workbook"
        a = substreams(records(original.openstream(on).read()))
        b = substreams(records(written.openstream(wn).read()))
        if len(a) != len(b):
            problems.append("%d substreams written as %d" % (len(a), len(b)))
        for n, ((ta, sa), (tb, sb)) in enumerate(zip(a, b)):
            if ta != tb:
                problems.append("substream %d: type %x written as %x" % (n, ta, tb))
                continue
            if ta == 0x20:
                if sa != sb:
                    problems.append("substream %d: chart sheet records differ" % n)
                continue
            ra, da, ga, na, oa = classify(sa, biff8, n == 0)
            rb, db, gb, nb, ob = classify(sb, biff8, n == 0)
            if ra != rb:
                ida = ["%04X" % r for r, _ in ra]
                idb = ["%04X" % r for r, _ in rb]
                problems.append("substream %d: raw records %s written as %s" % (n, ida, idb))
            if drawing_sequence(da) != drawing_sequence(db):
                problems.append("substream %d: drawing records differ (%d, %d)" % (n, len(da), len(db)))
            if ga != gb:
                problems.append("substream %d: drawing group differs" % n)
            if na != nb:
                problems.append("substream %d: name records differ: %s" % (n, first_name_difference(na, nb)))
            if oa[0] != ob[0]:
                problems.append("substream %d: sheet objects differ: %s" % (n, first_name_difference(oa[0], ob[0])))
            if oa[1] != ob[1]:
                problems.append("substream %d: %d merged areas written as %d" % (n, len(oa[1]), len(ob[1])))
    if macros:
        entries = original.listdir(streams=True, storages=True)
        root = [original.direntries[i] for i in _root_children(original)]
        for e in root:
            if e.name.lower() in ("workbook", "book"):
                continue
            if e.entry_type == olefile.STGTY_STORAGE:
                for path in entries:
                    if path[0] == e.name and original.get_type(path) == olefile.STGTY_STREAM:
                        if not written.exists(path) or written.openstream(path).read() != original.openstream(path).read():
                            problems.append("kept storage stream %s missing or changed" % "/".join(path))
            else:
                if not written.exists(e.name) or written.openstream(e.name).read() != original.openstream(e.name).read():
                    problems.append("kept stream %s missing or changed" % e.name)
    return problems


def _root_children(ole):
    """Indexes of the root's children in directory-tree order (what an enumeration returns)."""
    out = []

    def walk(i):
        if i == olefile.NOSTREAM:
            return
        e = ole.direntries[i]
        if e is None:
            e = ole._load_direntry(i)
        walk(e.sid_left)
        out.append(i)
        walk(e.sid_right)

    walk(ole.root.sid_child)
    return out


if __name__ == "__main__":
    main()
