#!/usr/bin/env bash
# test-windows.sh: builds the Windows libraries (build-windows.sh), then runs the 64-bit
# Windows programs under wine: the example host with ORV2XLS.dll, and the host check. The
# example host's workbook must read in xlrd as the one the Linux build's example host
# writes. 32-bit Windows code cannot run on this machine: its exports are checked by
# build-windows.sh instead. Everything, the wine prefix too, stays in build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-windows
scripts/build-windows.sh "$out"

# The Linux example host and library, for comparison.
if [ -f build/build.ninja ]; then
  cmake --build build --target example_host ORV2XLS -- -j"$(nproc)" >/dev/null
else
  scripts/build.sh build
fi

work=$out/wine
rm -rf "$work/files"
mkdir -p "$work/files"
export WINEPREFIX=$PWD/$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the wine prefix"
  wine wineboot -i </dev/null >/dev/null 2>&1
fi

echo "== example host: Linux, and x86-64 Windows under wine"
build/examples/example_host build/native/libORV2XLS.so "$work/files/linux.xls" >"$work/files/linux.out"
wine "$out/x86_64/examples/example_host.exe" "$out/x86_64/native/ORV2XLS.dll" "$work/files/windows.xls" </dev/null \
  | tr -d '\r' >"$work/files/windows.out"
sed -e "s|build/native/libORV2XLS.so|LIBRARY|" -e "s|$work/files/linux.xls|FILE|" "$work/files/linux.out" \
  >"$work/files/linux.shown"
sed -e "s|$out/x86_64/native/ORV2XLS.dll|LIBRARY|" -e "s|$work/files/windows.xls|FILE|" "$work/files/windows.out" \
  >"$work/files/windows.shown"
diff "$work/files/linux.shown" "$work/files/windows.shown"
xlrd_cells() { /usr/bin/python3 tests/native/xlrd_cells.py "$1" | grep -v '^FILE '; }
xlrd_cells "$work/files/linux.xls" >"$work/files/linux.cells"
xlrd_cells "$work/files/windows.xls" >"$work/files/windows.cells"
if grep -q '^FAIL' "$work/files/windows.cells" || ! diff "$work/files/linux.cells" "$work/files/windows.cells"; then
  echo "xlrd reads the Windows build's workbook differently"
  exit 1
fi
echo "xlrd reads the same $(grep -c '^C ' "$work/files/windows.cells") cells in both workbooks"

echo "== host check under wine"
wine "$out/x86_64/tests/windows/wine_host_check.exe" "$work/files" </dev/null | tr -d '\r'
# Text written on threads of code pages 1250 and 1252, as xlrd reads it.
/usr/bin/python3 - "$work/files/check.xls" <<'PY'
import sys
import xlrd
sheet = xlrd.open_workbook(sys.argv[1], logfile=open("/dev/null", "w")).sheet_by_index(0)
got = [sheet.cell_value(0, 3), sheet.cell_value(1, 3)]
if got != ["\u010da\u010dkalica", "cr\u00e8me"]:
    sys.exit(f"xlrd reads the host check's texts as {got}")
print("xlrd reads the texts written in code pages 1250 and 1252")
PY
wineserver -w
