#!/usr/bin/env bash
# Installs what is missing, builds, and runs the example host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DORV2_BENCH=OFF
mkdir -p out
build/examples/example_host build/native/libORV2XLS.so out/example.xls
