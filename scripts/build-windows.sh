#!/usr/bin/env bash
# build-windows.sh [DIR]: cross-builds the libraries for Windows with MinGW-w64, from the
# same sources and export lists as the Linux build, with static runtime libraries:
#   DIR/i686/native/ORV2XLS.dll     32-bit Windows: stdcall exports at their fixed ordinals
#   DIR/x86_64/native/ORV2XLS.dll   64-bit Windows
# each beside its import library ORV2XLS.dll.a, and the example host and the host check
# (examples/example_host.exe, tests/windows/wine_host_check.exe) for each. DIR is
# build-windows unless given. Then checks the exports of the 32-bit DLLs and that every DLL
# needs only what Windows ships.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-windows}

for arch in i686 x86_64; do
  if [ ! -f "$out/$arch/build.ninja" ]; then
    cmake -S . -B "$out/$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-$arch.cmake \
      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
      -DORV2_TESTS=OFF -DORV2_BENCH=OFF >/dev/null
  fi
  cmake --build "$out/$arch" -- -j"$(nproc)"
done

# The DLLs and their export lists. ORV2EXCEL joins here once it exists:
#   "automation/ORV2EXCEL.dll host/export_list.h host/excel_export_list.h"
libraries=("native/ORV2XLS.dll host/export_list.h")

for entry in "${libraries[@]}"; do
  read -r dll list <<<"$entry"
  /usr/bin/python3 scripts/check_windows_exports.py "$out/i686/$dll" "$list" "$out/i686/$dll.a"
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
