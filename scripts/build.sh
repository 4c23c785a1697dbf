#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (on the first build, and whenever options are
# given) and builds.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
# ORV2_JOBS limits the parallel jobs on a shared machine.
# ccache, where installed, lets work trees beside each other share their objects.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$(cd .. && pwd)" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$dir/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
cmake --build "$dir" -- -j"${ORV2_JOBS:-$(nproc)}"
