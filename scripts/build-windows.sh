#!/usr/bin/env bash
# build-windows.sh [DIR]: cross-builds the libraries for Windows with MinGW-w64, from the
# same sources and export lists as the Linux build, with static runtime libraries:
#   DIR/ARCH/native/ORV2XLS.dll                 the workbook engine
#   DIR/ARCH/automation/ORV2EXCEL.dll           the same calls and ExecMacro, over the
#                                               system's automation ("Excel.Application")
#   DIR/ARCH/excel_server/ORV2ExcelServer.dll   the stand-in "Excel.Application", an
#                                               in-process COM server for regsvr32
# for ARCH i686 (32-bit Windows: stdcall exports at their fixed ordinals) and x86_64, the
# first two beside their import libraries (NAME.dll.a), all stripped; and the example host
# and the host checks (examples/example_host.exe, tests/windows/wine_*_check.exe) for each.
# DIR is build-windows unless given. Then checks the exports of the 32-bit libraries and
# that every DLL needs only what Windows ships.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-windows}

# ccache, where installed, lets work trees beside each other share their objects.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$(cd .. && pwd)" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
for arch in i686 x86_64; do
  if [ ! -f "$out/$arch/build.ninja" ]; then
    cmake -S . -B "$out/$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-$arch.cmake "${launcher[@]}" \
      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
      -DORV2_TESTS=OFF -DORV2_BENCH=OFF >/dev/null
  fi
  cmake --build "$out/$arch" -- -j"${ORV2_JOBS:-$(nproc)}"
done

# The libraries and their export lists.
libraries=("native/ORV2XLS.dll host/export_list.h"
           "automation/ORV2EXCEL.dll host/export_list.h host/excel_export_list.h")
for entry in "${libraries[@]}"; do
  read -r dll lists <<<"$entry"
  /usr/bin/python3 scripts/check_windows_exports.py "$out/i686/$dll" $lists "$out/i686/$dll.a"
done

# The stand-in server: the entry points of a COM server and the host's registration of macros.
/usr/bin/python3 scripts/check_windows_exports.py "$out/i686/excel_server/ORV2ExcelServer.dll" \
  excel_server/win/server_exports.h

for dll in native/ORV2XLS.dll automation/ORV2EXCEL.dll excel_server/ORV2ExcelServer.dll; do
  for arch in i686 x86_64; do
    # Besides the system's own DLLs, nothing: the C++ and GCC runtimes are linked in.
    for needed in $($arch-w64-mingw32-objdump -p "$out/$arch/$dll" | sed -n 's/^\s*DLL Name: //p'); do
      case "${needed,,}" in
        kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | ole32.dll | oleaut32.dll) ;;
        *) echo "$out/$arch/$dll needs $needed, which Windows does not ship"; exit 1 ;;
      esac
    done
  done
done
echo "Windows DLLs built in $out/i686 and $out/x86_64"
