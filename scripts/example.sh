#!/usr/bin/env bash
# Installs what building needs where it is missing, builds the libraries and the example
# hosts (no tests, no benchmarks), and runs the example host with each library.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh example
scripts/build.sh build -DORV2_TESTS=OFF -DORV2_BENCH=OFF
mkdir -p out
build/examples/example_host build/native/libORV2XLS.so out/example.xls
# ORV2EXCEL too, where the administrator registered the automation server (see README).
if [ -f /etc/orv2/automation/Excel.Application ]; then
  build/examples/example_host build/automation/libORV2EXCEL.so out/example_excel.xls
fi
