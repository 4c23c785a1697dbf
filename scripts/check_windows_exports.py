#!/usr/bin/python3
"""Checks the export table of a 32-bit Windows DLL against its export list.

Usage: check_windows_exports.py DLL EXPORT_LIST_HEADER... [IMPORT_LIBRARY]

The headers (.h) list the exports as R(name, ordinal, record size) (an export that takes a
record pointer and the record's size minus 1), N(name, ordinal) (no arguments), S(name,
ordinal, bytes) (a stdcall function with that many bytes of arguments) and C(name, ordinal)
(a C function, which leaves its arguments to the caller). The DLL must export exactly these
names, each at its ordinal, and nothing by ordinal alone; and each export must remove its own
arguments from the stack, so its code returns with "ret $0x8" (record exports), "ret $0xN"
(S entries with N bytes) or a plain "ret" (no arguments, C functions). The code is read
with the MinGW-w64 objdump, from the export's address to its first return. The import
library, when given, must hold each export's stdcall symbol "_name@bytes" and no other.
Prints what differs and exits 1, or prints a summary and exits 0.
"""
import re
import struct
import subprocess
import sys


def read_export_lists(paths):
    entries = {}
    for path in paths:
        for kind, name, ordinal, third in re.findall(r"\b([RNSC])\((\w+), *(\d+)(?:, *(\d+))?\)", open(path).read()):
            entries[name] = (int(ordinal), {"R": 8, "S": int(third or 0)}.get(kind, 0))
    return entries


def read_exports(path):
    """(machine, image base, {name: (ordinal, rva)}, number of functions)."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"{path}: not a PE file")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic == 0x10B:
        image_base = struct.unpack_from("<I", data, optional + 28)[0]
        directories = optional + 96
    else:
        image_base = struct.unpack_from("<Q", data, optional + 24)[0]
        directories = optional + 112
    export_rva, _ = struct.unpack_from("<II", data, directories)
    table = []
    for i in range(sections):
        at = optional + optional_size + 40 * i
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
        table.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in table:
            if start <= rva < start + size:
                return raw + rva - start
        raise SystemExit(f"{path}: address {rva:#x} lies in no section")

    e = offset(export_rva)
    base, functions, names, functions_rva, names_rva, ordinals_rva = struct.unpack_from("<IIIIII", data, e + 16)
    addresses = struct.unpack_from(f"<{functions}I", data, offset(functions_rva)) if functions else ()
    exports = {}
    for i in range(names):
        name_rva = struct.unpack_from("<I", data, offset(names_rva) + 4 * i)[0]
        index = struct.unpack_from("<H", data, offset(ordinals_rva) + 2 * i)[0]
        start = offset(name_rva)
        name = data[start:data.index(b"\0", start)].decode("ascii")
        exports[name] = (base + index, addresses[index])
    return machine, image_base, exports, sum(1 for a in addresses if a)


def first_return(objdump, dll, address, hops=8):
    """The first return instruction from address on, as objdump shows it ("ret", "ret $0x8").
    An unconditional direct jump (a branch to the function's end, or a tail call) is followed."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", f"--start-address={address:#x}",
                          f"--stop-address={address + 4096:#x}", dll],
                         check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*[0-9a-f]+:\s+(.*)$", line)
        if not m:
            continue
        instruction = m.group(1).split("#")[0].strip()
        if instruction.startswith("ret"):
            return instruction
        if instruction.startswith("jmp"):
            # A jump through a register or memory would hide the export's own return.
            target = re.match(r"jmp\s+(?:0x)?([0-9a-f]+)\b", instruction)
            if not target:
                return "indirect jump: " + instruction
            if hops == 0:
                return "too many jumps"
            return first_return(objdump, dll, int(target.group(1), 16), hops - 1)
    return "no return found"


def import_symbols(path):
    out = subprocess.run(["i686-w64-mingw32-nm", path], check=True, capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if re.match(r"[0-9a-f]+ T ", line)}


def main():
    headers = [a for a in sys.argv[2:] if a.endswith(".h")]
    libraries = [a for a in sys.argv[2:] if not a.endswith(".h")]
    if len(sys.argv) < 3 or not headers or len(libraries) > 1:
        raise SystemExit(__doc__)
    dll, header = sys.argv[1], " + ".join(headers)
    wanted = read_export_lists(headers)
    machine, image_base, exports, functions = read_exports(dll)
    problems = []
    if machine != 0x14C:
        raise SystemExit(f"{dll}: machine {machine:#x} is not 32-bit x86 (0x14c)")
    for name in sorted(set(wanted) - set(exports)):
        problems.append(f"{name} is not exported")
    for name in sorted(set(exports) - set(wanted)):
        problems.append(f"{name} is exported but not in the list")
    if functions != len(exports):
        problems.append(f"{functions} functions are exported, {len(exports)} of them by name")
    for name, (ordinal, argument_bytes) in sorted(wanted.items(), key=lambda item: item[1][0]):
        if name not in exports:
            continue
        got_ordinal, rva = exports[name]
        if got_ordinal != ordinal:
            problems.append(f"{name} has ordinal {got_ordinal}, not {ordinal}")
        want = f"ret    $0x{argument_bytes:x}" if argument_bytes else "ret"
        got = first_return("i686-w64-mingw32-objdump", dll, image_base + rva)
        if re.sub(r"\s+", " ", got) != re.sub(r"\s+", " ", want):
            problems.append(f"{name} returns with \"{got}\", not \"{want}\"")
    if libraries:
        want = {f"_{name}@{argument_bytes}" for name, (_, argument_bytes) in wanted.items()}
        got = import_symbols(libraries[0])
        for symbol in sorted(want - got):
            problems.append(f"the import library lacks {symbol}")
        for symbol in sorted(got - want):
            problems.append(f"the import library holds {symbol}")
    for p in problems:
        print(f"{dll}: {p}")
    if problems:
        return 1
    print(f"{dll}: exactly the {len(wanted)} exports of {header}, each at its ordinal, each removing its own "
          "arguments" + (", and their stdcall symbols in the import library" if libraries else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
