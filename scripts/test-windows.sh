#!/usr/bin/env bash
# test-windows.sh: builds the Windows libraries (build-windows.sh), then runs the 64-bit
# Windows programs under wine, in a prefix of their own: registers the stand-in server
# ORV2ExcelServer.dll with regsvr32 (and checks that it is not registered over another
# server of "Excel.Application", nor into its key where another product wrote a value, and
# that removing it leaves that value), runs the example host through ORV2XLS.dll and through
# ORV2EXCEL.dll (the same printed values as the Linux build's; xlrd reads the same cells in
# all three workbooks), the host check through each library, and, with the server removed,
# checks that ORV2EXCEL's FileOpen fails cleanly. 32-bit Windows code cannot run on this
# machine: its exports are checked by build-windows.sh instead. Everything, the wine prefix
# too, stays in build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-windows
scripts/build-windows.sh "$out"

# The Linux example host and library, for comparison.
if [ -f build/build.ninja ]; then
  cmake --build build --target example_host ORV2XLS -- -j"${ORV2_JOBS:-$(nproc)}" >/dev/null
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

server=$out/x86_64/excel_server/ORV2ExcelServer.dll
clsid='{3F9E2A51-7C2D-4B8E-9A61-0D52E417B3C8}'
classes='HKLM\Software\Classes'
echo "== the stand-in server: registered, and never over another server"
wine regsvr32 /u "$server" </dev/null >/dev/null 2>&1 || true
# refused WHERE WHY: regsvr32 refuses to register the stand-in (WHERE), says WHY, writes nothing.
refused() {
  if wine regsvr32 "$server" </dev/null >"$work/files/refused.out" 2>&1; then
    echo "regsvr32 registered the stand-in $1"
    exit 1
  fi
  grep -q "$2" "$work/files/refused.out" || { echo "the refusal $1 does not say why:"; cat "$work/files/refused.out"; exit 1; }
  wine reg query "$classes\\CLSID\\$clsid" </dev/null >/dev/null 2>&1 && { echo "a refused registration wrote keys"; exit 1; }
  wine reg delete "$classes\Excel.Application" /f </dev/null >/dev/null 2>&1
}
# Another server's registration of the ProgID is left alone, and said so.
wine reg add "$classes\Excel.Application\CLSID" /ve /d '{00000000-0000-0000-0000-00000000E11E}' /f </dev/null >/dev/null 2>&1
refused "over another server" 'already names another server'
# Another product's value in the ProgID key (a CurVer) refuses the registration too; and
# removing the stand-in where such a value came after it leaves the value and its key.
curver='Excel.Application.16'
wine reg add "$classes\Excel.Application" /v CurVer /d "$curver" /f </dev/null >/dev/null 2>&1
refused "into a key holding another product's CurVer" "holds another product's registration (the value CurVer)"
wine regsvr32 "$server" </dev/null >/dev/null
wine reg add "$classes\Excel.Application" /v CurVer /d "$curver" /f </dev/null >/dev/null 2>&1
wine regsvr32 /u "$server" </dev/null >/dev/null
wine reg query "$classes\Excel.Application" /v CurVer </dev/null 2>/dev/null | tr -d '\r' | grep -q "$curver" ||
  { echo "regsvr32 /u removed another product's CurVer"; exit 1; }
for key in "Excel.Application\\CLSID" "CLSID\\$clsid"; do
  wine reg query "$classes\\$key" </dev/null >/dev/null 2>&1 && { echo "regsvr32 /u left $key"; exit 1; }
done
wine reg delete "$classes\Excel.Application" /f </dev/null >/dev/null 2>&1
# For the current user alone, and removed again.
wine regsvr32 /n /i:user "$server" </dev/null >/dev/null
wine reg query "HKCU\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" </dev/null >/dev/null 2>&1 ||
  { echo "regsvr32 /n /i:user wrote no registration for the user"; exit 1; }
wine regsvr32 /u /n /i:user "$server" </dev/null >/dev/null
wine reg query "HKCU\Software\Classes\Excel.Application" </dev/null >/dev/null 2>&1 &&
  { echo "regsvr32 /u /n /i:user left the user's registration"; exit 1; }
# For the machine: the form that wine's class lookup reads.
wine regsvr32 "$server" </dev/null >/dev/null
echo "registered $server; refused over another server and another product's CurVer, which removal leaves;" \
  "registered and removed for the user"

echo "== example host: Linux, and x86-64 Windows under wine through ORV2XLS.dll and ORV2EXCEL.dll"
build/examples/example_host build/native/libORV2XLS.so "$work/files/linux.xls" >"$work/files/linux.out"
sed -e "s|build/native/libORV2XLS.so|LIBRARY|" -e "s|$work/files/linux.xls|FILE|" "$work/files/linux.out" \
  >"$work/files/linux.shown"
