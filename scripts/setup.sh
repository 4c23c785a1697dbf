#!/usr/bin/env bash
# Installs what building and testing need, only where it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ ccache cmake ninja-build pkg-config zlib1g-dev nettle-dev libgtest-dev libgmock-dev
          libbenchmark-dev clang libclang-rt-14-dev python3 python3-xlrd python3-xlwt python3-olefile libgsf-bin
          python3-msoffcrypto-tool gnumeric g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
          libreoffice-calc-nogui)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from elsewhere than Debian; install Debian's only when there is none.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# SheetJS, the JavaScript oracle the tests call.
if [ ! -d tests/js/node_modules/xlsx ]; then
  (cd tests/js && npm install --no-audit --no-fund --silent)
fi