xlrd_cells() { /usr/bin/python3 tests/common/xlrd_cells.py "$1"; }
xlrd_cells "$work/files/linux.xls" >"$work/files/linux.cells"
for dll in native/ORV2XLS.dll automation/ORV2EXCEL.dll; do
  name=$(basename "$dll" .dll)
  wine "$out/x86_64/examples/example_host.exe" "$out/x86_64/$dll" "$work/files/$name.xls" </dev/null \
    | tr -d '\r' >"$work/files/$name.out"
  sed -e "s|$out/x86_64/$dll|LIBRARY|" -e "s|$work/files/$name.xls|FILE|" "$work/files/$name.out" \
    >"$work/files/$name.shown"
  diff "$work/files/linux.shown" "$work/files/$name.shown"
  xlrd_cells "$work/files/$name.xls" >"$work/files/$name.cells"
  if [ "$name" = ORV2EXCEL ]; then
    # The server saves the result it computed for A3 (=B1+B2); ORV2XLS keeps the cached 0.
    /usr/bin/python3 - "$work/files/$name.cells" "$work/files/linux.cells" <<'PY'
import sys
cells, linux = (open(p).read().splitlines() for p in sys.argv[1:])
def value(lines, key):
    return next(float.fromhex(l.split()[5]) for l in lines if l.startswith(key + " n "))
a3, b1, b2 = (value(cells, k) for k in ("C 0 2 0", "C 0 0 1", "C 0 1 1"))
if a3 != b1 + b2:
    sys.exit(f"ORV2EXCEL saved {a3} for =B1+B2, not {b1 + b2}")
kept = next(l for l in linux if l.startswith("C 0 2 0 "))
open(sys.argv[1], "w").write("".join((kept if l.startswith("C 0 2 0 ") else l) + "\n" for l in cells))
PY
  fi
  if grep -q '^FAIL' "$work/files/$name.cells" || ! diff "$work/files/linux.cells" "$work/files/$name.cells"; then
    echo "xlrd reads the workbook of $name.dll differently"
    exit 1
  fi
  echo "$name.dll: the example host prints what it prints on Linux; xlrd reads the same" \
    "$(grep -c '^C ' "$work/files/$name.cells") cells"
done

echo "== wine's script host (VBScript) drives the stand-in: a call it does not carry out is refused"
cp "$work/files/ORV2XLS.xls" "$work/files/script.xls"
cat >"$work/files/refused.vbs" <<'VBS'
Set app = CreateObject("Excel.Application")
Set book = app.Workbooks.Open(WScript.Arguments(0))
Set ws = book.Sheets(1)
On Error Resume Next
ws.Range("B4") = 17
WScript.Echo "put on Range: " & Err.Description
On Error GoTo 0
WScript.Echo "B4 holds: [" & ws.Range("B4").Value & "]"
book.Close
app.Quit
VBS
wine cscript //nologo "$(winepath -w "$work/files/refused.vbs")" "$(winepath -w "$work/files/script.xls")" </dev/null \
  2>/dev/null | tr -d '\r' >"$work/files/refused-script.out"
printf 'put on Range: Range cannot be called as a property put\nB4 holds: []\n' |
  diff - "$work/files/refused-script.out" || { echo "the script's put on Range was not refused"; exit 1; }
cat "$work/files/refused-script.out"

# Text written on threads of code pages 1250 and 1252, as xlrd reads it: two strings and
# the sheet's name.
check_texts() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
import xlrd
sheet = xlrd.open_workbook(sys.argv[1], logfile=open("/dev/null", "w")).sheet_by_index(0)
got = [sheet.cell_value(0, 3), sheet.cell_value(1, 3), sheet.name]
if got != ["\u010da\u010dkalica", "cr\u00e8me", "\u0160ifre \u010d\u017e"]:
    sys.exit(f"xlrd reads the host check's texts as {got}")
print("xlrd reads the texts and the sheet name written in code pages 1250 and 1252")
PY
}
echo "== host check under wine: ORV2XLS"
wine "$out/x86_64/tests/windows/wine_host_check.exe" "$work/files" </dev/null | tr -d '\r'
check_texts "$work/files/check.xls"
echo "== host check under wine: ORV2EXCEL with the stand-in server"
wine "$out/x86_64/tests/windows/wine_excel_check.exe" "$work/files" </dev/null | tr -d '\r'
check_texts "$work/files/check.xls"

echo "== ORV2EXCEL without a registered server"
wine regsvr32 /u "$server" </dev/null >/dev/null
wine "$out/x86_64/tests/windows/wine_excel_check.exe" "$work/files" --no-server </dev/null | tr -d '\r'
wineserver -w
